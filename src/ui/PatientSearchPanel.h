#pragma once

#include "ui/GridFormat.h"

#include <QObject>
#include <QString>
#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTableView;
class QWidget;

namespace kinmora {

class FocusValidation;
class RecordsetModel;
class Recordset;
class Statement;

// What the patient search windows share: the "Name" and "Hospital No." tabs with their fields,
// the name checks, the upper-casing of typed names, and the grid with its header. The window keeps
// its own buttons and decides what Enter does.
class PatientSearchPanel : public QObject
{
    Q_OBJECT
public:
    struct Layout
    {
        QString hospitalTabCaption = QStringLiteral("Hospital No.");
        const char* gridName = "gridPatients";
        GridFormat grid;
        // Where the tabs and the grid stand on the window, in twips.
        int tabLeft = 120, tabTop = 120, tabWidth = 6600, tabHeight = 1740;
        int gridLeft = 120, gridTop = 1980, gridWidth = 12600, gridHeight = 5160;
    };

    // The header every patient grid starts from: last, first and middle name, hospital number,
    // birth date, age and address.
    static GridFormat patientGrid();

    PatientSearchPanel(QWidget* window, Layout layout);

    QTabWidget* tabSearch() const { return m_tabSearch; }
    QLineEdit* txtName(int index) const { return m_txtName.at(index); }
    QLineEdit* txtHospNum() const { return m_txtHospNum; }
    QTableView* grid() const { return m_grid; }
    RecordsetModel* model() const { return m_model; }
    // The four search fields, for the window's own key handling.
    std::array<QLineEdit*, 4> fields() const;

    // Empties the grid and writes its header (the window's FormatGrid).
    void formatGrid();
    // Empties the three names and the hospital number.
    void clearFields();
    // Name tab in front.
    void showNameTab();
    // The search procedure with the four fields trimmed: 'last','first','middle','hospnum'.
    Statement searchCall(const QString& procedure) const;
    // Shows these rows in the grid (the header captions stay).
    void bind(const Recordset& rows);
    // The cell's text of the grid's current row; empty without a current row.
    QString currentText(int column) const;
    // "LAST, FIRST MIDDLE" of the grid's current row.
    QString currentFullName() const;
    // The row the clerk chose (highlighted by a click or the arrow keys); -1 when none is. A row
    // made current without being highlighted (the grid taking the focus) is not chosen.
    int chosenRow() const;
    // Nothing chosen any more; the rows stay.
    void clearChoice();
    // The cell's text of a row, and "LAST, FIRST MIDDLE" of it; empty outside the rows.
    QString rowText(int row, int column) const;
    QString fullName(int row) const;

    // A control that takes the focus without the name checks running (the window's buttons).
    void exemptFromNameChecks(QWidget* control);

signals:
    // The text of any of the four fields changed.
    void fieldsChanged();
    // The clerk chose this row of the grid (clicked it or moved onto it with the keys).
    void rowChosen(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool txtName_Validate(int index);

    Layout m_layout;
    QTabWidget* m_tabSearch = nullptr;
    std::array<QGroupBox*, 4> m_fraSearcher {};
    std::array<QLineEdit*, 3> m_txtName {};
    std::array<QLabel*, 3> m_lblName {};
    QLineEdit* m_txtHospNum = nullptr;
    QLabel* m_lblHospNum = nullptr;
    QTableView* m_grid = nullptr;
    RecordsetModel* m_model = nullptr;
    FocusValidation* m_validation = nullptr;
};

// The search fields of a window built on a PatientSearchPanel, by their names.
class PatientSearchFields
{
public:
    QTabWidget* tabSearch() const { return m_panel->tabSearch(); }
    QLineEdit* txtName(int index) const { return m_panel->txtName(index); }
    QLineEdit* txtHospNum() const { return m_panel->txtHospNum(); }

protected:
    PatientSearchPanel* m_panel = nullptr;
};

} // namespace kinmora
