#pragma once

// A small hospital for any test: an embedded database in a temporary folder, set up as the program
// sets up a new one (hospital record, code lists), a signed-on user whose connection keeps the text
// of every statement it runs, and a PatientClass that runs statement texts on it. Each test adds
// the few patients, members and cards it needs. In the server run of a test program
// (KINMORA_TEST_BACKEND=postgresql) the database is a fresh one on the run's PostgreSQL server
// instead; a program whose server run finds PostgreSQL not installed ends with exit code 77, which
// ctest reports as skipped.
#include "common/TestDatabase.h"
#include "common/TestDoubles.h"
#include "data/EmbeddedConnection.h"
#include "data/Recordset.h"
#include "data/hospital/HospitalSetup.h"
#include "data/modRuvendo.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>

namespace kinmora::test {

// PatientFinder's PatientClass: runs the text as the component does; keeps what it was given.
class PatientClassDouble : public IPatientClass
{
public:
    explicit PatientClassDouble(Connection* c)
        : connection(c)
    {
    }
    Recordset ExecuteCommand(const QString& sql) override
    {
        texts.append(sql);
        return connection->open(sql);
    }
    Connection* connection;
    QStringList texts;
};

// A new hospital database file set up as the program sets one up.
std::unique_ptr<EmbeddedConnection> createHospitalDatabase(const QString& path, const HospitalSetup& setup = {});

class SmallHospital
{
public:
    explicit SmallHospital(const QString& name = QStringLiteral("ST. BRIGID MEDICAL CENTER"),
        const QString& address = QStringLiteral("12 RIZAL AVENUE, CABRERA CITY"));
    ~SmallHospital();

    // Signs the user on through the shared module, as start-up would: CurrentUser, PatientClass,
    // HospitalName, HospitalAddress, EmployeeCode.
    void signOn();

    // A patient of the master file; a null QVariant stores NULL, an empty text stores ''.
    void addPatient(const QString& hospNum, const QString& last, const QString& first, const QString& middle = {},
        const QVariant& birth = {}, const QVariant& card = {}, const QVariant& idNum = {});
    void addMember(const QString& hospNum, const QString& type, int active = 1);
    void linkExtension(const QString& extension, const QString& primary);
    void addPrintedCard(
        const QString& hospNum, const QString& employee, const QString& stored, const QString& transDate = {});

    QVariant cardNumber(const QString& hospNum);
    // The values of one column of a result, as texts.
    static QStringList column(const Recordset& r, const QString& name);

    QString name;
    QString address;
    QTemporaryDir dir;
    QString path; // the embedded file (no file exists in the server run)
    std::unique_ptr<TestDatabase> db;
    QString serverDatabase; // the server run's database
    std::unique_ptr<RecordingConnection> recording;
    std::shared_ptr<UserDouble> user;
    std::unique_ptr<PatientClassDouble> patientClass;
};

} // namespace kinmora::test
