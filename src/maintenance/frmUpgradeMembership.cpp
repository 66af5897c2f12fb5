#include "maintenance/frmUpgradeMembership.h"

#include "data/Statement.h"
#include "data/modRuvendo.h"
#include "ui/MessageBox.h"
#include "ui/PatientSearchPanel.h"
#include "ui/RecordsetModel.h"

#include <QPushButton>

namespace kinmora {

namespace {

PatientSearchPanel::Layout panelLayout()
{
    PatientSearchPanel::Layout layout;
    layout.gridName = "gridMembers";
    layout.grid = PatientSearchPanel::patientGrid();
    return layout;
}

} // namespace

// Laid out as the master patient search is.
frmUpgradeMembership::frmUpgradeMembership(QWidget* parent)
    : PatientSearchWindow(
        parent, "frmUpgradeMembership", QStringLiteral("Upgrade Membership"), 12840, 7260, panelLayout())
{
    buildControls();
    Form_Load();
}

void frmUpgradeMembership::buildControls()
{
    // Two columns of buttons beside the tabs: Search and Upgrade, New Search and Close.
    setOptionsAutoDefault(false);
    addOption(this, 0, "&Search", { 7080, 300, 2640, 450 }, OptionRole::Search, [this] { search(); });
    addOption(this, 1, "&New Search", { 9960, 300, 2640, 450 }, OptionRole::Plain, [this] { newSearch(); });
    addOption(this, 2, "&Upgrade", { 7080, 960, 2640, 450 }, OptionRole::ActOnList, [this] { upgrade(); });
    addOption(this, 3, "&Close", { 9960, 960, 2640, 450 }, OptionRole::Close);

    // Enter moves on, the apostrophe never reaches a field, letters become capitals.
    addKeyRule();
}

void frmUpgradeMembership::open(QWidget* parent)
{
    frmUpgradeMembership window(parent);
    window.exec();
}

void frmUpgradeMembership::Form_Load()
{
    resetSearch();
}

QString frmUpgradeMembership::selectedHospNum() const
{
    return m_panel->rowText(m_panel->chosenRow(), 3);
}

void frmUpgradeMembership::search()
{
    listRows(QStringLiteral("PATIENT_DATA..sp_Card_MasterSearchExtensionMember"));
}

void frmUpgradeMembership::newSearch()
{
    m_panel->clearFields();
    m_panel->clearChoice();
    cmdOption(2)->setEnabled(false);
}

void frmUpgradeMembership::upgrade()
{
    const int row = m_panel->chosenRow();
    const QString hospNum = m_panel->rowText(row, 3).trimmed();
    if (hospNum.isEmpty()) {
        MessageBox::show(QStringLiteral("Please select from the registered Extension List."),
            MessageBox::Icon::Information, MessageBox::Buttons::Ok, QString::fromLatin1(MessageBox::AppTitle), this);
        return;
    }
    // The program cannot turn a primary member back into an extension member: ask first.
    const QString name = m_panel->fullName(row).trimmed();
    const QString question
        = QStringLiteral("Upgrade %1 (Hospital No. %2) from extension member to primary member?").arg(name, hospNum);
    if (MessageBox::show(
            question, MessageBox::Icon::Question, MessageBox::Buttons::YesNoDefaultNo, QStringLiteral("Message"), this)
        != MessageBox::Answer::Yes)
        return;

    modRuvendo::sqlconnection().execute(
        Statement::call(QStringLiteral("PATIENT_DATA..sp_Card_UpgradeMembership")).text(hospNum));
    MessageBox::show(name + QStringLiteral(" upgraded successfully."), MessageBox::Icon::Information,
        MessageBox::Buttons::Ok, QString::fromLatin1(MessageBox::AppTitle), this);
    // The list shows the extension members as they are now; nothing is chosen.
    search();
}

} // namespace kinmora
