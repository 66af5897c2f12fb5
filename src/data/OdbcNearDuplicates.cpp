/*
 * Turns the server's near-duplicate candidates into the answer the embedded search gives. Each
 * candidate is cut to six named columns, with text trimmed and nulls made empty. A candidate is
 * kept when the server flagged the same three names, or when its last and first names share the
 * sound keys of the typed ones and its birth date is close. The kept rows are then sorted stably
 * and capped.
 */
#include "data/OdbcNearDuplicates.h"

#include "data/rules/NameSound.h"

#include <QDate>
#include <QRegularExpression>
#include <algorithm>

namespace kinmora::neardup {

namespace {

// Cap on returned rows, applied after sorting, so the best-placed rows survive.
constexpr int kMostRows = 50;

// mm/dd/yyyy as the windows send it; blanks and slashes, or anything else, is no date.
QDate windowDate(const QString& text)
{
    // Exactly two, two and four digits, so "1/2/2000" or a date with a time is no date; a match
    // such as 13/40/2000 still gives an invalid QDate from fromString.
    static const QRegularExpression form(QStringLiteral(R"(^\d\d/\d\d/\d\d\d\d$)"));
    const QString t = text.trimmed();
    return form.match(t).hasMatch() ? QDate::fromString(t, QStringLiteral("MM/dd/yyyy")) : QDate();
}

} // namespace

Recordset rank(const Recordset& candidates, const QString& lastName, const QString& firstName, const QString& birthDate)
{
    static const QStringList columns { QStringLiteral("HospNum"), QStringLiteral("LastName"),
        QStringLiteral("FirstName"), QStringLiteral("MiddleName"), QStringLiteral("BirthDate"),
        QStringLiteral("Address") };
    // When either typed key is empty, soundsSame is false for every row, and only the server's
    // SameNames flag can keep one.
    const QString lastSound = rules::nameSoundKey(lastName.trimmed());
    const QString firstSound = rules::nameSoundKey(firstName.trimmed());
    const QDate typed = windowDate(birthDate);

    // Maps each output column to its candidate column; a negative index (column absent) yields
    // empty text for that column.
    QList<int> source;
    for (const QString& c : columns)
        source << candidates.columnIndex(c);
    const int sameNamesColumn = candidates.columnIndex(QStringLiteral("SameNames"));

    struct Kept
    {
        bool sameNames;
        QVariantList row;
    };
    QList<Kept> kept;
    for (int r = 0; r < candidates.recordCount(); ++r) {
        QVariantList row;
        for (int c : source) {
            const QVariant v = c < 0 ? QVariant() : candidates.value(r, c);
            // Output positions: 0 HospNum, 1 LastName, 2 FirstName, 3 MiddleName, 4 BirthDate, 5
            // Address; the sound test and sort index by these.
            row << (v.isNull() ? QString(QLatin1String("")) : v.toString().trimmed());
        }
        // Only a SameNames value of exactly 1 counts.
        const bool sameNames = sameNamesColumn >= 0 && candidates.value(r, sameNamesColumn).toInt() == 1;
        const bool soundsSame = !lastSound.isEmpty() && !firstSound.isEmpty()
            && rules::nameSoundKey(row[1].toString()) == lastSound
            && rules::nameSoundKey(row[2].toString()) == firstSound
            && rules::birthDatesClose(windowDate(row[4].toString()), typed);
        if (sameNames || soundsSame)
            kept.append({ sameNames, row });
    }
    // Flagged rows come first, then case-insensitive last, first, middle name and hospital number,
    // so "Cruz, Ana" precedes "cruz, Ben"; a full tie returns false and keeps the server's order.
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
        if (a.sameNames != b.sameNames)
            return a.sameNames;
        for (int c : { 1, 2, 3, 0 }) {
            const int order = a.row[c].toString().compare(b.row[c].toString(), Qt::CaseInsensitive);
            if (order != 0)
                return order < 0;
        }
        return false;
    });
    QList<QVariantList> rows;
    for (int i = 0; i < kept.size() && i < kMostRows; ++i)
        rows << kept[i].row;
    return Recordset(columns, rows);
}

} // namespace kinmora::neardup
