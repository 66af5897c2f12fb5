#pragma once

#include <QDate>
#include <QString>
#include <array>

// The stock-card ledger's record of an issued card: a procedure of the shared module, without a
// window (the card window calls it when a card is printed).
namespace kinmora::modRuvendo {

// Records one issued card in the stock-card ledger: Inventory.dbo.Drug_AddStockCard with the 33
// values in their positions, on the shared connection. The ledger's date (position 5) goes as a
// day when it is one (yyyy-mm-dd): bound as a date on the server, stored as yyyy-mm-dd in the
// embedded file, the same on every workstation whatever its language.
using StockCardValues = std::array<QString, 33>;
constexpr int StockCardDatePosition = 5;
void PostCardIssue(const StockCardValues& values);

// The values of one printed card: hospital number, ID number (twice), today as yyyy-mm-dd and the
// employee code (twice) in their places among the fixed values the ledger expects.
StockCardValues CardIssueValues(
    const QString& hospNum, const QString& idNum, const QDate& today, const QString& employeeCode);

} // namespace kinmora::modRuvendo
