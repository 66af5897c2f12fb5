/*
 * Shows, in a modal dialog, the rows a stored procedure returns for one primary member's hospital
 * number and healthcare value, and hands back the text of one column of the double-clicked row
 * through modRuvendo::SelectedHospNum. The opener sets the three properties, then exec shows the
 * window. Form_Load runs only then, so it builds the statement from the properties as set.
 * statementText builds the same statement through qualifiedExtensions, so the text it gives is the
 * one Form_Load sends. Cancel rejects and leaves SelectedHospNum untouched.
 */
#include "maintenance/frmQualifiedExtension.h"

#include "data/Statement.h"
#include "data/modRuvendo.h"
#include "ui/Controls.h"
#include "ui/FirstShow.h"
#include "ui/GridFormat.h"
#include "ui/PatientSearchPanel.h"
#include "ui/RecordsetModel.h"
#include "ui/Twips.h"

#include <QFont>
#include <QPushButton>
#include <QTableView>

namespace kinmora {

namespace {

// Form_Load and statementText both build their statement here, so the two always agree; the
// healthcare value is trimmed, so spaces around the number never reach the statement.
Statement qualifiedExtensions(const QString& hospNumber, const QString& healthCare)
{
    // The healthcare value goes without quotes: a whole number, or nothing at all.
    return Statement::call(QStringLiteral("PATIENT_DATA..sp_Card_MasterSearchExtension"))
        .text(hospNumber)
        .number(healthCare.trimmed(), QStringLiteral(", "), true);
}

} // namespace

frmQualifiedExtension::frmQualifiedExtension(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmQualifiedExtension"));
    setWindowTitle(QStringLiteral("Qualified Extension/s"));
    setFixedSize(twipsToPixels(12840), twipsToPixels(4560));
    setFont(QFont(QStringLiteral("Arial"), 8));

    m_grid = makeControl<QTableView>(this, "gridQualifiedMember", -1, 120, 120, 12600, 3600);
    configureGrid(m_grid);
    m_model = new RecordsetModel(this);
    m_grid->setModel(m_model);
    connect(m_grid, &QTableView::doubleClicked, this, [this] { gridQualifiedMember_DblClick(); });

    m_cmdCancel = makeControl<QPushButton>(this, "cmdCancel", -1, 11160, 3900, 1560, 450);
    m_cmdCancel->setText(QStringLiteral("&Cancel"));
    m_cmdCancel->setAutoDefault(false);
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Form_Load waits for the first show because open sets the properties after construction; run
    // here, it would query with an empty hospital number and healthcare value.
    loadOnFirstShow(this, [this] { Form_Load(); });
}

void frmQualifiedExtension::open(
    QWidget* parent, const QString& primaryHospNum, const QString& healthCare, int returnColumn)
{
    // The window lives on the stack: exec blocks until accept or reject, and the window is
    // destroyed when open returns.
    frmQualifiedExtension window(parent);
    window.setHospNumber(primaryHospNum);
    window.setHealthCare(healthCare);
    window.setReturnColumn(returnColumn);
    window.exec();
}

QString frmQualifiedExtension::statementText() const
{
    return qualifiedExtensions(m_hospNumber, m_healthCare).toText();
}

void frmQualifiedExtension::Form_Load()
{
    applyGridFormat(m_grid, m_model, PatientSearchPanel::patientGrid());
    // The grid takes the patient grid's headings before the rows arrive, and its twip widths after
    // them.
    Recordset rows = modRuvendo::sqlconnection().open(qualifiedExtensions(m_hospNumber, m_healthCare));
    m_model->setRecordset(rows);
    setColumnWidthsTwips(m_grid, PatientSearchPanel::patientGrid().widthsTwips);
    rows.close();
}

void frmQualifiedExtension::gridQualifiedMember_DblClick()
{
    const int row = m_grid->currentIndex().row();
    // With no current cell the row is -1, so a double-click on empty space keeps the window open
    // and SelectedHospNum unchanged.
    if (row < 0 || row >= m_model->rowCount())
        return;
    // The current cell moves to the return column, so the highlighted cell is the one whose text
    // is handed back.
    m_grid->setCurrentIndex(m_model->index(row, m_returnColumn));
    // The returned text comes from whichever column the opener chose, as it stands in the row.
    modRuvendo::SelectedHospNum = m_model->text(row, m_returnColumn);
    accept();
}

} // namespace kinmora
