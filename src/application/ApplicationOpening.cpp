/*
 * Opens the application window, either for a new application or to update a member's application.
 * For a new one, the modal window is centred on the parent's screen. For an update, the mode,
 * hospital number and membership type are first stored in the shared modRuvendo values. The
 * injected opener is then called only when the membership lookup finds a row.
 */
#include "application/ApplicationOpening.h"

#include "application/ApplicationWorkflow.h"
#include "application/Qualification.h"
#include "application/frmApplication.h"
#include "data/Statement.h"
#include "data/modRuvendo.h"
#include "ui/MessageBox.h"
#include "ui/WindowOpeners.h"

#include <QGuiApplication>
#include <QScreen>

namespace kinmora {

void openApplication(QWidget* parent)
{
    // exec blocks until the window closes, so the window can live on the stack.
    frmApplication window(parent, makeApplicationActions());
    // Without a parent the primary screen is used; if no screen is found, the window keeps its
    // default place.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), window.size());
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
    window.exec();
}

void openApplicationUpdate(const WindowOpeners& openers, QWidget* parent, const QString& hospNum)
{
    if (!openers.application) {
        notAvailableYet(parent);
        return;
    }
    // The mode and number are set before the check, so they stay set even when no window opens.
    modRuvendo::ApplicationMode = QStringLiteral("U");
    modRuvendo::SelectedHospNum = hospNum;
    Connection& connection = modRuvendo::sqlconnection();
    Recordset rs
        = connection.open(Statement::call(QStringLiteral("PATIENT_DATA..sp_Card_SearchMembershipType")).text(hospNum));
    // Any returned row counts as membership.
    const bool member = !rs.eof();
    if (member)
        modRuvendo::MemberType = rs.text(QStringLiteral("MembershipType"));
    rs.close();
    // A patient who is no member has no application to update: an empty window would save one
    // without a hospital number.
    if (!member) {
        MessageBox::show(application::notAMemberMessage(connection, hospNum), MessageBox::Icon::Information,
            MessageBox::Buttons::Ok, QString::fromLatin1(MessageBox::AppTitle), parent);
        return;
    }
    openers.application(parent);
}

} // namespace kinmora
