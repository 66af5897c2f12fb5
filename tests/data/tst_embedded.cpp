/*
 * Tests the embedded hospital database, which runs catalogued procedures and plain statements on
 * SQLite files and reports failures as numbered DbErrors. The Embedded fixture creates a fresh
 * file in a temporary directory from the test procedures, and the tests call procedures by their
 * text, group work in TransactionGuards and compare the error numbers thrown. Other tests work on
 * the files themselves. They check that missing or foreign files are refused, that a new database
 * appears whole with owner-only permissions, that no output may replace a database file, and that
 * leftovers of killed runs are cleared. The Cursor fixture adds a listing procedure and checks
 * that reading in chunks matches whole Recordsets without blocking the shared connection.
 */
#include "common/ErrorNumber.h"
#include "data/Clock.h"
#include "data/DbError.h"
#include "data/EmbeddedOpener.h"
#include "data/StatementParser.h"

#include "data/OutputGuard.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kinmora;
using kinmora::test::errorNumberOf;

namespace {

// A function-local static, so the procedure directory is read once and every test in this binary
// shares the same catalog.
const ProcedureCatalog& testCatalog()
{
    static const ProcedureCatalog catalog = ProcedureCatalog::fromDirectory(KINMORA_TEST_DATA "/procedures");
    return catalog;
}

class Embedded : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("hospital.db");
        // Each test gets a new file with the full schema and empty tables. Later tests open
        // further connections on path.
        db = EmbeddedOpener::createFile(path, testCatalog());
    }

    // Gives the number of the DbError the statement throws. errorNumberOf gives 0 when nothing is
    // thrown, as checked near the end of this file.
    int errorOf(const QString& text)
    {
        return errorNumberOf([&] { db->execute(text); });
    }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<EmbeddedConnection> db;
};

} // namespace

TEST_F(Embedded, BindsArgumentsAndDefaultsAndKeepsNullApartFromEmpty)
{
    // Arguments bind by position. 'it''s' arrives as it's, 3 fills Number, and Optional, which is
    // not given, comes back NULL.
    Recordset r = db->open("PATIENT_DATA..sp_Test_Echo 'it''s', 3");
    ASSERT_FALSE(r.eof());
    EXPECT_EQ(r.recordCount(), 1);
    EXPECT_EQ(r.field("text").toString(), "it's");
    EXPECT_EQ(r.field("Number").toLongLong(), 3);
    EXPECT_TRUE(r.field("Optional").isNull());

    // The database, schema and procedure names match whatever their case, and the dbo form is
    // accepted. The empty slot between commas takes Number's default of 7, while '' passes an
    // empty string, so Text and Optional are empty but not NULL.
    r = db->open("patient_data.dbo.SP_TEST_ECHO '', , ''");
    EXPECT_FALSE(r.field("Text").isNull());
    EXPECT_EQ(r.field("Text").toString(), "");
    EXPECT_EQ(r.field("Number").toLongLong(), 7);
    EXPECT_FALSE(r.field("Optional").isNull());
    // Once past the last row, reading a field throws. After close, even eof() throws.
    r.moveNext();
    EXPECT_TRUE(r.eof());
    EXPECT_THROW(r.field("Text"), DbError);
    r.close();
    EXPECT_THROW(r.eof(), DbError);
}

