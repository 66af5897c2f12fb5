/*
 * Opens the connection an admin command works on, from the line's --server option: a PostgreSQL
 * server through its URL, or a SQL Server through ODBC with a --login and a password read from
 * standard input. Both print the reason on ctx.err and return null on any failure. A context
 * time-out is applied only when it is zero or more.
 */
#include "admin/ServerSupport.h"

#include "admin/Commands.h"
#include "admin/PasswordInput.h"
#include "data/DbError.h"
#include "data/OdbcConnection.h"
#include "data/PostgresConnection.h"

#include <QUrl>
#include <unistd.h>

namespace kinmora::admin {

std::unique_ptr<PostgresConnection> openServer(const CommandLine& line, Context& ctx)
{
    const QString url = line.option(QStringLiteral("--server"));
    try {
        PostgresLogon logon = PostgresLogon::fromUrl(url);
        logon.applicationName = ToolName;
        auto db = PostgresConnection::open(logon);
        // A negative time-out leaves the connection's own default in place.
        if (ctx.timeout >= 0)
            db->setCommandTimeout(ctx.timeout);
        return db;
    } catch (const DbError& e) {
        failure(ctx.err, QStringLiteral("cannot use the server %1: %2").arg(url, e.description()));
    }
    return nullptr;
}

std::unique_ptr<OdbcConnection> openSqlServer(const CommandLine& line, Context& ctx)
{
    QTextStream& err = ctx.err;
    const QString text = line.option(QStringLiteral("--server"));
    const QUrl url(text, QUrl::StrictMode);
    // The path without its leading slash: "/hospital" gives "hospital", and an empty path gives an
    // empty name.
    const QString database = url.path().mid(1);
    // User info is refused because the login comes from --login and the password from standard
    // input; a path such as "/a/b" is refused as well.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment()
        || database.contains(QLatin1Char('/'))) {
        failure(err, QStringLiteral("the server %1 is not sqlserver://HOST[:PORT][/DATABASE]").arg(text));
        return nullptr;
    }
    const QString login = line.option(QStringLiteral("--login")).trimmed();
    if (login.isEmpty()) {
        failure(err,
            QStringLiteral("on SQL Server, give the SQL Server login with --login LOGIN (its password is read "
                           "from standard input)"));
        return nullptr;
    }

    OdbcLogon logon;
    // FreeTDS reads a port after the host and a comma, as SQL Server's own tools write it.
    logon.server = url.port() > 0 ? QStringLiteral("%1,%2").arg(url.host()).arg(url.port()) : url.host();
    // With no database in the URL, logon.database keeps its default.
    if (!database.isEmpty())
        logon.database = database;
    logon.user = login;
    // Reading the trail writes nothing, so it is not itself recorded (as on the embedded file).
    logon.auditTrail = false;
    {
        std::optional<QString> password;
        if (isatty(STDIN_FILENO)) {
            EchoOff quiet;
            err << "Password of " << printable(login) << ": ";
            err.flush();
            password = readLine();
        } else {
            password = readLine();
        }
        if (!password || password->isEmpty()) {
            failure(err, QStringLiteral("no password was given on standard input for the login %1.").arg(login));
            return nullptr;
        }
        logon.password = *password;
        // The text that was read is zeroed once logon holds the password.
        password->fill(QChar(0));
    }
    try {
        auto db = OdbcConnection::open(logon);
        // The password is zeroed after the open attempt, on success here and on failure below.
        logon.password.fill(QChar(0));
        if (ctx.timeout >= 0)
            db->setCommandTimeout(ctx.timeout);
        return db;
    } catch (const DbError& e) {
        logon.password.fill(QChar(0));
        failure(err,
            QStringLiteral("cannot log on to the SQL Server %1 as %2: %3 (Msg %4)")
                .arg(text, login, e.description())
                .arg(e.number()));
    }
    return nullptr;
}

} // namespace kinmora::admin
