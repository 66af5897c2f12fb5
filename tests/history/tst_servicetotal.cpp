// The readings of the total cell under the service history grids.
#include "history/ServiceTotal.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace kinmora::history;

namespace {

struct TotalCase
{
    const char* cell;
    const char* viewer;
    const char* application;
};

// What the embedded procedure writes ("1234.50"), what a server may write ("1,234.50"), and texts
// that are not numbers.
const TotalCase totalCases[] = {
    { "1234.50", "1,234.50", "1,234.50" },
    { "1,234.50", "1,234.50", "1,234.50" },
    { "0.00", "0.00", "0.00" },
    { "0", "0.00", "0.00" },
    { "1000000", "1,000,000.00", "1,000,000.00" },
    { "1000000.00", "1,000,000.00", "1,000,000.00" },
    { "12,345,678.9", "12,345,678.90", "12,345,678.90" },
    { " 84.00 ", "84.00", "84.00" },
    { "0.005", "0.01", "0.01" },
    { "-250.00", "-250.00", "-250.00" },
    { ".5", "0.50", "0.50" },
    { "12.50 PHP", "12.50 PHP", "12.50" },
    { "N/A", "N/A", "0.00" },
    { "", "", "0.00" },
    { "1,", "1,", "1.00" },
};

} // namespace

TEST(ServiceTotal, ReadingsOfTheTotalCell)
{
    for (const TotalCase& c : totalCases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(viewerTotal(QString::fromLatin1(c.cell)).toStdString(), c.viewer);
        EXPECT_EQ(applicationTotal(QString::fromLatin1(c.cell)).toStdString(), c.application);
    }
}

TEST(ServiceTotal, FormatIgnoresTheWorkstationLocale)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(formatAmount(1234.5).toStdString(), "1,234.50");
    QLocale::setDefault(QLocale::c());
}