TEST_F(Embedded, ReportsNumberedErrorsLikeTheServer)
{
    // Procedures are looked up per database. sp_Test_Echo exists under PATIENT_DATA but not under
    // Inventory, and an unknown database name gives the separate number 911.
    EXPECT_EQ(errorOf("PATIENT_DATA..sp_Nothing 'a'"), err::NoSuchProcedure);
    EXPECT_EQ(errorOf("Inventory.dbo.sp_Test_Echo 'a'"), err::NoSuchProcedure);
    EXPECT_EQ(errorOf("Elsewhere..sp_Test_Echo 'a'"), 911);
    EXPECT_EQ(errorOf("PATIENT_DATA..sp_Test_Echo"), err::MissingParameter);
    EXPECT_EQ(errorOf("PATIENT_DATA..sp_Test_Echo 'a', 1, 2, 3"), err::TooManyArguments);
    // Two arguments without a comma between them are a syntax error, not two arguments.
    EXPECT_EQ(errorOf("PATIENT_DATA..sp_Test_Echo 'a' 'b'"), err::SyntaxError);
    // tbMaster lives in the patient data, so naming it in the Inventory database is an invalid
    // object.
    EXPECT_EQ(errorOf("Select HospNum from Inventory..tbMaster Where LastName = 'a' And FirstName = 'b' And "
                      "MiddleName = 'c'"),
        err::InvalidObject);
    try {
        db->execute("PATIENT_DATA..sp_Nothing");
    } catch (const DbError& e) {
        // The message names the procedure as it was written, in the wording SQL Server uses.
        EXPECT_EQ(e.description(), "Could not find stored procedure 'PATIENT_DATA..sp_Nothing'.");
    }
}

TEST_F(Embedded, AProcedureThatFailsHalfWayLeavesNothingBehind)
{
    // The trailing 1 makes the procedure fail after it has started writing. Its own work is
    // undone, so tbMaster stays at 0 rows.
    EXPECT_THROW(db->execute("PATIENT_DATA..sp_Test_AddTwice 'A1', 1"), DbError);
    EXPECT_EQ(db->query("SELECT COUNT(*) FROM tbMaster").field(0).toInt(), 0);

    // Inside the caller's transaction the failing call is undone, the rest stays the caller's to decide.
    {
        // B1 adds two rows. C1 fails, and only C1's rows are undone, so the commit keeps B1's two
        // rows and the count is 2.
        TransactionGuard tx(*db);
        db->execute("PATIENT_DATA..sp_Test_AddTwice 'B1'");
        EXPECT_THROW(db->execute("PATIENT_DATA..sp_Test_AddTwice 'C1', 1"), DbError);
        tx.commit();
    }
    EXPECT_EQ(db->query("SELECT COUNT(*) FROM tbMaster").field(0).toInt(), 2);
    {
        // The guard goes out of scope without commit, so D1's two rows are rolled back and the
        // count stays 2.
        TransactionGuard tx(*db);
        db->execute("PATIENT_DATA..sp_Test_AddTwice 'D1'");
    } // not committed: rolled back
    EXPECT_EQ(db->query("SELECT COUNT(*) FROM tbMaster").field(0).toInt(), 2);
}

