#pragma once

// The service history grids: a patient's in-patient confinements and outpatient services, with
// the total outpatient amount below them. The service history viewer (frmConfinementInfo) and the
// "Confinements" tab of the application window show the same pair, built here once.
//
// How to use it in a window:
//
//     ServiceHistoryGrids::Placement where;           // twips, within `page`
//     where.confinement = {210, 420, 10290, 2475};
//     where.outPatient = {210, 3300, 10290, 2475};
//     where.total = {8730, 5820, 1785, 315};
//     m_history = new ServiceHistoryGrids(page, where, ServiceHistoryGrids::TotalReading::Application);
//     ...
//     m_history->ConfinementGrid(modRuvendo::SelectedHospNum);      // when a patient is loaded
//     m_history->OutPatientServicesGrid(modRuvendo::SelectedHospNum);
//
// The constructor creates gridConfinement, gridOutPatient and txtTotalAmt as children of the parent
// (object names as given) with their empty layouts; Initialize_Grid() brings the empty layouts
// back; clear() empties both grids and puts "0.00" in the total. The labels around the grids
// ("In-Patient Services", "Total Amount", ...) belong to each window. Statements run on the shared
// connection, modRuvendo::sqlconnection(); database errors are not caught here.

#include "ui/GridFormat.h"

#include <QObject>
#include <QRect>
#include <QString>

class QLineEdit;
class QTableView;
class QWidget;

namespace kinmora {

class RecordsetModel;

class ServiceHistoryGrids : public QObject
{
    Q_OBJECT
public:
    // How the total cell (hidden column 0 of the first outpatient row) is read. Both accept
    // thousands commas and write "###,##0.00"; they differ only for a text that is not a number.
    enum class TotalReading {
        Viewer, // the text shown unchanged
        Application, // the leading number of the text, "0.00" when there is none
    };

    // Left, top, width, height in twips within the parent.
    struct Placement
    {
        QRect confinement;
        QRect outPatient;
        QRect total;
    };

    ServiceHistoryGrids(QWidget* parent, const Placement& where, TotalReading reading);

    // The header formats of the two grids: "^Admission # |^Date |..." with widths and header height.
    static GridFormat confinementFormat();
    static GridFormat outPatientFormat();

    // Empties both grids and gives them their layouts; the total becomes "0.00".
    void Initialize_Grid();
    void clear() { Initialize_Grid(); }

    // Shows the patient's confinements (sp_Card_Confinements). No rows: header only.
    void ConfinementGrid(const QString& hospNum);
    // Shows the patient's outpatient services (sp_Card_OutPatientServices) and their total;
    // no rows: header only and "0.00".
    void OutPatientServicesGrid(const QString& hospNum);

    // The total as this reading shows the text of the total cell.
    QString readTotal(const QString& cell) const;

    QTableView* gridConfinement() const { return m_gridConfinement; }
    QTableView* gridOutPatient() const { return m_gridOutPatient; }
    QLineEdit* txtTotalAmt() const { return m_txtTotalAmt; }
    RecordsetModel* confinementModel() const { return m_confinementModel; }
    RecordsetModel* outPatientModel() const { return m_outPatientModel; }

private:
    // Widths again after new rows (a reset model forgets them); the total column stays hidden.
    void sizeColumns(QTableView* grid, const GridFormat& format);

    TotalReading m_reading;
    QTableView* m_gridConfinement = nullptr;
    QTableView* m_gridOutPatient = nullptr;
    QLineEdit* m_txtTotalAmt = nullptr;
    RecordsetModel* m_confinementModel = nullptr;
    RecordsetModel* m_outPatientModel = nullptr;
};

} // namespace kinmora
