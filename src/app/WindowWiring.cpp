#include "app/WindowWiring.h"
#include "application/frmApplication.h"
#include "history/frmConfinementInfo.h"
#include "registration/frmNewRegistration.h"
#include "reports/ReportOpening.h"
#include "search/frmMasterSearch.h"

// Each window module adds its line here, and its header above.

namespace kinmora {

void wireWindows(WindowOpeners& openers)
{
    (void)openers;
    openers.masterSearch = frmMasterSearch::open;
    openers.application = frmApplication::open;
    openers.report = reports::openReportEntry;
    openers.confinementInfo = frmConfinementInfo::open;
    openers.newRegistration = frmNewRegistration::open;
}

} // namespace kinmora
