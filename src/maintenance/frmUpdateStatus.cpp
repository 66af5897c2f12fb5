/*
 * The Update Status window, built on PatientSearchWindow. panelLayout gives the base class its tab
 * caption, grid name and columns; buildControls adds the update frame and the four option buttons.
 * A search lists members through a procedure; the panel's rowChosen signal reaches
 * gridMembers_Click, which copies the row's hospital number, full name and status code into the
 * read-only boxes and the status options. Each option turned on rewrites m_status to "1" or "0".
 * update sends the hospital number and m_status to a procedure, then lists again and empties the
 * panel.
 */
#include "maintenance/frmUpdateStatus.h"

#include "data/Statement.h"
#include "data/modRuvendo.h"
#include "ui/Controls.h"
#include "ui/GridFormat.h"
#include "ui/MessageBox.h"
#include "ui/PatientSearchPanel.h"
#include "ui/RecordsetModel.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace kinmora {

namespace {

PatientSearchPanel::Layout panelLayout()
{
    PatientSearchPanel::Layout layout;
    layout.hospitalTabCaption = QStringLiteral("Hospital No. and Status");
    layout.gridName = "gridMembers";
    layout.grid = frmUpdateStatus::statusGrid();
    // The grid is 240 twips narrower than the 14400-twip window.
    layout.gridWidth = 14160;
    return layout;
}

} // namespace

frmUpdateStatus::frmUpdateStatus(QWidget* parent)
    : PatientSearchWindow(parent, "frmUpdateStatus", QStringLiteral("Update Status"), 14400, 7260, panelLayout())
{
    buildControls();
    Form_Load();
}

GridFormat frmUpdateStatus::statusGrid()
{
    // The widths start from the patient grid's; column 6, Status, is narrowed to 900 twips, and
    // the added 1200-twip width belongs to Membership, the eighth heading.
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
    // The list holds the codes (the grid click reads "0" as inactive); the clerk reads words.
    m_panel->model()->setShownTexts(
        6, { { QStringLiteral("1"), QStringLiteral("Active") }, { QStringLiteral("0"), QStringLiteral("Inactive") } });
    // Column 7 is handled the same way: the model keeps "P" or "E", and the clerk reads Primary or
    // Extension.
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
        // With no focus, Tab and Enter never stop in these boxes.
        box->setFocusPolicy(Qt::NoFocus);
    }
    m_lblStatus = makeControl<QLabel>(m_fraUpdate, "lblStatus", -1, 120, 1140, 1320, 300);
    m_lblStatus->setText(QStringLiteral("Status"));
    const char* statusCaptions[] = { "Active", "Inactive" };
    for (int i = 0; i < 2; ++i) {
        // Active sits at 1440 twips and Inactive at 2520; each is 1020 wide, which leaves a
        // 60-twip gap between them.
        m_optStatus[i] = makeControl<QRadioButton>(m_fraUpdate, "optStatus", i, 1440 + i * 1080, 1110, 1020, 330);
        m_optStatus[i]->setText(QLatin1String(statusCaptions[i]));
        // toggled fires for the option turned off as well as for the one turned on; reacting only
        // to the one turned on sets m_status once per change.
        connect(m_optStatus[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optStatus_Click(i);
        });
    }

    setOptionsAutoDefault(false);
    // Update is option 2; newSearch uses that index to turn it off.
    addOption(m_fraUpdate, 2, "&Update", { 3600, 1080, 1080, 420 }, OptionRole::ActOnList, [this] { update(); });
    addOption(this, 0, "&Search", { 11880, 180, 2400, 450 }, OptionRole::Search, [this] { search(); });
    addOption(this, 1, "&New Search", { 11880, 740, 2400, 450 }, OptionRole::Plain, [this] { newSearch(); });
    addOption(this, 3, "&Close", { 11880, 1300, 2400, 450 }, OptionRole::Close);

    // rowChosen carries the chosen row's index into gridMembers_Click.
    connect(m_panel, &PatientSearchPanel::rowChosen, this, &frmUpdateStatus::gridMembers_Click);

    addKeyRule();
}

void frmUpdateStatus::open(QWidget* parent)
{
    frmUpdateStatus window(parent);
    window.exec();
}

void frmUpdateStatus::Form_Load()
{
    resetSearch();
    // setChecked fires toggled only when the option was not already on, so the status is also set
    // directly.
    m_optStatus[0]->setChecked(true);
    m_status = QStringLiteral("1");
}

void frmUpdateStatus::gridMembers_Click(int row)
{
    // A row of -1, or one past the end, leaves the panel as it is.
    if (row < 0 || row >= membersModel()->rowCount())
        return;
    // Column 3 is Hospital # in statusGrid.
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
    // Index 0 is Active and sends "1"; index 1 is Inactive and sends "0".
    m_status = index == 0 ? QStringLiteral("1") : QStringLiteral("0");
}

void frmUpdateStatus::search()
{
    listRows(QStringLiteral("PATIENT_DATA..sp_Card_MasterSearchAllMembers"));
}

void frmUpdateStatus::newSearch()
{
    // The update panel keeps the member it holds.
    m_panel->clearFields();
    // Update stays off after a new search, even though the panel still holds its member.
    cmdOption(2)->setEnabled(false);
}

void frmUpdateStatus::update()
{
    const QString hospNum = m_txtuHospNum->text().trimmed();
    // The boxes are read-only, so the number is empty only when no row has been chosen since the
    // last update.
    if (hospNum.isEmpty()) {
        MessageBox::show(QStringLiteral("Please select from the registered Extension List."),
            MessageBox::Icon::Information, MessageBox::Buttons::Ok, QString::fromLatin1(MessageBox::AppTitle), this);
        return;
    }
    // The status goes as text, "1" or "0", after the hospital number.
    modRuvendo::sqlconnection().execute(
        Statement::call(QStringLiteral("PATIENT_DATA..sp_Card_UpdateStatus")).text(hospNum).text(m_status));
    MessageBox::show(m_txtuFullName->text().trimmed() + QStringLiteral(" updated successfully."),
        MessageBox::Icon::Information, MessageBox::Buttons::Ok, QString::fromLatin1(MessageBox::AppTitle), this);
    // The list shows the new status; the panel waits for the next member.
    search();
    m_txtuHospNum->clear();
    m_txtuFullName->clear();
    m_txtuFullName->setToolTip(QString());
    // Turning Active back on fires toggled when Inactive was checked, so m_status returns to "1"
    // with it.
    m_optStatus[0]->setChecked(true);
}

} // namespace kinmora
