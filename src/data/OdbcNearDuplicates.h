#pragma once

#include "data/Recordset.h"

#include <QString>

namespace kinmora {

// The near-duplicate warning on SQL Server. T-SQL has no sound key of ours, so the work is split:
// the server's sp_Kinmora_NearDuplicateCandidates picks the patients that could match (birth dates
// close by, the same SOUNDEX digits of the last name, or the same three names), and the program
// keeps those its own rules accept (rules::nameSoundKey of the last and first names,
// rules::birthDatesClose), as the embedded procedure sp_Card_SearchNearDuplicates does.
namespace neardup {

// The server procedure that gives the candidates, with the same four arguments as
// sp_Card_SearchNearDuplicates, and their columns: those of sp_Card_SearchNearDuplicates and
// SameNames (1 when the three names are the ones typed).
inline const QString CandidatesProcedure = QStringLiteral("sp_Kinmora_NearDuplicateCandidates");

// What sp_Card_SearchNearDuplicates returns, made from the server's candidates: the rows the
// rules accept (same names, or last and first names that sound the same with a close birth date),
// same names first, then by name and number, at most 50. birthDate is as the window sends it
// (mm/dd/yyyy; anything else is no date).
Recordset rank(
    const Recordset& candidates, const QString& lastName, const QString& firstName, const QString& birthDate);

} // namespace neardup
} // namespace kinmora