TEST_F(Embedded, PlainStatementsAndTheInventorySchema)
{
    db->exec("INSERT INTO tbHospitalInfo VALUES ('ST. LUKE', 'MANILA', 'APPSRV', 1.5)");
    db->exec("INSERT INTO tbMaster (HospNum, LastName, FirstName, MiddleName) VALUES ('1', 'O''NEIL', 'ANA', '')");
    // The clock is fixed only around the open, so CurDate is predictable. It is reset at once
    // because the setting is shared by everything that runs afterwards.
    Clock::setFixed(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    Recordset info = db->open(Statement::hospitalInfo());
    Clock::reset();
    EXPECT_EQ(info.text("Company"), "ST. LUKE");
    EXPECT_EQ(info.field("AdditionalRate").toDouble(), 1.5);
    EXPECT_EQ(info.text("CurDate"), "2026-01-02 03:04:05");

    // The patient starts with an empty card number. giveCardNumber sets it, here to "1", and an
    // unknown HospNum gives no row at all rather than an empty one.
    EXPECT_EQ(db->open(Statement::cardNumber("1")).text("CardNumber"), "");
    db->execute(Statement::giveCardNumber("1"));
    EXPECT_EQ(db->open(Statement::cardNumber("1")).text("CardNumber"), "1");
    EXPECT_EQ(db->open(Statement::cardNumber("2")).recordCount(), 0);
    // The apostrophe in O'NEIL is quoted by the Statement builder, so it matches the row inserted
    // as 'O''NEIL'.
    EXPECT_EQ(db->open(Statement::hospNumByNames("O'NEIL", "ANA", "")).text("HospNum"), "1");

    // An Inventory procedure writes to its own schema, read back as inventory.tbStockCard.
    db->execute("Inventory.dbo.sp_Test_AddStock 'today'");
    EXPECT_EQ(db->query("SELECT Stored FROM inventory.tbStockCard").field(0).toString(), "today");
}

TEST_F(Embedded, TwoConnectionsWriteOneFile)
{
    // Two connections on one file alternate writes. 20 rounds × 2 connections × 2 rows per call
    // gives the 80 rows both must see.
    auto other = EmbeddedOpener::openFile(path, testCatalog());
    for (int i = 0; i < 20; ++i) {
        db->execute(QStringLiteral("PATIENT_DATA..sp_Test_AddTwice 'A%1'").arg(i));
        other->execute(QStringLiteral("PATIENT_DATA..sp_Test_AddTwice 'B%1'").arg(i));
    }
    EXPECT_EQ(db->query("SELECT COUNT(*) FROM tbMaster").field(0).toInt(), 80);
    EXPECT_EQ(other->query("SELECT COUNT(*) FROM tbMaster").field(0).toInt(), 80);
}

TEST(EmbeddedFiles, MissingOrForeignFilesGiveClearErrors)
{
    QTemporaryDir dir;
    try {
        EmbeddedOpener::openFile(dir.filePath("none.db"), testCatalog());
        FAIL();
    } catch (const DbError& e) {
        // A missing file is refused rather than created by opening it.
        EXPECT_EQ(e.number(), err::DatabaseFile);
        EXPECT_TRUE(e.description().contains("does not exist"));
    }
    QFile junk(dir.filePath("junk.db"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' make a file that is not an SQLite database, so opening it must fail with a
    // DbError.
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    EXPECT_THROW(EmbeddedOpener::openFile(junk.fileName(), testCatalog()), DbError);
}

TEST(EmbeddedFiles, ANewDatabaseNeverOverwritesAnInventoryLeftBehind)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("hospital.db");
    // inventoryPath names the companion file of the database. create must refuse when that file
    // exists, leave its content as it was, and leave no main file.
    QFile ledger(EmbeddedConnection::inventoryPath(path));
    ASSERT_TRUE(ledger.open(QIODevice::WriteOnly));
    ledger.write("the stock-card ledger");
    ledger.close();
    EXPECT_THROW(EmbeddedOpener::createFile(path, testCatalog()), DbError);
    ASSERT_TRUE(ledger.open(QIODevice::ReadOnly));
    EXPECT_EQ(ledger.readAll(), "the stock-card ledger");
    EXPECT_FALSE(QFile::exists(path));
}

// ---- Transactions ----

TEST_F(Embedded, ACommitThatFailsLeavesTheTransactionForTheGuardToRollBack)
{
    // The key is DEFERRABLE INITIALLY DEFERRED, so the missing parent is found only at COMMIT, not
    // at the INSERT.
    db->exec("CREATE TABLE tParent (ID INTEGER PRIMARY KEY)");
    db->exec("CREATE TABLE tChild (ID INTEGER PRIMARY KEY, "
             "ParentID INTEGER REFERENCES tParent (ID) DEFERRABLE INITIALLY DEFERRED)");
    {
        TransactionGuard tx(*db);
        db->exec("INSERT INTO tChild VALUES (1, 99)");
        // The deferred key is checked at COMMIT, which fails: the transaction is still open.
        EXPECT_EQ(errorNumberOf([&] { tx.commit(); }), err::DuplicateKey);
        EXPECT_TRUE(db->inTransaction());
        // sqlite3_get_autocommit returns 0 while the handle has an open transaction. The wrapper
        // and SQLite must agree that it is still open.
        EXPECT_FALSE(sqlite3_get_autocommit(db->handle()));
    }
    // The guard rolled it back; the next statement runs in autocommit and another connection
    // sees its row at once.
    EXPECT_FALSE(db->inTransaction());
    EXPECT_TRUE(sqlite3_get_autocommit(db->handle()));
    // In autocommit the row is committed at once. A second connection sees it, and sees that the
    // rolled-back child row is gone.
    db->exec("INSERT INTO tParent VALUES (5)");
    auto other = EmbeddedOpener::openFile(path, testCatalog());
    EXPECT_EQ(other->query("SELECT COUNT(*) FROM tParent").field(0).toInt(), 1);
    EXPECT_EQ(other->query("SELECT COUNT(*) FROM tChild").field(0).toInt(), 0);
    // With nothing open, a rollback or a commit is itself an error, each with its own number.
    EXPECT_EQ(errorNumberOf([&] { db->rollbackTrans(); }), err::RollbackWithoutBegin);
    EXPECT_EQ(errorNumberOf([&] { db->commitTrans(); }), err::CommitWithoutBegin);

    // A call's own transaction whose COMMIT fails is rolled back with it.
    EXPECT_EQ(errorNumberOf([&] { db->exec("INSERT INTO tChild VALUES (3, 98)"); }), err::DuplicateKey);
    EXPECT_TRUE(sqlite3_get_autocommit(db->handle()));
    EXPECT_EQ(db->query("SELECT COUNT(*) FROM tChild").field(0).toInt(), 0);
}

TEST_F(Embedded, ASecondWriterMakesTheDatabaseBusyWithTheNumberedMessage)
{
    // A short busy timeout, so the attempts below give up quickly instead of waiting on the other
    // writer.
    db->setBusyTimeout(50);
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
    const SqliteDb holder(raw);
    // BEGIN IMMEDIATE on a second, raw handle takes the write lock and holds it until the COMMIT
    // further down.
    ASSERT_EQ(sqlite3_exec(raw, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
    // A begin, a procedure and a plain write must each fail with Busy, say "busy" and not
    // "locked", and leave no transaction open behind them.
    for (const auto& attempt : std::initializer_list<std::function<void()>> {
             [&] { db->beginTrans(); },
             [&] { db->execute("PATIENT_DATA..sp_Test_AddTwice 'A1'"); },
             [&] { db->exec("INSERT INTO tbMaster (HospNum) VALUES ('H2')"); },
         }) {
        try {
            attempt();
            FAIL() << "a write went through while another writer held the database";
        } catch (const DbError& e) {
            EXPECT_EQ(e.number(), err::Busy);
            EXPECT_TRUE(e.description().startsWith("The hospital database is busy")) << e.description().toStdString();
            EXPECT_FALSE(e.description().contains("locked")) << e.description().toStdString();
        }
        EXPECT_FALSE(db->inTransaction());
    }
    // Once the raw writer commits, the same procedure succeeds inside a guard.
    ASSERT_EQ(sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    TransactionGuard tx(*db);
    db->execute("PATIENT_DATA..sp_Test_AddTwice 'A1'");
    tx.commit();
}

// ---- The files ----

TEST(EmbeddedFiles, AForeignDatabaseIsRefusedBeforeAnythingInItChanges)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("other.db");
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
        const SqliteDb other(raw);
        ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE accounts (id INTEGER)", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    QFile ledger(EmbeddedConnection::inventoryPath(path));
    ASSERT_TRUE(ledger.open(QIODevice::WriteOnly));
    ledger.close();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    try {
        EmbeddedOpener::openFile(path, testCatalog());
        FAIL() << "a foreign database was opened";
    } catch (const DbError& e) {
        EXPECT_EQ(e.number(), err::DatabaseFile);
        EXPECT_TRUE(e.description().contains("is not a Kinmora hospital database")) << e.description().toStdString();
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before); // the journal mode (bytes 18 and 19) among the rest
    // Opening must not have started write-ahead logging on the foreign file.
    EXPECT_FALSE(QFile::exists(path + "-wal"));
}

TEST(EmbeddedFiles, ANewDatabaseAppearsOnlyWhenCompleteAndOnlyItsOwnerReadsIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("hospital.db");
    const QDir folder(dir.path());
    // Hidden and system entries are listed too, so dot-named temporary files and journals count.
    const auto everything = [&] { return folder.entryList(QDir::Files | QDir::Hidden | QDir::System); };

    // A failure part way (a full disk, a kill) leaves no file behind: init can simply run again.
    EXPECT_THROW(EmbeddedOpener::createFile(path, testCatalog(),
                     [](EmbeddedConnection& c) {
                         // The callback writes and then throws, as a full disk would. Afterwards
                         // the folder must be empty: no half-made database, inventory or journal.
                         c.exec("INSERT INTO tbMaster (HospNum) VALUES ('H1')");
                         throw DbError(err::Engine, "disk full");
                     }),
        DbError);
    EXPECT_EQ(everything(), QStringList());

    // umask is set to 0 so the modes checked below come from the code, not from the process's
    // mask. It is restored right after.
    const mode_t old = ::umask(0);
    auto db = EmbeddedOpener::createFile(
        path, testCatalog(), [](EmbeddedConnection& c) { c.exec("INSERT INTO tbMaster (HospNum) VALUES ('H1')"); });
    ::umask(old);
    EXPECT_EQ(db->query("SELECT COUNT(*) FROM tbMaster").field(0).toInt(), 1);
    for (const QString& f : everything()) {
        struct stat st
        {
        };
        ASSERT_EQ(::stat(folder.filePath(f).toUtf8().constData(), &st), 0);
        // Every file left in the folder, the inventory included, must have exactly mode 0600.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << f.toStdString();
    }
    EXPECT_TRUE(everything().contains("hospital.db"));
    EXPECT_TRUE(everything().contains("hospital.inventory.db"));
    // Nothing but the database's own files may remain. Temporary names used while creating it must
    // be gone.
    for (const QString& f : everything())
        EXPECT_TRUE(f.startsWith("hospital.")) << f.toStdString();
}

TEST(EmbeddedFiles, NoOutputReplacesAFileOfTheDatabase)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("hospital.db");
    auto db = EmbeddedOpener::createFile(path, testCatalog());
    // Paths that reach a database file indirectly are set up: a symlink to the database, dangling
    // links, a hard link to the inventory, and an unrelated SQLite file.
    ASSERT_EQ(::symlink(path.toUtf8().constData(), dir.filePath("link.pdf").toUtf8().constData()), 0);
    // Links to files that do not exist (yet): the database's -journal, a file somewhere else.
    ASSERT_EQ(
        ::symlink((path + "-journal").toUtf8().constData(), dir.filePath("dangling.pdf").toUtf8().constData()), 0);
    ASSERT_EQ(::symlink("/tmp/no-such-folder/x.csv", dir.filePath("dangling.csv").toUtf8().constData()), 0);
    ASSERT_EQ(::link(EmbeddedConnection::inventoryPath(path).toUtf8().constData(),
                  dir.filePath("hard.csv").toUtf8().constData()),
        0);
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(dir.filePath("other.db").toUtf8().constData(), &raw), SQLITE_OK);
        const SqliteDb other(raw);
        sqlite3_exec(raw, "CREATE TABLE t (x)", nullptr, nullptr, nullptr);
    }
    // Every candidate must be refused. These are the path itself, the same path through sub/..,
    // the inventory, -wal and -shm, the symlink, the hard link, a foreign SQLite file, a link into
    // the journal, and a link into a missing folder.
    for (const QString& output : { path, dir.filePath("./sub/../hospital.db"), dir.filePath("hospital.inventory.db"),
             path + "-wal", path + "-shm", dir.filePath("link.pdf"), dir.filePath("hard.csv"), dir.filePath("other.db"),
             dir.filePath("dangling.pdf"), dir.filePath("dangling.csv") }) {
        // sub is created so that ./sub/../hospital.db resolves to the database path.
        QDir().mkpath(dir.filePath("sub"));
        EXPECT_EQ(errorNumberOf([&] { checkOutputPath(output); }), err::OutputWouldReplaceDatabase)
            << output.toStdString();
    }
    // An ordinary new name in the same folder passes with 0.
    EXPECT_EQ(errorNumberOf([&] { checkOutputPath(dir.filePath("report.pdf")); }), 0);
    // Once the database is closed its name is free again, but a database file is still refused.
    db.reset();
    EXPECT_EQ(errorNumberOf([&] { checkOutputPath(path); }), err::OutputWouldReplaceDatabase);
    // With the database closed, its -wal name no longer belongs to an open database and is
    // accepted. The main file is still a database file and stays refused.
    EXPECT_EQ(errorNumberOf([&] { checkOutputPath(path + "-wal"); }), 0);
}

// What a killed run left (a database being created, a backup being written) goes at the next
// run, once its process is gone; the files of a run still going stay.
TEST(EmbeddedFiles, LeftoversOfAKilledRunAreRemovedAtTheNextRun)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("hospital.db");
    // The database is created and closed at once, so openFile below is the next run.
    EmbeddedOpener::createFile(path, testCatalog()).reset();
    QProcess gone;
    gone.start("true");
    ASSERT_TRUE(gone.waitForFinished());
    // The PID of a process that has already ended. When processId() is not positive, a fixed large
    // number is used in its place.
    const QString dead = QString::number(gone.processId() > 0 ? gone.processId() : 999999);
    const QString alive = QString::number(::getpid());
    // Leftovers carry the dead PID. Kept files carry this live process's PID, a suffix that is not
    // a PID, or an unrelated name.
    const QStringList leftovers = { ".hospital.new-" + dead + ".db", ".hospital.new-" + dead + ".inventory.db-wal",
        "copy.db.part-" + dead, "copy.inventory.db.part-" + dead + "-journal" };
    const QStringList kept
        = { ".hospital.new-" + alive + ".db", "copy.db.part-" + alive, "copy.db.part-notes.txt", "hospital.db.bak" };
    for (const QString& f : leftovers + kept) {
        QFile file(dir.filePath(f));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << f.toStdString();
    }
    // Opening the database clears its own creation leftovers. removeLeftovers on copy.db clears
    // that backup's .part files.
    EmbeddedOpener::openFile(path, testCatalog()).reset();
    removeLeftovers(dir.filePath("copy.db"));
    for (const QString& f : leftovers)
        EXPECT_FALSE(QFile::exists(dir.filePath(f))) << f.toStdString();
    for (const QString& f : kept)
        EXPECT_TRUE(QFile::exists(dir.filePath(f))) << f.toStdString();
}

