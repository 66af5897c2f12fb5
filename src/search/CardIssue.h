#pragma once

#include <QString>
#include <array>

class QWidget;

// Procedures of the shared module told with the master patient search and the card window.
namespace kinmora::modRuvendo {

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

} // namespace kinmora::modRuvendo
