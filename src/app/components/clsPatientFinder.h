#pragma once

#include "data/Components.h"

#include <functional>

namespace kinmora {

// PatientClass of the patient finder: runs one statement text on the shared connection.
class clsPatientClass : public IPatientClass
{
public:
    explicit clsPatientClass(std::function<Connection&()> connection);
    // The text is read into a call first (no text reaches the database as it is); DbError when it
    // is not a statement the program knows.
    Recordset ExecuteCommand(const QString& sql) override;

private:
    std::function<Connection&()> m_connection;
};

class clsAdmission : public IAdmission
{
};

// PatientFinder.clsPatientFinder.
class clsPatientFinder : public IPatientFinder
{
public:
    // connection: how the shared connection is fetched at each use (modRuvendo::sqlconnection).
    explicit clsPatientFinder(std::function<Connection&()> connection);

    // Ready when it is given a connection string and the shared connection is there.
    bool InitConnection(QString& applicationServer, QString& connectionString) override;
    IPatientClass* PatientClass() override { return &m_patientClass; }
    IAdmission* Admission() override { return &m_admission; }

    const QString& applicationServer() const { return m_applicationServer; }

private:
    std::function<Connection&()> m_connection;
    clsPatientClass m_patientClass;
    clsAdmission m_admission;
    QString m_applicationServer;
    QString m_connectionString;
};

// BillingLink.clsBillingLink: only keeps the connection string it is given.
class clsBillingLink : public IBillingLink
{
public:
    bool InitConnection(QString connectionString) override
    {
        m_connectionString = std::move(connectionString);
        return !m_connectionString.isEmpty();
    }
    const QString& connectionString() const { return m_connectionString; }

private:
    QString m_connectionString;
};

} // namespace kinmora
