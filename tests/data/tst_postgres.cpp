// The PostgreSQL backend against a real server that this test program starts for itself.
#include "common/ErrorNumber.h"
#include "common/PostgresServer.h"
#include "data/Clock.h"
#include "data/DbError.h"
#include "data/EmbeddedOpener.h"
#include "data/PostgresConnection.h"
#include "data/ProcedureCatalog.h"
#include "data/hospital/PostgresSetup.h"
#include "data/rules/NameSound.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace kinmora;
using kinmora::test::errorNumberOf;
using kinmora::test::PostgresServer;

namespace {

// Fixture giving each test its own new database on the shared server, seeded with two patients and
// read under a fixed clock. TearDown undoes both, so the tests do not depend on one another's rows
// or on the real time.
class Postgres : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The server is shared by every test in the program; only the database created below
        // belongs to this test.
        server = PostgresServer::shared();
        KINMORA_REQUIRE_POSTGRES(server);
        // The fixed clock is what makes the ledger's Stored column come back as exactly 2026-12-13
        // 10:30:00 in CardAndLedgerRowAreOneTransaction.
        Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(10, 30)));
        name = server->createDatabase();
        db = server->connect(name);
        // Two seed rows that several tests count on: a full one, and one with a doubled quote in
        // the last name, an empty middle name and a NULL birth date.
        db->exec("INSERT INTO tbMaster (HospNum, LastName, FirstName, MiddleName, BirthDate) VALUES "
                 "('2000001', 'DELA CRUZ', 'JUAN', 'SANTOS', '1980-05-17'), "
                 "('2000002', 'O''BRIEN', 'MARIA', '', NULL)");
    }
    void TearDown() override
    {
        // Both connections are closed before the drop, since PostgreSQL refuses DROP DATABASE
        // while sessions are still open on it.
        db.reset();
        other.reset();
        // The name stays empty when SetUp stopped before createDatabase, and then there is nothing
        // to drop.
        if (server && !name.isEmpty())
            server->dropDatabase(name);
        Clock::reset();
    }

    // Gathers one column of every row as text. An unknown column gives index -1, and QList::value
    // then yields empty strings rather than failing, so the comparison that follows shows the
    // mismatch.
    static QStringList column(const Recordset& r, const char* name)
    {
        QStringList values;
        const int c = r.columnIndex(QString::fromLatin1(name));
        for (const QVariantList& row : r.rows())
            values << row.value(c).toString();
        return values;
    }
    // Reads the first field of the first row as an int, as used with count(*) queries.
    int count(const QString& sql) { return db->query(sql).field(0).toInt(); }

    PostgresServer* server = nullptr;
    QString name;
    std::unique_ptr<PostgresConnection> db;
    // Second session, opened only by the tests that need another client to hold a lock, end a
    // backend or check what was really committed.
    std::unique_ptr<PostgresConnection> other;
};

} // namespace

// Parses server URLs into host, port and database, checking each field per case.
TEST(PostgresLogon, ReadsServerAddresses)
{
    struct Case
    {
        const char* url;
        const char* host;
        int port;
        const char* database;
    };
    // The cases cover the default port 5432 when none is given, an explicit port, a bracketed IPv6
    // host and a percent-encoded host that decodes to the directory path /tmp/pg.
    for (const Case& c : { Case { "postgresql://dbhost/hospital", "dbhost", 5432, "hospital" },
             Case { "postgresql://10.0.0.5:5433/hospital", "10.0.0.5", 5433, "hospital" },
             Case { "postgres://[::1]:6000/h", "::1", 6000, "h" },
             Case { "postgresql://%2Ftmp%2Fpg:5999/kinmora", "/tmp/pg", 5999, "kinmora" } }) {
        const PostgresLogon l = PostgresLogon::fromUrl(QString::fromLatin1(c.url));
        EXPECT_EQ(l.host, QString::fromLatin1(c.host)) << c.url;
        EXPECT_EQ(l.port, c.port) << c.url;
        EXPECT_EQ(l.database, QString::fromLatin1(c.database)) << c.url;
        // Round trip: the URL built back from a parsed logon must parse to the same host.
        EXPECT_EQ(PostgresLogon::fromUrl(l.url()).host, l.host) << c.url;
    }
    // Each rejected form: no scheme, no database, an empty database, an empty host, a port above
    // 65535, a non-numeric port, and a query string. All must fail with InvalidArgument.
    for (const char* bad : { "dbhost/hospital", "postgresql://dbhost", "postgresql://dbhost/", "postgresql://:5432/x",
             "postgresql://dbhost:99999/x", "postgresql://dbhost:abc/x", "postgresql://h/db?sslmode=disable" })
        EXPECT_EQ(errorNumberOf([&] { PostgresLogon::fromUrl(QString::fromLatin1(bad)); }), err::InvalidArgument)
            << bad;
}

