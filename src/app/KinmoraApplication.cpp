#include "app/KinmoraApplication.h"

#include "data/DbError.h"
#include "ui/BusyWait.h"
#include "ui/MessageBox.h"

#include <QIcon>

#include <cstdio>
#include <cstdlib>

namespace kinmora {

namespace {
KinmoraApplication::ErrorHandler g_handler;
}

KinmoraApplication::KinmoraApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // No organisation name: the data folder is $XDG_DATA_HOME/Kinmora. No display name either, so
    // captions stay exactly as the windows set them.
    setApplicationName(QStringLiteral("Kinmora"));
    // The desktop entry and the icon an installation puts in the icon theme (none in a build folder).
    setDesktopFileName(QStringLiteral("kinmora"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("kinmora")));
}

bool KinmoraApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError& e) {
        // A busy database, a cancelled wait, a time-out or a missing procedure or table is no fault
        // of the program: the clerk is told and goes on in his window, whose values are as he left them.
        if (busy::isAnswer(e.number())) {
            busy::tell(QApplication::activeWindow(), e);
            return false;
        }
        unhandled({ e.number(), e.description() });
    } catch (const std::exception& e) {
        unhandled({ 0, QString::fromLocal8Bit(e.what()) });
    } catch (...) {
        unhandled({ 0, QStringLiteral("An unexpected error occurred.") });
    }
    return false;
}

QString KinmoraApplication::errorText(const UnhandledError& error)
{
    if (error.number == 0)
        return QStringLiteral("Error: %1").arg(error.description);
    return QStringLiteral("Error %1: %2").arg(error.number).arg(error.description);
}

void KinmoraApplication::setErrorHandler(ErrorHandler handler)
{
    g_handler = std::move(handler);
}

void KinmoraApplication::unhandled(const UnhandledError& error)
{
    if (g_handler) {
        g_handler(error);
        return;
    }
    MessageBox::show(errorText(error), MessageBox::Icon::Critical, MessageBox::Buttons::Ok,
        QString::fromLatin1(MessageBox::AppTitle));
    // The program ends here, with the windows as they are: nothing half-done is carried on. An open
    // transaction was never committed, so the database keeps its last committed state.
    std::fflush(nullptr);
    std::_Exit(1);
}

} // namespace kinmora
