/*
 * Registers new patients through the statements the registration window builds. Numbers are handed
 * out in sequence from 1000001, and bad input is refused without using a number. Clerks on
 * separate connections never get the same number, and the file stays usable from the standalone
 * sqlite3 shell. The helpers build statements with Statement, whose text() values are quoted so
 * apostrophes survive. sqliteShell and nearDuplicates serve the last test, which writes outside
 * the program and checks that name sounds are found once the program reopens the file.
 */
#include "HospitalFixture.h"

#include "data/Statement.h"

#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <atomic>
#include <thread>
#include <vector>

using namespace kinmora;
using namespace kinmora::test;

namespace {

// The registration window's statement: twenty quoted values, the first one empty.
Statement registration(const QString& last, const QString& first, const QString& middle, const QString& birth)
{
    // The first of the twenty values is empty, then nineteen window fields follow in order, with
    // the birth date eighth. The codes '2', 'FIL' and 'INC' come back from SearchInformation as
    // Married, FILIPINO and IGLESIA NI CRISTO.
    Statement s = Statement::call("PATIENT_DATA..sp_Card_RegisterNewHospNum").text("");
    const QStringList values
        = { last, first, middle, "7 MABINI ST.", "BRGY. MALINTA", "3000", "F", birth, "2", "TEACHER", "44",
              "0917-555-0101", "MALOLOS", "FIL", "INC", "DELA CRUZ, JUAN", "7 MABINI ST.", "0917-555-0102", "HUSBAND" };
    for (const QString& v : values)
        s.text(v);
    return s;
}

Statement registrationCheck(const QString& last, const QString& first, const QString& middle, const QString& birth)
{
    // An exact match on the four fields; the first test expects it to answer the number already
    // registered.
    return Statement::call("PATIENT_DATA..sp_Card_CheckExistHospNum").text(last).text(first).text(middle).text(birth);
}

using Registration = HospitalDb;

} // namespace

TEST_F(Registration, StoresThePatientUnderTheNextNumberAndReturnsIt)
{
    // A name with an apostrophe and a leap-day birth date. toText doubles the apostrophe inside
    // the quotes.
    const Statement s = registration("O'BRIEN", "MARY ANN", "DELA CRUZ", "02/29/1984");
    EXPECT_TRUE(s.toText().startsWith("PATIENT_DATA..sp_Card_RegisterNewHospNum '', 'O''BRIEN', 'MARY ANN'"));
    Recordset r = db->open(s);
    ASSERT_EQ(r.recordCount(), 1);
    EXPECT_EQ(r.text("HospNum"), "1000001");
    // An all-blank date mask is accepted and stored as an empty birth date, which is checked at
    // the end. The second patient takes the next number.
    EXPECT_EQ(db->open(registration("REYES", "MARK", "", "  /  /    ")).text("HospNum"), "1000002");

    // Found again by the window's own statements: the apostrophe survives every step.
    EXPECT_EQ(db->open(Statement::hospNumByNames("O'BRIEN", "MARY ANN", "DELA CRUZ")).text("HospNum"), "1000001");
    // The search is given a lowercase name with the apostrophe doubled by hand and still matches.
    // Its Address adds a province that no registration value supplied.
    Recordset found = db->open(QStringLiteral("PATIENT_DATA..sp_Card_MasterSearch 'o''brien','','','', '0'"));
    EXPECT_EQ(found.text("HospNum"), "1000001");
    EXPECT_EQ(found.text("Address"), "7 MABINI ST., BRGY. MALINTA, MALOLOS, BULACAN");
    EXPECT_FALSE(db->open(Statement::call("Patient_Data..sp_Adm_ValidateLastName").text("O'BRIEN")).eof());
    EXPECT_EQ(db->open(registrationCheck("O'BRIEN", "MARY ANN", "DELA CRUZ", "02/29/1984")).text("HospNum"), "1000001");

    Recordset info = db->open(QStringLiteral("PATIENT_DATA..sp_Card_SearchInformation '1000001'"));
    const std::pair<const char*, const char*> expected[] = {
        { "LastName", "O'BRIEN" },
        { "BirthDate", "02/29/1984" },
        { "Gender", "F" },
        { "CivilStatus", "Married" },
        { "HouseStreet", "7 MABINI ST." },
        { "Town", "MALOLOS" },
        { "Province", "BULACAN" },
        { "Occupation", "TEACHER" },
        { "ReligionID", "INC" },
        { "Religion", "IGLESIA NI CRISTO" },
        { "Nationality", "FILIPINO" },
        { "ContactName", "DELA CRUZ, JUAN" },
        { "ContactTelNum", "0917-555-0102" },
        { "ContactRelation", "HUSBAND" },
        { "HomeTelNum", "0917-555-0101" },
        { "BirthPlace", "MALOLOS" },
    };
    for (const auto& [column, value] : expected)
        EXPECT_EQ(info.text(column), value) << column;
    EXPECT_EQ(db->open(QStringLiteral("PATIENT_DATA..sp_Card_SearchInformation '1000002'")).text("BirthDate"), "");
}

