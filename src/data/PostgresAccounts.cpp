#include "data/PostgresAccounts.h"

#include "data/AuditedConnection.h"
#include "data/DbError.h"
#include "data/PostgresConnection.h"
#include "data/Statement.h"

#include <cstring>
#include <libpq-fe.h>
#include <sodium.h>

namespace kinmora {

namespace serverusers {

namespace {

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
    QByteArray secret = password.toUtf8();
    const QByteArray user = role.toUtf8();
    PqText verifier { PQencryptPasswordConn(db.handle(), secret.constData(), user.constData(), "scram-sha-256") };
    sodium_memzero(secret.data(), size_t(secret.size()));
    if (!verifier.text)
        throw DbError(err::Unspecified,
            QStringLiteral("The password could not be prepared for the server: %1")
                .arg(QString::fromUtf8(PQerrorMessage(db.handle())).trimmed()));
    return QString::fromUtf8(verifier.text);
}

// Every account with whether it was removed, through the administrators' function (a program
// administrator reads no table).
Recordset accountRows(PostgresConnection& db)
{
    return db.query(QStringLiteral("SELECT * FROM patient_data.kn_account_rows()"));
}

users::Account requireAccount(PostgresConnection& db, const QString& userId)
{
    const std::optional<users::Account> a = findUser(db, userId);
    if (!a)
        throw DbError(err::AccountRule, QStringLiteral("There is no user %1.").arg(users::cleanIdentifier(userId)));
    return *a;
}

} // namespace

QString roleName(const QString& userId)
{
    return users::cleanIdentifier(userId).toLower();
}

PostgresConnection* serverDatabase(Connection* connection)
{
    if (auto* audited = dynamic_cast<AuditedConnection*>(connection))
        return serverDatabase(&audited->inner());
    return dynamic_cast<PostgresConnection*>(connection);
}

void addUser(PostgresConnection& db, const users::User& user, const QString& password)
{
    const QString id = users::cleanIdentifier(user.userId);
    const QString code = users::cleanIdentifier(user.employeeCode);
    const QString name = Statement::withoutControlCharacters(user.name).trimmed();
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
    db.query(QStringLiteral("SELECT patient_data.kn_account_add(?1::text, ?2::text, ?3::text, ?4::text, "
                            "?5::integer, ?6::text)"),
        { id, role, name, code, user.admin ? 1 : 0, passwordVerifier(db, role, password) });
    tx.commit();
}

QList<users::Account> listUsers(PostgresConnection& db)
{
    QList<users::Account> out;
    const Recordset accounts = accountRows(db);
    for (const QVariantList& row : accounts.rows())
        if (row[6].toInt() == 0)
            out.append(users::accountFromRow(row));
    return out;
}

std::optional<users::Account> findUser(PostgresConnection& db, const QString& userId)
{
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

users::User signOn(PostgresConnection& db)
{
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
    if (!filter.kind.isEmpty() && !kinds().contains(filter.kind))
        throw DbError(
            err::InvalidArgument, QStringLiteral("There is no kind of audit row called %1.").arg(filter.kind));
    const auto day = [](const QDate& d) { return d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant(); };
    const Recordset r = db.query(
        QStringLiteral("SELECT * FROM patient_data.kn_audit_rows(?1::text, ?2::text, ?3::text, ?4::text, ?5::text)"),
        { day(filter.since), day(filter.until.isValid() ? filter.until.addDays(1) : QDate()), filter.hospNum.trimmed(),
            filter.userId.trimmed(), filter.kind });
    QList<AuditRecord> out;
    out.reserve(r.recordCount());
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
    return verifyRows(read(db));
}

} // namespace audit

} // namespace kinmora
