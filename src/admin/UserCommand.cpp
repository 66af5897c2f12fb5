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

// Where the accounts are kept: the embedded file's tables, or the server's login roles. The user
// command's actions are written once against this.
class AccountStore
{
public:
    virtual ~AccountStore() = default;
    virtual QList<users::Account> list() = 0;
    virtual std::optional<users::Account> find(const QString& userId) = 0;
    virtual void add(const users::User& user, const QString& password) = 0;
    virtual void setPassword(const QString& userId, const QString& password) = 0;
    virtual void setDisabled(const QString& userId, bool disabled) = 0;
    virtual void remove(const QString& userId) = 0;
    // Records a change in the store's audit trail ("disable CLERK1"), a failed one with its error
    // number, as made from the shell.
    virtual void record(const QString& change, int errorNumber, const QString& details) = 0;
    // The name a user signs on with where that is not the user ID (a server's login role);
    // nothing where users sign on with their user IDs.
    virtual std::optional<QString> signOnName(const QString& userId) const = 0;
    bool hasSignOnNames() const { return signOnName(QStringLiteral("X")).has_value(); }
};

// The embedded file: a change goes into its trail under the shell's user and the tool's name, as
// one made in the program; a trail that cannot take it fails the command.
class FileAccounts : public AccountStore
{
public:
    explicit FileAccounts(EmbeddedConnection& db)
        : m_db(db)
    {
    }
    QList<users::Account> list() override { return users::listUsers(m_db); }
    std::optional<users::Account> find(const QString& userId) override { return users::findUser(m_db, userId); }
    void add(const users::User& user, const QString& password) override { users::addUser(m_db, user, password); }
    void setPassword(const QString& userId, const QString& password) override
    {
        users::setPassword(m_db, userId, password);
    }
    void setDisabled(const QString& userId, bool disabled) override { users::setDisabled(m_db, userId, disabled); }
    void remove(const QString& userId) override { users::removeUser(m_db, userId); }
    void record(const QString& change, int errorNumber, const QString& details) override
    {
        const AuditRecord r = shellRecord(audit::event::Account, change, details, errorNumber);
        if (errorNumber == 0) {
            audit::append(m_db, r);
            return;
        }
        // A failure is recorded without waiting for another writer.
        audit::appendWithoutWaiting(m_db, r);
    }
    std::optional<QString> signOnName(const QString&) const override { return std::nullopt; }

private:
    EmbeddedConnection& m_db;
};

// A server: each user a login role of it, the change recorded in the server's trail under the
// administrator's own role; a change the trail did not take is said, and stays made.
class ServerAccounts : public AccountStore
{
public:
    ServerAccounts(PostgresConnection& db, QTextStream& err)
        : m_db(db)
        , m_err(err)
    {
    }
    QList<users::Account> list() override { return serverusers::listUsers(m_db); }
    std::optional<users::Account> find(const QString& userId) override { return serverusers::findUser(m_db, userId); }
    void add(const users::User& user, const QString& password) override { serverusers::addUser(m_db, user, password); }
    void setPassword(const QString& userId, const QString& password) override
    {
        serverusers::setPassword(m_db, userId, password);
    }
    void setDisabled(const QString& userId, bool disabled) override
    {
        serverusers::setDisabled(m_db, userId, disabled);
    }
    void remove(const QString& userId) override { serverusers::removeUser(m_db, userId); }
    void record(const QString& change, int errorNumber, const QString& details) override
    {
        try {
            serverusers::recordAccountChange(m_db, change, errorNumber, details);
        } catch (const DbError& e) {
            m_err << "kinmora-admin: the change could not be recorded in the audit trail: " << e.description() << "\n";
        }
    }
    std::optional<QString> signOnName(const QString& userId) const override { return serverusers::roleName(userId); }

private:
    PostgresConnection& m_db;
    QTextStream& m_err;
};

