/*
 * Shows every program message through one static entry point that either runs a modal QMessageBox
 * or, in scripted mode, answers at once from a queue. The file-local globals hold that mode, the
 * queued answers and a history of the boxes shown in either mode. Tests switch scripting on, queue
 * answers, run the code under test, then read history(). setScripted and clearHistory both empty
 * the queue, so answers must be queued after those calls.
 */
#include "ui/MessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace kinmora {

namespace {
bool g_scripted = false;
QList<MessageBox::Answer> g_queue;
QList<MessageBox::Shown> g_history;

// The answer a box gets when nobody chooses: Yes for YesNo and YesNoCancel, No for YesNoDefaultNo,
// Ok for Ok and OkCancel. Both the empty scripted queue and the interactive path start from it.
MessageBox::Answer firstAnswer(MessageBox::Buttons b)
{
    switch (b) {
    case MessageBox::Buttons::YesNo:
    case MessageBox::Buttons::YesNoCancel:
        return MessageBox::Answer::Yes;
    case MessageBox::Buttons::YesNoDefaultNo:
        return MessageBox::Answer::No;
    default:
        return MessageBox::Answer::Ok;
    }
}
} // namespace

MessageBox::Answer MessageBox::show(
    const QString& text, Icon icon, Buttons buttons, const QString& title, QWidget* parent)
{
    if (g_scripted) {
        // A queued answer is used as it is, even if the box has no such button: queuing Cancel for
        // an Ok box returns Cancel.
        const Answer answer = g_queue.isEmpty() ? firstAnswer(buttons) : g_queue.takeFirst();
        g_history.append({ text, title, icon, buttons, answer });
        return answer;
    }
    // Without a parent the box is placed over the active window; when no window is active it has
    // no parent.
    QMessageBox box(parent ? parent : QApplication::activeWindow());
    box.setWindowTitle(title);
    box.setText(text);
    switch (icon) {
    case Icon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case Icon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Icon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    }
    switch (buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case Buttons::YesNoDefaultNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Enter and Esc both give No here, so the Yes that cannot be undone needs a click.
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        break;
    }
    const int r = box.exec();
    Answer answer = firstAnswer(buttons);
    switch (r) {
    case QMessageBox::Ok:
        answer = Answer::Ok;
        break;
    case QMessageBox::Cancel:
        answer = Answer::Cancel;
        break;
    case QMessageBox::Yes:
        answer = Answer::Yes;
        break;
    case QMessageBox::No:
        answer = Answer::No;
        break;
    default:
        // Closed by Esc or the close box: the cancelling answer.
        answer = buttons == Buttons::YesNo || buttons == Buttons::YesNoDefaultNo ? Answer::No
            : buttons == Buttons::Ok                                             ? Answer::Ok
                                                                                 : Answer::Cancel;
        break;
    }
    // Interactive answers are recorded too, so history() lists the boxes from both modes.
    g_history.append({ text, title, icon, buttons, answer });
    return answer;
}

void MessageBox::setScripted(bool on)
{
    g_scripted = on;
    // Switching either way drops answers left over from an earlier test.
    g_queue.clear();
}

bool MessageBox::isScripted()
{
    return g_scripted;
}

void MessageBox::queueAnswer(Answer answer)
{
    g_queue.append(answer);
}

const QList<MessageBox::Shown>& MessageBox::history()
{
    return g_history;
}

void MessageBox::clearHistory()
{
    g_history.clear();
    // The queue goes with the history, so a test starting from clearHistory() finds no answers
    // left over.
    g_queue.clear();
}

} // namespace kinmora
