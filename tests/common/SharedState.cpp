/*
 * Puts each piece of program-wide state a test can change back to its starting value, one call per
 * piece, except that message boxes are left scripted rather than turned back to unscripted.
 */
#include "common/SharedState.h"

#include "app/KinmoraApplication.h"
#include "data/Clock.h"
#include "data/modRuvendo.h"
#include "reports/ReportViewer.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/WindowOpeners.h"

namespace kinmora::test {

void resetSharedState()
{
    modRuvendo::Reset();
    MessageBox::setScripted(true);
    MessageBox::clearHistory();
    Clock::reset();
    ReportViewer::setPrintDialogHook({});
    ReportViewer::setReadSlices(ReportViewer::DefaultFirstSlice, ReportViewer::DefaultNextSlice);
    FileDialog::setAnswerer({});
    windowOpeners() = WindowOpeners {};
    KinmoraApplication::setErrorHandler({});
}

} // namespace kinmora::test
