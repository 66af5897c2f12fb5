#pragma once

#include "data/Components.h"

#include <QDateTime>
#include <QString>
#include <memory>

namespace kinmora::report {
class Report;
}

// The program's shared module: the sign-on context written once by Main, and the shared values
// through which windows hand each other a patient. Procedures of the module live beside the
// code that uses them (data entry rules, report opening, card issue), in this same namespace.
namespace kinmora::modRuvendo {

// Sign-on context (written only by Main).
inline std::shared_ptr<ICurrentUser> CurrentUser;
inline std::shared_ptr<ICodeLookup> CodeLookup;
inline std::shared_ptr<IPatientFinder> PatientFinder;
inline std::shared_ptr<IBillingLink> BillingLink;
inline IPatientClass* PatientClass = nullptr;
inline IAdmission* Admission = nullptr;
inline QString ConnectionString;
inline QString DatabaseServerName;
inline QString HospitalName;
inline QString HospitalAddress;
inline QDateTime ServerDate;
inline QString ApplicationServerName;
inline double AdditionalRate = 0;
inline QString EmployeeCode;

// Shared values.
inline QString SelectedHospNum;
inline QString CardHospNum;
inline QString MemberType;
inline QString ApplicationMode;
inline QString HealthCareCode;
inline QString CoverageThirdPartyCode;
inline QString OtherDoctorCode;
inline QString UtilizationCode;
inline bool BrowseLookup = false;
inline std::shared_ptr<report::Report> CurrentReport;

// The shared connection, always fetched from CurrentUser at the moment of use.
// Throws DbError when nobody is signed on.
Connection& sqlconnection();

// Back to the state before start-up (tests call it between cases).
void Reset();

} // namespace kinmora::modRuvendo