namespace {

// The test procedures plus one that lists the master file: it checks its argument first (as the
// report procedures do) and can fail part way through its rows.
const ProcedureCatalog& cursorCatalog()
{
    // Built once. Beyond the directory's procedures it adds sp_Test_List, which raises 50020
    // before any row when Prefix is empty, and 50021 on the row whose HospNum equals FailAt.
    static const ProcedureCatalog catalog = [] {
        ProcedureCatalog c = ProcedureCatalog::fromDirectory(KINMORA_TEST_DATA "/procedures");
        c.add(ProcedureCatalog::parse(QStringLiteral("sp_Test_List"),
            QStringLiteral(
                "-- @param Prefix\n-- @param FailAt = ''\n"
                "SELECT kn_raise(50020, 'No prefix was given.') WHERE IFNULL(@Prefix, '') = '';\n"
                "SELECT HospNum, LastName, CardNumber,\n"
                "       CASE WHEN HospNum = @FailAt THEN kn_raise(50021, 'Stopped at ' || HospNum) END AS Flag\n"
                "FROM tbMaster WHERE HospNum LIKE @Prefix || '%' ORDER BY HospNum;")));
        return c;
    }();
    return catalog;
}

class Cursor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("hospital.db");
        db = EmbeddedOpener::createFile(path, cursorCatalog());
        // Inserts 25 rows, A001 to A025. Every third one (A003, A006, …) has a NULL CardNumber.
        db->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 25) "
                 "INSERT INTO tbMaster (HospNum, LastName, CardNumber) "
                 "SELECT printf('A%03d', i), 'NAME' || i, CASE WHEN i % 3 = 0 THEN NULL ELSE 'C' || i END FROM n");
    }

    // All rows of a cursor, read `chunk` at a time; the error number, or 0.
    static int drain(RowCursor& cursor, int chunk, QList<QVariantList>& rows)
    {
        try {
            // fetch appends up to chunk rows and returns false once nothing is left. An error
            // thrown mid-read ends the loop with its number.
            while (cursor.fetch(chunk, rows)) { }
        } catch (const DbError& e) {
            return e.number();
        }
        return 0;
    }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<EmbeddedConnection> db;
};

} // namespace

