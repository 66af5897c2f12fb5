#pragma once

// The hospital of the search and card tests: the common small hospital, signed on, today fixed at
// 13 December 2026 9:30, with four patients.
#include "common/SmallHospital.h"
#include "data/Clock.h"

namespace kinmora::test {

struct Hospital : SmallHospital
{
    Hospital()
    {
        signOn();
        Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(9, 30)));
        // HospNum, last, first, middle, birth date, card number, ID number
        addPatient("100001", "DELA CRUZ", "JUAN", "SANTOS", "1980-05-17", QVariant(), "ID-5521");
        addPatient("100002", "DELA CRUZ", "MARIA", "REYES", "1985-11-02", "", QVariant());
        addPatient("100003", "MASRI", "OMAR", "", QVariant(), "C-77", "ID-9");
        addPatient("100004", "JRUIZ", "ANA", "LOPEZ", "2001-01-30", QVariant(), QVariant());
        db->exec(
            QStringLiteral("UPDATE tbMaster SET HouseStreet = '12 MABINI ST.', HomeTelNum = '049-555-0101', "
                           "ContactName = 'ROSA DELA CRUZ', ContactTelNum = '0917-555-0199' WHERE HospNum = '100001'"));
    }
};

} // namespace kinmora::test
