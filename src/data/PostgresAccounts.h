#pragma once

#include "data/AuditTrail.h"
#include "data/Recordset.h"
#include "data/Users.h"

#include <QList>
#include <QString>
#include <optional>

namespace kinmora {

class Connection;
class PostgresConnection;
struct PostgresLogon;

// The program's users on a PostgreSQL server. Each is a login role of the server, in the role
// kinmora_clerks or kinmora_admins (which may only run the program's functions); the server checks
// the password (SCRAM), so none is kept in the hospital's tables, which hold the user's name,
// employee code and state as on the embedded database. The administrator's connection needs the
// right to create roles (a superuser, or CREATEROLE with the kinmora roles' admin option).
namespace serverusers {

// The login role of a user ID: its clean form in lower case, as the server compares names
// exactly while the program compares user IDs without regard to case. Sign on with this name.
QString roleName(const QString& userId);

// The rows of a function that a server set up by an older version of the program may lack:
// nothing when the server has no such function (run init there to add it).
std::optional<Recordset> rowsIfInstalled(PostgresConnection& db, const QString& sql);

// The server behind the signed-on connection (through the audit, if it wraps one); null on the
// embedded database and on SQL Server.
PostgresConnection* serverDatabase(Connection* connection);

// As users::addUser: the same rules for the IDs, the name and the password (passwordProblem).
// The password reaches the server only as a SCRAM verifier made here, never in the clear.
void addUser(PostgresConnection& db, const users::User& user, const QString& password);
QList<users::Account> listUsers(PostgresConnection& db);
std::optional<users::Account> findUser(PostgresConnection& db, const QString& userId);
// Disabled: the role may no longer log on (NOLOGIN), and its sessions are ended.
void setDisabled(PostgresConnection& db, const QString& userId, bool disabled);
void setPassword(PostgresConnection& db, const QString& userId, const QString& password);
// The role goes; the account's row stays, marked removed, so the ID is never given again.
void removeUser(PostgresConnection& db, const QString& userId);
// An account change in the server's trail, under the administrator's own role.
void recordAccountChange(PostgresConnection& db, const QString& object, int errorNumber, const QString& details);

// Failed sign-ons. A log-on the server refuses leaves it no session to count the failure in, so
// the desk asks and reports through the role SignOnRole, which may run two functions and nothing
// else; its password comes from the desk's passfile. The rule is the embedded database's
// (users::FailuresBeforeLockout ...), kept in the server's tables, and a user ID that must wait
// cannot log on to the server at all until a desk asks again after the wait.
inline const QString SignOnRole = QStringLiteral("kinmora_signon");
// The log-on of the sign-on check: the user's server, database and TLS settings, as SignOnRole,
// its password from passFile (empty: libpq's own, ~/.pgpass).
PostgresLogon signOnCheckLogon(const PostgresLogon& user, const QString& passFile);
// Before the password is sent: the seconds the user ID must still wait (0: none). The server
// records a sign-on tried during a wait in the trail.
int signOnWait(PostgresConnection& check, const QString& userId);
// A log-on refused for a wrong user ID or password, counted and recorded in the trail; the seconds
// the user ID must now wait (0: none yet).
int failedSignOn(PostgresConnection& check, const QString& userId);
// A new random password for SignOnRole, set on the server through the connection (which may
// alter roles); returned to be shown once.
QString renewSignOnPassword(PostgresConnection& db);
// The line of a passfile that gives a desk SignOnRole's password for that server and database.
QString signOnPassFileLine(const PostgresLogon& server, const QString& password);
// A random password that passes the password rules: twenty letters and digits in groups of
// five, with no 0/O or 1/l/I to mistake.
QString randomPassword(const QString& userId);

// The signed-on session's account (recorded as a sign-on in the server's trail); err::AccountDisabled
// for a disabled or removed account.
users::User signOn(PostgresConnection& db);

} // namespace serverusers

namespace audit {
// The server's trail, read through its administrators' function, and its chain walked as on the
// embedded database.
QList<AuditRecord> read(PostgresConnection& db, const Filter& filter = {});
Verification verify(PostgresConnection& db);
} // namespace audit

} // namespace kinmora
