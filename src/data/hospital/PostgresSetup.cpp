/*
 * Sets up a hospital on a PostgreSQL server: it installs the schema from scripts built into the
 * program, writes the hospital record and the code lists, and can add generated training patients.
 * installPostgresSchema applies, in one transaction, the rules script, the numbered schema steps
 * not yet recorded in tbschemasteps, every function script and then the security script.
 * initializePostgresHospital calls it first and fills the record and the empty code tables in a
 * second transaction. addPostgresTrainingData builds patients in a scratch embedded file and
 * copies them into the server table by table, carrying the HospNum series both ways.
 */
#include "data/hospital/PostgresSetup.h"

#include "data/DbError.h"
#include "data/EmbeddedOpener.h"
#include "data/PostgresAccounts.h"
#include "data/PostgresConnection.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace kinmora {

namespace {

// A script that cannot be opened is raised as a DbError, never run as an empty script.
QString readResource(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(
            err::DatabaseFile, QStringLiteral("The database script %1 is missing from the program.").arg(path));
    return QString::fromUtf8(f.readAll());
}

// Only files directly in the folder are listed, sorted by their path as text, so "10_x.sql" comes
// before "2_x.sql" unless numbers are written with equal width.
QStringList resourceFiles(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, { QStringLiteral("*.sql") }, QDir::Files);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// The tables the code lists fill, with their columns in the files' order.
struct CodeTable
{
    const char* kind;
    // Also names the CSV resource the list is read from, as :/db/codes/<kind>.csv.
    const char* table;
    // Split on ", " when rows are inserted, so entries must keep exactly that separator.
    const char* columns;
};
const CodeTable kCodeTables[] = {
    { "zipcodes", "tbzipcodes", "zipcode, town, province" },
    { "religions", "tbreligions", "religioncode, religion" },
    { "nationalities", "tbnationalities", "nationalitycode, nationality" },
    { "companies", "tbcompanies", "accountnumber, companyname" },
};

// Rows into a table in batches, each batch one statement whose single value is the rows as JSON:
// however many rows, no value is ever written into the SQL text.
void insertRows(PostgresConnection& db, const QString& table, const QStringList& columns,
    const QList<QVariantList>& rows, const QString& conflict = {})
{
    // 4500 rows become three statements: rows 0–1999, 2000–3999 and 4000–4499; no rows means no
    // statement at all.
    constexpr int kBatch = 2000;
    const QString list = columns.join(QStringLiteral(", "));
    // json_populate_recordset reads each object as a row of the table's own type, so each value
    // takes its column's type; `conflict` is appended verbatim, and when empty the insert is
    // plain.
    const QString sql = QStringLiteral("INSERT INTO patient_data.%1 (%2) SELECT %2 FROM "
                                       "json_populate_recordset(NULL::patient_data.%1, $1::json) %3")
                            .arg(table, list, conflict);
    for (int start = 0; start < rows.size(); start += kBatch) {
        QJsonArray batch;
        for (int r = start; r < std::min<int>(int(rows.size()), start + kBatch); ++r) {
            QJsonObject o;
            for (int c = 0; c < columns.size(); ++c)
                o.insert(columns[c], QJsonValue::fromVariant(rows[r].value(c)));
            batch.append(o);
        }
        db.exec(sql, { QString::fromUtf8(QJsonDocument(batch).toJson(QJsonDocument::Compact)) });
    }
}

} // namespace

