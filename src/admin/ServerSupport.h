#pragma once

#include <QString>
#include <QTextStream>
#include <memory>

namespace kinmora {
class OdbcConnection;
class PostgresConnection;
} // namespace kinmora

namespace kinmora::admin {

struct CommandLine;
struct Context;

// Logs on to the hospital's PostgreSQL server of the line's "--server URL" (user and password from
// PGUSER and PGPASSWORD or ~/.pgpass, as for psql) with the context's time-out; prints why and returns null
// when it cannot (a wrong URL, a refused logon).
std::unique_ptr<PostgresConnection> openServer(const CommandLine& line, Context& ctx);

// Logs on to the hospital's SQL Server of the line's "--server sqlserver://..." as its "--login
// LOGIN", through the same ODBC road as the program's sign-on, with the login's password read
// from standard input (asked with echo off on a terminal; never taken from the command line)
// and the context's time-out. The session only reads: it leaves no row in the server's audit
// trail. Prints why and returns null when it cannot (a wrong URL, a refused logon).
std::unique_ptr<OdbcConnection> openSqlServer(const CommandLine& line, Context& ctx);

} // namespace kinmora::admin
