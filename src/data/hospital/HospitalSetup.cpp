/*
 * Fills and keeps the embedded database's hospital record and its four code lists. Code-list CSV
 * text passes through splitCsvLine and parseCodeList, which check every line and clean its fields
 * before anything is written; loadCodeList then upserts the checked entries in one transaction.
 * initializeHospitalDatabase replaces the hospital row, loads each default list from the program's
 * resources, then makes training patients when asked. The kKinds table is the one list of kinds:
 * findKind, codeListKinds and the first load all walk it, so a new kind needs one entry there.
 */
#include "data/hospital/HospitalSetup.h"

#include "data/DbError.h"
#include "data/EmbeddedConnection.h"
#include "data/Statement.h"
#include "data/hospital/TrainingData.h"

#include <QFile>
#include <QStringList>

namespace kinmora {

namespace {

struct CodeListKind
{
    const char* kind;
    const char* insert; // upsert of one entry, values ?1.. in the file's column order
    // How many fields every non-blank line must have, the header line included.
    int columns;
};

const CodeListKind kKinds[] = {
    { "zipcodes", "INSERT OR REPLACE INTO tbZipCodes (ZipCode, Town, Province) VALUES (?1, ?2, ?3)", 3 },
    { "religions", "INSERT OR REPLACE INTO tbReligions (ReligionCode, Religion) VALUES (?1, ?2)", 2 },
    { "nationalities", "INSERT OR REPLACE INTO tbNationalities (NationalityCode, Nationality) VALUES (?1, ?2)", 2 },
    { "companies", "INSERT OR REPLACE INTO tbCompanies (AccountNumber, CompanyName) VALUES (?1, ?2)", 2 },
};

// Matches the name case-insensitively, so "ZipCodes" finds zipcodes; an unknown name throws
// instead of returning.
const CodeListKind& findKind(const QString& kind)
{
    for (const CodeListKind& k : kKinds)
        if (kind.compare(QLatin1String(k.kind), Qt::CaseInsensitive) == 0)
            return k;
    throw DbError(err::InvalidArgument,
        QStringLiteral("Unknown code list '%1': use zipcodes, religions, nationalities or companies.").arg(kind));
}

// One CSV line: fields separated by commas, a field in double quotes may hold commas, and a
// doubled quote inside it stands for one quote. False when a quote is left open or stray.
bool splitCsvLine(const QString& line, QStringList* fields)
{
    fields->clear();
    QString field;
    bool quoted = false;
    bool wasQuoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Inside quotes a doubled quote adds one quote and skips the second; a single
                // quote closes the field.
                if (i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char(',')) {
            // A quoted field keeps its text as written, including blanks after the closing quote;
            // an unquoted one is trimmed.
            fields->append(wasQuoted ? field : field.trimmed());
            field.clear();
            wasQuoted = false;
        } else if (c == QLatin1Char('"')) {
            // A quote may open a field only at its start, after blanks at most; a quote after
            // other text, or a second quoted part, fails the line.
            if (!field.trimmed().isEmpty() || wasQuoted)
                return false;
            field.clear();
            quoted = true;
            wasQuoted = true;
        } else {
            // After the closing quote only blanks may come before the comma, so `"a"b` is refused.
            if (wasQuoted && !c.isSpace())
                return false;
            field += c;
        }
    }
    if (quoted)
        return false;
    // The last field is always appended, so "a," gives two fields and a line of blanks gives one
    // empty field.
    fields->append(wasQuoted ? field : field.trimmed());
    return true;
}

QList<QVariantList> parseCodeList(const CodeListKind& kind, const QString& text, const QString& source)
{
    // Split on line feeds only; the carriage return is chopped per line, so Windows line ends read
    // the same.
    QStringList lines = text.split(QLatin1Char('\n'));
    QList<QVariantList> entries;
    bool header = true;
    QStringList fields;
    for (int n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (n == 0 && line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        // Blank lines are skipped anywhere, before the header too, but n still counts them, so the
        // line number in an error is the file's.
        if (line.trimmed().isEmpty())
            continue;
        const auto bad = [&](const QString& why) {
            return DbError(err::BadCodeList, QStringLiteral("%1, line %2: %3").arg(source).arg(n + 1).arg(why));
        };
        if (!splitCsvLine(line, &fields))
            throw bad(QStringLiteral("a quoted field is not closed properly."));
        // The header is held to the same field count, though its texts are never compared with the
        // column names.
        if (fields.size() != kind.columns)
            throw bad(QStringLiteral("%1 fields expected, %2 found.").arg(kind.columns).arg(fields.size()));
        // The first non-blank line is taken as the header and never stored.
        if (header) {
            header = false;
            continue;
        }
        // Only the code must be non-empty after cleaning; the other fields may be empty.
        if (Statement::withoutControlCharacters(fields[0]).trimmed().isEmpty())
            throw bad(QStringLiteral("the code is empty."));
        // A code list is stored under the same character rules as everything the program stores.
        QVariantList values;
        for (const QString& f : fields)
            values << Statement::withoutControlCharacters(f).trimmed();
        entries.append(values);
    }
    // Still true here when the text had no non-blank line at all.
    if (header)
        throw DbError(err::BadCodeList, QStringLiteral("%1: the header line is missing.").arg(source));

    return entries;
}

int loadCodeList(EmbeddedConnection& db, const CodeListKind& kind, const QString& text, const QString& source)
{
    // The whole file is parsed before the transaction opens, so a bad line throws before any row
    // is written.
    const QList<QVariantList> entries = parseCodeList(kind, text, source);
    TransactionGuard tx(db);
    for (const QVariantList& values : entries)
        db.exec(QString::fromLatin1(kind.insert), values);
    tx.commit();
    // Counts entries read, replaced ones included, not rows newly added.
    return int(entries.size());
}

QString readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(err::FileNotFound, QStringLiteral("Cannot read the code list %1: %2").arg(path, f.errorString()));
    return QString::fromUtf8(f.readAll());
}

} // namespace

