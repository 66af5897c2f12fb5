// All or nothing where the two files of the embedded database must agree: a restore, and a card
// print with its ledger row and audit rows, killed (SIGKILL) at every write they make; and an
// audit trail that cannot be emptied, cut short or rewritten with the sqlite3 shell unseen.
#include "common/SmallHospital.h"
#include "data/AuditGuard.h"
#include "data/AuditTrail.h"
#include "data/CardPrints.h"
#include "data/DatabaseBackup.h"
#include "data/DbError.h"
#include "data/EmbeddedOpener.h"
#include "data/Statement.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace kinmora;

namespace {

// The workstation's anchors of the audit trail go to a folder of this test run, not the user's.
const bool g_anchorsAside = [] {
    char folder[] = "/tmp/kinmora-trust-XXXXXX";
    if (::mkdtemp(folder))
        qputenv("XDG_CONFIG_HOME", folder);
    return true;
}();

struct Counts
{
    int patients = 0;
    int ledger = 0;
    bool operator==(const Counts&) const = default;
};

Counts counts(EmbeddedConnection& db)
{
    return { db.query(QStringLiteral("SELECT count(*) FROM tbMaster")).field(0).toInt(),
        db.query(QStringLiteral("SELECT count(*) FROM inventory.tbStockCard")).field(0).toInt() };
}

void addPatientWithCard(EmbeddedConnection& db, int n)
{
    const QString hospNum = QString::number(200000 + n);
    db.exec(
        QStringLiteral("INSERT INTO tbMaster (HospNum, LastName, FirstName, MiddleName) VALUES (?1, ?2, 'ANA', '')"),
        { hospNum, QStringLiteral("PATIENT%1").arg(n) });
    Statement card = Statement::call(QStringLiteral("Inventory.dbo.Drug_AddStockCard")).text("CS").text(hospNum);
    for (int v = 3; v <= 33; ++v)
        card.text(QString::number(v));
    db.execute(card);
    AuditRecord r;
    r.userId = QStringLiteral("CLERK1");
    r.workstation = QStringLiteral("DESK1");
    r.event = audit::event::Write;
    r.object = QStringLiteral("test patient %1").arg(n);
    r.hospNum = hospNum;
    r.outcome = audit::outcome::Ok;
    audit::append(db, r);
}

void copyPair(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    for (const auto& [a, b] : { std::pair { from, to },
             std::pair { EmbeddedConnection::inventoryPath(from), EmbeddedConnection::inventoryPath(to) } }) {
        QFile::remove(b);
        ASSERT_TRUE(QFile::copy(a, b)) << a.toStdString();
    }
}

struct ChildRun
{
    bool killed = false;
    int exitCode = 0;
    QString err;
};

ChildRun runChild(const QStringList& args, const QString& crashAt, const QString& trace = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("KINMORA_CRASH_AT"));
    env.remove(QStringLiteral("KINMORA_CRASH_TRACE"));
    if (!crashAt.isEmpty())
        env.insert(QStringLiteral("KINMORA_CRASH_AT"), crashAt);
    if (!trace.isEmpty())
        env.insert(QStringLiteral("KINMORA_CRASH_TRACE"), trace);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KINMORA_CRASH_CHILD), args);
    p.waitForFinished(60000);
    return { p.exitStatus() == QProcess::CrashExit, p.exitCode(), QString::fromUtf8(p.readAllStandardError()) };
}

// How many crash points a run passes: the child run once with a trace.
int pointsOf(const QStringList& args, const QString& trace)
{
    QFile::remove(trace);
    const ChildRun run = runChild(args, {}, trace);
    EXPECT_FALSE(run.killed);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    QFile f(trace);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return int(f.readAll().count('\n'));
}

QString lastEvent(EmbeddedConnection& db)
{
    return db.query(QStringLiteral("SELECT Event FROM tbAuditTrail ORDER BY AuditID DESC LIMIT 1")).field(0).toString();
}

class Trust : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

    // A database of five patients and cards (OLD), and a backup of it when it had three (NEW).
    void makeOldAndBackup(const QString& live, const QString& backupFile)
    {
        QDir().mkpath(QFileInfo(live).absolutePath());
        QDir().mkpath(QFileInfo(backupFile).absolutePath());
        auto db = test::createHospitalDatabase(live);
        for (int i = 0; i < 3; ++i)
            addPatientWithCard(*db, i);
        backup::save(*db, backupFile);
        for (int i = 3; i < 5; ++i)
            addPatientWithCard(*db, i);
    }
};

