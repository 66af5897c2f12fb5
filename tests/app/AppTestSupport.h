/*
 * Provides a test main that runs QtTest inside KinmoraApplication, along with doubles of the
 * current-user, patient-finder and billing-link components. Most of their calls append a line to
 * one QStringList that the test owns, so a test can assert which calls start-up made and in what
 * order. Their public flags decide whether sign-on connects and whether the finder's connection
 * succeeds.
 */
#pragma once

// Doubles and helpers shared by the tests of the start-up, the components and the main window.

#include "app/KinmoraApplication.h"
#include "common/TestDoubles.h"
#include "data/Components.h"
#include "data/Connection.h"
#include "data/DbError.h"

#include <QStringList>
#include <QTest>
#include <functional>

// A QtTest main around the program's own application object, so the error rule is in place.
#define KINMORA_APP_TEST_MAIN(TestClass)                                                                               \
    int main(int argc, char* argv[])                                                                                   \
    {                                                                                                                  \
        kinmora::KinmoraApplication app(argc, argv);                                                                   \
        TestClass test;                                                                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }

namespace kinmora::test {

// Component doubles that write each call into one shared log, so the order can be checked.
class FakeCurrentUser : public ICurrentUser
{
public:
    FakeCurrentUser(QStringList& log, Connection* connection)
        : m_log(log)
        , m_connection(connection)
    {
    }
    // This is read when ShowMain runs; set it to false beforehand to make sign-on end without a
    // connection.
    bool connectOnShow = true;
    QString lastError;

    void ShowMain() override
    {
        m_log << QStringLiteral("CurrentUser.ShowMain");
        m_connected = connectOnShow;
    }
    bool Connected() const override { return m_connected; }
    // The test's connection is handed out only after a ShowMain that connected; before that, or
    // after a failed sign-on, the result is null.
    Connection* sqlconnection() override { return m_connected ? m_connection : nullptr; }
    QString EmployeeCode() const override
    {
        // This logs from a const method, which works because m_log is a reference to a list that
        // is not const.
        m_log << QStringLiteral("CurrentUser.EmployeeCode");
        return QStringLiteral("E-0042");
    }
    QString ServerName() const override { return QStringLiteral("FAKEHOST"); }
    QString userid() const override { return QStringLiteral("CLERK"); }
    QString serverpassword() const override { return {}; }
    QString LastError() const override { return lastError; }

private:
    // The test must keep the referenced list alive for as long as the double is used.
    QStringList& m_log;
    Connection* m_connection;
    bool m_connected = false;
};

class FakePatientClass : public IPatientClass
{
public:
    Recordset ExecuteCommand(const QString&) override { return {}; }
};

class FakePatientFinder : public IPatientFinder
{
public:
    explicit FakePatientFinder(QStringList& log)
        : m_log(log)
    {
    }
    bool ready = true;
    FakePatientClass patientClass;
    IAdmission admission;

    bool InitConnection(QString& server, QString& connectionString) override
    {
        // The arguments are logged as received, so a test sees the server and connection string
        // that start-up passed in.
        m_log << QStringLiteral("PatientFinder.InitConnection(%1, %2)").arg(server, connectionString);
        // Set ready to false to make the finder's connection fail.
        return ready;
    }
    IPatientClass* PatientClass() override
    {
        m_log << QStringLiteral("PatientFinder.PatientClass");
        return &patientClass;
    }
    IAdmission* Admission() override
    {
        m_log << QStringLiteral("PatientFinder.Admission");
        return &admission;
    }

private:
    QStringList& m_log;
};

class FakeBillingLink : public IBillingLink
{
public:
    explicit FakeBillingLink(QStringList& log)
        : m_log(log)
    {
    }
    bool InitConnection(QString connectionString) override
    {
        m_log << QStringLiteral("BillingLink.InitConnection(%1)").arg(connectionString);
        // This always succeeds; the call and its connection string are only recorded.
        return true;
    }

private:
    QStringList& m_log;
};

} // namespace kinmora::test
