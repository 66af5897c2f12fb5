/*
 * Posts one issued card to the stock-card ledger. It builds a call to the procedure from the 33
 * values in order, runs it on the shared connection, and closes any result that comes back.
 * CardIssueValues supplies those 33 values in their fixed positions.
 */
#include "search/CardIssue.h"

#include "data/DbError.h"
#include "data/Statement.h"
#include "data/modRuvendo.h"

namespace kinmora::modRuvendo {

void PostCardIssue(const StockCardValues& values)
{
    Statement statement = Statement::call(QStringLiteral("Inventory.dbo.Drug_AddStockCard"));
    for (size_t i = 0; i < values.size(); ++i) {
        // The first value follows the procedure name after a space; each later value is separated
        // from the one before by a comma.
        const QString separator = i == 0 ? QStringLiteral(" ") : QStringLiteral(",");
        // Positions count from 1, so index 4 is position 5. A value there that does not parse as
        // an ISO date, including an empty one, is sent as text.
        const QDate day = i + 1 == StockCardDatePosition ? QDate::fromString(values[i], Qt::ISODate) : QDate();
        if (day.isValid())
            statement.date(day, separator);
        else
            statement.text(values[i], separator);
    }
    Recordset result = sqlconnection().open(statement);
    // The result is closed only if the procedure returned a result set.
    if (result.isOpen())
        result.close();
}

StockCardValues CardIssueValues(
    const QString& hospNum, const QString& idNum, const QDate& today, const QString& employeeCode)
{
    const QString zero = QStringLiteral("0");
    const QString one = QStringLiteral("1");
    return StockCardValues {
        QStringLiteral("CS"), hospNum, idNum, QStringLiteral("422"), today.toString(Qt::ISODate), // 1-5
        QStringLiteral("ID"), idNum, one, zero, zero, // 6-10
        employeeCode, QStringLiteral("PRN"), QString(), QStringLiteral("D"), employeeCode, // 11-15
        QStringLiteral("249"), QStringLiteral("249"), QStringLiteral("OPD"), QString(), QString(), // 16-20
        QStringLiteral("I"), zero, one, QString(), zero, // 21-25
        QString(), QString(), QString(), one, zero, // 26-30
        QString(), QString(), QString(), // 31-33
    };
}

} // namespace kinmora::modRuvendo
