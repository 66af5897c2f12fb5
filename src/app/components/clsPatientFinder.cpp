/*
 * Patient finder components that reach the shared connection through a fetcher called at each use,
 * so they work on whichever connection is current.
 */
#include "app/components/clsPatientFinder.h"

namespace kinmora {

clsPatientClass::clsPatientClass(std::function<Connection&()> connection)
    : m_connection(std::move(connection))
{
}

Recordset clsPatientClass::ExecuteCommand(const QString& sql)
{
    return m_connection().open(sql);
}

clsPatientFinder::clsPatientFinder(std::function<Connection&()> connection)
    : m_connection(connection)
    , m_patientClass(connection)
{
}

bool clsPatientFinder::InitConnection(QString& applicationServer, QString& connectionString)
{
    if (connectionString.trimmed().isEmpty())
        return false;
    // Its result is unused; the call is there so the fields below stay unset when it throws.
    m_connection(); // throws when nobody is signed on
    m_applicationServer = applicationServer;
    m_connectionString = connectionString;
    return true;
}

} // namespace kinmora
