#include "admin/Commands.h"

#include "admin/PasswordInput.h"
#include "admin/ServerSupport.h"
#include "data/AuditTrail.h"
#include "data/DbError.h"
#include "data/EmbeddedConnection.h"
#include "data/PostgresAccounts.h"
#include "data/PostgresConnection.h"
#include "data/Users.h"

#include <optional>
#include <unistd.h>

namespace kinmora::admin {

namespace {

const QString kUsage = QStringLiteral(
    "kinmora-admin --db FILE user add USERID --name NAME --employee-code CODE [--admin]\n"
    "       kinmora-admin --db FILE user list | disable USERID | enable USERID | remove USERID | passwd USERID\n"
    "       kinmora-admin --server postgresql://HOST[:PORT]/DBNAME user ... (the same actions)\n"
    "       (passwords are read from standard input)");

// The new user's password: asked twice with echo off on a terminal, else one line of input.
std::optional<QString> readPassword(QTextStream& err)
{
    if (!isatty(STDIN_FILENO)) {
        std::optional<QString> password = readLine();
        if (!password || password->isEmpty())
            failure(err, QStringLiteral("no password was given on standard input."));
        return password && !password->isEmpty() ? password : std::nullopt;
    }
    EchoOff quiet;
    err << "Password: ";
    err.flush();
    std::optional<QString> first = readLine();
    err << "Password again: ";
    err.flush();
    std::optional<QString> second = first ? readLine() : std::nullopt;
    if (!first || !second || first->isEmpty()) {
        failure(err, QStringLiteral("no password was given."));
        return std::nullopt;
    }
    if (*first != *second) {
        failure(err, QStringLiteral("the two passwords differ; nothing was changed."));
        return std::nullopt;
    }
    return first;
}

} // namespace

namespace {

// An account change made from the shell goes into the audit trail like one made in the program,
// under the shell's user and the tool's name; a failed one with its error number.
void recordAccountChange(EmbeddedConnection& db, const QString& what, const QString& userId, int errorNumber = 0,
    const QString& details = {})
{
    AuditRecord r;
    r.userId = shellUser();
    r.employeeCode = ToolName;
    r.workstation = audit::workstationName();
    r.event = audit::event::Account;
    r.object = QStringLiteral("%1 %2").arg(what, userId.trimmed());
    r.outcome = errorNumber == 0 ? audit::outcome::Ok : audit::outcome::Failed;
    r.errorNumber = errorNumber;
    r.details = details;
    if (errorNumber == 0) {
        audit::append(db, r);
        return;
    }
    // A failure is recorded without waiting for another writer.
    audit::appendWithoutWaiting(db, r);
}

int listUsers(EmbeddedConnection& db, QTextStream& out)
{
    out << "UserID\tName\tEmployeeCode\tAdmin\tState\tCreated\n";
    for (const users::Account& a : users::listUsers(db)) {
        QString state = a.disabled ? QStringLiteral("disabled") : QStringLiteral("active");
        if (a.lockedUntil.isValid())
            state += QStringLiteral(", waiting until %1")
                         .arg(a.lockedUntil.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        else if (a.failures > 0)
            state += QStringLiteral(", %1 failed sign-on(s)").arg(a.failures);
        out << printable(a.userId) << '\t' << printable(a.name) << '\t' << printable(a.employeeCode) << '\t'
            << (a.admin ? "yes" : "no") << '\t' << state << '\t' << printable(a.created) << "\n";
    }
    return ExitOk;
}

int listServerUsers(PostgresConnection& db, QTextStream& out)
{
    out << "UserID\tName\tEmployeeCode\tAdmin\tState\tCreated\tRole\n";
    for (const users::Account& a : serverusers::listUsers(db))
        out << printable(a.userId) << '\t' << printable(a.name) << '\t' << printable(a.employeeCode) << '\t'
            << (a.admin ? "yes" : "no") << '\t' << (a.disabled ? "disabled" : "active") << '\t' << printable(a.created)
            << '\t' << printable(serverusers::roleName(a.userId)) << "\n";
    return ExitOk;
}

// The same actions on a server: each user a login role of it, the change recorded in the server's
// trail under the administrator's own role.
int runServerUser(
    const CommandLine& line, const QString& action, QString id, bool admin, QTextStream& out, QTextStream& err)
{
    auto db = openServer(line, err);
    if (!db)
        return ExitFailure;
    const auto record = [&](const QString& what, int error, const QString& details = {}) {
        try {
            serverusers::recordAccountChange(*db, QStringLiteral("%1 %2").arg(what, id), error, details);
        } catch (const DbError& e) {
            err << "kinmora-admin: the change could not be recorded in the audit trail: " << e.description() << "\n";
        }
    };
    try {
        if (action == QLatin1String("list"))
            return listServerUsers(*db, out);
        if (action == QLatin1String("add")) {
            users::User user;
            user.userId = id;
            user.name = line.option(QStringLiteral("--name"));
            user.employeeCode = line.option(QStringLiteral("--employee-code"));
            user.admin = admin;
            const std::optional<QString> password = readPassword(err);
            if (!password)
                return ExitFailure;
            serverusers::addUser(*db, user, *password);
            const std::optional<users::Account> added = serverusers::findUser(*db, id);
            const QString name = added ? added->name : user.name.trimmed();
            const QString code = added ? added->employeeCode : user.employeeCode.trimmed();
            record(admin ? QStringLiteral("add administrator") : QStringLiteral("add"), 0,
                QStringLiteral("name='%1', employee code='%2'").arg(audit::keptValue(name), audit::keptValue(code)));
            out << "Added the user " << printable(id) << " (" << printable(name) << ", employee code "
                << printable(code) << (admin ? ", administrator" : "") << "); it signs on to the server as "
                << printable(serverusers::roleName(id)) << ".\n";
            return ExitOk;
        }
        const std::optional<users::Account> account = serverusers::findUser(*db, id);
        if (!account)
            return failure(err, QStringLiteral("there is no user %1.").arg(id));
        id = account->userId;
        if (action == QLatin1String("passwd")) {
            const std::optional<QString> password = readPassword(err);
            if (!password)
                return ExitFailure;
            serverusers::setPassword(*db, id, *password);
            record(QStringLiteral("passwd"), 0);
            out << "Changed the password of " << printable(id) << ".\n";
            return ExitOk;
        }
        if (action == QLatin1String("remove"))
            serverusers::removeUser(*db, id);
        else
            serverusers::setDisabled(*db, id, action == QLatin1String("disable"));
        record(action, 0);
        out << (action == QLatin1String("remove")    ? "Removed"
                : action == QLatin1String("disable") ? "Disabled"
                                                     : "Enabled")
            << " the user " << printable(id) << ".\n";
    } catch (const DbError& e) {
        if (action != QLatin1String("list"))
            record(action, e.number());
        return failure(err, QStringLiteral("user %1 %2: %3").arg(action, id, e.description()));
    }
    return ExitOk;
}

} // namespace

int runUserCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // --admin takes no value: it is taken out before the line is split.
    QStringList rest = args;
    const bool admin = rest.removeAll(QStringLiteral("--admin")) > 0;
    const CommandLine line = parseCommandLine(
        rest, { QStringLiteral("--name"), QStringLiteral("--employee-code"), QStringLiteral("--server") });
    if (!line.problem.isEmpty())
        return usageError(err, line.problem, kUsage);
    const QString action = line.words.value(0);
    static const QStringList actions = { QStringLiteral("add"), QStringLiteral("list"), QStringLiteral("disable"),
        QStringLiteral("enable"), QStringLiteral("remove"), QStringLiteral("passwd") };
    if (!actions.contains(action))
        return usageError(err,
            line.words.isEmpty() ? QStringLiteral("user needs an action")
                                 : QStringLiteral("unknown user action %1").arg(action),
            kUsage);
    if (action == QLatin1String("list") ? line.words.size() != 1 : line.words.size() != 2)
        return usageError(err,
            action == QLatin1String("list") ? QStringLiteral("user list takes no USERID")
                                            : QStringLiteral("user %1 needs exactly one USERID").arg(action),
            kUsage);
    if (action == QLatin1String("add")
        && (!line.has(QStringLiteral("--name")) || !line.has(QStringLiteral("--employee-code"))))
        return usageError(err, QStringLiteral("user add needs --name and --employee-code"), kUsage);
    const bool onServer = line.has(QStringLiteral("--server"));
    if (action != QLatin1String("add") && (admin || line.options.size() > (onServer ? 1 : 0)))
        return usageError(err, QStringLiteral("--admin, --name and --employee-code go with user add"), kUsage);
    if (onServer)
        return runServerUser(line, action, users::cleanIdentifier(line.words.value(1)), admin, out, err);