TEST_F(Cursor, GivesTheRowsColumnsNullsAndErrorsOfOpen)
{
    const QStringList statements {
        "PATIENT_DATA..sp_Test_List 'A'", // 25 rows, NULLs among them
        "PATIENT_DATA..sp_Test_List 'A01'",
        "PATIENT_DATA..sp_Test_List 'Z'", // no rows
        "PATIENT_DATA..sp_Test_Echo 'it''s', 3",
        "PATIENT_DATA..sp_Test_List ''", // kn_raise before the result
        "PATIENT_DATA..sp_Test_List 'A', 'A007'", // kn_raise among the rows
        "PATIENT_DATA..sp_Test_List", // missing argument
        "PATIENT_DATA..sp_Test_List 'A', 'B', 'C'",
        "PATIENT_DATA..sp_Nothing 'a'",
        "Elsewhere..sp_Test_List 'A'",
        "Inventory.dbo.sp_Test_List 'A'",
    };
    QList<Statement> calls;
    for (const QString& text : statements)
        calls.append(StatementParser::parse(text));
    // A Statement built by code rather than parsed from text goes through the same comparison.
    calls.append(Statement::cardNumber("A002"));
    for (const Statement& statement : calls) {
        SCOPED_TRACE(statement.toText().toStdString());
        int openError = 0;
        Recordset whole;
        try {
            whole = db->open(statement);
        } catch (const DbError& e) {
            openError = e.number();
        }
        // Chunk sizes of 1, 4 and 1000 read row by row, across chunk edges, and all at once.
        for (int chunk : { 1, 4, 1000 }) {
            int cursorError = 0;
            QList<QVariantList> rows;
            std::unique_ptr<RowCursor> cursor;
            // An error may come when the cursor opens or only while fetching. Either way its
            // number must equal the one open gave.
            try {
                cursor = db->openCursor(statement);
            } catch (const DbError& e) {
                cursorError = e.number();
            }
            if (cursor) {
                if (openError == 0) {
                    // Columns are compared only when open succeeded, since a failed open leaves no
                    // columns to compare.
                    EXPECT_EQ(cursor->columns(), whole.columns());
                }
                cursorError = drain(*cursor, chunk, rows);
                EXPECT_FALSE(cursor->fetch(chunk, rows)); // stays at the end
            }
            EXPECT_EQ(cursorError, openError);
            if (openError == 0) {
                ASSERT_EQ(rows.size(), whole.rows().size());
                for (int r = 0; r < rows.size(); ++r) {
                    for (int c = 0; c < rows[r].size(); ++c) {
                        // Nullness is compared on its own as well as the value, so a NULL in one
                        // result cannot pass for a value in the other.
                        EXPECT_EQ(rows[r][c].isNull(), whole.value(r, c).isNull());
                        EXPECT_EQ(rows[r][c], whole.value(r, c));
                    }
                }
            }
        }
    }
}

