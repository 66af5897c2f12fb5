#include "app/WindowWiring.h"
#include "reports/ReportOpening.h"
#include "search/frmMasterSearch.h"

// Each window module adds its line here, and its header above.

namespace kinmora {

void wireWindows(WindowOpeners& openers)
{
    (void)openers;
    openers.masterSearch = frmMasterSearch::open;
    openers.report = reports::openReportEntry;
}

} // namespace kinmora