// Maps server SQLSTATE codes to the program's error numbers.
TEST(PostgresErrors, ServerStatesKeepTheProgramsNumbers)
{
    struct Case
    {
        const char* state;
        bool broken;
        int number;
    };
    // The program's own KN codes keep their digits with 50000 added, so KN110 becomes 50110. A
    // lock wait and a deadlock both become Busy. An empty state on a broken connection counts as
    // lost. An unknown state becomes Unspecified.
    for (const Case& c :
        { Case { "KN110", false, 50110 }, Case { "KN142", false, 50142 }, Case { "22007", false, err::DateConversion },
            Case { "42883", false, err::NoSuchProcedure }, Case { "42P01", false, err::InvalidObject },
            Case { "55P03", false, err::Busy }, Case { "40P01", false, err::Busy },
            Case { "57014", false, err::Timeout }, Case { "23505", false, err::DuplicateKey },
            Case { "57P01", false, err::ConnectionLost }, Case { "08006", false, err::ConnectionLost },
            Case { "", true, err::ConnectionLost }, Case { "XX000", false, err::Unspecified } })
        EXPECT_EQ(PostgresConnection::toDbError(QString::fromLatin1(c.state), QStringLiteral("m"), c.broken).number(),
            c.number)
            << c.state;
}

TEST_F(Postgres, CallsBindTheirValuesAndLeaveSkippedArgumentsToTheirDefaults)
{
    // A text that would end the statement if it were written into the SQL is only a name.
    const QString hostile = QStringLiteral("X'); DROP TABLE patient_data.tbmaster; --");
    // Arguments in order: an empty hospital number, the quoted text as last name, a first name,
    // two skipped arguments and a barangay.
    db->execute(Statement::call("PATIENT_DATA..sp_Card_RegisterNewHospNum")
                    .text("")
                    .text(hostile)
                    .text("ANA")
                    .empty()
                    .empty()
                    .text("BRGY. 1"));
    // Three rows means exactly one patient was added and the quote and semicolon in the name did
    // not end the statement.
    EXPECT_EQ(count("SELECT count(*) FROM tbMaster"), 3);
    // This text form carries its values inside the statement, so the quotes of the name are
    // doubled by hand.
    const Recordset found
        = db->open(QStringLiteral("PATIENT_DATA..sp_Card_CheckExistHospNum '%1', 'ANA', '', '  /  /    '")
                       .arg(QString(hostile).replace("'", "''")));
    // The new patient is the only match, under the number 1000001.
    EXPECT_EQ(column(found, "HospNum"), QStringList { "1000001" });
    // The skipped middle name and street come back empty, and Gender is "M" though the call never
    // passed one.
    EXPECT_EQ(db->query("SELECT MiddleName, HouseStreet, Barangay, Gender FROM tbMaster WHERE FirstName = 'ANA'")
                  .rows()
                  .value(0),
        QVariantList({ "", "", "BRGY. 1", "M" }));
    // Left to its default in the middle of a call: named notation from there on.
    EXPECT_EQ(column(db->open(QStringLiteral("PATIENT_DATA..sp_Card_MasterSearch 'o''brien', , , , '0'")), "HospNum"),
        QStringList { "2000002" });
}

