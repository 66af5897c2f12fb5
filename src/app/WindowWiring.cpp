#include "app/WindowOpeners.h"
#include "reports/ReportOpening.h"

// Each window module adds its line here, and its header above.

namespace kinmora {

void wireWindows(WindowOpeners& openers)
{
    (void)openers;
    openers.report = reports::openReportEntry;
}

} // namespace kinmora
