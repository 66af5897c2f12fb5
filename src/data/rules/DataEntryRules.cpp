/*
 * Implements the shared entry rules. parseDate reads month/day/year text strictly, and the range
 * check and the age computation both build on it, so any text it rejects counts as no date in
 * both. Key and text conversion upper-case the input and drop apostrophes. The suffix check pads
 * the name with blanks so that marks at its ends match too.
 */
#include "data/rules/DataEntryRules.h"

#include "data/Clock.h"

#include <QStringList>

namespace kinmora::rules {

QDate parseDate(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('/'));
    if (parts.size() != 3)
        return {};
    int numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        const QString part = parts[i].trimmed();
        // Month and day take at most two digits and the year at most four; a sign, a letter or an
        // empty part rejects the whole text.
        if (part.isEmpty() || part.size() > (i == 2 ? 4 : 2))
            return {};
        for (QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return {};
        numbers[i] = part.toInt();
    }
    // A year needs its four digits: "1/2/80" in a masked box is a half-typed date, not 1980.
    if (parts[2].trimmed().size() != 4)
        return {};
    // QDate(year, month, day) itself rejects impossible days, so "02/30/2024" gives an invalid
    // date here.
    const QDate date(numbers[2], numbers[0], numbers[1]);
    return date.isValid() ? date : QDate();
}

QString todayText()
{
    return Clock::today().toString(QStringLiteral("MM/dd/yyyy"));
}

bool isEmptyDate(const QString& text)
{
    return text.trimmed().isEmpty() || text == modRuvendo::EmptyDateText || text.trimmed() == QLatin1String("/  /");
}

KeyEffect convertKey(QChar typed, QChar* replacement)
{
    // A carriage return (13) moves on before any other rule is tried.
    if (typed == QChar(13))
        return KeyEffect::NextControl;
    if (typed == QLatin1Char('\''))
        return KeyEffect::Swallow;
    if (typed.isNull())
        return KeyEffect::Keep;
    const QChar upper = typed.toUpper();
    if (upper == typed)
        return KeyEffect::Keep;
    // Characters already in upper case (digits, blanks, capitals) returned Keep above; replacement
    // is written only when a pointer is given.
    if (replacement)
        *replacement = upper;
    return KeyEffect::Replace;
}

QString convertText(const QString& text)
{
    QString out = text;
    out.remove(QLatin1Char('\''));
    return out.toUpper();
}

bool hasSuffixMark(const QString& name)
{
    const QString padded = QLatin1Char(' ') + name + QLatin1Char(' ');
    for (const char* mark : { " SR ", " JR ", " II", " IV" })
        if (padded.contains(QLatin1String(mark), Qt::CaseSensitive))
            return true;
    return false;
}

} // namespace kinmora::rules

namespace kinmora::modRuvendo {

namespace {
// A date as "yyyy/mm/dd" text, the form in which dates compare character by character.
QString sortable(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy/MM/dd"));
}
} // namespace

bool IsDateInRange(const QString& dateText, const QString& lowerBound, const QString& upperBound, bool valueIfEmpty)
{
    if (dateText.trimmed().isEmpty() || dateText == EmptyDateText)
        return valueIfEmpty;
    const QDate date = rules::parseDate(dateText);
    if (!date.isValid())
        return false;
    // Compared as yyyy/MM/dd text, where string order equals date order: 03/05/2024 becomes
    // "2024/03/05", which sorts after "2023/12/31".
    const QString value = sortable(date);
    auto bound = [&](const QString& text) {
        // A missing or unreadable bound is replaced by the value itself, so that side of the
        // comparison always holds.
        if (text.trimmed().isEmpty() || text == EmptyDateText)
            return value;
        const QDate d = rules::parseDate(text);
        return d.isValid() ? sortable(d) : value;
    };
    return bound(lowerBound) <= value && value <= bound(upperBound);
}

qint16 ComputeAge(const QString& birthDate, const QString& asOf)
{
    if (birthDate == EmptyDateText)
        return 0;
    const QDate birth = rules::parseDate(birthDate);
    const QDate at = rules::parseDate(asOf);
    if (!birth.isValid() || !at.isValid())
        return 0;
    // Whole calendar years, as the database counts them (kn_age): a person is a year older on his
    // birthday, not some days before it as days divided by 365 would have it.
    int years = at.year() - birth.year();
    // Example: born 03/15/1980, as of 03/14/2024 gives 44 - 1 = 43; as of 03/15/2024 it gives 44.
    if (at.month() < birth.month() || (at.month() == birth.month() && at.day() < birth.day()))
        --years;
    return static_cast<qint16>(years);
}

qint16 TrimmedLength(const QString& text)
{
    return static_cast<qint16>(text.trimmed().size());
}

} // namespace kinmora::modRuvendo