// Each failing statement must report its own error number rather than a generic one.
TEST_F(Postgres, ErrorsKeepTheirNumbers)
{
    struct Case
    {
        const char* statement;
        int number;
    };
    for (const Case& c : {
             // The cases cover an unknown procedure, a known procedure called in the wrong
             // database, an unknown database, one argument too many, a missing required one, then
             // the procedures' own checks: status, membership, a 30 February birth date, category
             // and an unreadable date.
             Case { "PATIENT_DATA..sp_NoSuchProcedure '1'", err::NoSuchProcedure },
             Case { "Inventory..sp_Card_PatientName '1'", err::NoSuchProcedure },
             Case { "MASTERDB..sp_Card_PatientName '1'", err::NoSuchDatabase },
             Case { "PATIENT_DATA..sp_Card_PatientName '1', '2'", err::TooManyArguments },
             Case { "PATIENT_DATA..sp_Card_UpdateStatus '2000001'", err::MissingParameter },
             Case { "PATIENT_DATA..sp_Card_UpdateStatus '2000001', '7'", err::InvalidStatus },
             Case { "PATIENT_DATA..sp_Card_UpdateStatus '2000001', '1'", err::NotAMember },
             Case { "PATIENT_DATA..sp_Card_RegisterNewHospNum '', 'A', 'B', '', '', '', '', 'M', '02/30/2001'",
                 err::InvalidBirthDate },
             Case { "PATIENT_DATA..sp_Card_RegisteredMembers 'X'", err::InvalidCategory },
             Case { "PATIENT_DATA..sp_Card_RptPrintHospitalCard 'E1', '2/30/2026', '2026-03-01'", err::DateConversion },
         })
        EXPECT_EQ(errorNumberOf([&] { db->execute(QString::fromLatin1(c.statement)); }), c.number) << c.statement;
    // The code look-up reads whole tables by name, in any letter case.
    EXPECT_EQ(errorNumberOf([&] { db->open(Statement::table("PATIENT_DATA..tbNoSuchTable")); }), err::InvalidObject);
    // Mixed letter case in both the database and the table name still finds the zip code table.
    const Recordset zips = db->open(Statement::table("Patient_Data..TBZIPCODES"));
    EXPECT_GT(zips.recordCount(), 10);
    EXPECT_GE(zips.columnIndex("ZipCode"), 0);
}