const Counts kOld { 5, 5 };
const Counts kNew { 3, 3 };

// A restore killed at each of its writes (SQLite's own and the program's steps between them):
// the next opening finds the old pair or the restored pair whole, never a mix, and the trail of a
// restored pair records the restore.
TEST_F(Trust, ARestoreKilledAtEveryWriteLeavesTheOldPairOrTheNewOne)
{
    const QString pristine = path("pristine/hospital.db");
    const QString backupFile = path("backup/copy.db");
    QDir().mkpath(path("backup"));
    makeOldAndBackup(pristine, backupFile);

    copyPair(pristine, path("traced/hospital.db"));
    const int points = pointsOf({ "restore", path("traced/hospital.db"), backupFile }, path("trace.txt"));
    ASSERT_GT(points, 10);
    int whole = 0, old = 0, restored = 0;
    for (int n = 1; n <= points; ++n) {
        SCOPED_TRACE(n);
        const QString live = path(QStringLiteral("run-%1/hospital.db").arg(n));
        copyPair(pristine, live);
        const ChildRun run = runChild({ "restore", live, backupFile }, QString::number(n));
        EXPECT_TRUE(run.killed) << run.err.toStdString();
        std::unique_ptr<EmbeddedConnection> db;
        try {
            db = EmbeddedOpener::openFile(live);
        } catch (const DbError& e) {
            ADD_FAILURE() << "point " << n << ": " << e.description().toStdString();
            continue;
        }
        const Counts c = counts(*db);
        EXPECT_TRUE(c == kOld || c == kNew)
            << "point " << n << ": " << c.patients << " patients, " << c.ledger << " ledger rows";
        EXPECT_EQ(db->integrityCheck(), QString());
        const audit::Verification v = audit::verify(*db);
        EXPECT_TRUE(v.intact) << "point " << n << ": " << v.problem.toStdString();
        if (c == kNew) {
            EXPECT_EQ(lastEvent(*db), QStringLiteral("restore"));
        }
        EXPECT_FALSE(QFile::exists(live + ".restore")) << "the marker is gone once the restore is finished";
        if ((c == kOld || c == kNew) && v.intact) {
            ++whole;
            (c == kOld ? old : restored)++;
        }
    }
    std::printf(
        "restores killed at every point: %d/%d whole (%d old pair, %d restored pair)\n", whole, points, old, restored);
    EXPECT_EQ(whole, points);
    EXPECT_GT(old, 0);
    EXPECT_GT(restored, 0);
}

// A card print killed at each of its writes: after the next opening the ledger rows, the audit
// rows of the ledger write and of the print, and the card file agree, and a card that may have
// come out unrecorded is noted for the clerk.
TEST_F(Trust, ACardPrintKilledAtEveryWriteLeavesCardLedgerAndTrailAgreeing)
{
    const QString pristine = path("pristine/hospital.db");
    QDir().mkpath(path("pristine"));
    {
        auto db = test::createHospitalDatabase(pristine);
        addPatientWithCard(*db, 1);
    }
    const QString hospNum = QStringLiteral("200001");
    copyPair(pristine, path("traced/hospital.db"));
    const int points
        = pointsOf({ "card", path("traced/hospital.db"), hospNum, path("traced/card.pdf") }, path("trace.txt"));
    ASSERT_GT(points, 5);
    int consistent = 0, recorded = 0, notPrinted = 0;
    for (int n = 1; n <= points; ++n) {
        const QString live = path(QStringLiteral("run-%1/hospital.db").arg(n));
        const QString pdf = path(QStringLiteral("run-%1/card.pdf").arg(n));
        copyPair(pristine, live);
        const ChildRun run = runChild({ "card", live, hospNum, pdf }, QString::number(n));
        EXPECT_TRUE(run.killed) << run.err.toStdString();
        auto db = EmbeddedOpener::openFile(live);
        const auto count = [&](const char* sql) {
            try {
                return db->query(QString::fromLatin1(sql), { hospNum }).field(0).toInt();
            } catch (const DbError&) {
                return 0; // no card print began: its table was never made
            }
        };
        // The fixture's own card row is one ledger row and one audit row of the patient.
        const int ledger = count("SELECT count(*) - 1 FROM inventory.tbStockCard WHERE HospNum = ?1");
        const int written = count("SELECT count(*) FROM tbAuditTrail WHERE HospNum = ?1 AND Event = 'write' AND "
                                  "Object LIKE '%Drug_AddStockCard' AND Outcome = 'ok'");
        const int printed = count("SELECT count(*) FROM tbAuditTrail WHERE HospNum = ?1 AND Event = 'print' AND "
                                  "Outcome = 'ok'");
        const int failed = count("SELECT count(*) FROM tbAuditTrail WHERE HospNum = ?1 AND Event = 'print' AND "
                                 "Outcome = 'failed'");
        const int pending = count("SELECT count(*) FROM tbCardPrints WHERE State IN ('printing') AND ?1 <> ''");
        const int intents = count("SELECT count(*) FROM tbCardPrints WHERE ?1 <> ''");
        QFile file(pdf);
        const bool wholeCard = file.open(QIODevice::ReadOnly) && file.readAll().contains("%%EOF");
        const bool agree = ledger == written && written == printed && ledger <= 1 && pending == 0
            && wholeCard == (ledger == 1) && (intents == 0 || ledger == 1 || failed == 1) && audit::verify(*db).intact;
        EXPECT_TRUE(agree) << "point " << n << ": ledger " << ledger << ", write rows " << written << ", print rows "
                           << printed << ", failed " << failed << ", pending " << pending << ", card file whole "
                           << wholeCard;
        consistent += agree ? 1 : 0;
        recorded += ledger;
        notPrinted += failed;
        EXPECT_EQ(cardprint::untoldNotices(*db).size(), failed);
    }
    std::printf("card prints killed at every point: %d/%d consistent (%d recorded as printed, %d as not printed)\n",
        consistent, points, recorded, notPrinted);
    EXPECT_EQ(consistent, points);
}

