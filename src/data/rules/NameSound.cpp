/*
 * Builds a sound key by first reducing a name to plain capital letters and then mapping each
 * letter to its sound group, and compares birth dates for likely retyping. A repeated group is
 * dropped only when it follows the last written group.
 */
#include "data/rules/NameSound.h"

namespace kinmora::rules {

namespace {

// The plain capital letter of a character (accents dropped), or 0 for anything that is not a letter.
char plainLetter(QChar c)
{
    // Decomposition form D splits an accented letter into its base and its marks, so Ñ yields N;
    // whatever is not A to Z after that gives 0 and is skipped.
    const QString decomposed = QString(c).normalized(QString::NormalizationForm_D);
    const QChar base = decomposed.isEmpty() ? c : decomposed.at(0);
    const char16_t u = base.toUpper().unicode();
    return (u >= u'A' && u <= u'Z') ? char(u) : 0;
}

// The sound group of a consonant; 'A' for vowels, 0 for silent letters.
char soundGroup(char c, char next)
{
    switch (c) {
    case 'B':
    case 'V':
        return 'B';
    case 'P':
    case 'F':
        return 'P';
    case 'C':
        return (next == 'E' || next == 'I' || next == 'Y') ? 'S' : 'K';
    case 'G':
    case 'K':
    case 'Q':
        return 'K';
    case 'S':
    case 'X':
    case 'Z':
        return 'S';
    case 'J':
        return 'J';
    case 'D':
    case 'T':
        return 'T';
    case 'L':
        return 'L';
    case 'M':
    case 'N':
        return 'N';
    case 'R':
        return 'R';
    case 'H':
    case 'W':
        return 0;
    default:
        return 'A';
    }
}

} // namespace

QString nameSoundKey(const QString& name)
{
    std::string letters;
    letters.reserve(size_t(name.size()));
    for (const QChar c : name) {
        if (const char l = plainLetter(c))
            letters += l;
    }
    QString key;
    char last = 0; // the group written last
    // Example: JOHN gives J for J and A for O; H is silent and skipped without changing last; N
    // gives N, so the key is JAN.
    for (size_t i = 0; i < letters.size(); ++i) {
        const char next = i + 1 < letters.size() ? letters[i + 1] : 0;
        char group = soundGroup(letters[i], next);
        if (letters[i] == 'P' && next == 'H')
            ++i; // PH reads F
        if (group == 0 || group == last)
            continue;
        key += QLatin1Char(group);
        last = group;
    }
    return key;
}

bool birthDatesClose(const QDate& a, const QDate& b)
{
    if (!a.isValid() || !b.isValid())
        return !a.isValid() && !b.isValid();
    if (a == b)
        return true;
    // Day and month count as swapped only within the same year: 03/04/1990 and 04/03/1990 are
    // close.
    if (a.year() == b.year() && a.month() == b.day() && a.day() == b.month())
        return true;
    const QString x = a.toString(QStringLiteral("MMddyyyy"));
    const QString y = b.toString(QStringLiteral("MMddyyyy"));
    // Counts mismatched characters of the eight-digit text: 03/15/1980 and 03/15/1981 differ in
    // one place and are close; 03/15/1980 and 03/16/1981 differ in two.
    int differences = 0;
    for (int i = 0; i < x.size(); ++i)
        differences += x.at(i) != y.at(i) ? 1 : 0;
    return differences == 1;
}

} // namespace kinmora::rules
