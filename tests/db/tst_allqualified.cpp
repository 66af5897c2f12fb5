/*
 * Checks the kept list of tbAllQualified against a full recount, and checks the report and refresh
 * procedures that read it. The list is kept up to date by triggers as admissions, out-patient
 * charges, memberships and the master file change. The fixture seeds thirty patients. kept() reads
 * the list as text rows; rebuilt() recounts it from the service history and reads it again, so it
 * replaces whatever the triggers had kept. Two embedded-only tests take an upgraded file back to
 * its older shape: one checks that reopening adds the keys, triggers and list exactly once, the
 * other that a damaged older file is refused without being written.
 */
#include "HospitalFixture.h"

#include "data/Statement.h"

#include <QFile>
#include <random>
#include <sqlite3.h>

using namespace kinmora;
using namespace kinmora::test;

namespace {

class AllQualified : public HospitalDb
{
protected:
    void SetUp() override
    {
        HospitalDb::SetUp();
        // Hospital numbers 1000001 to 1000030, last names PATIENT00 to PATIENT29; every fifth
        // patient (i = 0, 5, ... 25) has no birth date and the rest are born in 19(50+i), so i = 2
        // gives 1000003 born 1952-03-04.
        for (int i = 0; i < 30; ++i)
            addPatient(QString::number(1000001 + i), QStringLiteral("PATIENT%1").arg(i, 2, 10, QChar('0')), "ANA",
                "CRUZ", i % 5 == 0 ? QString() : QStringLiteral("19%1-03-04").arg(50 + i));
    }

    // The kept list, without the time each patient was counted.
    QStringList kept()
    {
        QStringList rows;
        const Recordset r = db->query("SELECT HospNum, Confinements, OutPatientServices FROM tbAllQualified ORDER BY "
                                      "HospNum");
        // Each row becomes "HospNum Confinements OutPatientServices", e.g. "1000002 1 0" for one
        // admission and no out-patient visit; ordering by HospNum lets two lists be compared with
        // ==.
        for (const QVariantList& row : r.rows())
            rows << QStringLiteral("%1 %2 %3").arg(row[0].toString(), row[1].toString(), row[2].toString());
        return rows;
    }

    // The list counted afresh from the service history.
    QStringList rebuilt()
    {
        // The server recounts with a stored function and the embedded file with a script; either
        // one rewrites tbAllQualified, so a kept list must be read before this runs if it is to be
        // compared.
        if (db->server())
            db->query("SELECT patient_data.kn_rebuild_all_qualified()");
        else
            db->runScript(EmbeddedConnection::schemaScript(QStringLiteral("all_qualified_rebuild.sql")));
        return kept();
    }
};

} // namespace

