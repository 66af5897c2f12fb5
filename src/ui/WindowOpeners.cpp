#include "ui/WindowOpeners.h"

#include "data/Statement.h"
#include "data/modRuvendo.h"
#include "ui/MessageBox.h"

namespace kinmora {

WindowOpeners& windowOpeners()
{
    static WindowOpeners openers;
    return openers;
}

void notAvailableYet(QWidget* parent)
{
    MessageBox::show(QStringLiteral("This window is not available yet."), MessageBox::Icon::Information,
        MessageBox::Buttons::Ok, QString::fromLatin1(MessageBox::AppTitle), parent);
}

void openApplicationUpdate(const WindowOpeners& openers, QWidget* parent, const QString& hospNum)
{
    if (!openers.application) {
        notAvailableYet(parent);
        return;
    }
    modRuvendo::ApplicationMode = QStringLiteral("U");
    modRuvendo::SelectedHospNum = hospNum;
    Recordset rs = modRuvendo::sqlconnection().open(
        Statement::call(QStringLiteral("PATIENT_DATA..sp_Card_SearchMembershipType")).text(hospNum));
    if (!rs.eof())
        modRuvendo::MemberType = rs.text(QStringLiteral("MembershipType"));
    rs.close();
    openers.application(parent);
}

} // namespace kinmora
