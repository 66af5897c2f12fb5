#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace kinmora {
class Connection;

// A busy hospital database is not a fault of the program. A clerk's action (a registration, a
// save, a search, a sign-on) runs through here: while it waits for another workstation's write
// longer than half a second, the progress window says so and offers Cancel; when the wait ends by
// Cancel or by the time-out, the clerk is told the database is busy and stays in his window with
// everything as he left it, free to try again. Nothing of the action is kept.
namespace busy {

inline const QString WaitingText = QStringLiteral("Waiting for another workstation to finish ...");

// The errors an action may end with and be tried again: busy (1205) and a cancelled wait (3712).
bool isRetryable(int errorNumber);
// What the clerk is told for one of them.
QString message(int errorNumber);
// Shows message() (exclamation icon, OK) through the message box service.
void tell(QWidget* parent, int errorNumber);

// Runs `action` with the progress window watching `connection` (the shared connection when
// none is given). True when it ran through; after a retryable error the clerk was told, and it
// returns false. Every other error passes on unchanged.
bool run(QWidget* parent, Connection& connection, const std::function<void()>& action);
bool run(QWidget* parent, const std::function<void()>& action);

} // namespace busy
} // namespace kinmora