// Whatever is written, in whatever order, the kept list is the list a full count gives.
TEST_F(AllQualified, KeptListEqualsAFullCountAfterAnyMixOfWrites)
{
    // A fixed seed replays the same 600 steps on every run, so a failure reported "after step N"
    // points to the same writes each time.
    std::mt19937 random(20261213);
    // below(n) gives 0 to n-1; below(12) picks one of twelve kinds of write, cases 0 to 10 and the
    // default for 11.
    const auto below = [&](int n) { return int(random() % unsigned(n)); };
    // Numbers 1000001-1000030 are patients; 1000031-1000034 not yet (their history comes first).
    const auto patient = [&] { return QString::number(1000001 + below(34)); };
    // Counts inserted admissions so that each one gets a fresh number IPD-1, IPD-2 and so on.
    int admissions = 0;
    for (int step = 0; step < 600; ++step) {
        switch (below(12)) {
        case 0:
        case 1:
            db->exec("INSERT INTO tbAdmissions (AdmissionNum, HospNum, AdmissionDate) VALUES (?1, ?2, '2026-01-01')",
                { QStringLiteral("IPD-%1").arg(++admissions), patient() });
            break;
        case 2:
            // Deletes one random admission; on an empty table the subquery yields NULL and nothing
            // is deleted.
            db->exec("DELETE FROM tbAdmissions WHERE AdmissionNum = (SELECT AdmissionNum FROM tbAdmissions ORDER BY "
                     "random() LIMIT 1)");
            break;
        case 3:
            db->exec("UPDATE tbAdmissions SET HospNum = ?1 WHERE AdmissionNum = (SELECT AdmissionNum FROM "
                     "tbAdmissions ORDER BY random() LIMIT 1)",
                { patient() });
            break;
        case 4:
        case 5: // few visit numbers, so that one visit often has several charges
            // Charges for one visit number count as a single out-patient service, as the report
            // test below shows, so repeated visit numbers test that several charges do not add up.
            db->exec("INSERT INTO tbOutPatientCharges (HospNum, AdmissionNum, ChargeDate, Item, Amount) VALUES (?1, "
                     "?2, '2026-02-02', 'CBC', 350)",
                { patient(), QStringLiteral("OPD-%1").arg(below(6)) });
            break;
        case 6:
            db->exec("DELETE FROM tbOutPatientCharges WHERE ChargeID = (SELECT ChargeID FROM tbOutPatientCharges ORDER "
                     "BY random() LIMIT 1)");
            break;
        case 7:
            db->exec("UPDATE tbOutPatientCharges SET AdmissionNum = ?1 WHERE ChargeID = (SELECT ChargeID FROM "
                     "tbOutPatientCharges ORDER BY random() LIMIT 1)",
                { QStringLiteral("OPD-%1").arg(below(6)) });
            break;
        case 8: // a new member, primary or extension
            // OR IGNORE lets the insert be skipped when a constraint refuses it, as for a patient
            // who is a member already, instead of failing the test.
            db->exec("INSERT OR IGNORE INTO tbMembers (HospNum, MembershipType, Registered, RegisteredBy) VALUES (?1, "
                     "?2, '2026-03-03 10:00:00', 'E1')",
                { patient(), below(2) ? "P" : "E" });
            break;
        case 9: // a status change leaves him a member; a removed membership qualifies him again
            // Active = 1 - Active turns 1 into 0 and 0 into 1.
            if (below(2))
                db->exec("UPDATE tbMembers SET Active = 1 - Active WHERE HospNum = (SELECT HospNum FROM tbMembers "
                         "ORDER BY random() LIMIT 1)");
            else
                db->exec("DELETE FROM tbMembers WHERE HospNum = (SELECT HospNum FROM tbMembers ORDER BY random() "
                         "LIMIT 1)");
            break;
        case 10: { // a patient registered after his history (or his membership), renamed, or removed
            const QString h = patient();
            // 0 adds a master row (a number already present is skipped by OR IGNORE, so mostly
            // 1000031 to 1000034 or a deleted patient come back), 1 renames with an apostrophe so
            // the name keys must follow, 2 deletes the master row.
            const int what = below(3);
            if (what == 0)
                db->exec(
                    "INSERT OR IGNORE INTO tbMaster (HospNum, LastName, FirstName) VALUES (?1, 'LATE', 'ANA')", { h });
            else if (what == 1)
                db->exec("UPDATE tbMaster SET LastName = 'O''NEIL', MiddleName = 'DE LA ' || ?2 WHERE HospNum = ?1",
                    { h, QString::number(below(100)) });
            else
                db->exec("DELETE FROM tbMaster WHERE HospNum = ?1", { h });
            break;
        }
        // Reached only when below(12) gives 11; any refusal other than 50122 fails the test, but
        // the loop goes on.
        default: // the statements of the windows (refused for a number the master file lacks)
            try {
                db->execute(QStringLiteral("PATIENT_DATA..sp_Card_InsertUpdateMaster '%1', '0917', '', '1', '1', '1', "
                                           "'', 0, 'P', 1, '1', 1, '12/13/2026 10:30 AM', 'E1'")
                                .arg(patient()));
            } catch (const DbError& e) {
                EXPECT_EQ(e.number(), 50122);
            }
            break;
        }
        // Checks at steps 99, 199, ... 599, six in all; kept() is read first because rebuilt()
        // overwrites the table it reads.
        if (step % 100 == 99) {
            const QStringList list = kept();
            EXPECT_EQ(list, rebuilt()) << "after step " << step;
            // A list that stayed empty would make the equality above prove nothing.
            EXPECT_FALSE(list.isEmpty());
            // The members' copies of the name keys are their patients' keys.
            EXPECT_EQ(db->query("SELECT COUNT(*) FROM tbMembers m JOIN tbMaster p ON p.HospNum = m.HospNum "
                                "WHERE m.LastKey IS NOT p.LastKey OR m.FirstKey IS NOT p.FirstKey "
                                "OR m.MiddleKey IS NOT p.MiddleKey")
                          .field(0)
                          .toInt(),
                0)
                << "after step " << step;
        }
    }
    // The menu's refresh still answers with the number listed, and the report lists them.
    const int count = int(kept().size());
    // Run after the loop so it counts the final list; its first field is the number of patients
    // listed.
    EXPECT_EQ(db->open(QStringLiteral("PATIENT_DATA..sp_Card_InsertAllQualified")).field(0).toInt(), count);
    EXPECT_EQ(
        db->open(Statement::call(QStringLiteral("Patient_Data.dbo.sp_Card_RptAllQualified"))).recordCount(), count);
}

