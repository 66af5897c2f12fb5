/*
 * Runs account, sign-on and audit work on a PostgreSQL server through patient_data functions only.
 * Account changes start from kn_account_rows: listUsers drops removed rows and overlays failure
 * counts and waits, findUser and requireAccount resolve a typed ID to its stored spelling, and the
 * setters send that spelling with its role name. Passwords leave the process only as SCRAM
 * verifiers built by libpq on the same connection, with the clear bytes wiped after use. Functions
 * a server may lack are reached through rowsIfInstalled, so such a server gives less information
 * rather than an error.
 */
#include "data/PostgresAccounts.h"

#include "data/AuditedConnection.h"
#include "data/Clock.h"
#include "data/DbError.h"
#include "data/PostgresConnection.h"
#include "data/Statement.h"

#include <cstring>
#include <libpq-fe.h>
#include <sodium.h>

namespace kinmora {

namespace serverusers {

namespace {

// Owns a libpq buffer: on scope exit it wipes the text up to its terminating NUL, then frees it
// with PQfreemem, also when an exception leaves the scope.
struct PqText
{
    char* text = nullptr;
    ~PqText()
    {
        if (text) {
            sodium_memzero(text, std::strlen(text));
            PQfreemem(text);
        }
    }
};

// The SCRAM verifier of a password, made here: the server (and its statement log) never sees the
// password itself.
QString passwordVerifier(PostgresConnection& db, const QString& role, const QString& password)
{
    // A mutable copy, so the password's UTF-8 bytes can be wiped as soon as libpq has used them.
    QByteArray secret = password.toUtf8();
    const QByteArray user = role.toUtf8();
    // libpq builds the scram-sha-256 verifier for this role over the open connection; a null
    // result means failure, and the message is read from the same connection.
    PqText verifier { PQencryptPasswordConn(db.handle(), secret.constData(), user.constData(), "scram-sha-256") };
    sodium_memzero(secret.data(), size_t(secret.size()));
    if (!verifier.text)
        throw DbError(err::Unspecified,
            QStringLiteral("The password could not be prepared for the server: %1")
                .arg(QString::fromUtf8(PQerrorMessage(db.handle())).trimmed()));
    // QString::fromUtf8 copies the text, so PqText can wipe and free libpq's buffer on return.
    return QString::fromUtf8(verifier.text);
}

// Every account with whether it was removed, through the administrators' function (a program
// administrator reads no table).
Recordset accountRows(PostgresConnection& db)
{
    // Includes removed accounts; callers read column 0 as the user ID, 2 as the employee code and
    // 6 as the removed mark.
    return db.query(QStringLiteral("SELECT * FROM patient_data.kn_account_rows()"));
}

// Resolves through listUsers, so a removed account counts as no user; callers then send the stored
// spelling a.userId, not the typed one.
users::Account requireAccount(PostgresConnection& db, const QString& userId)
{
    const std::optional<users::Account> a = findUser(db, userId);
    if (!a)
        throw DbError(err::AccountRule, QStringLiteral("There is no user %1.").arg(users::cleanIdentifier(userId)));
    return *a;
}

} // namespace

std::optional<Recordset> rowsIfInstalled(PostgresConnection& db, const QString& sql)
{
    try {
        return db.query(sql);
    } catch (const DbError& e) {
        // Only a missing function is taken as an older server; any other failure, such as a
        // refused right, still propagates.
        if (e.number() != err::NoSuchProcedure)
            throw;
        return std::nullopt;
    }
}

QString roleName(const QString& userId)
{
    // IDs typed as JDoe and jdoe both give the role jdoe, so they can never become two roles.
    return users::cleanIdentifier(userId).toLower();
}

PostgresConnection* serverDatabase(Connection* connection)
{
    // Unwraps auditing layers recursively, then answers only for a PostgreSQL connection.
    if (auto* audited = dynamic_cast<AuditedConnection*>(connection))
        return serverDatabase(&audited->inner());
    return dynamic_cast<PostgresConnection*>(connection);
}

void addUser(PostgresConnection& db, const users::User& user, const QString& password)
{
    const QString id = users::cleanIdentifier(user.userId);
    const QString code = users::cleanIdentifier(user.employeeCode);
    const QString name = Statement::withoutControlCharacters(user.name).trimmed();
    // Cleaning comes first, so a name of only control characters or spaces counts as empty.
    if (id.isEmpty() || name.isEmpty() || code.isEmpty())
        throw DbError(err::InvalidArgument, QStringLiteral("A user needs a user ID, a name and an employee code."));
    if (const QString problem = users::passwordProblem(password, id); !problem.isEmpty())
        throw DbError(err::AccountRule, problem);
    const QString role = roleName(id);
    TransactionGuard tx(db);
    // One account change at a time, so two administrators cannot take one ID or code twice.
    db.query(QStringLiteral("SELECT pg_advisory_xact_lock(4711250003)"));
    const QString idKey = users::identifierKey(id);
    const QString codeKey = users::identifierKey(code);
    // Removed accounts are among these rows, so a removed user's ID or code is never given again;
    // identifierKey makes spellings the program treats as one ID collide.
    const Recordset accounts = accountRows(db);
    for (const QVariantList& row : accounts.rows()) {
        if (users::identifierKey(row[0].toString()) == idKey)
            throw DbError(err::DuplicateKey, QStringLiteral("The user ID %1 is already taken.").arg(id));
        if (users::identifierKey(row[2].toString()) == codeKey)
            throw DbError(err::AccountRule,
                QStringLiteral("The employee code %1 already belongs to the user %2.")
                    .arg(code, Statement::withoutControlCharacters(row[0].toString())));
    }
    // A role of the server that is no user of the program (its owner, an administrator's own)
    // is never taken over.
    if (db.query(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_roles WHERE rolname = ?1"), { role })
            .field(0)
            .toInt()
        > 0)
        throw DbError(err::DuplicateKey,
            QStringLiteral("The server already has a role named %1; choose another user ID.").arg(role));
    // The verifier is made only after every check passed; the admin flag travels as 1 or 0.
    db.query(QStringLiteral("SELECT patient_data.kn_account_add(?1::text, ?2::text, ?3::text, ?4::text, "
                            "?5::integer, ?6::text)"),
        { id, role, name, code, user.admin ? 1 : 0, passwordVerifier(db, role, password) });
    // Reached only when no step threw, so a failed check or add is never committed.
    tx.commit();
}

QList<users::Account> listUsers(PostgresConnection& db)
{
    QList<users::Account> out;
    const Recordset accounts = accountRows(db);
    // Only rows whose removed column (6) is 0 become accounts.
    for (const QVariantList& row : accounts.rows())
        if (row[6].toInt() == 0)
            out.append(users::accountFromRow(row));
    // The failed sign-ons that still count, and the waits (a server set up before them has none).
    const std::optional<Recordset> state
        = rowsIfInstalled(db, QStringLiteral("SELECT * FROM patient_data.kn_account_signon_state()"));
    // A server without kn_account_signon_state gives the accounts with no failure counts or waits.
    if (!state)
        return out;
    // One clock reading for all rows: a wait of 300 seconds becomes lockedUntil of now plus five
    // minutes.
    const QDateTime now = Clock::now();
    for (const QVariantList& row : state->rows()) {
        // State rows are matched by case-folded user ID; a row with no active account is ignored,
        // and a wait of 0 leaves lockedUntil untouched.
        const QString key = row[0].toString().toCaseFolded();
        for (users::Account& a : out) {
            if (a.userId.toCaseFolded() != key)
                continue;
            a.failures = row[1].toInt();
            if (row[2].toInt() > 0)
                a.lockedUntil = now.addSecs(row[2].toInt());
        }
    }
    return out;
}

std::optional<users::Account> findUser(PostgresConnection& db, const QString& userId)
{
    // Each lookup lists every account and its sign-on state again, comparing the cleaned,
    // case-folded ID.
    const QString key = users::cleanIdentifier(userId).toCaseFolded();
    for (const users::Account& a : listUsers(db))
        if (a.userId.toCaseFolded() == key)
            return a;
    return std::nullopt;
}

void setDisabled(PostgresConnection& db, const QString& userId, bool disabled)
{
    const users::Account a = requireAccount(db, userId);
    db.query(QStringLiteral("SELECT patient_data.kn_account_set_disabled(?1::text, ?2::text, ?3::integer)"),
        { a.userId, roleName(a.userId), disabled ? 1 : 0 });
}

void setPassword(PostgresConnection& db, const QString& userId, const QString& password)
{
    const users::Account a = requireAccount(db, userId);
    // The password rules are checked against the stored ID, as in addUser.
    if (const QString problem = users::passwordProblem(password, a.userId); !problem.isEmpty())
        throw DbError(err::AccountRule, problem);
    const QString role = roleName(a.userId);
    db.query(QStringLiteral("SELECT patient_data.kn_account_password(?1::text, ?2::text, ?3::text)"),
        { a.userId, role, passwordVerifier(db, role, password) });
}

void removeUser(PostgresConnection& db, const QString& userId)
{
    const users::Account a = requireAccount(db, userId);
    db.query(
        QStringLiteral("SELECT patient_data.kn_account_remove(?1::text, ?2::text)"), { a.userId, roleName(a.userId) });
}

void recordAccountChange(PostgresConnection& db, const QString& object, int errorNumber, const QString& details)
{
    db.query(QStringLiteral("SELECT patient_data.kn_audit_account(?1::text, ?2::integer, ?3::text)"),
        { object, errorNumber, details });
}

PostgresLogon signOnCheckLogon(const PostgresLogon& user, const QString& passFile)
{
    // Keeps the user's server, database and TLS settings but logs on as SignOnRole; with the
    // password cleared, libpq looks in passFile.
    PostgresLogon check = user;
    check.user = SignOnRole;
    check.password.clear();
    check.passFile = passFile;
    return check;
}

namespace {
// One of the sign-on check's functions for a user ID as typed: the seconds it must wait.
int askSignOnCheck(PostgresConnection& check, const QString& function, const QString& userId)
{
    // The ID goes both cleaned and as its role name; only the two fixed names from signOnWait and
    // failedSignOn are spliced into the text.
    const QString id = users::cleanIdentifier(userId);
    return check
        .query(QStringLiteral("SELECT * FROM patient_data.%1(?1::text, ?2::text)").arg(function), { id, roleName(id) })
        .field(0)
        .toInt();
}
} // namespace

int signOnWait(PostgresConnection& check, const QString& userId)
{
    return askSignOnCheck(check, QStringLiteral("kn_signon_wait"), userId);
}

int failedSignOn(PostgresConnection& check, const QString& userId)
{
    return askSignOnCheck(check, QStringLiteral("kn_signon_failed"), userId);
}

QString randomPassword(const QString& userId)
{
    static const char alphabet[] = "abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    // libsodium must be initialised before randombytes_uniform; a negative result stops before any
    // draw.
    if (sodium_init() < 0)
        throw DbError(err::Unspecified, QStringLiteral("The random number generator cannot be started."));
    for (;;) {
        QString p;
        // Twenty drawn characters with a dash before the 6th, 11th and 16th make 23 characters,
        // shaped xxxxx-xxxxx-xxxxx-xxxxx.
        for (int i = 0; i < 20; ++i) {
            if (i > 0 && i % 5 == 0)
                p += QLatin1Char('-');
            // sizeof counts the terminating NUL, so subtracting 1 draws uniformly from the 55
            // letters and digits only.
            p += QLatin1Char(alphabet[randombytes_uniform(sizeof alphabet - 1)]);
        }
        // A password the rules reject is discarded and a whole new one is drawn.
        if (users::passwordProblem(p, userId).isEmpty())
            return p;
    }
}

QString renewSignOnPassword(PostgresConnection& db)
{
    const QString password = randomPassword(SignOnRole);
    // ALTER ROLE takes no parameters: the server quotes the verifier itself.
    const QString statement = db.query(QStringLiteral("SELECT format('ALTER ROLE %I PASSWORD %L', ?1::text, ?2::text)"),
                                    { SignOnRole, passwordVerifier(db, SignOnRole, password) })
                                  .field(0)
                                  .toString();
    db.exec(statement);
    return password;
}

QString signOnPassFileLine(const PostgresLogon& server, const QString& password)
{
    // A socket folder is matched as "localhost"; ":" and "\" are escaped.
    const auto field = [](QString text) {
        // Backslashes are doubled before colons are escaped, so the backslash put before a colon
        // is not doubled again: a:b\c becomes a\:b\\c.
        return text.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char(':'), QStringLiteral("\\:"));
    };
    const QString host = server.host.startsWith(QLatin1Char('/')) ? QStringLiteral("localhost") : server.host;
    // Passfile field order is host:port:database:user:password; SignOnRole is written unescaped.
    return QStringLiteral("%1:%2:%3:%4:%5")
        .arg(field(host))
        .arg(server.port)
        .arg(field(server.database), SignOnRole, field(password));
}

users::User signOn(PostgresConnection& db)
{
    // Fields are read by column name; IsAdmin counts when nonzero.
    const Recordset r = db.query(QStringLiteral("SELECT * FROM patient_data.kn_sign_on()"));
    users::User u;
    u.userId = r.text(QStringLiteral("UserID"));
    u.name = r.text(QStringLiteral("Name"));
    u.employeeCode = r.text(QStringLiteral("EmployeeCode"));
    u.admin = r.field(QStringLiteral("IsAdmin")).toInt() != 0;
    return u;
}

} // namespace serverusers

namespace audit {

QList<AuditRecord> read(PostgresConnection& db, const Filter& filter)
{
    // An empty kind means any; an unknown kind is refused before the server is asked.
    if (!filter.kind.isEmpty() && !kinds().contains(filter.kind))
        throw DbError(
            err::InvalidArgument, QStringLiteral("There is no kind of audit row called %1.").arg(filter.kind));
    // Invalid dates are sent as SQL null.
    const auto day = [](const QDate& d) { return d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant(); };
    // until goes as the following day, so until the 9th is sent as the 10th; the hospital number
    // and user ID are trimmed.
    const Recordset r = db.query(
        QStringLiteral("SELECT * FROM patient_data.kn_audit_rows(?1::text, ?2::text, ?3::text, ?4::text, ?5::text)"),
        { day(filter.since), day(filter.until.isValid() ? filter.until.addDays(1) : QDate()), filter.hospNum.trimmed(),
            filter.userId.trimmed(), filter.kind });
    QList<AuditRecord> out;
    out.reserve(r.recordCount());
    // Columns are read by position 0 to 12; the hashes are kept as text for the chain walk.
    for (const QVariantList& row : r.rows()) {
        AuditRecord a;
        a.id = row[0].toLongLong();
        a.at = row[1].toString();
        a.userId = row[2].toString();
        a.employeeCode = row[3].toString();
        a.workstation = row[4].toString();
        a.event = row[5].toString();
        a.object = row[6].toString();
        a.hospNum = row[7].toString();
        a.outcome = row[8].toString();
        a.errorNumber = row[9].toInt();
        a.prevHash = row[10].toString();
        a.hash = row[11].toString();
        a.details = row[12].toString();
        out.append(a);
    }
    return out;
}

Verification verify(PostgresConnection& db)
{
    // The whole trail is read unfiltered; a chain already broken is returned without consulting
    // the anchor.
    const QList<AuditRecord> rows = read(db);
    Verification v = verifyRows(rows);
    if (!v.intact)
        return v;
    // Rows taken from the end leave a chain that still holds: the server's anchor says which row
    // it last saw written. (A server set up before the anchor has none.)
    const std::optional<Recordset> anchor
        = serverusers::rowsIfInstalled(db, QStringLiteral("SELECT * FROM patient_data.kn_audit_anchor()"));
    if (!anchor)
        return v;
    // Field 0 is the ID of the last row the server saw written, field 1 that row's hash.
    const qint64 id = anchor->field(0).toLongLong();
    const QString hash = anchor->field(1).toString();
    // IDs are taken to run 1, 2, 3 in order, so ID n sits at index n-1; an empty trail counts as
    // last 0.
    const qint64 last = rows.isEmpty() ? 0 : rows.last().id;
    qint64 at = id;
    // With last 100: anchor 120 means rows are gone from the end; anchor 80 with a matching hash
    // means rows 81 to 100 were added unguarded, broken from 81; anchor 100 with its hash leaves
    // the trail intact.
    if (id > last) {
        v.problem = QStringLiteral("the trail no longer holds row %1, the last row the server saw written: rows were "
                                   "taken from its end, or it was emptied")
                        .arg(id);
    } else if (id > 0 && rows[int(id - 1)].hash != hash) {
        v.problem = QStringLiteral("row %1 is not the row the server saw written there: rows were taken from the "
                                   "trail's end and others written in their place")
                        .arg(id);
    } else if (id < last) {
        v.problem = QStringLiteral("rows %1 to %2 were added while the trail's guards were off").arg(id + 1).arg(last);
        // firstBroken is the anchor's own row in the first two cases and the row after it here.
        at = id + 1;
    }
    if (!v.problem.isEmpty()) {
        v.intact = false;
        v.firstBroken = at;
    }
    return v;
}

} // namespace audit

} // namespace kinmora
