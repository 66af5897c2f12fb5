/*
 * Builds the two history grids and the total box as children of the given parent, each grid with
 * its own RecordsetModel, and fills them from stored procedures on the shared connection. Each
 * fill either loads rows or clears the model and then sizes the columns again from the static
 * format. The outpatient fill also reads the total from column 0 of the first row, using the
 * reading chosen at construction.
 */
#include "history/ServiceHistoryGrids.h"

#include "data/Connection.h"
#include "data/modRuvendo.h"
#include "history/ServiceTotal.h"
#include "ui/RecordsetModel.h"
#include "ui/Twips.h"

#include <QFont>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QWidget>

namespace kinmora {

namespace {

QTableView* makeGrid(QWidget* parent, const char* name, const QRect& twips)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(QLatin1String(name));
    placeTwips(grid, twips.x(), twips.y(), twips.width(), twips.height());
    configureGrid(grid);
    // No row-header column: the columns' widths fill the grid as laid out.
    grid->verticalHeader()->hide();
    return grid;
}

} // namespace

ServiceHistoryGrids::ServiceHistoryGrids(QWidget* parent, const Placement& where, TotalReading reading)
    : QObject(parent)
    , m_reading(reading)
{
    // The models are children of this object, while the widgets are children of the parent widget;
    // Initialize_Grid runs last because it needs both grids, both models and the total box.
    m_gridConfinement = makeGrid(parent, "gridConfinement", where.confinement);
    m_gridOutPatient = makeGrid(parent, "gridOutPatient", where.outPatient);
    m_confinementModel = new RecordsetModel(this);
    m_outPatientModel = new RecordsetModel(this);
    // Amounts line up on their decimal point, as numbers do.
    m_outPatientModel->setColumnAlignment(4, Qt::AlignRight);

    m_txtTotalAmt = new QLineEdit(parent);
    m_txtTotalAmt->setObjectName(QStringLiteral("txtTotalAmt"));
    placeTwips(m_txtTotalAmt, where.total.x(), where.total.y(), where.total.width(), where.total.height());
    m_txtTotalAmt->setReadOnly(true);
    m_txtTotalAmt->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold(QStringLiteral("Arial"));
    bold.setPointSizeF(8.25);
    bold.setBold(true);
    m_txtTotalAmt->setFont(bold);

    Initialize_Grid();
}

GridFormat ServiceHistoryGrids::confinementFormat()
{
    // Wide enough for the longest admission numbers (IPD-00012345) and amounts (1000000.00).
    return GridFormat { QStringLiteral("^Admission # |^Date |^Complaint/Illnesses |^Attending Doctor/s"), 4,
        { 1350, 1050, 4170, 3410 }, 300 };
}

GridFormat ServiceHistoryGrids::outPatientFormat()
{
    // Column 0 has width 0: it carries the total that readTotal reads, and sizeColumns hides it.
    return GridFormat { QStringLiteral("^|^Admission # |^Date |^Exam / Item |^Amount"), 5,
        { 0, 1350, 1050, 6420, 1150 }, 300 };
}

void ServiceHistoryGrids::Initialize_Grid()
{
    applyGridFormat(m_gridConfinement, m_confinementModel, confinementFormat());
    applyGridFormat(m_gridOutPatient, m_outPatientModel, outPatientFormat());
    // Only the outpatient grid is sized here, so that its zero-width column 0 is hidden; no
    // confinement column has width 0.
    sizeColumns(m_gridOutPatient, outPatientFormat());
    m_txtTotalAmt->setText(QStringLiteral("0.00"));
}

void ServiceHistoryGrids::sizeColumns(QTableView* grid, const GridFormat& format)
{
    setColumnWidthsTwips(grid, format.widthsTwips);
    // A column of width 0 is hidden outright, so no drag of the header can bring it back.
    for (int c = 0; c < int(format.widthsTwips.size()); ++c)
        grid->setColumnHidden(c, format.widthsTwips[c] == 0);
}

void ServiceHistoryGrids::ConfinementGrid(const QString& hospNum)
{
    Recordset rows = modRuvendo::sqlconnection().open(
        Statement::call(QStringLiteral("PATIENT_DATA..sp_Card_Confinements")).text(hospNum));
    // Rows reach the model only when there is at least one; an empty result clears the model
    // instead.
    if (!rows.eof())
        m_confinementModel->setRecordset(rows);
    else
        m_confinementModel->clear();
    sizeColumns(m_gridConfinement, confinementFormat());
    rows.close();
}

void ServiceHistoryGrids::OutPatientServicesGrid(const QString& hospNum)
{
    // Reset before the query, so a patient without services shows 0.00 and not the previous
    // patient's total.
    m_txtTotalAmt->setText(QStringLiteral("0.00"));
    Recordset rows = modRuvendo::sqlconnection().open(
        Statement::call(QStringLiteral("PATIENT_DATA..sp_Card_OutPatientServices")).text(hospNum));
    if (!rows.eof()) {
        m_outPatientModel->setRecordset(rows);
        // Every row carries the same total, so cell (0,0) is enough. With Viewer, "1,234.50" shows
        // as "1,234.50" and "N/A" stays "N/A"; with Application, "N/A" becomes "0.00".
        m_txtTotalAmt->setText(readTotal(m_outPatientModel->text(0, 0)));
    } else {
        m_outPatientModel->clear();
    }
    sizeColumns(m_gridOutPatient, outPatientFormat());
    rows.close();
}

QString ServiceHistoryGrids::readTotal(const QString& cell) const
{
    return m_reading == TotalReading::Viewer ? history::viewerTotal(cell) : history::applicationTotal(cell);
}

} // namespace kinmora