TEST_F(Postgres, CardAndLedgerRowAreOneTransaction)
{
    // Gives the card number and writes the matching ledger row, as printing a card does. Both must
    // land together or not at all.
    const auto printCard = [&] {
        db->execute(Statement::giveCardNumber("2000001"));
        Statement ledger = Statement::call("Inventory.dbo.Drug_AddStockCard").text("CS").text("2000001");
        // "CS" and the hospital number, then the texts 3 to 33, make 33 arguments, so the last
        // value column holds "33".
        for (int i = 3; i <= 33; ++i)
            ledger.text(QString::number(i));
        db->execute(ledger);
    };
    {
        // The guard is never committed, so leaving the block rolls both the card number and the
        // ledger row back.
        TransactionGuard tx(*db);
        printCard();
        // A failed call inside the transaction leaves it usable.
        EXPECT_EQ(errorNumberOf([&] { db->execute(QStringLiteral("PATIENT_DATA..sp_Card_UpdateStatus 'x', '9'")); }),
            err::InvalidStatus);
    } // rolled back
    // Neither statement of the rolled-back block is left: no ledger rows and no card numbers.
    EXPECT_EQ(count("SELECT count(*) FROM inventory.tbStockCard"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM tbMaster WHERE CardNumber IS NOT NULL"), 0);
    {
        TransactionGuard tx(*db);
        printCard();
        // Only this explicit commit keeps the work; the guard's end after it does nothing more.
        tx.commit();
    }
    EXPECT_EQ(db->query("SELECT HospNum, Value33, Stored FROM inventory.tbStockCard").rows().value(0),
        QVariantList({ "2000001", "33", "2026-12-13 10:30:00" }));
    EXPECT_EQ(count("SELECT count(*) FROM tbMaster WHERE CardNumber = '2000001'"), 1);
}

TEST_F(Postgres, ALostConnectionSaysSoAndKeepsNothingOfItsTransaction)
{
    // The second session is needed to end this connection's backend from outside.
    other = server->connect(name);
    const QString pid = db->query("SELECT pg_backend_pid()").field(0).toString();
    db->beginTrans();
    db->execute(Statement::giveCardNumber("2000001"));
    // Ends the backend of db mid-transaction, after the card number was given but before the
    // ledger row.
    other->query("SELECT pg_terminate_backend(?1::int)", { pid.toInt() });
    const int lost = errorNumberOf([&] {
        // Again 33 arguments: "CS" and the texts 2 to 33. The statement only has to reach the dead
        // connection.
        Statement ledger = Statement::call("Inventory..Drug_AddStockCard").text("CS");
        for (int i = 2; i <= 33; ++i)
            ledger.text(QString::number(i));
        db->execute(ledger);
    });
    EXPECT_EQ(lost, err::ConnectionLost);
    // Rolling back on a lost connection must not throw, so callers can clean up as usual.
    EXPECT_NO_THROW(db->rollbackTrans());
    // The connection stays lost: later calls keep reporting ConnectionLost rather than anything
    // else.
    EXPECT_EQ(errorNumberOf([&] { db->open(QStringLiteral("PATIENT_DATA..sp_Card_PatientName '2000001'")); }),
        err::ConnectionLost);
    // Seen from the surviving session, the card number given in the lost transaction was never
    // committed.
    EXPECT_EQ(other->query("SELECT count(*) FROM tbMaster WHERE CardNumber IS NOT NULL").field(0).toInt(), 0);
}

TEST_F(Postgres, WaitsEndAsBusyTimedOutOrCancelled)
{
    other = server->connect(name);
    // The other session holds a lock on the HospNum sequence row through a no-op update in an open
    // transaction.
    other->beginTrans();
    other->exec("UPDATE tbSequences SET LastValue = LastValue WHERE Name = 'HospNum'");
    // With a 300 busy timeout the registration, which waits on that row, must give up as Busy well
    // under five seconds.
    db->setBusyTimeout(300);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(errorNumberOf(
                  [&] { db->execute(QStringLiteral("PATIENT_DATA..sp_Card_RegisterNewHospNum '', 'REYES', 'MARK'")); }),
        err::Busy);
    EXPECT_LT(t.elapsed(), 5000);
    // Releases the lock before the timeout checks, so they do not wait on it.
    other->rollbackTrans();

    // A command timeout of 1 ends a five-second sleep as Timeout.
    db->setCommandTimeout(1);
    EXPECT_EQ(errorNumberOf([&] { db->query("SELECT pg_sleep(5)"); }), err::Timeout);
    // The timeout is raised again so that only the watcher below can stop the next sleep.
    db->setCommandTimeout(30);
    int asked = 0;
    // The watcher allows the statement while it returns true. asked reaches 3 on the third call,
    // returns false and cancels the sleep, which ends as Cancelled.
    db->watchStatements([&] { return ++asked < 3; });
    t.restart();
    EXPECT_EQ(errorNumberOf([&] { db->query("SELECT pg_sleep(5)"); }), err::Cancelled);
    EXPECT_LT(t.elapsed(), 4000);
    // An empty function removes the watcher, and the connection must still run statements after
    // the cancel.
    db->watchStatements({});
    EXPECT_EQ(db->query("SELECT 1").field(0).toInt(), 1);
}

TEST_F(Postgres, SchemaInstallsAgainWithoutRepeatingAStep)
{
    // The schema is already installed by createDatabase, so a second install applies no steps, yet
    // still reports over 40 functions.
    const PostgresSchemaSummary again = installPostgresSchema(*db);
    EXPECT_TRUE(again.stepsApplied.isEmpty());
    EXPECT_GT(again.functions, 40);
    // The two seed patients survive the second install.
    EXPECT_EQ(count("SELECT count(*) FROM tbMaster"), 2);
    EXPECT_GE(count("SELECT count(*) FROM patient_data.tbSchemaSteps"), 2);
}

// The server-side functions must agree with the C++ rules on every input.
TEST_F(Postgres, SoundKeyAndCloseDatesRulesMatchTheProgramsOwn)
{
    // Names with case and spacing differences, similar-sounding spellings, accents, a hyphen, an
    // apostrophe, blanks and digits.
    for (const char* name : { "DELA CRUZ", "delacruz", "JOHN", "JON", "GONZALES", "GONZALEZ", "CRISTINA", "KRISTINA",
             "VILLANUEVA", "BILLANUEBA", "PHILIP", "FILIP", "O'BRIEN", "Ñino", "Peña-Ybáñez", "CYRUS", "  ", "123",
             "MCCOY", "ASHLEY", "WHITNEY", "JHUN-JHUN" }) {
        const QString n = QString::fromUtf8(name);
        EXPECT_EQ(db->query("SELECT patient_data.kn_sound_key(?1)", { n }).field(0).toString(), rules::nameSoundKey(n))
            << name;
    }
    // Dates with swapped day and month, nearby days, months and years, and an empty entry for a
    // missing date. All 121 ordered pairs are compared.
    const QStringList dates { "", "1980-05-17", "1980-05-18", "1980-17-05", "1981-05-17", "1980-06-17", "1980-11-05",
        "1980-05-11", "1990-05-17", "2001-02-03", "2001-03-02" };
    for (const QString& a : dates) {
        for (const QString& b : dates) {
            // An empty text becomes a NULL argument on the server, matching the invalid QDate that
            // QDate::fromString gives on the C++ side.
            const QVariant va = a.isEmpty() ? QVariant() : QVariant(a);
            const QVariant vb = b.isEmpty() ? QVariant() : QVariant(b);
            EXPECT_EQ(
                db->query("SELECT patient_data.kn_dates_close(?1::text, ?2::text)", { va, vb }).field(0).toInt() == 1,
                rules::birthDatesClose(QDate::fromString(a, Qt::ISODate), QDate::fromString(b, Qt::ISODate)))
                << a.toStdString() << " / " << b.toStdString();
        }
    }
}

namespace {

// Outcome of one run of the admin tool. The code stays -1 when the process did not exit normally.
struct AdminRun
{
    int code = -1;
    QString out;
    QString err;
};

// Runs the admin program as user kinmora and collects its exit code and both output streams.
AdminRun admin(const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGUSER"), QStringLiteral("kinmora"));
    p.setProcessEnvironment(env);
    p.start(QString::fromUtf8(KINMORA_ADMIN), args);
    // Waits up to 300000 ms, five minutes, since init with training data can take a while.
    p.waitForFinished(300000);
    return { p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
        QString::fromUtf8(p.readAllStandardError()) };
}

} // namespace

// The report window reads the All Qualified list through a cursor, which the server gives page by
// page: the pages together are the whole list in its order, also where names tie (a name in
// other letters' case sorts as the same name, then by number) and a page ends inside a tie.
TEST_F(Postgres, TheAllQualifiedListByPagesIsTheWholeListInItsOrder)
{
    // Adds 40 patients. Every third is REYES, the rest CRUZ0 to CRUZ3, and first names alternate
    // between ANA and ana, so many rows tie on name.
    db->exec("INSERT INTO tbMaster (HospNum, LastName, FirstName, MiddleName, BirthDate) "
             "SELECT (2000100 + g)::text, CASE WHEN g % 3 = 0 THEN 'REYES' ELSE 'CRUZ' || (g % 4) END, "
             "CASE WHEN g % 2 = 0 THEN 'ANA' ELSE 'ana' END, '', '1980-01-01' FROM generate_series(1, 40) g");
    // Patients whose g is a multiple of 5 get no admission: 8 of 40, leaving 32 on the qualified
    // list.
    db->exec("INSERT INTO tbAdmissions (AdmissionNum, HospNum, AdmissionDate) "
             "SELECT 'A' || g, (2000100 + g)::text, '2026-01-01' FROM generate_series(1, 40) g WHERE g % 5 <> 0");
    const Statement report = Statement::call(QStringLiteral("Patient_Data.dbo.sp_Card_RptAllQualified"));
    const Recordset whole = db->open(report);
    ASSERT_EQ(whole.recordCount(), 32);
    // Page sizes of one row, seven (pages end inside ties), exactly the list and more than the
    // list.
    for (const int pageSize : { 1, 7, 32, 50 }) {
        SCOPED_TRACE(pageSize);
        auto cursor = db->openCursor(report);
        EXPECT_EQ(cursor->columns(), whole.columns());
        QList<QVariantList> rows;
        int pages = 0;
        // fetch appends each page to rows and returns true only for a full page. With 7, four full
        // pages give 28 rows, then the last 4 rows arrive with false, so pages is 32/7 = 4. With
        // 50 it is 0.
        while (cursor->fetch(pageSize, rows))
            ++pages;
        EXPECT_EQ(rows, whole.rows());
        // Once the list is exhausted, fetching again still returns false.
        EXPECT_FALSE(cursor->fetch(pageSize, rows));
        EXPECT_EQ(pages, 32 / pageSize);
    }
}

TEST(PostgresAdmin, InitSetsUpAnEmptyServerDatabaseAndRunsAgainSafely)
{
    PostgresServer* server = PostgresServer::shared();
    KINMORA_REQUIRE_POSTGRES(server);
    // A plain empty database, so init has to create everything itself.
    server->admin(QStringLiteral("CREATE DATABASE kinmora_init"));
    const QString url = server->url(QStringLiteral("kinmora_init"));

    // First init: installs the schema, adds 120 training patients and stores the hospital name.
    AdminRun r = admin({ "--server", url, "init", "--training-data", "120", "--hospital-name", "ST. TEST HOSPITAL" });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Schema steps applied: 0001_tables, 0002_kept_lists")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Added 120 training patients")) << r.out.toStdString();

    // Reads, on a new connection each time: the hospital name, the patient count, the HospNum
    // sequence, whether zip codes exist, the member count, the qualified count and how many
    // members share their patient's LastKey.
    const auto facts = [&] {
        auto db = server->connect(QStringLiteral("kinmora_init"));
        const Recordset r = db->query(
            "SELECT (SELECT company FROM tbHospitalInfo), (SELECT count(*) FROM tbMaster), "
            "(SELECT LastValue FROM tbSequences WHERE Name = 'HospNum'), (SELECT count(*) FROM tbZipCodes) > 0, "
            "(SELECT count(*) FROM tbMembers), (SELECT count(*) FROM tbAllQualified), "
            "(SELECT count(*) FROM tbMembers m JOIN tbMaster p USING (HospNum) WHERE m.LastKey = p.LastKey)");
        return r.rows().value(0);
    };
    const QVariantList first = facts();
    // 120 patients and the sequence at 1000120 show the training patients took their numbers from
    // the sequence.
    EXPECT_EQ(first.mid(0, 4), QVariantList({ "ST. TEST HOSPITAL", qlonglong(120), qlonglong(1000120), qlonglong(1) }));
    EXPECT_GT(first.value(4).toInt(), 0);
    EXPECT_GT(first.value(5).toInt(), 0);
    EXPECT_EQ(first.value(6), first.value(4)); // the members carry their patients' name keys

    // After an upgrade it runs again: nothing is repeated or lost, the name is kept.
    r = admin({ "--server", url, "init" });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Schema steps applied: none (already up to date)")) << r.out.toStdString();
    EXPECT_EQ(facts(), first);

    // Argument errors exit with 2: a URL without scheme, --db together with --server, and a zip
    // code import against a server.
    EXPECT_EQ(admin({ "--server", "dbhost/kinmora", "init" }).code, 2);
    EXPECT_EQ(admin({ "--server", url, "--db", "x.db", "init" }).code, 2);
    EXPECT_EQ(admin({ "--server", url, "import", "zipcodes", "x.csv" }).code, 2);
    // A database that does not exist exits with 1, and its name appears in the error output.
    const AdminRun missing = admin({ "--server", server->url(QStringLiteral("no_such_database")), "init" });
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.contains("no_such_database")) << missing.err.toStdString();
}

