#pragma once

#include <QString>
#include <optional>

// The total outpatient amount under the service history grids. The outpatient procedure writes
// the patient's total into the hidden first column of every row as text with two decimals
// ("1234.50"); a server may send it with thousands commas ("1,234.50"). The two windows that show
// the grids read that text a little differently (see below) and both write it as "###,##0.00".
namespace kinmora::history {

// The text as a whole taken as a number, thousands commas in the whole part allowed, blanks around
// it ignored: "1,234.50" gives 1234.5. Empty when the text is not a number.
std::optional<double> parseAmount(const QString& text);

// The leading number of the text, thousands commas allowed: reading stops at the first character
// that cannot continue it ("12.50 PHP" gives 12.5); a text without a leading number gives 0.
double leadingAmount(const QString& text);

// "###,##0.00": thousands separated by commas, always two decimals, at least one digit before the
// point (1234.5 gives "1,234.50", 0 gives "0.00"), whatever the workstation's locale.
QString formatAmount(double amount);

// The service history viewer: the amount formatted, or a text that is not a number unchanged.
QString viewerTotal(const QString& cell);
// The application window: the leading amount formatted; a text that is not a number gives "0.00".
QString applicationTotal(const QString& cell);

} // namespace kinmora::history
