#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace kinmora {
class Connection;
class DbError;

// A busy hospital database is not a fault of the program. A clerk's action (a registration, a
// save, a search, a sign-on) runs through here: while it waits for another workstation's write
// longer than half a second, the progress window says so and offers Cancel; when the wait ends by
// Cancel or by the time-out, the clerk is told the database is busy and stays in his window with
// everything as he left it, free to try again. Nothing of the action is kept.
//
// The same holds for the other answers of the database that are not faults of the program: a
// statement that ran out of time, and a database that lacks one of the procedures, tables or views
// the program uses (a hospital's server without Kinmora's scripts). The clerk is told what it is,
// and the program goes on.
namespace busy {

inline const QString WaitingText = QStringLiteral("Waiting for another workstation to finish ...");

// What a database error is to the clerk.
enum class Answer {
    Fault, // a fault of the program or of its data: the program-wide error rule holds
    Busy, // another workstation's write: busy (1205), a cancelled wait (3712), a server's lock time-out (1222)
    TimedOut, // the statement ran longer than the command time-out
    MissingObject, // no such procedure (2812) or table or view (208)
};
Answer answerOf(int errorNumber);
// Every answer but a fault: the clerk is told and goes on.
bool isAnswer(int errorNumber);

// The errors an action may end with and be tried again: busy (1205) and a cancelled wait (3712).
bool isRetryable(int errorNumber);
// What the clerk is told for busy or a cancelled wait.
QString message(int errorNumber);
// What the clerk is told for any answer (isAnswer); a fault's number and description otherwise.
QString message(const DbError& error);
// The procedure, table or view a missing-object error names ("Invalid object name 'X'." gives X).
QString missingObject(const QString& description);
// Shows message() (exclamation icon, OK) through the message box service.
void tell(QWidget* parent, int errorNumber);
void tell(QWidget* parent, const DbError& error);

// Runs `action` with the progress window watching `connection` (the shared connection when
// none is given). True when it ran through; after an answer that is not a fault (isAnswer) the
// clerk was told, and it returns false. Every other error passes on unchanged.
bool run(QWidget* parent, Connection& connection, const std::function<void()>& action);
bool run(QWidget* parent, const std::function<void()>& action);

} // namespace busy
} // namespace kinmora
