#include "ui/BusyWait.h"

#include "data/DbError.h"
#include "data/modRuvendo.h"
#include "ui/MessageBox.h"
#include "ui/StatementProgressDialog.h"

namespace kinmora::busy {

bool isRetryable(int errorNumber)
{
    return errorNumber == err::Busy || errorNumber == err::Cancelled;
}

QString message(int errorNumber)
{
    (void)errorNumber; // busy and a cancelled wait read alike to the clerk
    return QStringLiteral("The hospital database is busy (another workstation or a maintenance task is writing to "
                          "it); nothing was changed. Try again in a moment.");
}

void tell(QWidget* parent, int errorNumber)
{
    MessageBox::show(message(errorNumber), MessageBox::Icon::Exclamation, MessageBox::Buttons::Ok,
        QString::fromLatin1(MessageBox::AppTitle), parent);
}

bool run(QWidget* parent, Connection& connection, const std::function<void()>& action)
{
    int failed = 0;
    try {
        StatementProgressDialog progress(parent, connection, WaitingText);
        action();
    } catch (const DbError& e) {
        if (!isRetryable(e.number()))
            throw;
        failed = e.number();
    }
    if (failed == 0)
        return true;
    // Told once the progress window is gone.
    tell(parent, failed);
    return false;
}

bool run(QWidget* parent, const std::function<void()>& action)
{
    return run(parent, modRuvendo::sqlconnection(), action);
}

} // namespace kinmora::busy
