/*
 * Enforces the typing rule of the data-entry windows. Single-character keys go through
 * rules::convertKey, Enter moves the focus along the tab order, and pasted or dropped text goes
 * through rules::convertText. WindowKeyRule filters every key press and focus-in in the
 * application and keeps those of its own window's focused widget. It lets command buttons take
 * Enter as a click and gives edits the paste guard as they gain focus. FieldKeyRule filters one
 * field directly. Both pass keys through applyKeyRule, which resends a replaced character as a new
 * key event to the same receiver.
 */
#include "ui/entry/KeyRules.h"

#include "data/rules/DataEntryRules.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <memory>

namespace kinmora {

namespace {

// This dynamic property marks an edit whose paste guard is already connected, so later focus-ins
// or a field rule never connect a second handler.
const char* PasteGuardProperty = "kinmoraPasteGuard";

bool isEnter(const QKeyEvent* e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

// A Tab sent to the window moves the focus from the focused control along the tab order, as the
// Tab key does, even where the control itself uses Tab (a grid moving between cells).
void moveFocusOn(QWidget* from)
{
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(from->window(), &tab);
}

} // namespace

bool applyKeyRule(QObject* receiver, QKeyEvent* event, bool moveOnEnter)
{
    // Chords with Ctrl, Alt or Meta pass untouched, Ctrl+Enter included, before Enter is even
    // looked at.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (isEnter(event)) {
        if (!moveOnEnter)
            return false;
        if (auto* w = qobject_cast<QWidget*>(receiver))
            moveFocusOn(w);
        return true;
    }
    const QString text = event->text();
    // Keys without text (arrows, function keys) and keys carrying several characters pass
    // unjudged.
    if (text.size() != 1)
        return false;
    QChar replacement;
    switch (rules::convertKey(text.at(0), &replacement)) {
    case rules::KeyEffect::Keep:
    case rules::KeyEffect::NextControl:
        return false;
    case rules::KeyEffect::Swallow:
        return true;
    // The replacement is delivered synchronously with the same key code, modifiers, repeat flag
    // and count. Returning true then drops the original.
    case rules::KeyEffect::Replace: {
        QKeyEvent converted(event->type(), event->key(), event->modifiers(), QString(replacement),
            event->isAutoRepeat(), event->count());
        QCoreApplication::sendEvent(receiver, &converted);
        return true;
    }
    }
    // This is reached only if convertKey returns a value outside the four listed effects.
    return false;
}

void guardPastedText(QLineEdit* edit)
{
    if (!edit || edit->property(PasteGuardProperty).toBool())
        return;
    edit->setProperty(PasteGuardProperty, true);
    // textEdited fires for user edits but not for setText, so writing the corrected text here does
    // not start the handler again.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString clean = rules::convertText(text);
        if (clean == text)
            return;
        // Keep the cursor after the same typed characters: count the apostrophes left of it.
        int cursor = edit->cursorPosition();
        // Each apostrophe left of the cursor disappears in the conversion, so the cursor moves
        // back by that count. For example, "o'br" with the cursor at 4 becomes "OBR" with the
        // cursor at 3.
        cursor -= text.left(cursor).count(QLatin1Char('\''));
        edit->setText(clean);
        edit->setCursorPosition(cursor);
    });
}

void guardPastedText(QPlainTextEdit* edit)
{
    if (!edit || edit->property(PasteGuardProperty).toBool())
        return;
    edit->setProperty(PasteGuardProperty, true);
    QTextDocument* document = edit->document();
    // This shared flag prevents re-entry: insertText below changes the document, which raises
    // contentsChange again.
    auto busy = std::make_shared<bool>(false);
    QObject::connect(document, &QTextDocument::contentsChange, edit, [document, busy](int position, int, int added) {
        if (*busy || added <= 0)
            return;
        QTextCursor range(document);
        range.setPosition(position);
        // characterCount includes the document's closing paragraph separator, so the end is
        // clamped one character short of it.
        range.setPosition(qMin(position + added, document->characterCount() - 1), QTextCursor::KeepAnchor);
        const QString arrived = range.selectedText();
        const QString clean = rules::convertText(arrived);
        if (clean == arrived)
            return;
        *busy = true;
        // Only the arrived span is replaced with its converted form; text before and after it is
        // left as it was.
        range.insertText(clean);
        *busy = false;
    });
}

WindowKeyRule::WindowKeyRule(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    // The filter is installed on the application, so it sees key presses and focus-ins of every
    // widget before the widget does. The filter itself keeps only those of its own window.
    qApp->installEventFilter(this);
}

WindowKeyRule::~WindowKeyRule()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void WindowKeyRule::passEnterTo(QWidget* control)
{
    // Entries are held as QPointer, so a destroyed control becomes null and no longer matches in
    // eventFilter.
    m_enterPassers.append(control);
}

bool WindowKeyRule::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::FocusIn)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !m_window || widget->window() != m_window)
        return false;
    // Only the key as the focused control receives it, not again when it travels up to a parent.
    if (type == QEvent::KeyPress && widget != QApplication::focusWidget())
        return false;
    if (type == QEvent::FocusIn) {
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            guardPastedText(edit);
        else if (auto* text = qobject_cast<QPlainTextEdit*>(widget))
            guardPastedText(text);
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    // Radio buttons and check boxes are treated as fields, not command buttons, so they get the
    // full typing rule, Enter moving on included.
    if (qobject_cast<QAbstractButton*>(widget) && !widget->inherits("QRadioButton") && !widget->inherits("QCheckBox")) {
        // On a command button Enter presses it, in a dialog or not.
        if (isEnter(key) && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // Returning true after click() drops the key, so the button does not also handle the
            // Enter itself.
            static_cast<QAbstractButton*>(widget)->click();
            return true;
        }
        // Any other key on a command button, letters and apostrophes included, passes unchanged.
        return false;
    }
    bool moveOnEnter = true;
    // Enter is left alone for a listed control and anything inside it. Every other part of the
    // typing rule still applies there.
    for (const QPointer<QWidget>& w : m_enterPassers)
        if (w && (w == widget || w->isAncestorOf(widget)))
            moveOnEnter = false;
    return applyKeyRule(watched, key, moveOnEnter);
}

FieldKeyRule::FieldKeyRule(QWidget* field)
    : QObject(field)
{
    field->installEventFilter(this);
    // The field gets the paste guard at once, without waiting for focus. The shared property keeps
    // the window rule from adding a second guard.
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        guardPastedText(edit);
    else if (auto* text = qobject_cast<QPlainTextEdit*>(field))
        guardPastedText(text);
}

FieldKeyRule* FieldKeyRule::install(QWidget* field)
{
    // The filter is parented to the field and is deleted with it, so the caller need not keep the
    // returned pointer.
    return new FieldKeyRule(field);
}

bool FieldKeyRule::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    // Enter always moves the focus on here, since a single field has no pass-through list.
    return applyKeyRule(watched, static_cast<QKeyEvent*>(event));
}

} // namespace kinmora
