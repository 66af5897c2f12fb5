#include "maintenance/frmUpdateStatus.h"

#include "data/Statement.h"
#include "data/modRuvendo.h"
#include "ui/BusyWait.h"
#include "ui/Controls.h"
#include "ui/GridFormat.h"
#include "ui/MessageBox.h"
#include "ui/PatientSearchPanel.h"
#include "ui/RecordsetModel.h"
#include "ui/Twips.h"
#include "ui/entry/KeyRules.h"

#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>

namespace kinmora {

frmUpdateStatus::frmUpdateStatus(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUpdateStatus"));
    setWindowTitle(QStringLiteral("Update Status"));
    buildControls();
    Form_Load();
}

GridFormat frmUpdateStatus::statusGrid()
{
    GridFormat grid = PatientSearchPanel::patientGrid();
    // Status and membership in words, under headings shown whole.
    grid.format
        = QStringLiteral("^Lastname |^Firstname |^Middlename |^Hospital # |^Birthdate |^Age |^Status |^Membership ");
    grid.widthsTwips[6] = 900;
    grid.widthsTwips.push_back(1200);
    return grid;
}

void frmUpdateStatus::buildControls()
{
    setFixedSize(twipsToPixels(14400), twipsToPixels(7260));
    setFont(QFont(QStringLiteral("Arial"), 8));

    PatientSearchPanel::Layout layout;
    layout.hospitalTabCaption = QStringLiteral("Hospital No. and Status");
    layout.gridName = "gridMembers";
    layout.grid = statusGrid();
    layout.gridWidth = 14160;
    m_panel = new PatientSearchPanel(this, layout);
    // The list holds the codes (the grid click reads "0" as inactive); the clerk reads words.
    m_panel->model()->setShownTexts(
        6, { { QStringLiteral("1"), QStringLiteral("Active") }, { QStringLiteral("0"), QStringLiteral("Inactive") } });
    m_panel->model()->setShownTexts(7,
        { { QStringLiteral("P"), QStringLiteral("Primary") }, { QStringLiteral("E"), QStringLiteral("Extension") } });

    // The update panel: the member chosen in the list, his status, and Update.
    m_fraUpdate = makeControl<QGroupBox>(this, "fraSearcher", 0, 6840, 120, 4800, 1740);
    m_lbluHospNum = makeControl<QLabel>(m_fraUpdate, "lbluHospNum", -1, 120, 270, 1320, 300);
    m_lbluHospNum->setText(QStringLiteral("Hospital Number"));
    m_txtuHospNum = makeControl<QLineEdit>(m_fraUpdate, "txtuHospNum", -1, 1440, 240, 1800, 330);
    m_lbluFullName = makeControl<QLabel>(m_fraUpdate, "lbluFullName", -1, 120, 690, 1320, 300);
    m_lbluFullName->setText(QStringLiteral("Full Name"));
    m_txtuFullName = makeControl<QLineEdit>(m_fraUpdate, "txtuFullName", -1, 1440, 660, 3240, 330);
    // Filled by choosing a member in the list, never typed: a typed number could name nobody.
    for (QLineEdit* box : { m_txtuHospNum, m_txtuFullName }) {
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
    }
    m_lblStatus = makeControl<QLabel>(m_fraUpdate, "lblStatus", -1, 120, 1140, 1320, 300);
    m_lblStatus->setText(QStringLiteral("Status"));
    const char* statusCaptions[] = { "Active", "Inactive" };
    for (int i = 0; i < 2; ++i) {
        m_optStatus[i] = makeControl<QRadioButton>(m_fraUpdate, "optStatus", i, 1440 + i * 1080, 1110, 1020, 330);
        m_optStatus[i]->setText(QLatin1String(statusCaptions[i]));
        connect(m_optStatus[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optStatus_Click(i);
        });
    }

    m_cmdOption[2] = makeControl<QPushButton>(m_fraUpdate, "cmdOption", 2, 3600, 1080, 1080, 420);
    m_cmdOption[2]->setText(QStringLiteral("&Update"));
    const char* captions[] = { "&Search", "&New Search", nullptr, "&Close" };
    const int tops[] = { 180, 740, 0, 1300 };
    for (int i : { 0, 1, 3 }) {
        m_cmdOption[i] = makeControl<QPushButton>(this, "cmdOption", i, 11880, tops[i], 2400, 450);
        m_cmdOption[i]->setText(QLatin1String(captions[i]));
    }
    for (int i = 0; i < 4; ++i) {
        m_cmdOption[i]->setAutoDefault(false);
        connect(m_cmdOption[i], &QPushButton::clicked, this, [this, i] { cmdOption_Click(i); });
        m_panel->exemptFromNameChecks(m_cmdOption[i]);
    }

    connect(m_panel, &PatientSearchPanel::fieldsChanged, this, [this] {
        m_cmdOption[0]->setEnabled(true);
        m_cmdOption[2]->setEnabled(false);
    });
    connect(m_panel, &PatientSearchPanel::rowChosen, this, &frmUpdateStatus::gridMembers_Click);

    m_keyRule = new WindowKeyRule(this);
}

void frmUpdateStatus::open(QWidget* parent)
{
    frmUpdateStatus window(parent);
    window.exec();
}

void frmUpdateStatus::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        txtName(0)->setFocus(Qt::OtherFocusReason);
}

