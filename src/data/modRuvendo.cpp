/*
 * Implements the two procedures of the shared module: one hands out the signed-on user's
 * connection or throws, and the other returns every shared value, sign-on context included, to its
 * start-up state.
 */
#include "data/modRuvendo.h"

#include "data/DbError.h"

namespace kinmora::modRuvendo {

Connection& sqlconnection()
{
    // The connection is asked for anew on each call, so no user and a user without a connection
    // both end in DbError 3709.
    Connection* c = CurrentUser ? CurrentUser->sqlconnection() : nullptr;
    if (!c)
        throw DbError(3709,
            QStringLiteral("The connection cannot be used to perform this operation. It is either "
                           "closed or invalid in this context."));
    return *c;
}

void Reset()
{
    CurrentUser.reset();
    CodeLookup.reset();
    PatientFinder.reset();
    BillingLink.reset();
    PatientClass = nullptr;
    Admission = nullptr;
    ConnectionString.clear();
    DatabaseServerName.clear();
    HospitalName.clear();
    HospitalAddress.clear();
    ServerDate = QDateTime();
    ApplicationServerName.clear();
    AdditionalRate = 0;
    EmployeeCode.clear();
    SelectedHospNum.clear();
    CardHospNum.clear();
    MemberType.clear();
    ApplicationMode.clear();
    HealthCareCode.clear();
    CoverageThirdPartyCode.clear();
    OtherDoctorCode.clear();
    UtilizationCode.clear();
    BrowseLookup = false;
    CurrentReport.reset();
}

} // namespace kinmora::modRuvendo
