/*
 * Tests hospital setup against a fixture database: the code lists initialization loads, CSV import
 * of a code list that either applies a whole file or rejects it with an error number, and training
 * data that repeat exactly for a given seed. The Setup fixture writes test files into the
 * fixture's folder, turns a failing import into its error number, and hashes the generated tables
 * so two databases can be compared.
 */
#include "HospitalFixture.h"

#include "data/hospital/TrainingData.h"

#include <QCryptographicHash>
#include <QFile>

using namespace kinmora;
using namespace kinmora::test;

namespace {

class Setup : public HospitalDb
{
protected:
    // The QFile closes when it leaves scope, after fileName() is taken, so the bytes are on disk
    // by the time the caller uses the returned path.
    QString writeFile(const QString& name, const QByteArray& text)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    }

    // Passes the import to errorNumberOf and returns what it reports, so cases can be compared
    // with err:: codes.
    int importError(const QString& kind, const QString& file)
    {
        return errorNumberOf([&] { importCodeList(*db, kind, file); });
    }

    // A fingerprint of everything the generator writes.
    QByteArray fingerprint()
    {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (const char* table : { "tbMaster", "tbAdmissions", "tbOutPatientCharges", "tbMembers", "tbMemberFamily",
                 "tbMemberExtension", "tbMemberMedicalHistory", "tbMemberReasons", "tbMemberCompany" }) {
            // Ordering by the first two columns keeps the hash independent of insertion order.
            const Recordset r = db->query(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(QLatin1String(table)));
            // Each value ends with '|' so neighbours cannot run together: "1","23" and "12","3"
            // hash differently.
            for (const QVariantList& row : r.rows())
                for (const QVariant& v : row)
                    hash.addData(v.toString().toUtf8() + '|');
        }
        return hash.result();
    }
};

} // namespace

TEST_F(Setup, DefaultCodeListsAreLoaded)
{
    for (const char* table : { "tbZipCodes", "tbReligions", "tbNationalities", "tbCompanies" })
        EXPECT_GE(
            db->open(Statement::table(QStringLiteral("PATIENT_DATA..%1").arg(QLatin1String(table)))).recordCount(), 10)
            << table;
    Recordset z = db->query("SELECT Town, Province FROM tbZipCodes WHERE ZipCode = '8800'");
    EXPECT_EQ(z.text("Town"), "GENERAL SANTOS CITY"); // a quoted field
    EXPECT_EQ(db->query("SELECT CompanyName FROM tbCompanies WHERE AccountNumber = 'HMO-003'").text("CompanyName"),
        "BAYANIHAN HEALTH, INC.");
    EXPECT_EQ(db->query("SELECT Company FROM tbHospitalInfo").text("Company"), "LUMERRA MEDICAL CENTER");
}

TEST_F(Setup, ImportAddsOrReplacesEntriesAndRefusesBadFilesWhole)
{
    KINMORA_EMBEDDED_ONLY("importing a code list into a server is not built yet");
    const QString good = writeFile("religions.csv",
        "ReligionCode,Religion\r\n"
        "RC,\"CATHOLIC, ROMAN\"\r\n"
        "\r\n"
        " UCC , \"UNITED CHURCH OF CHRIST IN THE \"\"PHILIPPINES\"\"\"\r\n");
    // Two entries, not three: the blank line is skipped, " UCC " is trimmed to UCC (as the lookup
    // below shows), and the doubled quotes inside the quoted field become single quotes.
    EXPECT_EQ(importCodeList(*db, "Religions", good), 2);
    EXPECT_EQ(
        db->query("SELECT Religion FROM tbReligions WHERE ReligionCode = 'RC'").text("Religion"), "CATHOLIC, ROMAN");
    EXPECT_EQ(db->query("SELECT Religion FROM tbReligions WHERE ReligionCode = 'UCC'").text("Religion"),
        "UNITED CHURCH OF CHRIST IN THE \"PHILIPPINES\"");

    const int before = db->query("SELECT COUNT(*) FROM tbZipCodes").field(0).toInt();
    struct Case
    {
        const char* kind;
        QString file;
        int error;
    };
    // In order: an unknown kind, a missing file, a row short of a field, an unclosed quote, an
    // empty code and an empty file; short.csv's first row is good, yet nothing of it may be kept.
    const Case cases[] = {
        { "barangays", good, err::InvalidArgument },
        { "zipcodes", dir.filePath("missing.csv"), err::FileNotFound },
        { "zipcodes", writeFile("short.csv", "ZipCode,Town,Province\n9999,NEWTOWN,NEWPROV\n1234,ONLYTOWN\n"),
            err::BadCodeList },
        { "zipcodes", writeFile("open.csv", "ZipCode,Town,Province\n9999,\"NEWTOWN,NEWPROV\n"), err::BadCodeList },
        { "zipcodes", writeFile("nocode.csv", "ZipCode,Town,Province\n,NEWTOWN,NEWPROV\n"), err::BadCodeList },
        { "zipcodes", writeFile("empty.csv", ""), err::BadCodeList },
    };
    for (const Case& c : cases)
        EXPECT_EQ(importError(c.kind, c.file), c.error) << c.file.toStdString();
    // Proves each rejected file left tbZipCodes as it was.
    EXPECT_EQ(db->query("SELECT COUNT(*) FROM tbZipCodes").field(0).toInt(), before);

    try {
        importCodeList(*db, "zipcodes", dir.filePath("short.csv"));
    } catch (const DbError& e) {
        EXPECT_TRUE(e.description().contains("line 3")) << e.description().toStdString();
    }
}

