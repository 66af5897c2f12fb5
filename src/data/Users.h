#pragma once

#include <QString>
#include <optional>

namespace kinmora {

class EmbeddedConnection;

// The program's own users on the embedded database. Passwords are kept only as Argon2id
// hashes (libsodium); a password is never logged, shown or written in the clear.
namespace users {

struct User {
    QString userId;
    QString name;
    QString employeeCode;
};

constexpr int MinimumPasswordLength = 8;

QString hashPassword(const QString& password);
bool verifyPassword(const QString& hash, const QString& password);

// Adds a user; DbError when the user ID is taken, a field is empty or the password is too short.
void addUser(EmbeddedConnection& db, const User& user, const QString& password);
// The user when the ID and password match, nothing otherwise.
std::optional<User> checkUser(EmbeddedConnection& db, const QString& userId, const QString& password);
bool hasUsers(EmbeddedConnection& db);

} // namespace users
} // namespace kinmora
