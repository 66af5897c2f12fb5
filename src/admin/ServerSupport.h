#pragma once

#include <QString>
#include <QTextStream>
#include <memory>

namespace kinmora {
class PostgresConnection;
}

namespace kinmora::admin {

struct CommandLine;

// Logs on to the hospital's PostgreSQL server of the line's "--server URL" (user and password from
// PGUSER and PGPASSWORD or ~/.pgpass, as for psql) with its --timeout; prints why and returns null
// when it cannot (a wrong URL, a refused logon).
std::unique_ptr<PostgresConnection> openServer(const CommandLine& line, QTextStream& err);

} // namespace kinmora::admin
