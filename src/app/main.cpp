#include "app/KinmoraApplication.h"
#include "app/Startup.h"
#include "app/WindowWiring.h"
#include "app/components/RealComponents.h"
#include "app/frmMain.h"
#include "data/modRuvendo.h"

int main(int argc, char* argv[])
{
    kinmora::KinmoraApplication app(argc, argv);
    kinmora::wireWindows(kinmora::windowOpeners());
    std::unique_ptr<kinmora::frmMain> mainWindow;
    const auto result = kinmora::modRuvendo::Main(kinmora::realComponents(), [&] {
        mainWindow = std::make_unique<kinmora::frmMain>();
        mainWindow->showMaximized();
    });
    const int code = result == kinmora::StartupResult::Running ? app.exec() : 1;
    mainWindow.reset();
    kinmora::modRuvendo::Reset(); // the sign-on context ends with the program
    return code;
}
