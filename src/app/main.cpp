#include "app/FileCheckNotice.h"
#include "app/KinmoraApplication.h"
#include "app/Startup.h"
#include "app/WindowWiring.h"
#include "app/components/RealComponents.h"
#include "app/frmMain.h"
#include "data/modRuvendo.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

int main(int argc, char* argv[])
{
#ifdef __GLIBC__
    // The PDF engine builds each page's content in a buffer that grows past the allocator's mmap
    // threshold; with the default settings every page maps, faults in and unmaps it again, which
    // costs about a quarter of a long report's time. Keeping such blocks on the heap avoids that.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
#endif
    kinmora::KinmoraApplication app(argc, argv);
    kinmora::wireWindows(kinmora::windowOpeners());
    std::unique_ptr<kinmora::frmMain> mainWindow;
    const auto result = kinmora::modRuvendo::Main(kinmora::realComponents(), [&] {
        mainWindow = std::make_unique<kinmora::frmMain>();
        mainWindow->showMaximized();
        kinmora::followFileCheck();
    });
    const int code = result == kinmora::StartupResult::Running ? app.exec() : 1;
    mainWindow.reset();
    kinmora::modRuvendo::Reset(); // the sign-on context ends with the program
    return code;
}
