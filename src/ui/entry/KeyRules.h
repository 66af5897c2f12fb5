#pragma once

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace kinmora {

// Applies the typing rule to one key press delivered to `receiver`: Enter moves the focus on as
// Tab does (when moveOnEnter), an apostrophe is swallowed, a lower-case character is sent again
// in its upper-case form. Returns true when the original event must be dropped. A converted key
// is upper case already, so it passes the rule untouched the second time: each key is converted
// once even when both the window rule and a field rule see it.
bool applyKeyRule(QObject* receiver, QKeyEvent* event, bool moveOnEnter = true);

// Text that reaches a line edit without a key press (pasting, dropping) follows the typing rule
// too: after every edit by the user the text is upper-cased and freed of apostrophes, the cursor
// kept where it was. Installed once per line edit; further calls do nothing.
void guardPastedText(QLineEdit* edit);
// The same for a multi-line field: only the text that arrives is converted, where it lands.
void guardPastedText(QPlainTextEdit* edit);

// The window key rule (Form_KeyPress): sees every key typed anywhere in the window before the
// focused control. On a command button the key passes unchanged (Enter presses the button);
// elsewhere the typing rule applies. Line edits of the window get the paste guard when they first
// take the focus. Owned by the window.
class WindowKeyRule : public QObject
{
    Q_OBJECT
public:
    explicit WindowKeyRule(QWidget* window);
    ~WindowKeyRule() override;

    // Controls where Enter does something of its own (a grid choosing its row, a search field)
    // get the key untouched when listed here; the rest of the rule still applies to them.
    void passEnterTo(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    QList<QPointer<QWidget>> m_enterPassers;
};

// The field key rule (ConvertNameKey): the same typing rule, for one field, without the
// command-button exception. Also guards the field against pasted apostrophes and small letters.
class FieldKeyRule : public QObject
{
    Q_OBJECT
public:
    static FieldKeyRule* install(QWidget* field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FieldKeyRule(QWidget* field);
};

} // namespace kinmora
