/*
 * Makes registered controls in one window validate when the focus leaves them. Each control has a
 * check, and when a failing check is found the focus goes back to the control. There are two
 * paths. eventFilter sees application-wide mouse presses before the focus moves and can cancel the
 * press. focusChanged reacts afterwards to any other focus move. m_passed lets a check that passed
 * on a press skip the focus change that press causes. m_busy blocks re-entry while a check runs or
 * while the focus is being put back.
 */
#include "app/entry/FocusValidation.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

namespace kinmora {

FocusValidation::FocusValidation(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    // The filter is installed on the whole application, so presses on any widget are seen, and
    // eventFilter then narrows them to this window.
    connect(qApp, &QApplication::focusChanged, this, &FocusValidation::focusChanged);
    qApp->installEventFilter(this);
}

FocusValidation::~FocusValidation()
{
    // qApp may already be gone at shutdown, so the removal is guarded.
    if (qApp)
        qApp->removeEventFilter(this);
}

void FocusValidation::add(QWidget* control, Check check)
{
    m_checks.insert(control, std::move(check));
    // When the control is destroyed its check is removed, so no stale pointer stays as a key.
    connect(control, &QObject::destroyed, this, [this, control] { m_checks.remove(control); });
}

void FocusValidation::setCausesValidation(QWidget* control, bool causes)
{
    m_causes.insert(control, causes);
    connect(control, &QObject::destroyed, this, [this, control] { m_causes.remove(control); });
}

bool FocusValidation::validate(QWidget* control)
{
    return runCheck(control);
}

QWidget* FocusValidation::checkedControl(QWidget* widget) const
{
    // The search walks up from the focused widget and stops before the window. The nearest
    // registered ancestor wins, so a check on a composite control covers its child widgets.
    for (QWidget* w = widget; w && w != m_window; w = w->parentWidget())
        if (m_checks.contains(w))
            return w;
    return nullptr;
}

bool FocusValidation::causesValidation(QWidget* target) const
{
    // The nearest explicit setting up the parent chain decides, with the window itself included.
    // With no setting at all, the target causes validation.
    for (QWidget* w = target; w; w = w->parentWidget()) {
        auto it = m_causes.constFind(w);
        if (it != m_causes.constEnd())
            return it.value();
        if (w == m_window)
            break;
    }
    return true;
}

bool FocusValidation::runCheck(QWidget* control)
{
    auto it = m_checks.constFind(control);
    if (it == m_checks.constEnd())
        return true;
    // The check is copied first, so the callable stays valid even if the check changes the
    // registrations. m_busy is reset on both the normal path and the exception path.
    const Check check = it.value();
    m_busy = true;
    bool ok = false;
    try {
        ok = check();
    } catch (...) {
        m_busy = false;
        throw;
    }
    m_busy = false;
    return ok;
}

bool FocusValidation::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress || m_busy || !m_window)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != m_window)
        return false;
    QWidget* control = checkedControl(QApplication::focusWidget());
    if (!control || control->window() != m_window)
        return false;
    // The widget the press would give the focus to.
    QWidget* target = widget;
    // The search climbs to the first widget that accepts click focus, which is where the press
    // would put the focus.
    while (target && !(target->focusPolicy() & Qt::ClickFocus) && !target->isWindow())
        target = target->parentWidget();
    // Presses that would not move the focus out of the control are ignored: a press on the control
    // itself, on a child of it, or on a disabled target.
    if (!target || target->isWindow() || !target->isEnabled() || target == control || control->isAncestorOf(target))
        return false;
    if (!causesValidation(target))
        return false;
    if (m_passed == control)
        return false;
    if (runCheck(control)) {
        // The focus changes while the press is delivered; forget the pass once it is over.
        m_passed = control;
        QTimer::singleShot(0, this, [this] { m_passed = nullptr; });
        return false;
    }
    // Setting the focus is needed only if something has already taken it. Returning true swallows
    // the press, so the target never receives it.
    if (QApplication::focusWidget() != control && control->isVisible())
        control->setFocus(Qt::OtherFocusReason);
    return true; // the press is cancelled with the check
}

void FocusValidation::focusChanged(QWidget* old, QWidget* now)
{
    // m_busy also covers the setFocus below, so putting the focus back cannot trigger another
    // check.
    if (m_busy || !m_window || !old || !now)
        return;
    QWidget* control = checkedControl(old);
    if (!control || control->window() != m_window || now->window() != m_window)
        return;
    if (control == now || control->isAncestorOf(now))
        return;
    // This focus change was produced by a press that already passed, so the check is not run twice
    // and the pass is consumed.
    if (m_passed == control) {
        m_passed = nullptr;
        return;
    }
    m_passed = nullptr;
    if (!causesValidation(now))
        return;
    if (runCheck(control))
        return;
    if (control->isVisible() && control->isEnabled()) {
        m_busy = true;
        control->setFocus(Qt::OtherFocusReason);
        m_busy = false;
    }
}

} // namespace kinmora