// A restore meets a busy file before it changes anything, and says so.
TEST_F(Trust, ARestoreRefusesABusyFileBeforeChangingAnything)
{
    for (const bool holdInventory : { false, true }) {
        SCOPED_TRACE(holdInventory ? "Inventory file held" : "main file held");
        const QString live = path(QStringLiteral("%1/hospital.db").arg(holdInventory));
        const QString backupFile = path(QStringLiteral("%1/copy.db").arg(holdInventory));
        QDir().mkpath(QFileInfo(live).absolutePath());
        makeOldAndBackup(live, backupFile);
        auto db = EmbeddedOpener::openFile(live);
        db->setBusyTimeout(200);
        sqlite3* other = nullptr;
        const QString held = holdInventory ? EmbeddedConnection::inventoryPath(live) : live;
        ASSERT_EQ(sqlite3_open(held.toUtf8().constData(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        try {
            backup::restore(*db, backupFile);
            ADD_FAILURE() << "restored while busy";
        } catch (const DbError& e) {
            EXPECT_EQ(e.number(), err::Busy);
            EXPECT_TRUE(e.description().contains("nothing was changed")) << e.description().toStdString();
        }
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        EXPECT_EQ(counts(*db), kOld);
        EXPECT_FALSE(QFile::exists(live + ".restore"));
        EXPECT_TRUE(QDir(QFileInfo(live).absolutePath())
                        .entryList({ ".hospital.restoring*" }, QDir::Files | QDir::Hidden)
                        .isEmpty());
    }
}

// The two files of a backup, and of a live database, must be one pair: a main file with another
// database's (or another backup's) Inventory file is refused, and so is a backup without the proof.
TEST_F(Trust, FilesThatDoNotBelongTogetherAreRefused)
{
    const QString live = path("live/hospital.db");
    QDir().mkpath(path("live"));
    QDir().mkpath(path("b"));
    makeOldAndBackup(live, path("b/one.db"));
    {
        auto db = EmbeddedOpener::openFile(live);
        backup::save(*db, path("b/two.db"));
    }
    // A backup's main file with another backup's Inventory file.
    QFile::copy(path("b/one.db"), path("b/mixed.db"));
    QFile::copy(path("b/two.inventory.db"), path("b/mixed.inventory.db"));
    EXPECT_TRUE(backup::checkBackup(path("b/mixed.db")).contains("do not belong together"))
        << backup::checkBackup(path("b/mixed.db")).toStdString();
    EXPECT_EQ(backup::checkBackup(path("b/one.db")), QString());
    // A backup without the proof (files copied by hand from before the pair ids).
    {
        sqlite3* h = nullptr;
        sqlite3_open(path("b/two.db").toUtf8().constData(), &h);
        sqlite3_exec(h, "DROP TABLE tbKinmoraFiles", nullptr, nullptr, nullptr);
        sqlite3_close(h);
    }
    EXPECT_TRUE(backup::checkBackup(path("b/two.db")).contains("no proof"));
    // A live main file with another database's Inventory file: not opened, and check says why.
    QFile::remove(EmbeddedConnection::inventoryPath(live));
    QFile::copy(path("b/one.inventory.db"), EmbeddedConnection::inventoryPath(live));
    try {
        EmbeddedOpener::openFile(live);
        ADD_FAILURE() << "a mixed pair was opened";
    } catch (const DbError& e) {
        EXPECT_EQ(e.number(), err::DatabaseDamaged);
        EXPECT_TRUE(e.description().contains("do not belong together")) << e.description().toStdString();
    }
}

// A program with the files open finds at its next write that they were restored under it, and
// nothing of its write lands in the restored files.
TEST_F(Trust, AProgramNoticesItsFilesWereRestoredUnderIt)
{
    const QString live = path("live/hospital.db");
    QDir().mkpath(path("live"));
    makeOldAndBackup(live, path("copy.db"));
    auto running = EmbeddedOpener::openFile(live);
    {
        auto admin = EmbeddedOpener::openFile(live);
        backup::restore(*admin, path("copy.db"), QStringLiteral("ADMIN"));
    }
    try {
        addPatientWithCard(*running, 9);
        ADD_FAILURE() << "wrote into replaced files";
    } catch (const DbError& e) {
        EXPECT_EQ(e.number(), err::DatabaseReplaced);
        EXPECT_TRUE(e.description().contains("Sign on again")) << e.description().toStdString();
    }
    auto reopened = EmbeddedOpener::openFile(live);
    EXPECT_EQ(counts(*reopened), kNew);
    const QList<AuditRecord> rows = audit::read(*reopened);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.last().event, QStringLiteral("restore"));
    EXPECT_EQ(rows.last().userId, QStringLiteral("ADMIN"));
    EXPECT_TRUE(audit::verify(*reopened).intact) << audit::verify(*reopened).problem.toStdString();
}

// Old files copied over the live ones by hand take the trail back unseen by its chain: this
// workstation's anchor sees it. A restore, even one this workstation did not make (its anchor
// still names the files before), is no alarm.
TEST_F(Trust, OldFilesCopiedOverAreSeenARestoreIsNot)
{
    const QString live = path("live/hospital.db");
    makeOldAndBackup(live, path("b/copy.db"));
    const audit::guard::Anchor before = audit::guard::storedAnchor(live);
    ASSERT_GT(before.id, 3);

    copyPair(path("b/copy.db"), live);
    {
        auto db = EmbeddedOpener::openFile(live);
        const audit::Verification v = audit::verify(*db);
        EXPECT_FALSE(v.intact);
        EXPECT_TRUE(v.problem.contains("cut short")) << v.problem.toStdString();
    }

    makeOldAndBackup(path("other/hospital.db"), path("b2/copy.db"));
    const QString live2 = path("other/hospital.db");
    const audit::guard::Anchor stale = audit::guard::storedAnchor(live2);
    {
        auto db = EmbeddedOpener::openFile(live2);
        backup::restore(*db, path("b2/copy.db"));
    }
    audit::guard::storeAnchor(live2, stale, true); // as the clerk's workstation still has it
    auto db = EmbeddedOpener::openFile(live2);
    EXPECT_TRUE(audit::verify(*db).intact) << audit::verify(*db).problem.toStdString();
}

struct Tamper
{
    const char* name;
    const char* sql; // run by the sqlite3 shell on the main file
    bool refused; // the database itself refuses it (else the trail's check must see it)
};

const Tamper kTampers[] = {
    { "update a row", "UPDATE tbAuditTrail SET UserID = 'NOBODY' WHERE AuditID = 2;", true },
    { "delete a row", "DELETE FROM tbAuditTrail WHERE AuditID = 2;", true },
    { "delete every row", "DELETE FROM tbAuditTrail;", true },
    { "insert or replace a row",
        "INSERT OR REPLACE INTO tbAuditTrail SELECT AuditID, At, 'NOBODY', EmployeeCode, Workstation, Event, Object, "
        "HospNum, Outcome, ErrorNumber, PrevHash, Hash FROM tbAuditTrail WHERE AuditID = 2;",
        true },
    { "replace into a row",
        "REPLACE INTO tbAuditTrail SELECT AuditID, At, UserID, EmployeeCode, Workstation, 'read', Object, HospNum, "
        "Outcome, ErrorNumber, PrevHash, Hash FROM tbAuditTrail WHERE AuditID = 3;",
        true },
    { "insert a row out of turn",
        "INSERT INTO tbAuditTrail VALUES (100, '2026-01-01', 'X', '', 'W', 'write', 'O', '', 'ok', 0, '', 'h', '');",
        true },
    { "append a row with a made-up hash",
        "INSERT INTO tbAuditTrail SELECT AuditID + 1, At, 'NOBODY', '', 'W', 'write', 'O', '', 'ok', 0, Hash, "
        "'forged', '' "
        "FROM tbAuditTrail ORDER BY AuditID DESC LIMIT 1;",
        false },
    { "triggers dropped, a row changed",
        "DROP TRIGGER trAuditTrailNoUpdate; UPDATE tbAuditTrail SET UserID = 'NOBODY' WHERE AuditID = 2;", false },
    { "triggers dropped, a row in the middle deleted",
        "DROP TRIGGER trAuditTrailNoDelete; DELETE FROM tbAuditTrail WHERE AuditID = 2;", false },
    { "triggers dropped, the last rows deleted",
        "DROP TRIGGER trAuditTrailNoDelete; DELETE FROM tbAuditTrail WHERE AuditID > 2;", false },
    { "triggers dropped, every row deleted", "DROP TRIGGER trAuditTrailNoDelete; DELETE FROM tbAuditTrail;", false },
    { "last rows deleted, triggers put back as they were",
        "DROP TRIGGER trAuditTrailNoDelete; DELETE FROM tbAuditTrail WHERE AuditID > 2; CREATE TRIGGER "
        "trAuditTrailNoDelete BEFORE DELETE ON tbAuditTrail BEGIN SELECT RAISE(ABORT, 'The audit trail cannot be "
        "changed.'); END;",
        false },
    { "table dropped", "DROP TABLE tbAuditTrail;", false },
    { "table renamed away", "ALTER TABLE tbAuditTrail RENAME TO tbOld;", false },
    { "trigger replaced by one that lets deletes through",
        "DROP TRIGGER trAuditTrailNoDelete; CREATE TRIGGER trAuditTrailNoDelete BEFORE DELETE ON tbAuditTrail BEGIN "
        "SELECT 1; END;",
        false },
    { "triggers dropped only",
        "DROP TRIGGER trAuditTrailNoUpdate; DROP TRIGGER trAuditTrailNoDelete; DROP TRIGGER trAuditTrailAppendOnly;",
        false },
};

// Every tamper kind tried with the real sqlite3 shell is refused by the database or seen by the
// trail's check (the one the Audit Trail window and kinmora-admin audit --verify show), and the
// triggers are in place again once the program has opened the file.
TEST_F(Trust, EveryTamperWithTheTrailIsRefusedOrSeen)
{
    int seen = 0, tried = 0;
    for (const Tamper& t : kTampers) {
        SCOPED_TRACE(t.name);
        const QString file = path(QStringLiteral("kind-%1/hospital.db").arg(++tried));
        QDir().mkpath(QFileInfo(file).absolutePath());
        {
            auto db = test::createHospitalDatabase(file);
            for (int i = 0; i < 4; ++i)
                addPatientWithCard(*db, i);
            ASSERT_TRUE(audit::verify(*db).intact);
        }
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), { QStringLiteral("-bail"), file, QString::fromLatin1(t.sql) });
        ASSERT_TRUE(shell.waitForFinished(30000));
        const bool shellRefused = shell.exitCode() != 0;
        auto db = EmbeddedOpener::openFile(file);
        const audit::Verification v = audit::verify(*db);
        EXPECT_EQ(shellRefused, t.refused) << QString::fromUtf8(shell.readAllStandardError()).toStdString();
        if (t.refused)
            EXPECT_TRUE(v.intact) << v.problem.toStdString();
        else
            EXPECT_FALSE(v.intact) << "not seen";
        const int triggers = db->query(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' "
                                                      "AND tbl_name = 'tbAuditTrail'"))
                                 .field(0)
                                 .toInt();
        EXPECT_EQ(triggers, 3);
        if ((shellRefused && v.intact) || !v.intact)
            ++seen;
        else
            ADD_FAILURE() << t.name << " went unseen";
    }
    std::printf("tamper kinds refused or detected: %d/%d\n", seen, int(std::size(kTampers)));
}

} // namespace