TEST_F(Cursor, AHalfReadCursorAndTheSharedConnectionDoNotDisturbEachOther)
{
    const Statement list = StatementParser::parse("PATIENT_DATA..sp_Test_List 'A'");
    auto cursor = db->openCursor(list);
    QList<QVariantList> rows;
    // Five of the 25 rows are read, and the cursor is left half-read while the connection goes on
    // below.
    ASSERT_TRUE(cursor->fetch(5, rows));

    // The clerk goes on working: the same procedure, a transaction that writes, a writer procedure.
    EXPECT_EQ(db->open(list).recordCount(), 25);
    {
        TransactionGuard guard(*db);
        db->exec("UPDATE tbMaster SET LastName = 'CHANGED' WHERE HospNum = 'A020'");
        db->exec("INSERT INTO tbMaster (HospNum, LastName) VALUES ('A999', 'NEW')");
        // Inside the transaction a cursor reads through the shared connection and sees its changes.
        auto inside = db->openCursor(list);
        QList<QVariantList> insideRows;
        EXPECT_EQ(drain(*inside, 7, insideRows), 0);
        // 26 rows: the 25 plus A999, inserted uncommitted by the same transaction.
        EXPECT_EQ(insideRows.size(), 26);
        guard.commit();
    }
    // A procedure that writes cannot stream from a read-only handle: it runs whole, and writes.
    auto writer = db->openCursor(StatementParser::parse("PATIENT_DATA..sp_Test_AddTwice 'A500'"));
    QList<QVariantList> written;
    EXPECT_EQ(drain(*writer, 10, written), 0);
    // 28 rows: 26 plus the two that sp_Test_AddTwice wrote, so the writer really ran.
    EXPECT_EQ(db->open(list).recordCount(), 28);

    // The first cursor finishes on the rows as they were when it opened.
    EXPECT_EQ(drain(*cursor, 3, rows), 0);
    // The first cursor still yields 25 rows and the old NAME20 for A020, the twentieth row,
    // despite the update and inserts since it opened.
    ASSERT_EQ(rows.size(), 25);
    EXPECT_EQ(rows[19][1].toString(), "NAME20");
    EXPECT_EQ(rows.last()[0].toString(), "A025");

    // A cursor dropped half-read leaves nothing locked: a writer still gets through at once.
    auto dropped = db->openCursor(list);
    QList<QVariantList> some;
    ASSERT_TRUE(dropped->fetch(2, some));
    dropped.reset();
    // A short command timeout, so a lock left by the dropped cursor would show as a failure
    // instead of a long wait.
    db->setCommandTimeout(1);
    EXPECT_NO_THROW(db->exec("DELETE FROM tbMaster WHERE HospNum LIKE 'A5%'"));
    // A TRUNCATE checkpoint also succeeds, which a reader still open on the file would hold up.
    EXPECT_NO_THROW(db->runScript("PRAGMA wal_checkpoint(TRUNCATE)"));
}

