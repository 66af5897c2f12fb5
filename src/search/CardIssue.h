#pragma once

#include <QString>
#include <array>

class QTableView;
class QWidget;

namespace kinmora {
class RecordsetModel;
}

// Procedures of the shared module told with the master patient search and the card window.
namespace kinmora::modRuvendo {

// True when the name may stand. An empty name gives valueIfEmpty. A name carrying a suffix mark
// (" SR ", " JR ", " II", " IV") is refused with a message asking for it in the first name. A name
// the hospital does not know (sp_Adm_ValidateLastName gives no row) asks whether it is spelled
// correctly: Yes lets it stand. `lastName` says which kind of name the question names.
bool CheckNameSpelling(QString& name, bool valueIfEmpty, bool lastName);

// Replaces a typed character code by its upper-case form; 0 stays 0.
void UpperCaseKey(qint16& keyAscii);

// Shows the card of the patient in the card window (modal) and returns when it is closed. CardHospNum
// holds the hospital number while the window is open.
void OpenCardWindow(const QString& hospNum, QWidget* parent = nullptr);

// Records one issued card in the stock-card ledger: Inventory.dbo.Drug_AddStockCard with the 33
// values in their positions, on the shared connection.
using StockCardValues = std::array<QString, 33>;
void PostCardIssue(const StockCardValues& values);

// The values of one printed card: hospital number, ID number (twice), today's date as text and the
// employee code (twice) in their places among the fixed values the ledger expects.
StockCardValues CardIssueValues(
    const QString& hospNum, const QString& idNum, const QString& today, const QString& employeeCode);

// The grid set-up shared by the patient search grids: header captions, column count, header height
// and column widths in twips.
void FormatGrid(QTableView* grid, RecordsetModel* model);
// The column widths alone, again after new rows are bound (a reset model forgets them).
void SizeGridColumns(QTableView* grid);

} // namespace kinmora::modRuvendo
