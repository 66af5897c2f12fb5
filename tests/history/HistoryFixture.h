#pragma once

// The hospital of the service history and registration tests: the common small hospital, signed
// on, today fixed at 13 December 2026 9:30, with three patients, one of them with two confinements
// and three outpatient charges (total 1,234.50).
#include "common/SmallHospital.h"
#include "data/Clock.h"

namespace kinmora::test {

struct HistoryHospital : SmallHospital
{
    HistoryHospital()
    {
        signOn();
        Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(9, 30)));
        addPatient("100001", "DELA CRUZ", "JUAN", "SANTOS", "1980-05-17");
        addPatient("100002", "MASRI", "OMAR", "", QVariant());
        addPatient("100003", "REYES", "ANA", "LOPEZ", "2001-01-30");
        db->exec(QStringLiteral("INSERT INTO tbAdmissions (AdmissionNum, HospNum, AdmissionDate, Complaint, Doctors) "
                                "VALUES ('A-0001', '100001', '2024-03-02', 'PNEUMONIA', 'DR. SANTOS'), "
                                "('A-0002', '100001', '2025-07-19', 'DENGUE FEVER', 'DR. LIM; DR. ONG')"));
        db->exec(QStringLiteral("INSERT INTO tbOutPatientCharges (HospNum, AdmissionNum, ChargeDate, Item, Amount) "
                                "VALUES ('100001', 'OP-11', '2025-01-05', 'CBC', 250), "
                                "('100001', 'OP-11', '2025-01-05', 'CHEST X-RAY', 900.5), "
                                "('100001', 'OP-12', '2025-02-10', 'CONSULTATION', 84)"));
    }
};

} // namespace kinmora::test