// The result columns of an embedded procedure: those of its last statement that returns columns
// and is not an argument check, as the embedded database reads them.
static QStringList embeddedColumns(sqlite3* db, const QString& sql)
{
    QStringList columns;
    const QByteArray text = sql.toUtf8();
    const char* tail = text.constData();
    // Prepares each statement of the script in turn; next points just past the statement prepared.
    while (tail && *tail) {
        sqlite3_stmt* stmt = nullptr;
        const char* next = nullptr;
        // A prepare failure returns the message as the single column, so the comparison fails and
        // shows why.
        if (sqlite3_prepare_v2(db, tail, -1, &stmt, &next) != SQLITE_OK)
            return { QStringLiteral("cannot prepare: ") + QString::fromUtf8(sqlite3_errmsg(db)) };
        // stmt is null when the rest is only whitespace or comments.
        if (stmt) {
            const int n = sqlite3_column_count(stmt);
            // A lone column whose name begins with kn_raise( in any case counts as an argument
            // check and is skipped.
            const bool check = n == 1 && sqlite3_strnicmp(sqlite3_column_name(stmt, 0), "kn_raise(", 9) == 0;
            if (n > 0 && !check) {
                // A later statement with columns replaces the earlier ones, so the last one wins.
                columns.clear();
                for (int c = 0; c < n; ++c)
                    columns << QString::fromUtf8(sqlite3_column_name(stmt, c));
            }
            sqlite3_finalize(stmt);
        }
        tail = next;
    }
    return columns;
}

