#include "admin/ServerSupport.h"

#include "admin/Commands.h"
#include "admin/PasswordInput.h"
#include "data/DbError.h"
#include "data/OdbcConnection.h"
#include "data/PostgresConnection.h"

#include <QUrl>
#include <unistd.h>

namespace kinmora::admin {

std::unique_ptr<PostgresConnection> openServer(const CommandLine& line, QTextStream& err)
{
    const QString url = line.option(QStringLiteral("--server"));
    try {
        PostgresLogon logon = PostgresLogon::fromUrl(url);
        logon.applicationName = ToolName;
        auto db = PostgresConnection::open(logon);
        if (line.timeout >= 0)
            db->setCommandTimeout(line.timeout);
        return db;
    } catch (const DbError& e) {
        failure(err, QStringLiteral("cannot use the server %1: %2").arg(url, e.description()));
    }
    return nullptr;
}

bool isSqlServerUrl(const QString& url)
{
    return url.startsWith(QLatin1String("sqlserver://"), Qt::CaseInsensitive);
}

std::unique_ptr<OdbcConnection> openSqlServer(const CommandLine& line, QTextStream& err)
{
    const QString text = line.option(QStringLiteral("--server"));
    const QUrl url(text, QUrl::StrictMode);
    const QString database = url.path().mid(1);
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
        password->fill(QChar(0));
    }
    try {
        auto db = OdbcConnection::open(logon);
        logon.password.fill(QChar(0));
        if (line.timeout >= 0)
            db->setCommandTimeout(line.timeout);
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

QString sqlServerRefusal(const QString& command)
{
    if (command == QLatin1String("audit"))
        return {};
    const QString what = command == QLatin1String("init")
        ? QStringLiteral("the hospital's administrator installs Kinmora's objects with db/sqlserver/install.sql "
                         "(sqlcmd), as db/README.md describes")
        : command == QLatin1String("user")
        ? QStringLiteral("each user is a SQL Server login, which the server's administrator adds, disables and "
                         "removes (with the rights db/README.md lists)")
        : command == QLatin1String("backup") || command == QLatin1String("restore") || command == QLatin1String("check")
        ? QStringLiteral("the hospital's own backups, restores and integrity checks (BACKUP DATABASE, "
                         "RESTORE DATABASE, DBCC CHECKDB) are the server administrator's work")
        : QStringLiteral("this is the server administrator's work, or the program's");
    return QStringLiteral("%1 does not work on SQL Server: there %2. On SQL Server kinmora-admin only reads and "
                          "checks the audit trail (audit [--verify]).")
        .arg(command, what);
}

} // namespace kinmora::admin