TEST_F(Registration, RefusesAnInvalidBirthDateOrMissingNamesWithoutUsingANumber)
{
    // All four are refused: a day past the month's end, month 13, single-digit parts, and no date
    // at all. The error text quotes the rejected value.
    for (const char* birth : { "02/30/1990", "13/01/1990", "1/2/1990", "ABC" }) {
        try {
            db->execute(registration("REYES", "MARK", "", birth));
            ADD_FAILURE() << birth;
        } catch (const DbError& e) {
            EXPECT_EQ(e.number(), 50111) << birth;
            EXPECT_TRUE(e.description().contains(birth)) << e.description().toStdString();
        }
    }
    // A blank last name gets a different error. After all the refusals the master file is empty,
    // and the next good registration still gets 1000001, so no number was used up.
    EXPECT_EQ(errorOf(registration(" ", "MARK", "", "").toText()), 50110);
    EXPECT_EQ(db->query("SELECT COUNT(*) FROM tbMaster").field(0).toInt(), 0);
    EXPECT_EQ(db->open(registration("REYES", "MARK", "", "")).text("HospNum"), "1000001");
}

TEST_F(Registration, ConcurrentRegistrationsGetDistinctNumbers)
{
    constexpr int kClerks = 4;
    constexpr int kEach = 25;
    db.reset(); // every clerk has a connection of his own on the same files
    std::vector<QStringList> numbers(kClerks);
    std::atomic<int> failures { 0 };
    std::vector<std::thread> clerks;
    for (int c = 0; c < kClerks; ++c) {
        // Each thread opens its own connection and writes only numbers[c], so the vector needs no
        // lock. A DbError is counted rather than let out of the thread, where an uncaught
        // exception would end the process.
        clerks.emplace_back([&, c] {
            try {
                auto mine = secondConnection();
                for (int i = 0; i < kEach; ++i)
                    numbers[c] << mine->open(registration(QStringLiteral("CLERK%1").arg(c), QString::number(i), "", ""))
                                      .text("HospNum");
            } catch (const DbError&) {
                ++failures;
            }
        });
    }
    for (std::thread& t : clerks)
        t.join();
    ASSERT_EQ(failures.load(), 0);

    QSet<QString> all;
    for (const QStringList& list : numbers)
        for (const QString& n : list)
            all.insert(n);
    EXPECT_EQ(all.size(), kClerks * kEach);
    // The fixture gets a connection again only after the joins, to read what every clerk stored.
    db = secondConnection();
    const Recordset stored = db->query("SELECT COUNT(*), MIN(HospNum), MAX(HospNum) FROM tbMaster");
    // MIN and MAX on text compare correctly because every number has seven digits. 100 rows
    // running from 1000001 to 1000100 means none was skipped or repeated.
    EXPECT_EQ(stored.rows().first(), QVariantList({ qlonglong(kClerks * kEach), "1000001", "1000100" }));
}

namespace {

// The standard sqlite3 shell, which knows none of the program's functions: what a hospital's IT
// staff, a backup tool or a database browser would run. Standard output and error together.
QString sqliteShell(const QString& path, const QString& sql, int& exitCode)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // -bail stops at the first failing statement.
    p.start(QStringLiteral("sqlite3"), { QStringLiteral("-bail"), path, sql });
    if (!p.waitForFinished(30000)) {
        exitCode = -1;
        return QStringLiteral("sqlite3 did not finish");
    }
    // A crash or a timeout reports -1; otherwise the shell's own exit code is passed back with the
    // trimmed output.
    exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll()).trimmed();
}

QStringList nearDuplicates(EmbeddedConnection& db, const QString& last, const QString& first, const QString& birth)
{
    // Passes the last name, first name, an empty middle name and the birth date, and returns the
    // HospNum column.
    return SmallHospital::column(
        db.open(
            Statement::call("PATIENT_DATA..sp_Card_SearchNearDuplicates").text(last).text(first).text("").text(birth)),
        "HospNum");
}

} // namespace

