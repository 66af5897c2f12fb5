#pragma once

#include "common/SmallHospital.h"

// The hospital of the report tests: the common small hospital under another name, with a user
// whose logon values the reports check.

#include <QDir>

namespace kinmora::test {

class ReportHospital : public SmallHospital
{
public:
    ReportHospital()
        : SmallHospital(QStringLiteral("SAINT ARLEN MEDICAL CENTER"), QStringLiteral("12 RIZAL AVENUE, CABRERA CITY"))
    {
        user->employeeCode = QStringLiteral("EMP042");
        user->serverName = QStringLiteral("HOSPSRV01");
        user->userId = QStringLiteral("frontdesk");
        user->password = QStringLiteral("pw-Secret-7");
    }
    // A patient born on the first of May 1980 unless told otherwise, whose card number is his
    // hospital number.
    void addPatient(const QString& hospNum, const QString& last, const QString& first, const QString& middle = {},
        const QString& birth = QStringLiteral("1980-05-01"))
    {
        SmallHospital::addPatient(hospNum, last, first, middle, birth, hospNum);
        db->exec(QStringLiteral("UPDATE tbMaster SET Gender = 'F' WHERE HospNum = ?1"), { hospNum });
    }
};

// The report files of the source tree (the build copies them beside the programs).
inline QString reportFile(const QString& name)
{
    return QStringLiteral(KINMORA_REPORTS_DIR "/") + name;
}

} // namespace kinmora::test