// A cursor may read on the handle an earlier cursor finished with, but always on the files as
// they are when it opens; two cursors open at once each read on their own.
TEST_F(Cursor, ACursorAfterAnotherReadsTheRowsAsTheyAreNow)
{
    const Statement list = StatementParser::parse("PATIENT_DATA..sp_Test_List 'A'");
    QList<QVariantList> rows;
    // The temporary cursor is drained in full and destroyed at the end of the statement.
    EXPECT_EQ(drain(*db->openCursor(list), 100, rows), 0);
    EXPECT_EQ(rows.size(), 25);

    db->exec("INSERT INTO tbMaster (HospNum, LastName) VALUES ('A998', 'LATER')");
    rows.clear();
    EXPECT_EQ(drain(*db->openCursor(list), 100, rows), 0);
    ASSERT_EQ(rows.size(), 26);
    // A second cursor sees the row inserted after the first one finished.
    EXPECT_EQ(rows.last()[1].toString(), "LATER");

    auto a = db->openCursor(list);
    auto b = db->openCursor(list);
    QList<QVariantList> fromA, fromB;
    // A bitwise | rather than || makes both cursors fetch every round. With ||, b would wait until
    // a ran dry. Taking 4 and 3 rows at a time, they interleave until both hold all 26.
    while (a->fetch(4, fromA) | b->fetch(3, fromB)) { }
    EXPECT_EQ(fromA.size(), 26);
    EXPECT_EQ(fromB.size(), 26);
}