PostgresSchemaSummary installPostgresSchema(PostgresConnection& db, bool renewSignOnPassword)
{
    PostgresSchemaSummary summary;
    // Nothing below is kept until commit at the end; a throw on the way leaves that commit
    // unreached.
    TransactionGuard tx(db);
    // Two set-ups at once: the second waits here and then finds the steps done.
    db.query(QStringLiteral("SELECT pg_advisory_xact_lock(4711250001)"));
    db.runScript(readResource(QStringLiteral(":/db/postgresql/rules.sql")));
    // "3_patients.sql" gives step 3 named "patients"; files not matching this shape are skipped.
    static const QRegularExpression stepName(QStringLiteral("^([0-9]+)_(.*)\\.sql$"));
    for (const QString& file : resourceFiles(QStringLiteral(":/db/postgresql/schema"))) {
        const QRegularExpressionMatch m = stepName.match(QFileInfo(file).fileName());
        if (!m.hasMatch())
            continue;
        const int step = m.captured(1).toInt();
        // A step already recorded is skipped, so running the set-up again applies only steps added
        // since.
        if (db.query(QStringLiteral("SELECT count(*) FROM patient_data.tbschemasteps WHERE step = ?1"), { step })
                .field(0)
                .toInt()
            > 0)
            continue;
        db.runScript(readResource(file));
        db.exec(QStringLiteral("INSERT INTO patient_data.tbschemasteps (step, name, applied) VALUES (?1, ?2, "
                               "patient_data.kn_now())"),
            { step, m.captured(2) });
        // Recorded as e.g. "3_patients", the file name without ".sql".
        summary.stepsApplied << QFileInfo(file).completeBaseName();
    }
    // Function scripts run on every set-up, whether or not they ran before.
    for (const QString& file : resourceFiles(QStringLiteral(":/db/postgresql/functions"))) {
        db.runScript(readResource(file));
        ++summary.functions;
    }
    // Last: who may do what, over the functions just made. The desks' sign-on check is made there
    // without a password: a new one is given here.
    const bool hadSignOnRole = db.query(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_roles WHERE rolname = ?1"),
                                     { serverusers::SignOnRole })
                                   .field(0)
                                   .toInt()
        > 0;
    db.runScript(readResource(QStringLiteral(":/db/postgresql/security.sql")));
    // Otherwise signOnPassword stays "", meaning the existing role kept its password.
    if (!hadSignOnRole || renewSignOnPassword)
        summary.signOnPassword = serverusers::renewSignOnPassword(db);
    tx.commit();
    return summary;
}

PostgresSetupResult initializePostgresHospital(
    PostgresConnection& db, const HospitalSetup& setup, bool replaceIdentity, bool renewSignOnPassword)
{
    PostgresSetupResult result;
    // The schema commits in its own transaction, so a failure in the record or code lists below
    // leaves the schema installed.
    result.schema = installPostgresSchema(db, renewSignOnPassword);
    {
        TransactionGuard tx(db);
        const bool hasRecord
            = db.query(QStringLiteral("SELECT count(*) FROM patient_data.tbhospitalinfo")).field(0).toInt() > 0;
        if (!hasRecord) {
            db.exec(QStringLiteral("INSERT INTO patient_data.tbhospitalinfo (company, address1, mtsservername, "
                                   "additionalrate) VALUES (?1, ?2, ?3, ?4)"),
                { setup.hospitalName.trimmed(), setup.hospitalAddress.trimmed(), setup.applicationServer,
                    setup.additionalRate });
            result.hospitalRecordWritten = true;
        } else if (replaceIdentity) {
            db.exec(QStringLiteral("UPDATE patient_data.tbhospitalinfo SET company = ?1, address1 = ?2"),
                { setup.hospitalName.trimmed(), setup.hospitalAddress.trimmed() });
            result.hospitalRecordWritten = true;
        }
        for (const CodeTable& t : kCodeTables) {
            const QString table = QString::fromLatin1(t.table);
            // A code table with any row is left untouched; an empty one, e.g. tbreligions, is
            // filled from :/db/codes/religions.csv.
            if (db.query(QStringLiteral("SELECT count(*) FROM patient_data.%1").arg(table)).field(0).toInt() > 0)
                continue;
            const CodeListEntries list = readCodeList(
                QString::fromLatin1(t.kind), QStringLiteral(":/db/codes/%1.csv").arg(QLatin1String(t.kind)));
            insertRows(db, table, QString::fromLatin1(t.columns).split(QStringLiteral(", ")), list.entries);
            result.codeListsLoaded << list.kind;
        }
        tx.commit();
    }
    // Training data go in after both commits, in a transaction of their own.
    if (setup.trainingPatients > 0)
        result.training = addPostgresTrainingData(db, setup.trainingPatients, setup.seed);
    return result;
}