TEST_F(Postgres, EveryProcedureHasAFunctionWithItsParametersAndColumns)
{
    // The temporary directory and the embedded file in it go away when the test ends.
    QTemporaryDir dir;
    auto embedded = EmbeddedOpener::createFile(dir.filePath("hospital.db"));
    const ProcedureCatalog& catalog = ProcedureCatalog::builtIn();
    // At least 42 procedures, so an empty catalog cannot pass vacuously.
    ASSERT_GE(catalog.names().size(), 42);
    for (const QString& name : catalog.names()) {
        const Procedure* p = catalog.find(name);
        SCOPED_TRACE(p->name.toStdString());
        // Looks the function up in the schema named after the procedure's database, by lowercased
        // name. Exactly one row also means there are no overloads.
        const Recordset f = db->query(
            "SELECT array_to_string(coalesce(proargnames, '{}'), ','), array_to_string(coalesce(proargmodes::text[], "
            "'{}'), ','), pronargs, pronargdefaults FROM pg_proc pr JOIN pg_namespace n ON n.oid = pr.pronamespace "
            "WHERE n.nspname = ?1 AND pr.proname = ?2",
            { p->database, p->name.toLower() });
        ASSERT_EQ(f.recordCount(), 1);
        const QStringList names = f.field(0).toString().split(',', Qt::SkipEmptyParts);
        const QStringList modes = f.field(1).toString().split(',', Qt::SkipEmptyParts);
        QStringList inputs;
        QStringList outputs;
        // proargmodes is NULL when every argument is an input, so a missing mode counts as input.
        // Mode t marks a returned table column.
        for (int i = 0; i < names.size(); ++i)
            (modes.value(i, QStringLiteral("i")) == QLatin1String("t") ? outputs : inputs) << names[i];
        QStringList expected;
        for (const Procedure::Parameter& param : p->parameters)
            expected << param.name.toLower();
        EXPECT_EQ(inputs, expected);
        // Every argument the embedded procedure lets the caller leave out has its default here too.
        const int firstDefault = f.field(2).toInt() - f.field(3).toInt();
        for (int i = 0; i < p->parameters.size(); ++i)
            if (p->parameters[i].hasDefault)
                EXPECT_GE(i, firstDefault) << p->parameters[i].name.toStdString();
        // The function's table columns must match, in order, what the embedded procedure returns.
        EXPECT_EQ(outputs, embeddedColumns(embedded->handle(), p->sql));
    }
}
