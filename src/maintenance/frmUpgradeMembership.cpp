#include "maintenance/frmUpgradeMembership.h"

#include "data/Statement.h"
#include "data/modRuvendo.h"
#include "ui/BusyWait.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"
#include "ui/PatientSearchPanel.h"
#include "ui/RecordsetModel.h"
#include "ui/Twips.h"
#include "ui/entry/KeyRules.h"

#include <QFont>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>

namespace kinmora {

frmUpgradeMembership::frmUpgradeMembership(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUpgradeMembership"));
    setWindowTitle(QStringLiteral("Upgrade Membership"));
    buildControls();
    Form_Load();
}

void frmUpgradeMembership::buildControls()
{
    setFixedSize(twipsToPixels(12840), twipsToPixels(7260));
    // Laid out for 8-point Arial, as the master patient search is.
    setFont(QFont(QStringLiteral("Arial"), 8));

    PatientSearchPanel::Layout layout;
    layout.gridName = "gridMembers";
    layout.grid = PatientSearchPanel::patientGrid();
    m_panel = new PatientSearchPanel(this, layout);

    // Two columns of buttons beside the tabs: Search and Upgrade, New Search and Close.
    const char* captions[] = { "&Search", "&New Search", "&Upgrade", "&Close" };
    const int lefts[] = { 7080, 9960, 7080, 9960 };
    const int tops[] = { 300, 300, 960, 960 };
    for (int i = 0; i < 4; ++i) {
        m_cmdOption[i] = makeControl<QPushButton>(this, "cmdOption", i, lefts[i], tops[i], 2640, 450);
        m_cmdOption[i]->setText(QLatin1String(captions[i]));
        m_cmdOption[i]->setAutoDefault(false);
        connect(m_cmdOption[i], &QPushButton::clicked, this, [this, i] { cmdOption_Click(i); });
        m_panel->exemptFromNameChecks(m_cmdOption[i]);
    }

    // An upgrade needs a list that matches the fields.
    connect(m_panel, &PatientSearchPanel::fieldsChanged, this, [this] {
        m_cmdOption[0]->setEnabled(true);
        m_cmdOption[2]->setEnabled(false);
    });

    // Enter moves on, the apostrophe never reaches a field, letters become capitals.
    m_keyRule = new WindowKeyRule(this);
}

void frmUpgradeMembership::open(QWidget* parent)
{
    frmUpgradeMembership window(parent);
    window.exec();
}

void frmUpgradeMembership::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        txtName(0)->setFocus(Qt::OtherFocusReason);
}

void frmUpgradeMembership::Form_Load()
{
    m_panel->formatGrid();
    m_panel->showNameTab();
    m_cmdOption[0]->setEnabled(false);
    m_cmdOption[2]->setEnabled(false);
}

QTableView* frmUpgradeMembership::gridMembers() const
{
    return m_panel->grid();
}

RecordsetModel* frmUpgradeMembership::membersModel() const
{
    return m_panel->model();
}

void frmUpgradeMembership::setSearchText(const QString& text)
{
    txtName(0)->setText(text);
}

QString frmUpgradeMembership::selectedHospNum() const
{
    return m_panel->rowText(m_panel->chosenRow(), 3);
}

void frmUpgradeMembership::cmdOption_Click(int index)
{
    busy::run(this, [&] {
        switch (index) {
        case 0:
            search();
            break;
        case 1:
            newSearch();
            break;
        case 2:
            upgrade();
            break;
        case 3:
            QDialog::reject();
            break;
        default:
            break;
        }
    });
}

void frmUpgradeMembership::reject()
{
    cmdOption_Click(3);
}

void frmUpgradeMembership::search()
{
    m_cmdOption[0]->setEnabled(false);
    Recordset rows = modRuvendo::sqlconnection().open(
        m_panel->searchCall(QStringLiteral("PATIENT_DATA..sp_Card_MasterSearchExtensionMember")));
    m_panel->bind(rows);
    rows.close();
    // A new list: the clerk chooses the member again.
    m_panel->clearChoice();
    m_cmdOption[2]->setEnabled(true);
}

void frmUpgradeMembership::newSearch()
{
    m_panel->clearFields();
    m_panel->clearChoice();
    m_cmdOption[2]->setEnabled(false);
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
