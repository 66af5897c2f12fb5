/*
 * Assigns nine WindowOpeners fields, each to the open function of one window module, in a single
 * pass with no other state.
 */
#include "app/WindowWiring.h"
#include "application/ApplicationOpening.h"
#include "history/frmConfinementInfo.h"
#include "maintenance/frmQualifiedExtension.h"
#include "maintenance/frmRegisteredMembers.h"
#include "maintenance/frmUpdateStatus.h"
#include "maintenance/frmUpgradeMembership.h"
#include "registration/frmNewRegistration.h"
#include "reports/ReportOpening.h"
#include "search/frmMasterSearch.h"

// Each window module adds its line here, and its header above.

namespace kinmora {

void wireWindows(WindowOpeners& openers)
{
    // Each line only stores a function; no window opens until that opener is called.
    openers.masterSearch = frmMasterSearch::open;
    openers.application = openApplication;
    openers.report = reports::openReportEntry;
    openers.upgradeMembership = frmUpgradeMembership::open;
    openers.updateStatus = frmUpdateStatus::open;
    openers.registeredMembers = frmRegisteredMembers::open;
    openers.qualifiedExtension = frmQualifiedExtension::open;
    openers.confinementInfo = frmConfinementInfo::open;
    openers.newRegistration = frmNewRegistration::open;
}

} // namespace kinmora