TEST_F(Setup, TrainingDataAreDeterministicAndGiveEveryWindowSomethingToShow)
{
    KINMORA_EMBEDDED_ONLY("the generator writes embedded files (on a server: tst_postgres, PostgresAdmin)");
    const TrainingDataSummary summary = generateTrainingData(*db, 1200, 7);
    EXPECT_EQ(summary.patients, 1200);
    EXPECT_GT(summary.admissions, 0);
    EXPECT_GT(summary.outpatientCharges, 0);
    EXPECT_GE(summary.primaryMembers, 20);
    EXPECT_GE(summary.extensionMembers, 10);
    const QByteArray first = fingerprint();

    // The same seed into a second database gives the same data; the numbers continue.
    db.reset();
    // The first database is released before a second file is opened in the same folder.
    db = std::make_unique<TestDatabase>(EmbeddedOpener::createFile(dir.filePath("second.db")));
    // Same patient count and seed as before, so the fingerprint must match.
    initializeHospitalDatabase(*db, HospitalSetup { .trainingPatients = 1200, .seed = 7 });
    EXPECT_EQ(fingerprint(), first);
    generateTrainingData(*db, 10, 8);
    // Numbers run on from the first 1200: 1000001 through 1001200, then ten more end at 1001210.
    EXPECT_EQ(db->query("SELECT MAX(HospNum) FROM tbMaster").field(0).toString(), "1001210");

    // The doubled quote puts one apostrophe into the SQL literal, so the search is run with "o'b"
    // as its first argument.
    EXPECT_FALSE(db->open(QStringLiteral("PATIENT_DATA..sp_Card_MasterSearch 'o''b','','','', '0'")).eof());
    Recordset primary = db->query("SELECT PrimaryHospNum FROM tbMemberExtension LIMIT 1");
    const QString p = primary.text("PrimaryHospNum");
    EXPECT_FALSE(db->open(QStringLiteral("PATIENT_DATA..sp_Card_GetExtensionList '%1'").arg(p)).eof());
    EXPECT_FALSE(db->open(QStringLiteral("PATIENT_DATA..sp_Card_SearchMember '%1'").arg(p)).eof());
    EXPECT_FALSE(db->open(QStringLiteral("PATIENT_DATA..sp_Card_MasterSearchExtensionMember '','','',''")).eof());
    // Half of the primary members' spouses are left to qualify as extensions.
    int offered = 0;
    const Recordset primaries = db->query("SELECT HospNum FROM tbMembers WHERE MembershipType = 'P'");
    // Sums, over every primary member, the rows the extension search offers for them.
    for (const QVariantList& row : primaries.rows())
        offered
            += db->open(QStringLiteral("PATIENT_DATA..sp_Card_MasterSearchExtension '%1', 1").arg(row[0].toString()))
                   .recordCount();
    EXPECT_GT(offered, 0);
    // Fills tbAllQualified from the generated members before its size is checked.
    db->execute(QStringLiteral("PATIENT_DATA..sp_Card_InsertAllQualified"));
    EXPECT_GT(db->query("SELECT COUNT(*) FROM tbAllQualified").field(0).toInt(), 100);
}
