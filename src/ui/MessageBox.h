#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace kinmora {

// Every message box of the program goes through here. Tests switch it to scripted mode: boxes
// are then recorded and answered from a queue instead of being shown.
class MessageBox
{
public:
    enum class Icon { None, Critical, Question, Exclamation, Information };
    // YesNoDefaultNo: a question whose Yes cannot be undone; Enter and Esc answer No.
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, YesNoDefaultNo };
    enum class Answer { Ok, Cancel, Yes, No };

    struct Shown
    {
        QString text;
        QString title;
        Icon icon;
        Buttons buttons;
        Answer answer;
    };

    static constexpr const char* AppTitle = "Kinmora";

    static Answer show(const QString& text, Icon icon = Icon::None, Buttons buttons = Buttons::Ok,
        const QString& title = QString::fromLatin1(AppTitle), QWidget* parent = nullptr);

    // Test seam.
    static void setScripted(bool on);
    static bool isScripted();
    // Answers for the next boxes, in order; when the queue is empty a box gets its first button
    // (No for YesNoDefaultNo).
    static void queueAnswer(Answer answer);
    static const QList<Shown>& history();
    static void clearHistory();
};

} // namespace kinmora