TEST_F(AllQualified, ReportReadsNamesAndAddressesFromTheMasterFileInNameOrder)
{
    // 1000003 gets two admissions and 1000001 one; no other patient has history, so the report has
    // exactly two rows.
    db->exec("INSERT INTO tbAdmissions (AdmissionNum, HospNum, AdmissionDate) VALUES ('IPD-1', '1000003', "
             "'2026-01-01'), ('IPD-2', '1000003', '2026-02-01'), ('IPD-3', '1000001', '2026-02-01')");
    // Two charges on the one visit OPD-1 count as a single out-patient service, which is why
    // column 6 is 1.
    db->exec("INSERT INTO tbOutPatientCharges (HospNum, AdmissionNum, ChargeDate, Item, Amount) VALUES ('1000003', "
             "'OPD-1', '2026-01-02', 'CBC', 1), ('1000003', 'OPD-1', '2026-01-02', 'FBS', 1)");
    // A name corrected after the patient was listed shows corrected.
    db->exec("UPDATE tbMaster SET LastName = 'AA''BRIEN', MiddleName = '' WHERE HospNum = '1000003'");
    const Recordset r = db->open(Statement::call(QStringLiteral("Patient_Data.dbo.sp_Card_RptAllQualified")));
    EXPECT_EQ(r.columns(),
        QStringList({ "HospNum", "PatientName", "BirthDate", "Age", "Address", "Confinements", "OutPatientServices",
            "Refreshed" }));
    // 1000003 comes first because AA'BRIEN sorts before PATIENT00.
    ASSERT_EQ(r.recordCount(), 2);
    EXPECT_EQ(r.value(0, 0).toString(), "1000003");
    // An empty middle name leaves just "LAST, FIRST".
    EXPECT_EQ(r.value(0, 1).toString(), "AA'BRIEN, ANA");
    EXPECT_EQ(r.value(0, 2).toString(), "1952-03-04");
    // Born 1952-03-04, 74 on the fixed day 2026-12-13 since the birthday has already passed that
    // year.
    EXPECT_EQ(r.value(0, 3).toInt(), 74);
    EXPECT_EQ(r.value(0, 4).toString(), "12 RIZAL ST., BRGY. SAN ROQUE, PASIG CITY, METRO MANILA");
    EXPECT_EQ(r.value(0, 5).toInt(), 2);
    EXPECT_EQ(r.value(0, 6).toInt(), 1);
    EXPECT_TRUE(r.value(1, 3).isNull()); // 1000001 has no birth date
}

