#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace kinmora {

class EmbeddedConnection;

// The program's own users on the embedded database. Passwords are kept only as Argon2id
// hashes (libsodium); a password is never logged, shown or written in the clear.
namespace users {

struct User
{
    QString userId;
    QString name;
    QString employeeCode;
    bool admin = false;
};

// An account as the administrator sees it.
struct Account
{
    QString userId;
    QString name;
    QString employeeCode;
    bool admin = false;
    bool disabled = false;
    QString created;
    int failures = 0; // failed sign-ons in the current fifteen minutes
    QDateTime lockedUntil; // null when the account need not wait
};

constexpr int MinimumPasswordLength = 10;
// Failed sign-ons within the window after which the user ID waits, and the first wait; each
// further failure doubles the wait, up to the longest.
constexpr int FailuresBeforeLockout = 5;
constexpr int FailureWindowSeconds = 15 * 60;
constexpr int FirstLockoutSeconds = 30;
constexpr int LongestLockoutSeconds = 60 * 60;

QString hashPassword(const QString& password);
bool verifyPassword(const QString& hash, const QString& password);
// Why a password cannot be used ("" when it can), in words that state the rule: at least
// MinimumPasswordLength characters, not the user ID nor containing it, and passing the password
// quality library's checks (its dictionary of words and common passwords, keyboard rows,
// repeated characters).
QString passwordProblem(const QString& password, const QString& userId = {});
// The rule in one line, for the hint under a password box.
QString passwordRule();

// A user ID or employee code as stored: without control, bidirectional, zero-width and other
// invisible formatting characters, in Unicode normalisation form KC (so a full-width "ＡＤＭＩＮ"
// is "ADMIN"), without blanks around it.
QString cleanIdentifier(const QString& text);
// What two user IDs (or employee codes) are compared by: the clean form, case folded. "ADMIN",
// "admin" and "ADMIN" followed by a zero-width space are one ID.
QString identifierKey(const QString& text);

// The password hashes made and checked so far (hashPassword, verifyPassword) and the cost settings
// ("m=65536,t=2,p=1") of the last hash checked: a sign-on for an unknown user ID must spend what
// one for a known ID does.
struct PasswordChecks
{
    int hashes = 0;
    int checks = 0;
    QString lastSettings;
};
PasswordChecks passwordChecks();
// The cost settings of an Argon2id hash ("m=65536,t=2,p=1").
QString hashSettings(const QString& hash);

// Adds a user; DbError when the user ID or the employee code is taken (compared by
// identifierKey, removed accounts included), a field is empty or the password is too weak
// (err::AccountRule, err::DuplicateKey). The texts are stored clean (cleanIdentifier for the IDs,
// the statement layer's character rules for the name).
void addUser(EmbeddedConnection& db, const User& user, const QString& password);
// The user when the ID and password match and the account is not disabled, nothing otherwise.
// Records nothing: signOn() is the sign-on with its bookkeeping.
std::optional<User> checkUser(EmbeddedConnection& db, const QString& userId, const QString& password);
bool hasUsers(EmbeddedConnection& db);

// A sign-on with its bookkeeping: a failure is counted against the user ID typed, and after
// FailuresBeforeLockout failures within FailureWindowSeconds the ID waits (DbError
// err::AccountLocked, with the time left) before its password is even tried again. Throws
// err::AccountDisabled for a disabled account whose password matched; returns nothing for a
// wrong user ID or password. The state lives in the database, so it outlasts the program.
std::optional<User> signOn(EmbeddedConnection& db, const QString& userId, const QString& password);

// "Too many failed sign-ons for ID. Try again in N seconds." (or minutes): a user ID that must wait.
QString waitMessage(const QString& userId, qint64 seconds);

QList<Account> listUsers(EmbeddedConnection& db);
// An account from a row whose first six columns are the user ID, name, employee code, created,
// administrator (0/1) and disabled (0/1), as both the file's and the server's account lists give them.
Account accountFromRow(const QVariantList& row);
std::optional<Account> findUser(EmbeddedConnection& db, const QString& userId);
// DbError err::AccountRule for an unknown user ID; setDisabled also ends a lockout on enable.
void setDisabled(EmbeddedConnection& db, const QString& userId, bool disabled);
void setAdmin(EmbeddedConnection& db, const QString& userId, bool admin);
void setPassword(EmbeddedConnection& db, const QString& userId, const QString& password);
// Takes the account away. What the user did keeps his user ID and employee code (the rows and
// the audit trail hold them as text); the user ID is never given to anyone else.
void removeUser(EmbeddedConnection& db, const QString& userId);

} // namespace users
} // namespace kinmora
