#include "history/ServiceTotal.h"

#include <QLocale>
#include <cmath>

namespace kinmora::history {

namespace {

// Reads a number from the start of `text` (after leading blanks): an optional sign, digits with
// commas between groups of the whole part, an optional point and decimals. Returns how many
// characters belong to it (0 when there is no number) and the value.
qsizetype readNumber(const QString& text, double* value)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    QString digits;
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        digits += text.at(i++);
    bool any = false;
    qsizetype end = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isDigit() && c.unicode() < 128) {
            digits += c;
            any = true;
            end = ++i;
        } else if (c == QLatin1Char(',') && any && i + 1 < n && text.at(i + 1).isDigit()) {
            ++i; // a thousands comma between digits of the whole part
        } else {
            break;
        }
    }
    if (i < n && text.at(i) == QLatin1Char('.')) {
        qsizetype j = i + 1;
        QString decimals;
        while (j < n && text.at(j).isDigit() && text.at(j).unicode() < 128)
            decimals += text.at(j++);
        if (any || !decimals.isEmpty()) {
            if (!decimals.isEmpty())
                digits += QLatin1Char('.') + decimals;
            any = true;
            end = j;
        }
    }
    if (!any)
        return 0;
    *value = digits.toDouble();
    return end;
}

} // namespace

std::optional<double> parseAmount(const QString& text)
{
    double value = 0;
    const qsizetype used = readNumber(text, &value);
    if (used == 0)
        return std::nullopt;
    for (qsizetype i = used; i < text.size(); ++i) {
        if (!text.at(i).isSpace())
            return std::nullopt;
    }
    return value;
}

double leadingAmount(const QString& text)
{
    double value = 0;
    return readNumber(text, &value) > 0 ? value : 0.0;
}

QString formatAmount(double amount)
{
    // en_US groups the thousands with commas and writes a point, as the pattern wants.
    static const QLocale usLocale(QLocale::English, QLocale::UnitedStates);
    QString text = usLocale.toString(amount, 'f', 2);
    if (text == QLatin1String("-0.00"))
        text = QStringLiteral("0.00");
    return text;
}

QString viewerTotal(const QString& cell)
{
    const std::optional<double> amount = parseAmount(cell);
    return amount ? formatAmount(*amount) : cell;
}

QString applicationTotal(const QString& cell)
{
    return formatAmount(leadingAmount(cell));
}

} // namespace kinmora::history
