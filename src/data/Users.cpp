#include "data/Users.h"

#include "data/Clock.h"
#include "data/DbError.h"
#include "data/EmbeddedConnection.h"

#include <sodium.h>

namespace kinmora::users {

namespace {

void initSodium()
{
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw DbError(err::Engine, QStringLiteral("The password library could not be started."));
}

// Stored times: ISO text in the workstation's clock, which sorts as it reads.
QString stamp(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QDateTime fromStamp(const QString& s)
{
    return s.isEmpty() ? QDateTime() : QDateTime::fromString(s, QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// A removed account's password field: no Argon2 hash ever reads like this.
const QString kRemoved = QStringLiteral("!removed");

void requireUser(EmbeddedConnection& db, const QString& userId)
{
    if (!findUser(db, userId))
        throw DbError(err::AccountRule, QStringLiteral("There is no user %1.").arg(userId.trimmed()));
}

void ensureState(EmbeddedConnection& db, const QString& userId)
{
    db.exec(QStringLiteral("INSERT OR IGNORE INTO tbKinmoraUserState (UserID) VALUES (?1)"), { userId.trimmed() });
}

QString waitText(qint64 seconds)
{
    if (seconds <= 90)
        return QStringLiteral("%1 seconds").arg(std::max<qint64>(seconds, 1));
    return QStringLiteral("%1 minutes").arg((seconds + 59) / 60);
}

} // namespace

QString hashPassword(const QString& password)
{
    initSodium();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(
            out, pw.constData(), pw.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw DbError(err::Engine, QStringLiteral("Not enough memory to protect the password."));
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString& hash, const QString& password)
{
    initSodium();
    const QByteArray h = hash.toLatin1();
    const QByteArray pw = password.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), pw.constData(), pw.size()) == 0;
}

QString passwordProblem(const QString& password)
{
    if (password.trimmed().isEmpty())
        return QStringLiteral("The password must not be empty or only blanks.");
    if (password.size() < MinimumPasswordLength)
        return QStringLiteral("The password must have at least %1 characters.").arg(MinimumPasswordLength);
    return {};
}

void addUser(EmbeddedConnection& db, const User& user, const QString& password)
{
    const QString id = user.userId.trimmed();
    const QString code = user.employeeCode.trimmed();
    if (id.isEmpty() || user.name.trimmed().isEmpty() || code.isEmpty())
        throw DbError(err::InvalidArgument, QStringLiteral("A user needs a user ID, a name and an employee code."));
    if (const QString problem = passwordProblem(password); !problem.isEmpty())
        throw DbError(err::AccountRule, problem);
    const QString hash = hashPassword(password);
    TransactionGuard tx(db);
    if (db.query(QStringLiteral("SELECT 1 FROM tbKinmoraUsers WHERE UserID = ?1"), { id }).recordCount() > 0)
        throw DbError(err::DuplicateKey, QStringLiteral("The user ID %1 is already taken.").arg(id));
    const Recordset holder = db.query(
        QStringLiteral("SELECT UserID FROM tbKinmoraUsers WHERE EmployeeCode = ?1 COLLATE NOCASE"), { code });
    if (!holder.eof())
        throw DbError(err::AccountRule,
            QStringLiteral("The employee code %1 already belongs to the user %2.")
                .arg(code, holder.text(QStringLiteral("UserID"))));
    db.exec(QStringLiteral("INSERT INTO tbKinmoraUsers (UserID, Name, EmployeeCode, PasswordHash, Created) "
                           "VALUES (?1, ?2, ?3, ?4, ?5)"),
        { id, user.name.trimmed(), code, hash, Clock::now().toString(Qt::ISODate) });
    db.exec(QStringLiteral("INSERT OR REPLACE INTO tbKinmoraUserState (UserID, IsAdmin, Disabled, Removed) "
                           "VALUES (?1, ?2, 0, 0)"),
        { id, user.admin ? 1 : 0 });
    tx.commit();
}

std::optional<User> checkUser(EmbeddedConnection& db, const QString& userId, const QString& password)
{
    Recordset r = db.query(QStringLiteral("SELECT u.UserID, u.Name, u.EmployeeCode, u.PasswordHash, "
                                          "IFNULL(s.IsAdmin, 0) AS IsAdmin, IFNULL(s.Disabled, 0) AS Disabled "
                                          "FROM tbKinmoraUsers u LEFT JOIN tbKinmoraUserState s ON s.UserID = u.UserID "
                                          "WHERE u.UserID = ?1"),
        { userId.trimmed() });
    if (r.eof() || r.text(QStringLiteral("PasswordHash")) == kRemoved) {
        // Spend the same time as a real check, so a wrong user ID is not told apart by timing.
        static const QString dummy = hashPassword(QStringLiteral("kinmora-no-such-user"));
        verifyPassword(dummy, password);
        return std::nullopt;
    }
    if (!verifyPassword(r.text(QStringLiteral("PasswordHash")), password))
        return std::nullopt;
    if (r.field(QStringLiteral("Disabled")).toInt() != 0)
        throw DbError(err::AccountDisabled,
            QStringLiteral("The account %1 is disabled. Ask the administrator.").arg(r.text(QStringLiteral("UserID"))));
    return User { r.text(QStringLiteral("UserID")), r.text(QStringLiteral("Name")),
        r.text(QStringLiteral("EmployeeCode")), r.field(QStringLiteral("IsAdmin")).toInt() != 0 };
}

bool hasUsers(EmbeddedConnection& db)
{
    return db.query(QStringLiteral("SELECT COUNT(*) FROM tbKinmoraUsers WHERE PasswordHash <> ?1"), { kRemoved })
               .field(0)
               .toInt()
        > 0;
}

std::optional<User> signOn(EmbeddedConnection& db, const QString& userId, const QString& password)
{
    const QString id = userId.trimmed();
    const QDateTime now = Clock::now();
    const Recordset state = db.query(
        QStringLiteral("SELECT Failures, FirstFailed, LockedUntil FROM tbKinmoraSignOnFailures WHERE UserID = ?1"),
        { id });
    if (!state.eof()) {
        const QDateTime until = fromStamp(state.text(QStringLiteral("LockedUntil")));
        if (until.isValid() && until > now)
            throw DbError(err::AccountLocked,
                QStringLiteral("Too many failed sign-ons for %1. Try again in %2.")
                    .arg(id, waitText(now.secsTo(until))));
    }
    // A disabled account's right password is not a guess: checkUser throws, nothing is counted.
    const std::optional<User> user = checkUser(db, id, password);
    if (user) {
        // Waits for the file's check, if one runs (no write before it has passed); not the clerk.
        if (!state.eof())
            db.whenWritable(
                [&db, id] { db.exec(QStringLiteral("DELETE FROM tbKinmoraSignOnFailures WHERE UserID = ?1"), { id }); });
        return user;
    }
    // Count the failure; a count older than the window starts again.
    int failures = 1;
    QDateTime first = now;
    if (!state.eof()) {
        const QDateTime since = fromStamp(state.text(QStringLiteral("FirstFailed")));
        if (since.isValid() && since.secsTo(now) <= FailureWindowSeconds) {
            failures = state.field(QStringLiteral("Failures")).toInt() + 1;
            first = since;
        }
    }
    QVariant lockedUntil;
    if (failures >= FailuresBeforeLockout) {
        const int doublings = std::min(failures - FailuresBeforeLockout, 16);
        const qint64 wait = std::min<qint64>(qint64(FirstLockoutSeconds) << doublings, LongestLockoutSeconds);
        lockedUntil = stamp(now.addSecs(wait));
    }
    db.exec(QStringLiteral("INSERT OR REPLACE INTO tbKinmoraSignOnFailures (UserID, Failures, FirstFailed, LastFailed, "
                           "LockedUntil) VALUES (?1, ?2, ?3, ?4, ?5)"),
        { id, failures, stamp(first), stamp(now), lockedUntil });
    return std::nullopt;
}

QList<Account> listUsers(EmbeddedConnection& db)
{
    const Recordset r = db.query(
        QStringLiteral("SELECT u.UserID, u.Name, u.EmployeeCode, u.Created, IFNULL(s.IsAdmin, 0) AS IsAdmin, "
                       "IFNULL(s.Disabled, 0) AS Disabled, IFNULL(f.Failures, 0) AS Failures, "
                       "IFNULL(f.FirstFailed, '') AS FirstFailed, IFNULL(f.LockedUntil, '') AS LockedUntil "
                       "FROM tbKinmoraUsers u LEFT JOIN tbKinmoraUserState s ON s.UserID = u.UserID "
                       "LEFT JOIN tbKinmoraSignOnFailures f ON f.UserID = u.UserID "
                       "WHERE u.PasswordHash <> ?1 ORDER BY u.UserID COLLATE NOCASE"),
        { kRemoved });
    const QDateTime now = Clock::now();
    QList<Account> out;
    for (const QVariantList& row : r.rows()) {
        Account a;
        a.userId = row[0].toString();
        a.name = row[1].toString();
        a.employeeCode = row[2].toString();
        a.created = row[3].toString();
        a.admin = row[4].toInt() != 0;
        a.disabled = row[5].toInt() != 0;
        const QDateTime first = fromStamp(row[7].toString());
        a.failures = first.isValid() && first.secsTo(now) <= FailureWindowSeconds ? row[6].toInt() : 0;
        const QDateTime until = fromStamp(row[8].toString());
        if (until.isValid() && until > now)
            a.lockedUntil = until;
        out.append(a);
    }
    return out;
}

std::optional<Account> findUser(EmbeddedConnection& db, const QString& userId)
{
    for (const Account& a : listUsers(db))
        if (a.userId.compare(userId.trimmed(), Qt::CaseInsensitive) == 0)
            return a;
    return std::nullopt;
}

void setDisabled(EmbeddedConnection& db, const QString& userId, bool disabled)
{
    requireUser(db, userId);
    TransactionGuard tx(db);
    ensureState(db, userId);
    db.exec(QStringLiteral("UPDATE tbKinmoraUserState SET Disabled = ?2 WHERE UserID = ?1"),
        { userId.trimmed(), disabled ? 1 : 0 });
    if (!disabled)
        db.exec(QStringLiteral("DELETE FROM tbKinmoraSignOnFailures WHERE UserID = ?1"), { userId.trimmed() });
    tx.commit();
}

void setAdmin(EmbeddedConnection& db, const QString& userId, bool admin)
{
    requireUser(db, userId);
    TransactionGuard tx(db);
    ensureState(db, userId);
    db.exec(QStringLiteral("UPDATE tbKinmoraUserState SET IsAdmin = ?2 WHERE UserID = ?1"),
        { userId.trimmed(), admin ? 1 : 0 });
    tx.commit();
}

void setPassword(EmbeddedConnection& db, const QString& userId, const QString& password)
{
    requireUser(db, userId);
    if (const QString problem = passwordProblem(password); !problem.isEmpty())
        throw DbError(err::AccountRule, problem);
    const QString hash = hashPassword(password);
    TransactionGuard tx(db);
    db.exec(
        QStringLiteral("UPDATE tbKinmoraUsers SET PasswordHash = ?2 WHERE UserID = ?1"), { userId.trimmed(), hash });
    db.exec(QStringLiteral("DELETE FROM tbKinmoraSignOnFailures WHERE UserID = ?1"), { userId.trimmed() });
    tx.commit();
}

void removeUser(EmbeddedConnection& db, const QString& userId)
{
    requireUser(db, userId);
    TransactionGuard tx(db);
    ensureState(db, userId);
    db.exec(QStringLiteral("UPDATE tbKinmoraUsers SET PasswordHash = ?2 WHERE UserID = ?1"),
        { userId.trimmed(), kRemoved });
    db.exec(QStringLiteral("UPDATE tbKinmoraUserState SET Removed = 1, Disabled = 1, IsAdmin = 0 WHERE UserID = ?1"),
        { userId.trimmed() });
    tx.commit();
}

} // namespace kinmora::users
