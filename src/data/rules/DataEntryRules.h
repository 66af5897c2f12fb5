#pragma once

#include <QChar>
#include <QDate>
#include <QString>

// The data entry rules that every window shares: dates typed into masked boxes, ages, trimmed
// lengths and the conversion of typed keys. Dates are read month/day/year.
namespace kinmora::modRuvendo {

// What an untouched masked date box reads: two blanks, slash, two blanks, slash, four blanks.
inline const QString EmptyDateText = QStringLiteral("  /  /    ");

// True when the date lies between the bounds (both inclusive). An empty or untouched date gives
// valueIfEmpty; a text that is no date gives false; a bound that is empty or no date is absent.
bool IsDateInRange(const QString& dateText, const QString& lowerBound, const QString& upperBound, bool valueIfEmpty);

// Whole calendar years from the birth date to the as-of date (negative when the birth date is
// later). 0 when either text is no date or the birth date box is untouched.
qint16 ComputeAge(const QString& birthDate, const QString& asOf);

// The length of the text without leading and trailing blanks.
qint16 TrimmedLength(const QString& text);

} // namespace kinmora::modRuvendo

namespace kinmora::rules {

// "mm/dd/yyyy" (blanks around the parts tolerated, as a half-typed masked box holds them) to a
// date; an invalid QDate when the text is no date.
QDate parseDate(const QString& text);
// Today from the workstation's clock, as "mm/dd/yyyy".
QString todayText();
// True for an empty text, blanks only, or an untouched date box.
bool isEmptyDate(const QString& text);

// What the key rules do with one typed character.
enum class KeyEffect { Keep, NextControl, Swallow, Replace };
// Enter moves on, the apostrophe is swallowed (values travel inside single quotes), anything else
// becomes its upper-case form. `replacement` receives the converted character for Replace.
KeyEffect convertKey(QChar typed, QChar* replacement);
// Typed or pasted text with the same rule: apostrophes dropped, letters upper-cased.
QString convertText(const QString& text);

// True when the name carries one of the suffix marks " SR ", " JR ", " II", " IV" once a blank
// is put before and after it (case-sensitive; " II" also matches "III" and " IV" "IVANOV").
bool hasSuffixMark(const QString& name);

} // namespace kinmora::rules
