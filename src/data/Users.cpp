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
} // namespace

QString hashPassword(const QString& password)
{
    initSodium();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), pw.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
            crypto_pwhash_MEMLIMIT_INTERACTIVE)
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

void addUser(EmbeddedConnection& db, const User& user, const QString& password)
{
    if (user.userId.trimmed().isEmpty() || user.name.trimmed().isEmpty() || user.employeeCode.trimmed().isEmpty())
        throw DbError(err::InvalidArgument, QStringLiteral("A user needs a user ID, a name and an employee code."));
    if (password.size() < MinimumPasswordLength)
        throw DbError(err::InvalidArgument,
            QStringLiteral("The password must have at least %1 characters.").arg(MinimumPasswordLength));
    if (db.query(QStringLiteral("SELECT 1 FROM tbKinmoraUsers WHERE UserID = ?1"), { user.userId.trimmed() })
            .recordCount()
        > 0)
        throw DbError(2627, QStringLiteral("The user ID %1 is already taken.").arg(user.userId.trimmed()));
    db.exec(QStringLiteral("INSERT INTO tbKinmoraUsers (UserID, Name, EmployeeCode, PasswordHash, Created) "
                           "VALUES (?1, ?2, ?3, ?4, ?5)"),
        { user.userId.trimmed(), user.name.trimmed(), user.employeeCode.trimmed(), hashPassword(password),
            Clock::now().toString(Qt::ISODate) });
}

std::optional<User> checkUser(EmbeddedConnection& db, const QString& userId, const QString& password)
{
    Recordset r = db.query(
        QStringLiteral("SELECT UserID, Name, EmployeeCode, PasswordHash FROM tbKinmoraUsers WHERE UserID = ?1"),
        { userId.trimmed() });
    if (r.eof()) {
        // Spend the same time as a real check, so a wrong user ID is not told apart by timing.
        static const QString dummy = hashPassword(QStringLiteral("kinmora-no-such-user"));
        verifyPassword(dummy, password);
        return std::nullopt;
    }
    if (!verifyPassword(r.text(QStringLiteral("PasswordHash")), password))
        return std::nullopt;
    return User { r.text(QStringLiteral("UserID")), r.text(QStringLiteral("Name")), r.text(QStringLiteral("EmployeeCode")) };
}

bool hasUsers(EmbeddedConnection& db)
{
    return db.query(QStringLiteral("SELECT COUNT(*) FROM tbKinmoraUsers")).field(0).toInt() > 0;
}

} // namespace kinmora::users