// A file made before the name sounds, the name keys and the kept list gets them when it is first
// opened.
TEST_F(AllQualified, AnOlderFileGetsTheNameKeysAndItsListOnOpening)
{
    // The schema rewrite below is SQLite only.
    KINMORA_EMBEDDED_ONLY("an embedded file made before the name keys");
    // 1000002 gets one admission and an apostrophe in his name, so both the rebuilt list and the
    // name-key search have something to find; 1000003 becomes a member.
    db->exec("INSERT INTO tbAdmissions (AdmissionNum, HospNum, AdmissionDate) VALUES ('IPD-1', '1000002', "
             "'2026-01-01')");
    db->exec("UPDATE tbMaster SET LastName = 'O''BRIEN' WHERE HospNum = '1000002'");
    db->exec("INSERT INTO tbMembers (HospNum, MembershipType, Registered, RegisteredBy) VALUES ('1000003', 'P', "
             "'2026-03-03 10:00:00', 'E1')");
    // Take the file back to how it was: no keys, no triggers, the old list table.
    db->runScript(R"(
        DROP TRIGGER trMembersNameKeysInsert; DROP TRIGGER trMembersNameKeysUpdate;
        DROP TRIGGER trMasterMemberKeysUpdate; DROP TRIGGER trMasterMemberKeysInsert;
        DROP INDEX ixMembersNameKeys; DROP INDEX ixMembersFirstKeys; DROP INDEX ixMembersMiddleKeys;
        ALTER TABLE tbMembers DROP COLUMN LastKey; ALTER TABLE tbMembers DROP COLUMN FirstKey;
        ALTER TABLE tbMembers DROP COLUMN MiddleKey;
        DROP TRIGGER temp.trMasterNameSoundsInsert; DROP TRIGGER temp.trMasterNameSoundsUpdate;
        DROP TRIGGER trMasterNameSoundsStale;
        DROP INDEX ixMasterNameSounds; ALTER TABLE tbMaster DROP COLUMN LastNameSound;
        ALTER TABLE tbMaster DROP COLUMN FirstNameSound;
        DROP VIEW vwAllQualifiedRecount;
        DROP TRIGGER trAdmissionsQualifiedInsert; DROP TRIGGER trAdmissionsQualifiedDelete;
        DROP TRIGGER trAdmissionsQualifiedUpdate; DROP TRIGGER trOutPatientQualifiedInsert;
        DROP TRIGGER trOutPatientQualifiedDelete; DROP TRIGGER trOutPatientQualifiedUpdate;
        DROP TRIGGER trMembersQualifiedInsert; DROP TRIGGER trMembersQualifiedDelete;
        DROP TRIGGER trMembersQualifiedUpdate; DROP TRIGGER trMasterQualifiedInsert;
        DROP TRIGGER trMasterQualifiedDelete; DROP TRIGGER trMasterQualifiedUpdate;
        DROP TRIGGER trMasterNameKeysInsert; DROP TRIGGER trMasterNameKeysUpdate;
        DROP INDEX ixMasterNameKeys; DROP INDEX ixMasterFirstKeys; DROP INDEX ixMasterMiddleKeys;
        DROP INDEX ixMasterFirstMiddleKeys;
        ALTER TABLE tbMaster DROP COLUMN LastKey; ALTER TABLE tbMaster DROP COLUMN FirstKey;
        ALTER TABLE tbMaster DROP COLUMN MiddleKey;
        CREATE INDEX ixMasterMiddleName ON tbMaster (MiddleName);
        DROP TABLE tbAllQualified;
        CREATE TABLE tbAllQualified (HospNum TEXT PRIMARY KEY, LastName TEXT NOT NULL DEFAULT '',
            Refreshed TEXT NOT NULL);
        INSERT INTO tbAllQualified VALUES ('1000009', 'STALE', '2020-01-01 00:00:00');
    )");
    // Closes the connection so that the reopen below runs the upgrade.
    db.reset();
    // Whoever opens it is told of each step, with no statement time-out; "" says it is over.
    QStringList steps;
    // The callback may be called with the same step more than once; only changes of step are
    // recorded, so the expected list holds each step once.
    EmbeddedConnection::setUpgradeProgress([&steps](const QString& step) {
        if (steps.isEmpty() || steps.last() != step)
            steps << step;
    });
    db = reopen(path);
    // Cleared so the callback, which holds a reference to this test's steps, is not called by
    // later opens.
    EmbeddedConnection::setUpgradeProgress({});
    EXPECT_EQ(steps,
        QStringList({ "Checking the hospital database before it is brought up to date",
            "Adding the name keys and sounds", "Indexing first and middle names", "" }));
    // Only 1000002: 1000003 is a member, and the stale 1000009 row of the old table is gone, so
    // the list was counted afresh, not carried over.
    EXPECT_EQ(kept(), QStringList { "1000002 1 0" });
    // A search for OBRIEN finds O'BRIEN, so the keys were computed for rows already in the file.
    EXPECT_EQ(column(db->open(QStringLiteral("PATIENT_DATA..sp_Card_MasterSearch 'OBRIEN','','','', '0'")), "HospNum"),
        QStringList { "1000002" });
    EXPECT_EQ(
        column(db->open(QStringLiteral("PATIENT_DATA..sp_Card_MasterSearchAllMembers '','ANA','',''")), "HospNum"),
        QStringList { "1000003" });
    // PATIENT02 / ANA / CRUZ born 03/04/1952 is exactly 1000003; only the first match is checked.
    EXPECT_EQ(column(db->open(QStringLiteral(
                         "PATIENT_DATA..sp_Card_SearchNearDuplicates 'PATIENT02','ANA','CRUZ','03/04/1952'")),
                  "HospNum")
                  .value(0),
        "1000003");
    // A new admission after the upgrade is listed, so the list's triggers were put back.
    db->exec("INSERT INTO tbAdmissions (AdmissionNum, HospNum, AdmissionDate) VALUES ('IPD-2', '1000004', "
             "'2026-01-01')");
    EXPECT_EQ(kept(), QStringList({ "1000002 1 0", "1000004 1 0" }));
    // Opened again, nothing is done twice.
    db.reset();
    steps.clear();
    // No de-duplication this time, so any step reported at all would show.
    EmbeddedConnection::setUpgradeProgress([&steps](const QString& step) { steps << step; });
    db = reopen(path);
    EmbeddedConnection::setUpgradeProgress({});
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_EQ(kept(), QStringList({ "1000002 1 0", "1000004 1 0" }));
}