// The file holds nothing that needs the program: the shell checks it and writes patients to it,
// new or made by an earlier version (whose name sounds were generated by the program's own
// function), and the patients it wrote or renamed are found by the near-duplicate check once the
// program opens the file again.
TEST_F(Registration, TheSqliteShellChecksAndWritesANewAndAnUpgradedFile)
{
    KINMORA_EMBEDDED_ONLY("the sqlite3 shell reads the embedded file");
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        GTEST_SKIP() << "no sqlite3 shell on this machine";
    addPatient("1000001", "DELA CRUZ", "JUAN", "REYES", "1980-03-04");
    addPatient("1000002", "SANTOS", "MARIA", "LIM", "1975-07-08");

    // The second pass rebuilds the sound columns as generated columns calling kn_sound_key, which
    // the shell does not have.
    for (const bool upgraded : { false, true }) {
        SCOPED_TRACE(upgraded ? "upgraded file" : "new file");
        if (upgraded) {
            // Back to the earlier schema: generated sound columns calling kn_sound_key.
            db->runScript(R"(
                DROP TRIGGER temp.trMasterNameSoundsInsert; DROP TRIGGER temp.trMasterNameSoundsUpdate;
                DROP TRIGGER trMasterNameSoundsStale; DROP INDEX ixMasterNameSounds;
                ALTER TABLE tbMaster DROP COLUMN LastNameSound; ALTER TABLE tbMaster DROP COLUMN FirstNameSound;
                ALTER TABLE tbMaster ADD COLUMN LastNameSound TEXT GENERATED ALWAYS AS (kn_sound_key(LastName)) VIRTUAL;
                ALTER TABLE tbMaster ADD COLUMN FirstNameSound TEXT GENERATED ALWAYS AS (kn_sound_key(FirstName)) VIRTUAL;
                CREATE INDEX ixMasterNameSounds ON tbMaster (LastNameSound, FirstNameSound, BirthDate);
            )");
            db.reset();
            int code = 0;
            EXPECT_NE(sqliteShell(path, "pragma integrity_check", code), "ok"); // what the clerk's IT met
            db = reopen(path);
        }
        // DELACRUZ without the space still finds 1000001, since the check compares name sounds.
        EXPECT_EQ(nearDuplicates(*db, "DELACRUZ", "JUAN", "03/04/1980"), QStringList { "1000001" });
        db.reset();

        int code = 0;
        EXPECT_EQ(sqliteShell(path, "pragma integrity_check", code), "ok");
        EXPECT_EQ(code, 0);
        // Each pass uses its own number and last name, so rows from the first pass cannot satisfy
        // the second.
        const QString hospNum = upgraded ? "2000002" : "2000001";
        const QString last = upgraded ? "DIMAANO" : "VILLANUEVA";
        sqliteShell(path,
            QStringLiteral("INSERT INTO tbMaster (HospNum, LastName, FirstName, MiddleName, BirthDate) "
                           "VALUES ('%1', '%2', 'JOSE', '', '1990-01-02');"
                           "UPDATE tbMaster SET LastName = 'SANTIAGO' WHERE HospNum = '1000002';")
                .arg(hospNum, last),
            code);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(sqliteShell(path, "pragma integrity_check", code), "ok");
        // Rows written by the shell carry null sounds: the inserted patient and the renamed one
        // make 2.
        EXPECT_EQ(sqliteShell(path, "select count(*) from tbMaster where LastNameSound is null", code), "2");

        db = reopen(path);
        // After reopening, the misspelt VILANUEVA finds the shell's VILLANUEVA. The renamed
        // patient is found under his new name and no longer under the old one.
        EXPECT_EQ(
            nearDuplicates(*db, upgraded ? "DIMAANO" : "VILANUEVA", "JOSE", "01/02/1990"), QStringList { hospNum });
        EXPECT_EQ(nearDuplicates(*db, "SANTIAGO", "MARIA", "07/08/1975"), QStringList { "1000002" });
        EXPECT_TRUE(nearDuplicates(*db, "SANTOS", "MARIA", "07/08/1975").isEmpty());
        // Written through the program, a renamed patient's sounds follow at once.
        db->exec("UPDATE tbMaster SET LastName = 'SANTOS' WHERE HospNum = '1000002'");
        EXPECT_EQ(nearDuplicates(*db, "SANTOS", "MARIA", "07/08/1975"), QStringList { "1000002" });
    }
}