TrainingDataSummary addPostgresTrainingData(
    PostgresConnection& db, int patients, quint32 seed, const QString& scratchDir)
{
    // No patients: returns an empty summary without touching the server or making a scratch
    // folder.
    if (patients <= 0)
        return {};
    // QTemporaryDir fills in the XXXXXX with a unique name and removes the folder with its
    // training.db when `scratch` is destroyed.
    QTemporaryDir scratch(scratchDir.isEmpty() ? QDir::tempPath() + QStringLiteral("/kinmora-training-XXXXXX")
                                               : QDir(scratchDir).filePath(QStringLiteral("kinmora-training-XXXXXX")));
    if (!scratch.isValid())
        throw DbError(err::DatabaseFile, QStringLiteral("Cannot make a scratch folder for the training data."));

    TrainingDataSummary summary;
    {
        auto local = EmbeddedOpener::createFile(scratch.filePath(QStringLiteral("training.db")));
        HospitalSetup codes;
        initializeHospitalDatabase(*local, codes);
        // The generator continues the server's number series.
        const QVariant last
            = db.query(QStringLiteral("SELECT lastvalue FROM patient_data.tbsequences WHERE name = 'HospNum'"))
                  .field(0);
        local->exec(QStringLiteral("UPDATE tbSequences SET LastValue = ?1 WHERE Name = 'HospNum'"), { last });
        summary = generateTrainingData(*local, patients, seed);

        // Table by table in the generator's order; identity columns are given by the server (the
        // family lists keep their entry order by being copied in it).
        const struct
        {
            const char* table;
            const char* order;
        } tables[] = {
            { "tbMaster", "HospNum" },
            { "tbAdmissions", "AdmissionNum" },
            { "tbOutPatientCharges", "ChargeID" },
            { "tbMembers", "HospNum" },
            { "tbMemberMedicalHistory", "HospNum, MedicalHistoryID" },
            { "tbMemberReasons", "HospNum, ReasonID" },
            { "tbMemberFamily", "FamilyID" },
            { "tbMemberCompany", "HospNum" },
            { "tbMemberExtension", "HospNum" },
        };
        TransactionGuard tx(db);
        for (const auto& t : tables) {
            // Server names are lower case: "tbMemberFamily" is looked up as "tbmemberfamily".
            const QString table = QString::fromLatin1(t.table).toLower();
            // Generated and identity columns are left out so the server fills them rather than the
            // scratch file's values.
            const Recordset target = db.query(
                QStringLiteral(
                    "SELECT column_name FROM information_schema.columns WHERE table_schema = 'patient_data' AND "
                    "table_name = ?1 AND is_generated = 'NEVER' AND is_identity = 'NO' ORDER BY ordinal_position"),
                { table });
            QStringList targetColumns;
            for (const QVariantList& row : target.rows())
                targetColumns << row.value(0).toString();
            const Recordset source = local->query(
                QStringLiteral("SELECT * FROM \"%1\" ORDER BY %2").arg(QLatin1String(t.table), QLatin1String(t.order)));
            QStringList columns;
            QList<int> sourceIndex;
            for (int c = 0; c < source.columnCount(); ++c) {
                const QString name = source.columnName(c).toLower();
                // Only columns present on both sides are copied, and lastkey, firstkey and
                // middlekey never are, even when the server has them.
                if (targetColumns.contains(name) && name != QLatin1String("lastkey")
                    && name != QLatin1String("firstkey") && name != QLatin1String("middlekey")) {
                    columns << name;
                    sourceIndex << c;
                }
            }
            QList<QVariantList> rows;
            rows.reserve(source.rows().size());
            // Each row is cut to the chosen columns in the order of `columns`, so values line up
            // with insertRows' keys.
            for (const QVariantList& row : source.rows()) {
                QVariantList values;
                for (const int c : sourceIndex)
                    values << row.value(c);
                rows << values;
            }
            insertRows(db, table, columns, rows);
        }
        const QVariant next
            = local->query(QStringLiteral("SELECT LastValue FROM tbSequences WHERE Name = 'HospNum'")).field(0);
        // greatest() keeps the server's series from moving backwards if its value is already above
        // the generator's.
        db.exec(QStringLiteral("UPDATE patient_data.tbsequences SET lastvalue = greatest(lastvalue, ?1) WHERE name = "
                               "'HospNum'"),
            { next.toLongLong() });
        // Run inside the same transaction, after all nine tables are in.
        db.query(QStringLiteral("SELECT patient_data.kn_rebuild_all_qualified()"));
        // The copied rows, the series update and the rebuild commit together.
        tx.commit();
    }
    return summary;
}

} // namespace kinmora
