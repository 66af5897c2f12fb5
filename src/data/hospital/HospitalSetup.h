#pragma once

#include "data/DbError.h"

#include <QString>

namespace kinmora {

class EmbeddedConnection;

// Fills a newly created embedded database: the hospital record, the default code lists and,
// when asked, fictional training patients (deterministic from the seed).
struct HospitalSetup
{
    QString hospitalName = QStringLiteral("LUMERRA MEDICAL CENTER");
    QString hospitalAddress = QStringLiteral("1200 RIZAL AVENUE, STA. CRUZ, MANILA");
    QString applicationServer = QStringLiteral("(local)");
    double additionalRate = 0;
    int trainingPatients = 0;
    quint32 seed = 20261213;
};

void initializeHospitalDatabase(EmbeddedConnection& db, const HospitalSetup& setup);

// Imports one code list from a CSV file (header line, then one entry a line).
// kind: "zipcodes", "religions", "nationalities" or "companies". Returns the number of rows read.
// Entries are added, or replace the entry with the same code. A file with any malformed line
// changes nothing: DbError err::BadCodeList names the line. An unknown kind gives
// err::InvalidArgument, a missing or unreadable file err::FileNotFound.
int importCodeList(EmbeddedConnection& db, const QString& kind, const QString& csvPath);

} // namespace kinmora