void frmUpdateStatus::Form_Load()
{
    m_panel->formatGrid();
    m_panel->showNameTab();
    m_cmdOption[0]->setEnabled(false);
    m_cmdOption[2]->setEnabled(false);
    m_optStatus[0]->setChecked(true);
    m_status = QStringLiteral("1");
}

QTableView* frmUpdateStatus::gridMembers() const
{
    return m_panel->grid();
}

RecordsetModel* frmUpdateStatus::membersModel() const
{
    return m_panel->model();
}

void frmUpdateStatus::setSearchText(const QString& text)
{
    txtName(0)->setText(text);
}

void frmUpdateStatus::cmdOption_Click(int index)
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
            update();
            break;
        case 3:
            QDialog::reject();
            break;
        default:
            break;
        }
    });
}

void frmUpdateStatus::reject()
{
    cmdOption_Click(3);
}

void frmUpdateStatus::gridMembers_Click(int row)
{
    if (row < 0 || row >= membersModel()->rowCount())
        return;
    m_txtuHospNum->setText(m_panel->rowText(row, 3));
    m_txtuFullName->setText(m_panel->fullName(row));
    // A long name shows from its start, and whole when the mouse rests on it.
    m_txtuFullName->setCursorPosition(0);
    m_txtuFullName->setToolTip(m_txtuFullName->text().trimmed());
    // Only "0" means inactive; "1", an empty cell or anything else shows Active.
    m_optStatus[m_panel->rowText(row, 6) == QLatin1String("0") ? 1 : 0]->setChecked(true);
}

void frmUpdateStatus::optStatus_Click(int index)
{
    m_status = index == 0 ? QStringLiteral("1") : QStringLiteral("0");
}

void frmUpdateStatus::search()
{
    m_cmdOption[0]->setEnabled(false);
    Recordset rows = modRuvendo::sqlconnection().open(
        m_panel->searchCall(QStringLiteral("PATIENT_DATA..sp_Card_MasterSearchAllMembers")));
    m_panel->bind(rows);
    rows.close();
    m_panel->clearChoice();
    m_cmdOption[2]->setEnabled(true);
}

void frmUpdateStatus::newSearch()
{
    // The update panel keeps the member it holds.
    m_panel->clearFields();
    m_cmdOption[2]->setEnabled(false);
}

void frmUpdateStatus::update()
{
    const QString hospNum = m_txtuHospNum->text().trimmed();
    if (hospNum.isEmpty()) {
        MessageBox::show(QStringLiteral("Please select from the registered Extension List."),
            MessageBox::Icon::Information, MessageBox::Buttons::Ok, QString::fromLatin1(MessageBox::AppTitle), this);
        return;
    }
    modRuvendo::sqlconnection().execute(
        Statement::call(QStringLiteral("PATIENT_DATA..sp_Card_UpdateStatus")).text(hospNum).text(m_status));
    MessageBox::show(m_txtuFullName->text().trimmed() + QStringLiteral(" updated successfully."),
        MessageBox::Icon::Information, MessageBox::Buttons::Ok, QString::fromLatin1(MessageBox::AppTitle), this);
    // The list shows the new status; the panel waits for the next member.
    search();
    m_txtuHospNum->clear();
    m_txtuFullName->clear();
    m_txtuFullName->setToolTip(QString());
    m_optStatus[0]->setChecked(true);
}

} // namespace kinmora
