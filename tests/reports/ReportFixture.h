#pragma once

// A small hospital for the report tests: an embedded database in a temporary folder, filled
// through the program's own set-up, with helpers that add patients, members, families and printed
// cards; a signed-on user whose connection keeps the text of every statement it runs.
#include "common/TestDoubles.h"
#include "data/Clock.h"
#include "data/EmbeddedConnection.h"
#include "data/hospital/HospitalSetup.h"
#include "data/modRuvendo.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace kinmora::test {

class ReportHospital
{
public:
    ReportHospital()
    {
        db = EmbeddedConnection::createFile(dir.filePath(QStringLiteral("hospital.db")));
        HospitalSetup setup;
        setup.hospitalName = QStringLiteral("SAINT ARLEN MEDICAL CENTER");
        setup.hospitalAddress = QStringLiteral("12 RIZAL AVENUE, CABRERA CITY");
        initializeHospitalDatabase(*db, setup);
        recording = std::make_unique<RecordingConnection>(*db);
        user = std::make_shared<UserDouble>(recording.get());
        user->employeeCode = QStringLiteral("EMP042");
        user->serverName = QStringLiteral("HOSPSRV01");
        user->userId = QStringLiteral("frontdesk");
        user->password = QStringLiteral("pw-Secret-7");
    }

    // Signs the fake user on through the shared module, as Main would.
    void signOn()
    {
        modRuvendo::Reset();
        modRuvendo::CurrentUser = user;
        modRuvendo::HospitalName = QStringLiteral("SAINT ARLEN MEDICAL CENTER");
        modRuvendo::EmployeeCode = user->EmployeeCode();
    }

    void addPatient(const QString& hospNum, const QString& last, const QString& first, const QString& middle = {},
        const QString& birth = QStringLiteral("1980-05-01"))
    {
        db->exec(QStringLiteral(
                     "INSERT INTO tbMaster (HospNum, LastName, FirstName, MiddleName, BirthDate, CardNumber, Gender) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?1, 'F')"),
            { hospNum, last, first, middle, birth });
    }
    void addMember(const QString& hospNum, const QString& type, int active = 1)
    {
        db->exec(QStringLiteral("INSERT INTO tbMembers (HospNum, MembershipType, Active, Registered, RegisteredBy) "
                                "VALUES (?1, ?2, ?3, '2026-01-15 10:00:00', 'EMP001')"),
            { hospNum, type, active });
    }
    void linkExtension(const QString& extension, const QString& primary)
    {
        db->exec(QStringLiteral("INSERT INTO tbMemberExtension (HospNum, PrimaryHospNum, Active, Linked) "
                                "VALUES (?1, ?2, 1, '2026-02-01 09:00:00')"),
            { extension, primary });
    }
    void addPrintedCard(
        const QString& hospNum, const QString& employee, const QString& stored, const QString& transDate = {})
    {
        db->exec(QStringLiteral(
                     "INSERT INTO inventory.tbStockCard (TransType, HospNum, IDNum, TransDate, EmployeeCode, Stored) "
                     "VALUES ('CS', ?1, 'ID-' || ?1, ?2, ?3, ?4)"),
            { hospNum, transDate, employee, stored });
    }

    QTemporaryDir dir;
    std::unique_ptr<EmbeddedConnection> db;
    std::unique_ptr<RecordingConnection> recording;
    std::shared_ptr<UserDouble> user;
};

// The report files of the source tree (the build copies them beside the programs).
inline QString reportFile(const QString& name)
{
    return QStringLiteral(KINMORA_REPORTS_DIR "/") + name;
}

} // namespace kinmora::test
