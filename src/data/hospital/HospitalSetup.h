#pragma once

#include "data/DbError.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace kinmora {

class EmbeddedConnection;

// Fills a newly created embedded database: the hospital record, the default code lists and,
// when asked, fictional training patients (deterministic from the seed).
struct HospitalSetup
{
    // The fictional hospital of the training data set; a hospital's own database names its own.
    static constexpr const char* TrainingHospitalName = "LUMERRA MEDICAL CENTER";
    static constexpr const char* TrainingHospitalAddress = "1200 RIZAL AVENUE, STA. CRUZ, MANILA";

    QString hospitalName = QString::fromLatin1(TrainingHospitalName);
    QString hospitalAddress = QString::fromLatin1(TrainingHospitalAddress);
    QString applicationServer = QStringLiteral("(local)");
    double additionalRate = 0;
    int trainingPatients = 0;
    quint32 seed = 20261213;
};

void initializeHospitalDatabase(EmbeddedConnection& db, const HospitalSetup& setup);

// The hospital's name and address as cards and reports print them (tbHospitalInfo's Company and
// Address1). Both are trimmed; an empty name or address is refused with err::InvalidArgument.
struct HospitalIdentity
{
    QString name;
    QString address;
};
HospitalIdentity hospitalIdentity(EmbeddedConnection& db);
void setHospitalIdentity(EmbeddedConnection& db, const HospitalIdentity& identity);

// Imports one code list from a CSV file (header line, then one entry a line).
// kind: "zipcodes", "religions", "nationalities" or "companies". Returns the number of rows read.
// Entries are added, or replace the entry with the same code. A file with any malformed line
// changes nothing: DbError err::BadCodeList names the line. An unknown kind gives
// err::InvalidArgument, a missing or unreadable file err::FileNotFound.
int importCodeList(EmbeddedConnection& db, const QString& kind, const QString& csvPath);

// A code list file read and checked whole, as importCodeList reads it (the same errors), for a
// backend that writes the entries itself: each entry's values in the file's column order.
struct CodeListEntries
{
    QString kind;
    QList<QVariantList> entries;
};
CodeListEntries readCodeList(const QString& kind, const QString& csvPath);
// "zipcodes", "religions", "nationalities", "companies"; the defaults are :/db/codes/KIND.csv.
QStringList codeListKinds();

} // namespace kinmora