// An older file that is damaged is refused as it opens, before its upgrade writes anything.
TEST_F(AllQualified, ADamagedOlderFileIsNotUpgraded)
{
    KINMORA_EMBEDDED_ONLY("an embedded file made before the first and middle name index");
    // Read before the drop below; ixMasterFirstKeys stays, and its root page is the one that gets
    // damaged.
    const int page = db->query("SELECT rootpage FROM sqlite_master WHERE name = 'ixMasterFirstKeys'").field(0).toInt();
    // Without this index the file looks older than the program, so opening it has an upgrade step
    // to run.
    db->runScript("DROP INDEX ixMasterFirstMiddleKeys");
    db.reset();
    QByteArray damaged;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // SQLite numbers pages from 1, so page p starts at (p - 1) * 4096 when pages are 4096
        // bytes.
        ASSERT_TRUE(file.seek(qint64(page - 1) * 4096));
        file.write(QByteArray(4096, '\xA5'));
        file.close();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The damaged bytes as they stand, to show afterwards that the refused open changed
        // nothing.
        damaged = file.readAll();
    }
    try {
        EmbeddedOpener::openFile(path);
        FAIL() << "a damaged file was opened";
    } catch (const DbError& e) {
        EXPECT_EQ(e.number(), err::DatabaseDamaged);
        EXPECT_TRUE(e.description().contains("was not brought up to date")) << e.description().toStdString();
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Byte for byte the same, so the upgrade wrote nothing before refusing the file.
    EXPECT_EQ(file.readAll(), damaged);
}
