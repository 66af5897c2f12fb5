#pragma once

// The application the benchmarks save: spouse, two children, two illnesses, three reasons, work
// address. The applicant is a patient who is no training member; the first run makes him a
// primary member, later runs update his application (and add one card-details row each).
#include "application/ApplicationSave.h"

namespace kinmora::bench {

inline application::ApplicationRecord typicalApplication()
{
    application::ApplicationRecord r;
    r.applicant.hospNum = QStringLiteral("1500010");
    r.cellphone = QStringLiteral("0917-111-2222");
    r.email = QStringLiteral("bench@example.ph");
    r.educAttain = QStringLiteral("6");
    r.monthlyIncome = QStringLiteral("5");
    r.healthCare = QStringLiteral("4");
    r.accountCode = QStringLiteral("HMO-002");
    r.coverageThirdParty = QStringLiteral("0");
    r.otherDoctor = QStringLiteral("1");
    r.utilization = QStringLiteral("3");
    r.officePhone = QStringLiteral("8631-0000");
    r.workStreet = QStringLiteral("5 ORTIGAS AVE.");
    r.workBarangay = QStringLiteral("UGONG");
    r.workZipCode = QStringLiteral("1600");
    r.medicalHistory[0] = r.medicalHistory[6] = true;
    r.otherMedHistory = QStringLiteral("THYROID CANCER");
    r.reasons[0] = r.reasons[4] = r.reasons[10] = true;
    r.specificFacility = QStringLiteral("DIALYSIS CENTER");
    r.family = { { "SANTOS", "JOSE", "REYES", "03/09/1978", "12 RIZAL ST.", "Spouse", "M", "48" },
        { "SANTOS", "ANA", "REYES", "07/15/2008", "12 RIZAL ST.", "Son/Daughter", "F", "18" },
        { "SANTOS", "PAOLO", "REYES", "01/30/2012", "12 RIZAL ST.", "Son/Daughter", "M", "14" } };
    return r;
}

// Its save as the application window sends it.
inline QList<Statement> typicalSave()
{
    return application::saveStatements(
        typicalApplication(), QStringLiteral("12/13/2026 10:30 AM"), QStringLiteral("BENCH"));
}

} // namespace kinmora::bench
