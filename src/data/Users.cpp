/*
 * Keeps the program's own user accounts in the embedded database: tbKinmoraUsers holds each ID,
 * name, employee code and Argon2id hash made with libsodium, tbKinmoraUserState the admin,
 * disabled and removed flags, and tbKinmoraSignOnFailures the failure counts and lockouts. IDs and
 * codes are compared by identifierKey (control and formatting characters dropped, NFKC, case
 * folded), so lookalike spellings count as one account. signOn checks the lockout, then the
 * password through checkUser, then counts a failure with a doubling wait. passwordProblem vets a
 * password with libpwquality before any costly hash is made, and a removed account keeps its row
 * with a marker in place of its hash.
 */
#include "data/Users.h"

#include "data/Clock.h"
#include "data/DbError.h"
#include "data/EmbeddedConnection.h"
#include "data/Statement.h"

#include <memory>
#include <pwquality.h>
#include <sodium.h>

namespace kinmora::users {

namespace {

void initSodium()
{
    // The static runs sodium_init once per process; if it failed, ok stays false and every later
    // call throws.
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw DbError(err::Engine, QStringLiteral("The password library could not be started."));
}

// Stored times: ISO text in the workstation's clock, which sorts as it reads.
QString stamp(const QDateTime& t)
{
    // Local time without an offset; fromStamp turns "" into an invalid QDateTime, which the
    // callers read as "no lock" and "no failures counted".
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QDateTime fromStamp(const QString& s)
{
    return s.isEmpty() ? QDateTime() : QDateTime::fromString(s, QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// A removed account's password field: no Argon2 hash ever reads like this.
const QString kRemoved = QStringLiteral("!removed");

// The account's own spelling of the user ID.
QString requireUser(EmbeddedConnection& db, const QString& userId)
{
    // findUser goes through listUsers, which leaves out removed accounts, so these report "There
    // is no user". The stored spelling is returned so that later "UserID = ?1" updates match the
    // row exactly.
    const std::optional<Account> account = findUser(db, userId);
    if (!account)
        throw DbError(err::AccountRule, QStringLiteral("There is no user %1.").arg(cleanIdentifier(userId)));
    return account->userId;
}

void ensureState(EmbeddedConnection& db, const QString& userId)
{
    // OR IGNORE gives an account without a state row one with the table's defaults and leaves an
    // existing row as it is.
    db.exec(QStringLiteral("INSERT OR IGNORE INTO tbKinmoraUserState (UserID) VALUES (?1)"), { userId.trimmed() });
}

// The hash an unknown user ID's password is checked against, so that a sign-on with a wrong user
// ID costs what one with a wrong password does. Made like hashPassword's (Argon2id, libsodium's
// interactive limits) from random bytes nobody knows; no password matches it, and a match would
// still be refused.
const char kDummyHash[]
    = "$argon2id$v=19$m=65536,t=2,p=1$lTL2Ky+mZEZpq1KRbdH+wg$OYDnzNklRCBI7t6Zt+x08GCHOjMPJFzfGkMU8k5RDoE";

// Process-wide counters; passwordChecks returns a copy of them.
PasswordChecks g_checks;

// The library's reason a password is weak, as the end of "The password is too weak: ...". The
// library's own text is always asked for: that frees what it may have allocated for `aux`.
QString weakness(int code, void* aux, const QString& password)
{
    // aux is read before pwquality_strerror is called, since that call may free it.
    const QString cracklib
        = code == PWQ_ERROR_CRACKLIB_CHECK && aux ? QString::fromUtf8(static_cast<const char*>(aux)) : QString();
    char buffer[PWQ_MAX_ERROR_MESSAGE_LEN];
    const QString library = QString::fromUtf8(pwquality_strerror(buffer, sizeof buffer, code, aux));
    switch (code) {
    case PWQ_ERROR_PALINDROME:
        // Only reached for a non-empty password. Example: "aaaaaaaa" counts 8 of 'a' in 8
        // characters, so "one character repeated"; "abccba" reads "the same backwards".
        if (password.count(password.front()) == password.size())
            return QStringLiteral("it is one character repeated");
        return QStringLiteral("it reads the same backwards");
    case PWQ_ERROR_USER_CHECK:
        return QStringLiteral("it contains the user ID");
    case PWQ_ERROR_MIN_LENGTH:
        return QStringLiteral("it is too short");
    case PWQ_ERROR_CRACKLIB_CHECK:
        if (!cracklib.isEmpty())
            return cracklib;
        break;
    default:
        break;
    }
    return library;
}

QString waitText(qint64 seconds)
{
    // Example: 0 gives "1 seconds", 90 gives "90 seconds", 91 gives (91 + 59) / 60 = "2 minutes".
    if (seconds <= 90)
        return QStringLiteral("%1 seconds").arg(std::max<qint64>(seconds, 1));
    return QStringLiteral("%1 minutes").arg((seconds + 59) / 60);
}

} // namespace

QString hashPassword(const QString& password)
{
    initSodium();
    // Counted before hashing, so a failed hash still counts.
    ++g_checks.hashes;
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
    ++g_checks.checks;
    // Also set for the dummy hash checkUser uses for unknown IDs.
    g_checks.lastSettings = hashSettings(hash);
    const QByteArray h = hash.toLatin1();
    const QByteArray pw = password.toUtf8();
    // crypto_pwhash_str_verify also fails on a string it cannot parse as a hash.
    return crypto_pwhash_str_verify(h.constData(), pw.constData(), pw.size()) == 0;
}

QString passwordRule()
{
    return QStringLiteral("At least %1 characters; not a word, a name, a common password, a keyboard row or one "
                          "character repeated, nor containing the user ID.")
        .arg(MinimumPasswordLength);
}

PasswordChecks passwordChecks()
{
    return g_checks;
}

QString hashSettings(const QString& hash)
{
    // $argon2id$v=19$m=65536,t=2,p=1$salt$hash
    return hash.section(QLatin1Char('$'), 3, 3);
}

QString passwordProblem(const QString& password, const QString& userId)
{
    // The order is blank, length, user ID, then the library's checks; the first problem found is
    // the one reported.
    if (password.trimmed().isEmpty())
        return QStringLiteral("The password must not be empty or only blanks.");
    // size() counts UTF-16 units, so a character outside the BMP counts as two.
    if (password.size() < MinimumPasswordLength)
        return QStringLiteral("The password must have at least %1 characters.").arg(MinimumPasswordLength);
    const QString rule = QStringLiteral(" A password needs at least %1 characters and must not be a word, a name, a "
                                        "common password, a keyboard row, a run of digits or one character "
                                        "repeated, nor contain the user ID.")
                             .arg(MinimumPasswordLength);
    // Both sides go through identifierKey. Example: ID "jdoe" refuses "xJDoe-blue7", since the
    // password's key contains "jdoe"; an ID "al" refuses only a password whose key is "al".
    const QString idKey = identifierKey(userId);
    // A user ID of one or two characters would rule out too much: only the ID itself is refused then.
    if (!idKey.isEmpty()
        && (idKey.size() >= 3 ? identifierKey(password).contains(idKey) : identifierKey(password) == idKey))
        return QStringLiteral("The password is too weak: it contains the user ID.") + rule;

    // The deleter frees the settings on every return and throw.
    const std::unique_ptr<pwquality_settings_t, void (*)(pwquality_settings_t*)> settings(
        pwquality_default_settings(), pwquality_free_settings);
    if (!settings)
        throw DbError(err::Engine, QStringLiteral("The password quality library could not be started."));
    pwquality_set_int_value(settings.get(), PWQ_SETTING_MIN_LENGTH, MinimumPasswordLength);
    pwquality_set_int_value(settings.get(), PWQ_SETTING_DICT_CHECK, 1);
    pwquality_set_int_value(settings.get(), PWQ_SETTING_USER_CHECK, 1);
    // A byte copy that is wiped with sodium_memzero once the library has seen it.
    QByteArray pw = password.toUtf8();
    const QByteArray user = cleanIdentifier(userId).toUtf8();
    void* aux = nullptr;
    const int score
        = pwquality_check(settings.get(), pw.constData(), nullptr, user.isEmpty() ? nullptr : user.constData(), &aux);
    sodium_memzero(pw.data(), size_t(pw.size()));
    // A non-negative score is a quality score; a negative one is a PWQ_ERROR code.
    if (score >= 0)
        return {};
    const QString why = weakness(score, aux, password);
    // A dictionary that cannot be read comes back as a cracklib error; it is reported as a setup
    // problem instead of as a weak password.
    if (score == PWQ_ERROR_CRACKLIB_CHECK && why.contains(QLatin1String("dictionary"), Qt::CaseInsensitive)
        && why.contains(QLatin1String("error"), Qt::CaseInsensitive))
        return QStringLiteral("The password cannot be checked: the password dictionary cannot be read (%1). "
                              "Ask the administrator to install cracklib-runtime.")
            .arg(why);
    return QStringLiteral("The password is too weak: %1.").arg(why) + rule;
}

QString cleanIdentifier(const QString& text)
{
    QString out;
    // Example: "ｊｄｏｅ " loses nothing here, then NFKC folds the fullwidth letters to "jdoe " and
    // trim gives "jdoe".
    for (const QChar c : Statement::withoutControlCharacters(text)) {
        // Whatever draws nothing (a zero-width joiner, a soft hyphen, any other formatting mark).
        if (c.category() != QChar::Other_Format)
            out += c;
    }
    return out.normalized(QString::NormalizationForm_KC).trimmed();
}

QString identifierKey(const QString& text)
{
    // Case folding makes "JDoe" and "jdoe" one key.
    return cleanIdentifier(text).toCaseFolded();
}

void addUser(EmbeddedConnection& db, const User& user, const QString& password)
{
    const QString id = cleanIdentifier(user.userId);
    const QString code = cleanIdentifier(user.employeeCode);
    // The name only loses control characters; it is not folded or normalized like an ID.
    const QString name = Statement::withoutControlCharacters(user.name).trimmed();
    if (id.isEmpty() || name.isEmpty() || code.isEmpty())
        throw DbError(err::InvalidArgument, QStringLiteral("A user needs a user ID, a name and an employee code."));
    if (const QString problem = passwordProblem(password, id); !problem.isEmpty())
        throw DbError(err::AccountRule, problem);
    // Lookalikes are one ID: the stored IDs and codes (older ones may hold invisible characters)
    // are compared by their keys. Checked before the costly hash, and again in the transaction.
    const auto requireFree = [&] {
        const QString idKey = identifierKey(id);
        const QString codeKey = identifierKey(code);
        // Every row is read because keys are computed here, not in SQL. Removed accounts are
        // included, so their IDs and codes stay taken.
        const Recordset all = db.query(QStringLiteral("SELECT UserID, EmployeeCode FROM tbKinmoraUsers"));
        for (const QVariantList& row : all.rows()) {
            if (identifierKey(row[0].toString()) == idKey)
                throw DbError(err::DuplicateKey, QStringLiteral("The user ID %1 is already taken.").arg(id));
            if (identifierKey(row[1].toString()) == codeKey)
                throw DbError(err::AccountRule,
                    QStringLiteral("The employee code %1 already belongs to the user %2.")
                        .arg(code, Statement::withoutControlCharacters(row[0].toString())));
        }
    };
    requireFree();
    const QString hash = hashPassword(password);
    TransactionGuard tx(db);
    requireFree();
    db.exec(QStringLiteral("INSERT INTO tbKinmoraUsers (UserID, Name, EmployeeCode, PasswordHash, Created) "
                           "VALUES (?1, ?2, ?3, ?4, ?5)"),
        { id, name, code, hash, Clock::now().toString(Qt::ISODate) });
    // OR REPLACE overwrites a state row left behind under the same ID with fresh flags.
    db.exec(QStringLiteral("INSERT OR REPLACE INTO tbKinmoraUserState (UserID, IsAdmin, Disabled, Removed) "
                           "VALUES (?1, ?2, 0, 0)"),
        { id, user.admin ? 1 : 0 });
    tx.commit();
}

std::optional<User> checkUser(EmbeddedConnection& db, const QString& userId, const QString& password)
{
    // The row is found by the query's equality on the cleaned ID, not by identifierKey.
    Recordset r = db.query(QStringLiteral("SELECT u.UserID, u.Name, u.EmployeeCode, u.PasswordHash, "
                                          "IFNULL(s.IsAdmin, 0) AS IsAdmin, IFNULL(s.Disabled, 0) AS Disabled "
                                          "FROM tbKinmoraUsers u LEFT JOIN tbKinmoraUserState s ON s.UserID = u.UserID "
                                          "WHERE u.UserID = ?1"),
        { cleanIdentifier(userId) });
    // A removed account is handled like an unknown ID.
    if (r.eof() || r.text(QStringLiteral("PasswordHash")) == kRemoved) {
        // Spend the same time as a real check, so a wrong user ID is not told apart by timing.
        verifyPassword(QString::fromLatin1(kDummyHash), password);
        return std::nullopt;
    }
    if (!verifyPassword(r.text(QStringLiteral("PasswordHash")), password))
        return std::nullopt;
    // Only checked once the password has matched, so a wrong password on a disabled account
    // returns nullopt and is counted as a failure.
    if (r.field(QStringLiteral("Disabled")).toInt() != 0)
        throw DbError(err::AccountDisabled,
            QStringLiteral("The account %1 is disabled. Ask the administrator.").arg(r.text(QStringLiteral("UserID"))));
    return User { r.text(QStringLiteral("UserID")), r.text(QStringLiteral("Name")),
        r.text(QStringLiteral("EmployeeCode")), r.field(QStringLiteral("IsAdmin")).toInt() != 0 };
}

bool hasUsers(EmbeddedConnection& db)
{
    // Disabled accounts count; only removed ones are left out.
    return db.query(QStringLiteral("SELECT COUNT(*) FROM tbKinmoraUsers WHERE PasswordHash <> ?1"), { kRemoved })
               .field(0)
               .toInt()
        > 0;
}

std::optional<User> signOn(EmbeddedConnection& db, const QString& userId, const QString& password)
{
    // Lookalikes of a user ID are that ID: its failures are counted together.
    const QString id = cleanIdentifier(userId);
    // Failures are keyed on the cleaned spelling, not on identifierKey.
    const QDateTime now = Clock::now();
    const Recordset state = db.query(
        QStringLiteral("SELECT Failures, FirstFailed, LockedUntil FROM tbKinmoraSignOnFailures WHERE UserID = ?1"),
        { id });
    if (!state.eof()) {
        const QDateTime until = fromStamp(state.text(QStringLiteral("LockedUntil")));
        // Checked before the password, so during a lock even the right password is refused, and
        // nothing more is counted.
        if (until.isValid() && until > now)
            throw DbError(err::AccountLocked, waitMessage(id, now.secsTo(until)));
    }
    // A disabled account's right password is not a guess: checkUser throws, nothing is counted.
    const std::optional<User> user = checkUser(db, id, password);
    if (user) {
        // Waits for the file's check, if one runs (no write before it has passed); not the clerk.
        if (!state.eof())
            db.whenWritable([&db, id] {
                db.exec(QStringLiteral("DELETE FROM tbKinmoraSignOnFailures WHERE UserID = ?1"), { id });
            });
        return user;
    }
    // Count the failure; a count older than the window starts again.
    int failures = 1;
    QDateTime first = now;
    if (!state.eof()) {
        const QDateTime since = fromStamp(state.text(QStringLiteral("FirstFailed")));
        // Outside the window, or with no valid FirstFailed, the count restarts at 1 from now.
        if (since.isValid() && since.secsTo(now) <= FailureWindowSeconds) {
            failures = state.field(QStringLiteral("Failures")).toInt() + 1;
            first = since;
        }
    }
    QVariant lockedUntil;
    // At FailuresBeforeLockout failures the wait is FirstLockoutSeconds, one failure more doubles
    // it, two more quadruple it, up to LongestLockoutSeconds. The doublings stop at 16 so the
    // shift stays bounded.
    if (failures >= FailuresBeforeLockout) {
        const int doublings = std::min(failures - FailuresBeforeLockout, 16);
        const qint64 wait = std::min<qint64>(qint64(FirstLockoutSeconds) << doublings, LongestLockoutSeconds);
        lockedUntil = stamp(now.addSecs(wait));
    }
    // Unknown IDs are counted too, since checkUser returns nullopt for them as well. Below the
    // threshold LockedUntil is written as null.
    db.exec(QStringLiteral("INSERT OR REPLACE INTO tbKinmoraSignOnFailures (UserID, Failures, FirstFailed, LastFailed, "
                           "LockedUntil) VALUES (?1, ?2, ?3, ?4, ?5)"),
        { id, failures, stamp(first), stamp(now), lockedUntil });
    return std::nullopt;
}

QString waitMessage(const QString& userId, qint64 seconds)
{
    return QStringLiteral("Too many failed sign-ons for %1. Try again in %2.").arg(userId, waitText(seconds));
}

Account accountFromRow(const QVariantList& row)
{
    // Column positions follow listUsers' SELECT: UserID, Name, EmployeeCode, Created, IsAdmin,
    // Disabled.
    Account a;
    a.userId = row[0].toString();
    a.name = row[1].toString();
    a.employeeCode = row[2].toString();
    a.created = row[3].toString();
    a.admin = row[4].toInt() != 0;
    a.disabled = row[5].toInt() != 0;
    return a;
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
        Account a = accountFromRow(row);
        const QDateTime first = fromStamp(row[7].toString());
        // A count whose window has passed shows as 0 although its row remains.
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
    // The key comparison lets any lookalike spelling find the stored account.
    const QString key = identifierKey(userId);
    for (const Account& a : listUsers(db))
        if (identifierKey(a.userId) == key)
            return a;
    return std::nullopt;
}

void setDisabled(EmbeddedConnection& db, const QString& userId, bool disabled)
{
    const QString id = requireUser(db, userId);
    TransactionGuard tx(db);
    ensureState(db, id);
    db.exec(QStringLiteral("UPDATE tbKinmoraUserState SET Disabled = ?2 WHERE UserID = ?1"), { id, disabled ? 1 : 0 });
    // Enabling an account also clears its failures and lock.
    if (!disabled)
        db.exec(QStringLiteral("DELETE FROM tbKinmoraSignOnFailures WHERE UserID = ?1"), { id });
    tx.commit();
}

void setAdmin(EmbeddedConnection& db, const QString& userId, bool admin)
{
    const QString id = requireUser(db, userId);
    TransactionGuard tx(db);
    ensureState(db, id);
    db.exec(QStringLiteral("UPDATE tbKinmoraUserState SET IsAdmin = ?2 WHERE UserID = ?1"), { id, admin ? 1 : 0 });
    tx.commit();
}

void setPassword(EmbeddedConnection& db, const QString& userId, const QString& password)
{
    const QString id = requireUser(db, userId);
    if (const QString problem = passwordProblem(password, id); !problem.isEmpty())
        throw DbError(err::AccountRule, problem);
    const QString hash = hashPassword(password);
    TransactionGuard tx(db);
    // The new hash replaces any old one, and the failures and lock are cleared, so the account can
    // sign on at once.
    db.exec(QStringLiteral("UPDATE tbKinmoraUsers SET PasswordHash = ?2 WHERE UserID = ?1"), { id, hash });
    db.exec(QStringLiteral("DELETE FROM tbKinmoraSignOnFailures WHERE UserID = ?1"), { id });
    tx.commit();
}

void removeUser(EmbeddedConnection& db, const QString& userId)
{
    const QString id = requireUser(db, userId);
    TransactionGuard tx(db);
    ensureState(db, id);
    // The row stays with the marker, so the ID and code remain taken and checkUser handles the
    // account like an unknown one.
    db.exec(QStringLiteral("UPDATE tbKinmoraUsers SET PasswordHash = ?2 WHERE UserID = ?1"), { id, kRemoved });
    db.exec(QStringLiteral("UPDATE tbKinmoraUserState SET Removed = 1, Disabled = 1, IsAdmin = 0 WHERE UserID = ?1"),
        { id });
    tx.commit();
}

} // namespace kinmora::users
