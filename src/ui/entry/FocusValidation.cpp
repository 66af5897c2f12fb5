#include "ui/entry/FocusValidation.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace kinmora {

FocusValidation::FocusValidation(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    connect(qApp, &QApplication::focusChanged, this, &FocusValidation::focusChanged);
    qApp->installEventFilter(this);
}

FocusValidation::~FocusValidation()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void FocusValidation::add(QWidget* control, Check check)
{
    m_checks.insert(control, std::move(check));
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
    for (QWidget* w = widget; w && w != m_window; w = w->parentWidget())
        if (m_checks.contains(w))
            return w;
    return nullptr;
}

bool FocusValidation::causesValidation(QWidget* target) const
{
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
    if (event->type() != QEvent::MouseButtonPress || !m_window)
        return false;
    if (watched->isWidgetType()) {
        // The press has reached its widget: any focus change it caused is over.
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->window() != m_window)
            return false;
        m_passed = nullptr;
        QWidget* refused = m_eatPressOn;
        m_eatPressOn = nullptr;
        // The focus change of this very press was cancelled by a check: so is the press.
        return refused && (refused == widget || refused->isAncestorOf(widget));
    }
    if (m_busy || watched != m_window->windowHandle())
        return false;
    // A press arriving at the window, before Qt gives the focus to the widget under the mouse:
    // the check runs first, and a cancelled check swallows the press.
    QWidget* control = checkedControl(QApplication::focusWidget());
    if (!control || control->window() != m_window)
        return false;
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    QWidget* target = m_window->childAt(at);
    while (target && !(target->focusPolicy() & Qt::ClickFocus) && target != m_window)
        target = target->parentWidget();
    if (!target || target == m_window || !target->isEnabled() || target == control || control->isAncestorOf(target))
        return false;
    if (!causesValidation(target))
        return false;
    if (runCheck(control)) {
        m_passed = control;
        return false;
    }
    if (QApplication::focusWidget() != control && control->isVisible())
        control->setFocus(Qt::OtherFocusReason);
    return true;
}

void FocusValidation::focusChanged(QWidget* old, QWidget* now)
{
    if (m_busy || !m_window || !old || !now)
        return;
    QWidget* control = checkedControl(old);
    if (!control || control->window() != m_window || now->window() != m_window)
        return;
    if (control == now || control->isAncestorOf(now))
        return;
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
    // When a mouse press moved the focus, the press that follows must not act either (a button
    // clicked, a box ticked). Presses from the window system are checked before they move the focus
    // (eventFilter); this covers presses sent straight to a widget.
    m_eatPressOn = now;
    QTimer::singleShot(0, this, [this] { m_eatPressOn = nullptr; });
}

} // namespace kinmora
