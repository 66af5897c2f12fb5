#pragma once

#include <QDate>
#include <QString>

// How a name sounds, for the warning before a patient is registered a second time. Clerks hear
// names and type them: "DELA CRUZ" and "DELACRUZ", "JON" and "JOHN", "GONZALES" and "GONZALEZ",
// "CRISTINA" and "KRISTINA", "VILLANUEVA" and "BILLANUEBA" are the same patient more often than
// not. The key is a Soundex-like code grown for Filipino and Spanish names, kept whole (not cut to
// four characters) so that long compound surnames stay apart.
namespace kinmora::rules {

// The sound key of a name: blanks, apostrophes, dots and hyphens ignored, accents dropped (Ñ reads
// N); each consonant written as the letter of its sound group (B V as B; P F PH as P; K Q G and a
// hard C as K; S Z X and a soft C, before E, I or Y, as S; J; D T as T; L; M N as N; R), H and W
// silent, every run of vowels (Y among them) written as one "A", and a group repeated without a
// vowel between written once. "DELA CRUZ" and "DELACRUZ" give TALAKRAS, "JOHN" and "JON" JAN.
// Empty for a name without letters.
QString nameSoundKey(const QString& name);

// True when two birth dates are close enough to be one typed twice: the same day, day and month
// swapped, or one digit of mm/dd/yyyy different. Two unknown dates count as the same; one
// unknown date is never close to a known one.
bool birthDatesClose(const QDate& a, const QDate& b);

} // namespace kinmora::rules