int listUsers(AccountStore& store, QTextStream& out)
{
    const bool roles = store.hasSignOnNames();
    out << "UserID\tName\tEmployeeCode\tAdmin\tState\tCreated" << (roles ? "\tRole" : "") << "\n";
    for (const users::Account& a : store.list()) {
        QString state = a.disabled ? QStringLiteral("disabled") : QStringLiteral("active");
        if (a.lockedUntil.isValid())
            state += QStringLiteral(", waiting until %1")
                         .arg(a.lockedUntil.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        else if (a.failures > 0)
            state += QStringLiteral(", %1 failed sign-on(s)").arg(a.failures);
        out << printable(a.userId) << '\t' << printable(a.name) << '\t' << printable(a.employeeCode) << '\t'
            << (a.admin ? "yes" : "no") << '\t' << state << '\t' << printable(a.created);
        if (roles)
            out << '\t' << printable(store.signOnName(a.userId).value_or(QString()));
        out << "\n";
    }
    return ExitOk;
}

// Adds the user with the line's name, employee code and --admin, and a password read from the shell.
int addUser(AccountStore& store, const QString& id, const CommandLine& line, Context& ctx)
{
    QTextStream& out = ctx.out;
    const bool admin = line.has(QStringLiteral("--admin"));
    users::User user;
    user.userId = id;
    user.name = line.option(QStringLiteral("--name"));
    user.employeeCode = line.option(QStringLiteral("--employee-code"));
    user.admin = admin;
    const std::optional<QString> password = readPassword(ctx.err);
    if (!password)
        return ExitFailure;
    store.add(user, *password);
    // As stored: the texts went through the character rules.
    const std::optional<users::Account> added = store.find(id);
    const QString name = added ? added->name : user.name.trimmed();
    const QString code = added ? added->employeeCode : user.employeeCode.trimmed();
    store.record(QStringLiteral("%1 %2").arg(admin ? QStringLiteral("add administrator") : QStringLiteral("add"), id),
        0, QStringLiteral("name='%1', employee code='%2'").arg(audit::keptValue(name), audit::keptValue(code)));
    out << "Added the user " << printable(id) << " (" << printable(name) << ", employee code " << printable(code)
        << (admin ? ", administrator" : "") << ")";
    if (const std::optional<QString> signOn = store.signOnName(id))
        out << "; it signs on to the server as " << printable(*signOn);
    out << ".\n";
    return ExitOk;
}

// Sets a new password, read from the shell, on the existing account id.
int changePassword(AccountStore& store, const QString& id, Context& ctx)
{
    const std::optional<QString> password = readPassword(ctx.err);
    if (!password)
        return ExitFailure;
    store.setPassword(id, *password);
    store.record(QStringLiteral("passwd %1").arg(id), 0, {});
    ctx.out << "Changed the password of " << printable(id) << ".\n";
    return ExitOk;
}

// One action on one store; the line was found right before.
int runUserAction(AccountStore& store, const QString& action, QString id, const CommandLine& line, Context& ctx)
{
    QTextStream& out = ctx.out;
    QTextStream& err = ctx.err;
    try {
        if (action == QLatin1String("list"))
            return listUsers(store, out);
        if (action == QLatin1String("add"))
            return addUser(store, id, line, ctx);
        const std::optional<users::Account> account = store.find(id);
        if (!account)
            return failure(err, QStringLiteral("there is no user %1.").arg(id));
        // The account's own spelling of the user ID goes into the trail.
        id = account->userId;
        if (action == QLatin1String("passwd"))
            return changePassword(store, id, ctx);
        if (action == QLatin1String("remove"))
            store.remove(id);
        else
            store.setDisabled(id, action == QLatin1String("disable"));
        store.record(QStringLiteral("%1 %2").arg(action, id), 0, {});
        out << (action == QLatin1String("remove")    ? "Removed"
                : action == QLatin1String("disable") ? "Disabled"
                                                     : "Enabled")
            << " the user " << printable(id) << ".\n";
    } catch (const DbError& e) {
        if (action != QLatin1String("list"))
            store.record(QStringLiteral("%1 %2").arg(action, id), e.number(), {});
        return failure(err, QStringLiteral("user %1 %2: %3").arg(action, id, e.description()));
    }
    return ExitOk;
}

// What is wrong with the user command's words and options, empty when nothing is.
QString lineProblem(const CommandLine& line)
{
    const QString action = line.words.value(0);
    static const QStringList actions = { QStringLiteral("add"), QStringLiteral("list"), QStringLiteral("disable"),
        QStringLiteral("enable"), QStringLiteral("remove"), QStringLiteral("passwd") };
    if (!actions.contains(action))
        return line.words.isEmpty() ? QStringLiteral("user needs an action")
                                    : QStringLiteral("unknown user action %1").arg(action);
    if (action == QLatin1String("list") ? line.words.size() != 1 : line.words.size() != 2)
        return action == QLatin1String("list") ? QStringLiteral("user list takes no USERID")
                                               : QStringLiteral("user %1 needs exactly one USERID").arg(action);
    const bool named = line.has(QStringLiteral("--name")) || line.has(QStringLiteral("--employee-code"));
    if (action == QLatin1String("add")
        && !(line.has(QStringLiteral("--name")) && line.has(QStringLiteral("--employee-code"))))
        return QStringLiteral("user add needs --name and --employee-code");
    if (action != QLatin1String("add") && (named || line.has(QStringLiteral("--admin"))))
        return QStringLiteral("--admin, --name and --employee-code go with user add");
    return {};
}

} // namespace

int runUserCommand(const CommandLine& line, Context& ctx)
{
    if (const QString problem = lineProblem(line); !problem.isEmpty())
        return usageError(ctx.err, problem, usageOf(QStringLiteral("user")));
    const QString action = line.words.value(0);
    const QString id = users::cleanIdentifier(line.words.value(1));
    if (line.has(QStringLiteral("--server"))) {
        auto db = openServer(line, ctx);
        if (!db)
            return ExitFailure;
        ServerAccounts store(*db, ctx.err);
        return runUserAction(store, action, id, line, ctx);
    }
    auto db = openDatabase(line.database, ctx);
    if (!db || (action != QLatin1String("list") && !requireSoundDatabase(*db, ctx.err)))
        return ExitFailure;
    FileAccounts store(*db);
    return runUserAction(store, action, id, line, ctx);
}

} // namespace kinmora::admin
