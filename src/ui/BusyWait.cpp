/*
 * Sorts database error numbers into answers the clerk can act on and faults that keep propagating,
 * and turns each answer into the text of a message box. run() is the entry point: it runs an
 * action under a StatementProgressDialog on the given connection, catches a DbError, and either
 * rethrows it or shows message() through tell(). answerOf() is the one classification the rest
 * builds on, so a number added there changes isAnswer, message and run together.
 */
#include "ui/BusyWait.h"

#include "data/DbError.h"
#include "data/modRuvendo.h"
#include "ui/MessageBox.h"
#include "ui/StatementProgressDialog.h"

#include <optional>

namespace kinmora::busy {

namespace {
constexpr int LockTimeout = 1222; // SQL Server: Lock request time out period exceeded.
}

// Any number not listed, zero included, falls to Fault.
Answer answerOf(int errorNumber)
{
    switch (errorNumber) {
    case err::Busy:
    case err::Cancelled:
    case LockTimeout:
        return Answer::Busy;
    case err::Timeout:
        return Answer::TimedOut;
    case err::NoSuchProcedure:
    case err::InvalidObject:
        return Answer::MissingObject;
    default:
        return Answer::Fault;
    }
}

bool isAnswer(int errorNumber)
{
    return answerOf(errorNumber) != Answer::Fault;
}

// Narrower than Answer::Busy: a server's lock time-out and a timed-out statement are told to the
// clerk but are not in this set.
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

// Takes the text between the first pair of single quotes, else of double quotes, so relation
// "patients" does not exist gives patients. An empty pair such as '' is skipped, and a description
// with no usable pair comes back whole, trimmed.
QString missingObject(const QString& description)
{
    // SQL Server and the embedded database quote the name in single quotes, PostgreSQL in double.
    for (const QChar quote : { QLatin1Char('\''), QLatin1Char('"') }) {
        const qsizetype from = description.indexOf(quote);
        const qsizetype to = from < 0 ? -1 : description.indexOf(quote, from + 1);
        if (to > from + 1)
            return description.mid(from + 1, to - from - 1);
    }
    return description.trimmed();
}

QString message(const DbError& error)
{
    switch (answerOf(error.number())) {
    case Answer::Busy:
        return message(error.number());
    case Answer::TimedOut: {
        QString what = error.description().trimmed();
        // The full stop is chopped so the description does not end in two stops once ". The
        // hospital database ..." is appended after it.
        if (what.endsWith(QLatin1Char('.')))
            what.chop(1);
        return QStringLiteral("Error %1: %2. The hospital database did not answer in time (another workstation or a "
                              "maintenance task may be holding it); nothing was changed. Try again in a moment.")
            .arg(error.number())
            .arg(what);
    }
    case Answer::MissingObject:
        return QStringLiteral("The hospital database has no %1. Kinmora's server scripts add it: see "
                              "db/sqlserver/install.sql")
            .arg(missingObject(error.description()));
    case Answer::Fault:
        break;
    }
    return QStringLiteral("Error %1: %2").arg(error.number()).arg(error.description());
}

void tell(QWidget* parent, int errorNumber)
{
    MessageBox::show(message(errorNumber), MessageBox::Icon::Exclamation, MessageBox::Buttons::Ok,
        QString::fromLatin1(MessageBox::AppTitle), parent);
}

void tell(QWidget* parent, const DbError& error)
{
    MessageBox::show(message(error), MessageBox::Icon::Exclamation, MessageBox::Buttons::Ok,
        QString::fromLatin1(MessageBox::AppTitle), parent);
}

bool run(QWidget* parent, Connection& connection, const std::function<void()>& action)
{
    // Held outside the try so that the progress window, scoped inside it, is destroyed before the
    // message box opens.
    std::optional<DbError> failed;
    try {
        StatementProgressDialog progress(parent, connection, WaitingText);
        action();
    } catch (const DbError& e) {
        // A bare throw passes on the original exception object, not a copy, to the program-wide
        // error rule.
        if (!isAnswer(e.number()))
            throw;
        failed = e;
    }
    if (!failed)
        return true;
    // Told once the progress window is gone.
    tell(parent, *failed);
    return false;
}

bool run(QWidget* parent, const std::function<void()>& action)
{
    return run(parent, modRuvendo::sqlconnection(), action);
}

} // namespace kinmora::busy
