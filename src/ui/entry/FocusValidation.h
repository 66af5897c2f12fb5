#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace kinmora {

// Checks that run when the focus is about to leave a control (the Validate event of the old
// windows). A check returns false to cancel: the focus then stays in (or returns to) the control.
// Controls marked as not causing validation (a search window's buttons) take the focus without
// running the check of the control that had it.
//
// A mouse press on another control runs the check before the press gives that control the focus,
// and a cancelled check swallows the press, so the click does nothing. Every other way of moving the
// focus within the window (Tab, Enter, mnemonics, code) runs the check as the focus changes and puts
// the focus back when it fails.
// Focus going to another window (a message box, a list to choose from) runs nothing.
class FocusValidation : public QObject
{
    Q_OBJECT
public:
    using Check = std::function<bool()>;

    // Owned by the window.
    explicit FocusValidation(QWidget* window);
    ~FocusValidation() override;

    void add(QWidget* control, Check check);
    // Default true. Applies to the control and everything inside it.
    void setCausesValidation(QWidget* control, bool causes);

    // Runs the check of `control` now, as leaving it would (a handler that validates at once).
    bool validate(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focusChanged(QWidget* old, QWidget* now);
    QWidget* checkedControl(QWidget* widget) const;
    bool causesValidation(QWidget* target) const;
    bool runCheck(QWidget* control);

    QPointer<QWidget> m_window;
    QHash<QWidget*, Check> m_checks;
    QHash<QWidget*, bool> m_causes;
    bool m_busy = false;
    // The control whose check already passed for the focus change under way (mouse press).
    QPointer<QWidget> m_passed;
    // The control a refused focus change was heading for: a press on it in the same turn is swallowed.
    QPointer<QWidget> m_eatPressOn;
};

} // namespace kinmora