void initializeHospitalDatabase(EmbeddedConnection& db, const HospitalSetup& setup)
{
    {
        // Delete then insert in one transaction leaves exactly one hospital row; the server name
        // and rate go in as given, uncleaned.
        TransactionGuard tx(db);
        db.exec(QStringLiteral("DELETE FROM tbHospitalInfo"));
        db.exec(QStringLiteral("INSERT INTO tbHospitalInfo (Company, Address1, MTSServerName, AdditionalRate) "
                               "VALUES (?1, ?2, ?3, ?4)"),
            { Statement::withoutControlCharacters(setup.hospitalName).trimmed(),
                Statement::withoutControlCharacters(setup.hospitalAddress).trimmed(), setup.applicationServer,
                setup.additionalRate });
        tx.commit();
    }
    // Each default list loads in its own transaction after the hospital row is committed, so a
    // failing list leaves the earlier ones in place.
    for (const CodeListKind& kind : kKinds) {
        const QString path = QStringLiteral(":/db/codes/%1.csv").arg(QLatin1String(kind.kind));
        loadCodeList(db, kind, readFile(path), path);
    }
    if (setup.trainingPatients > 0)
        generateTrainingData(db, setup.trainingPatients, setup.seed);
}

CodeListEntries readCodeList(const QString& kind, const QString& csvPath)
{
    const CodeListKind& k = findKind(kind);
    // The kind is returned in the table's lowercase spelling, not as typed; nothing is written.
    return { QString::fromLatin1(k.kind), parseCodeList(k, readFile(csvPath), csvPath) };
}

QStringList codeListKinds()
{
    QStringList kinds;
    for (const CodeListKind& k : kKinds)
        kinds << QString::fromLatin1(k.kind);
    return kinds;
}

int importCodeList(EmbeddedConnection& db, const QString& kind, const QString& csvPath)
{
    const CodeListKind& k = findKind(kind);
    return loadCodeList(db, k, readFile(csvPath), csvPath);
}

HospitalIdentity hospitalIdentity(EmbeddedConnection& db)
{
    Recordset row = db.query(QStringLiteral("SELECT IFNULL(Company, '') AS Company, IFNULL(Address1, '') AS Address1 "
                                            "FROM tbHospitalInfo LIMIT 1"));
    // A table without a row gives an empty name and address.
    if (row.eof())
        return {};
    return { row.text(QStringLiteral("Company")), row.text(QStringLiteral("Address1")) };
}

void setHospitalIdentity(EmbeddedConnection& db, const HospitalIdentity& identity)
{
    const QString name = Statement::withoutControlCharacters(identity.name).trimmed();
    const QString address = Statement::withoutControlCharacters(identity.address).trimmed();
    if (name.isEmpty() || address.isEmpty())
        throw DbError(err::InvalidArgument, QStringLiteral("The hospital's name and address are both needed."));
    TransactionGuard tx(db);
    // The record always has its one row; a database that lost it gets it back.
    if (db.query(QStringLiteral("SELECT COUNT(*) AS n FROM tbHospitalInfo")).text(QStringLiteral("n"))
        == QLatin1String("0"))
        db.exec(QStringLiteral("INSERT INTO tbHospitalInfo (Company, Address1, MTSServerName, AdditionalRate) "
                               "VALUES (?1, ?2, '(local)', 0)"),
            { name, address });
    else
        db.exec(QStringLiteral("UPDATE tbHospitalInfo SET Company = ?1, Address1 = ?2"), { name, address });
    tx.commit();
}

} // namespace kinmora
