#include "admin/ServerSupport.h"

#include "admin/Commands.h"
#include "data/DbError.h"
#include "data/PostgresConnection.h"

namespace kinmora::admin {

std::unique_ptr<PostgresConnection> openServer(const CommandLine& line, QTextStream& err)
{
    const QString url = line.option(QStringLiteral("--server"));
    try {
        PostgresLogon logon = PostgresLogon::fromUrl(url);
        logon.applicationName = ToolName;
        auto db = PostgresConnection::open(logon);
        if (line.timeout >= 0)
            db->setCommandTimeout(line.timeout);
        return db;
    } catch (const DbError& e) {
        failure(err, QStringLiteral("cannot use the server %1: %2").arg(url, e.description()));
    }
    return nullptr;
}

} // namespace kinmora::admin