    auto db = openDatabase(line.database, err);
    if (!db || (action != QLatin1String("list") && !requireSoundDatabase(*db, err)))
        return ExitFailure;
    QString id = users::cleanIdentifier(line.words.value(1));
    try {
        if (action == QLatin1String("list"))
            return listUsers(*db, out);
        if (action == QLatin1String("add")) {
            users::User user;
            user.userId = id;
            user.name = line.option(QStringLiteral("--name"));
            user.employeeCode = line.option(QStringLiteral("--employee-code"));
            user.admin = admin;
            const std::optional<QString> password = readPassword(err);
            if (!password)
                return ExitFailure;
            users::addUser(*db, user, *password);
            // As stored: the texts went through the character rules.
            const std::optional<users::Account> added = users::findUser(*db, id);
            const QString name = added ? added->name : user.name.trimmed();
            const QString code = added ? added->employeeCode : user.employeeCode.trimmed();
            recordAccountChange(*db, admin ? QStringLiteral("add administrator") : QStringLiteral("add"), id, 0,
                QStringLiteral("name='%1', employee code='%2'").arg(audit::keptValue(name), audit::keptValue(code)));
            out << "Added the user " << printable(id) << " (" << printable(name) << ", employee code "
                << printable(code) << (admin ? ", administrator" : "") << ").\n";
            return ExitOk;
        }
        const std::optional<users::Account> account = users::findUser(*db, id);
        if (!account)
            return failure(err, QStringLiteral("there is no user %1.").arg(id));
        // The account's own spelling of the user ID goes into the trail.
        id = account->userId;
        if (action == QLatin1String("passwd")) {
            const std::optional<QString> password = readPassword(err);
            if (!password)
                return ExitFailure;
            users::setPassword(*db, id, *password);
            recordAccountChange(*db, QStringLiteral("passwd"), id);
            out << "Changed the password of " << id << ".\n";
            return ExitOk;
        }
        if (action == QLatin1String("remove"))
            users::removeUser(*db, id);
        else
            users::setDisabled(*db, id, action == QLatin1String("disable"));
        recordAccountChange(*db, action, id);
        out << (action == QLatin1String("remove")    ? "Removed"
                : action == QLatin1String("disable") ? "Disabled"
                                                     : "Enabled")
            << " the user " << id << ".\n";
    } catch (const DbError& e) {
        if (action != QLatin1String("list"))
            recordAccountChange(*db, action, id, e.number());
        return failure(err, QStringLiteral("user %1 %2: %3").arg(action, id, e.description()));
    }
    return ExitOk;
}

} // namespace kinmora::admin
