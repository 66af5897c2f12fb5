/*
 * Builds one test hospital and takes it down again. The constructor picks the backend: on the
 * server run it copies a fresh database from the shared PostgreSQL server and writes the hospital
 * name and address into tbHospitalInfo; otherwise it creates and sets up an embedded file in the
 * temporary folder. Either way the database is wrapped in a recording connection that the user and
 * PatientClass doubles run their statements on. The add methods insert rows with fixed times and
 * employee; the destructor resets shared state and, on the server run, releases everything holding
 * the connection before dropping the database.
 */
#include "common/SmallHospital.h"

#include "common/PostgresServer.h"
#include "common/SharedState.h"
#include "data/EmbeddedOpener.h"
#include "data/modRuvendo.h"

#include <cstdio>
#include <cstdlib>

namespace kinmora::test {

std::unique_ptr<EmbeddedConnection> createHospitalDatabase(const QString& path, const HospitalSetup& setup)
{
    auto db = EmbeddedOpener::createFile(path);
    // The file is created empty and then given the hospital record and code lists from setup.
    initializeHospitalDatabase(*db, setup);
    return db;
}

SmallHospital::SmallHospital(const QString& hospitalName, const QString& hospitalAddress)
    : name(hospitalName)
    , address(hospitalAddress)
{
    // path is set on both runs, though only the embedded run creates a file there.
    path = dir.filePath(QStringLiteral("hospital.db"));
    HospitalSetup setup;
    setup.hospitalName = name;
    setup.hospitalAddress = address;
    if (TestDatabase::serverRun()) {
        PostgresServer* server = PostgresServer::shared();
        if (!server) {
            std::fprintf(stderr, "%s\n", qPrintable(PostgresServer::unavailableReason()));
            // ctest's SKIP_RETURN_CODE for the server run: only when PostgreSQL is not installed.
            std::exit(PostgresServer::absent() ? 77 : 1);
        }
        serverDatabase = server->createDatabase();
        db = std::make_unique<TestDatabase>(server->connect(serverDatabase));
        // The template was built with a default HospitalSetup, so this hospital's name and address
        // are written afterwards.
        db->exec(QStringLiteral("UPDATE tbHospitalInfo SET Company = ?1, Address1 = ?2"), { name, address });
    } else {
        db = std::make_unique<TestDatabase>(createHospitalDatabase(path, setup));
    }
    // The doubles hold raw pointers to recording, which holds db; each must be released before the
    // one it points into.
    recording = std::make_unique<RecordingConnection>(*db);
    user = std::make_shared<UserDouble>(recording.get());
    patientClass = std::make_unique<PatientClassDouble>(recording.get());
}

SmallHospital::~SmallHospital()
{
    // The shared module must not keep pointers into this hospital.
    resetSharedState();
    // On the embedded run the members' own destruction closes the database and the folder removes
    // the file.
    if (serverDatabase.isEmpty())
        return;
    // Released in reverse order of dependence so the connection is closed before its database is
    // dropped.
    patientClass.reset();
    user.reset();
    recording.reset();
    db.reset();
    PostgresServer::shared()->dropDatabase(serverDatabase);
}

void SmallHospital::signOn()
{
    // Reset first, so nothing from an earlier sign-on remains.
    modRuvendo::Reset();
    modRuvendo::CurrentUser = user;
    modRuvendo::PatientClass = patientClass.get();
    modRuvendo::HospitalName = name;
    modRuvendo::HospitalAddress = address;
    modRuvendo::EmployeeCode = user->EmployeeCode();
}

void SmallHospital::addPatient(const QString& hospNum, const QString& last, const QString& first, const QString& middle,
    const QVariant& birth, const QVariant& card, const QVariant& idNum)
{
    db->exec(QStringLiteral("INSERT INTO tbMaster (HospNum, LastName, FirstName, MiddleName, BirthDate, CardNumber, "
                            "IDNum) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"),
        { hospNum, last, first, middle, birth, card, idNum });
}

void SmallHospital::addMember(const QString& hospNum, const QString& type, int active)
{
    // Registered and RegisteredBy are fixed, so tests can compare against a known registration
    // time and employee.
    db->exec(QStringLiteral("INSERT INTO tbMembers (HospNum, MembershipType, Active, Registered, RegisteredBy) "
                            "VALUES (?1, ?2, ?3, '2026-01-15 10:00:00', 'EMP001')"),
        { hospNum, type, active });
}

void SmallHospital::linkExtension(const QString& extension, const QString& primary)
{
    db->exec(QStringLiteral("INSERT INTO tbMemberExtension (HospNum, PrimaryHospNum, Active, Linked) "
                            "VALUES (?1, ?2, 1, '2026-02-01 09:00:00')"),
        { extension, primary });
}

void SmallHospital::addPrintedCard(
    const QString& hospNum, const QString& employee, const QString& stored, const QString& transDate)
{
    // IDNum becomes "ID-" followed by the hospital number.
    db->exec(QStringLiteral("INSERT INTO inventory.tbStockCard (TransType, HospNum, IDNum, TransDate, EmployeeCode, "
                            "Stored) VALUES ('CS', ?1, 'ID-' || ?1, ?2, ?3, ?4)"),
        { hospNum, transDate, employee, stored });
}

QVariant SmallHospital::cardNumber(const QString& hospNum)
{
    Recordset r = db->query(QStringLiteral("SELECT CardNumber FROM tbMaster WHERE HospNum = ?1"), { hospNum });
    // A null QVariant when the patient does not exist.
    return r.eof() ? QVariant() : r.field(QStringLiteral("CardNumber"));
}

QStringList SmallHospital::column(const Recordset& r, const QString& name)
{
    QStringList out;
    const int c = r.columnIndex(name);
    for (int row = 0; row < r.recordCount(); ++row)
        out << r.value(row, c).toString();
    return out;
}

} // namespace kinmora::test
