/*
 * Tests the ODBC backend at three depths. First, the SQL Server dialect is checked with no
 * database at all: each Statement must render to the expected text with ? placeholders and bind
 * exactly the expected typed values. Second, the plumbing (binding, NULL against empty text,
 * driver errors, transactions and the connection string) runs through the SQLite ODBC driver on a
 * throwaway fixture file, with FixtureDialect turning procedure calls into SELECTs and INSERTs.
 * Third, the FreeTDS path talks to FakeTdsServer, whose handler answers each request by searching
 * its text and keeps every request, so the tests can check what reached the server and in what
 * order. Suites that need an absent driver are skipped rather than failed.
 */
#include "FakeTdsAuditTrail.h"
#include "FakeTdsServer.h"
#include "OdbcDrivers.h"
#include "common/CaseNames.h"
#include "data/AuditTrail.h"
#include "data/DbError.h"
#include "data/OdbcAudit.h"
#include "data/OdbcConnection.h"

#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <clocale>
#include <gtest/gtest.h>
#include <mutex>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <thread>

using namespace kinmora;

// ---- SQL Server's dialect: what each statement runs as, and what it binds ----

struct DialectCase
{
    // Shown by PrintTo and turned into the generated test name, so it must be unique within the
    // suite.
    const char* title;
    // The input; it is built with Statement's chained builders, so each case reads like the call
    // the program makes.
    Statement statement;
    // The exact text expected from OdbcDialect::sql, including the SET NOCOUNT ON prefix that only
    // calls carry.
    QString sql;
    // The bound values in placeholder order; an empty place binds nothing, so it has no entry
    // here.
    QVariantList values;
};

// What ctest and a failure show of a case.
void PrintTo(const DialectCase& c, std::ostream* os)
{
    *os << c.title;
}

// A value-parameterised suite: the cases come from INSTANTIATE_TEST_SUITE_P below and are read
// through GetParam.
class SqlServerDialect : public ::testing::TestWithParam<DialectCase>
{
};

// One test body serves every case; a failure message names the case title and the index of the
// value.
TEST_P(SqlServerDialect, RendersPlaceholdersAndBindsTypedValues)
{
    const DialectCase& c = GetParam();
    // A default OdbcDialect is the SQL Server dialect; FixtureDialect further down changes only
    // its overridable parts.
    const OdbcDialect dialect;
    EXPECT_EQ(dialect.sql(c.statement), c.sql) << c.title;
    // values() is static, so the bound values depend on the statement alone and not on which
    // dialect renders it.
    const QVariantList values = OdbcDialect::values(c.statement);
    // Checked with ASSERT, because the loop below indexes both lists and would read past the
    // shorter one.
    ASSERT_EQ(values.size(), c.values.size()) << c.title;
    for (int i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i], c.values[i]) << c.title << " value " << i;
        // The type is checked apart from the value, so a date must travel as a QDate and a number
        // as a qlonglong, not as text that happens to compare equal.
        EXPECT_EQ(values[i].typeId(), c.values[i].typeId()) << c.title << " type of value " << i;
    }
}

// The cases pin down the rendering rules. Text that reads like SQL is only ever a bound value and
// never part of the statement. empty() renders DEFAULT and binds nothing, also in last place. Each
// part of a dotted name is bracketed, and a '..' with no owner is kept. date() binds a QDate
// whatever its second argument. Plain queries name their table the same way and bind their keys.
INSTANTIATE_TEST_SUITE_P(Statements, SqlServerDialect,
    ::testing::Values(DialectCase { "call with a text, an empty place and a number",
                          Statement::call("PATIENT_DATA..sp_Card_MasterSearch")
                              .text("O'NEIL', 1); DROP TABLE tbMaster; --")
                              .empty()
                              .number(5),
                          "SET NOCOUNT ON; EXEC [PATIENT_DATA]..[sp_Card_MasterSearch] ?, DEFAULT, ?",
                          { QString("O'NEIL', 1); DROP TABLE tbMaster; --"), qlonglong(5) } },
        DialectCase { "ledger day bound as a date, not as the workstation's text",
            Statement::call("Inventory.dbo.Drug_AddStockCard").text("CS").date(QDate(2026, 12, 1), ","),
            "SET NOCOUNT ON; EXEC [Inventory].[dbo].[Drug_AddStockCard] ?, ?", { QString("CS"), QDate(2026, 12, 1) } },
        DialectCase { "call without arguments, owner named", Statement::call("Inventory.dbo.Drug_AddStockCard"),
            "SET NOCOUNT ON; EXEC [Inventory].[dbo].[Drug_AddStockCard]", {} },
        DialectCase { "trailing empty place", Statement::call("sp_X").text("").empty(),
            "SET NOCOUNT ON; EXEC [sp_X] ?, DEFAULT", { QString("") } },
        DialectCase { "card number", Statement::cardNumber("0001"),
            "Select ISNULL(CardNumber, '') AS CardNumber from [PATIENT_DATA]..[tbMaster] where HospNum = ?",
            { QString("0001") } },
        DialectCase { "give card number", Statement::giveCardNumber("0001"),
            "UPDATE [PATIENT_DATA]..[tbMaster] SET CardNumber = HospNum WHERE HospNum = ?", { QString("0001") } },
        DialectCase { "ID number", Statement::idNumber("0001"),
            "select [patient_data].[dbo].[fn_GetIDNum] (?) as idnum", { QString("0001") } },
        DialectCase { "hospital number by names", Statement::hospNumByNames("DELA CRUZ", "JUAN", ""),
            "Select HospNum from [PATIENT_DATA]..[tbMaster] Where LastName = ? And FirstName = ? And MiddleName = ?",
            { QString("DELA CRUZ"), QString("JUAN"), QString("") } },
        DialectCase { "hospital record", Statement::hospitalInfo(),
            "Select *, GetDate() as CurDate From [Patient_Data]..[tbHospitalInfo]", {} },
        DialectCase { "table of a report", Statement::table("PATIENT_DATA..tbCardReport"),
            "Select * From [PATIENT_DATA]..[tbCardReport]", {} }),
    [](const auto& info) { return kinmora::test::caseName(info.param.title, info.index); });

// attributeValue makes one value of an ODBC connection string. Plain text passes unchanged, while
// a ';' or a leading space wraps the value in braces. A '}' inside braces is doubled: a}b=c
// becomes {a}}b=c}.
TEST(OdbcConnectionString, QuotesValuesThatWouldBreakTheString)
{
    EXPECT_EQ(OdbcConnection::attributeValue("DBHOST"), "DBHOST");
    EXPECT_EQ(OdbcConnection::attributeValue("pa;ss"), "{pa;ss}");
    EXPECT_EQ(OdbcConnection::attributeValue("a}b=c"), "{a}}b=c}");
    EXPECT_EQ(OdbcConnection::attributeValue(" lead"), "{ lead}");
    // In FreeTds mode a '}' is not doubled, so a}b becomes {a}b}, and a value such as a};b is
    // refused with DbError instead.
    EXPECT_EQ(OdbcConnection::attributeValue("a}b", OdbcConnection::Braces::FreeTds), "{a}b}");
    EXPECT_THROW(OdbcConnection::attributeValue("a};b", OdbcConnection::Braces::FreeTds), DbError);
}

TEST(OdbcErrors, ServerErrorsKeepTheirNumberAndLoseTheDriverPrefixes)
{
    // The server's native code 18456 becomes err::LoginFailed. The text carries the message twice,
    // each time behind the [FreeTDS][SQL Server] prefixes, and comes out as one clean copy.
    const DbError login = OdbcConnection::toDbError(QSqlError("QODBC: Unable to connect",
        "[FreeTDS][SQL Server]Login failed for user 'clerk'. [FreeTDS][SQL Server]Login failed for user 'clerk'.",
        QSqlError::ConnectionError, "18456"));
    EXPECT_EQ(login.number(), err::LoginFailed);
    EXPECT_EQ(login.description(), "Login failed for user 'clerk'.");

    // A code that is not a server number, such as the SQLSTATE-like S1000, gives UnspecifiedError;
    // the driver manager's prefixes are stripped here as well.
    const DbError bare = OdbcConnection::toDbError(QSqlError("QODBC: Unable to connect",
        "[unixODBC][Driver Manager]Data source name not found", QSqlError::ConnectionError, "S1000"));
    EXPECT_EQ(bare.number(), OdbcConnection::UnspecifiedError);
    EXPECT_EQ(bare.description(), "Data source name not found");
}

// ---- The plumbing, through the SQLite ODBC driver ----

namespace {

// The SQLite3 driver by its registered name, or by its library where it is installed but not registered.
QString sqliteDriver()
{
    // A registered driver is preferred, because the connection string can then name it as
    // Driver={SQLite3}.
    if (driverRegistered("SQLite3"))
        return "SQLite3";
    // Without a registration, the driver library is looked for in the two Debian multiarch
    // directories, and its path serves as the driver name.
    for (const char* path :
        { "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so", "/usr/lib/aarch64-linux-gnu/odbc/libsqlite3odbc.so" })
        if (QFileInfo::exists(path))
            return path;
    // An empty name makes OdbcPlumbing skip every one of its tests.
    return {};
}

// Calls become SELECTs and INSERTs on fixture tables; an empty place takes NULL, SQLite's nearest to DEFAULT.
class FixtureDialect : public OdbcDialect
{
public:
    // The fixture table tbMaster answers for PATIENT_DATA..tbMaster, so s.name() holds only the
    // last part, and SQLite's double quotes take the place of brackets.
    QString objectName(const Statement& s) const override { return '"' + s.name() + '"'; }
    QString callSql(const Statement& s) const override
    {
        // Each %n takes one argument in order. The keys are the bare procedure names that s.name()
        // yields.
        static const QHash<QString, QString> procedures = {
            { "sp_Echo", "SELECT %1 AS Text, %2 AS Number, %3 AS Optional" },
            { "sp_AddPatient", "INSERT INTO tbMaster (HospNum, LastName) VALUES (%1, %2)" },
            { "sp_AddCard", "INSERT INTO tbCard (HospNum) VALUES (%1)" },
        };
        // Any other call renders as EXEC, which SQLite cannot parse; this is how the
        // unknown-procedure test gets a real driver error.
        if (!procedures.contains(s.name()))
            return "EXEC " + objectName(s);
        QString sql = procedures[s.name()];
        for (const Argument& a : s.arguments())
            sql = sql.arg(a.kind == Argument::Kind::Empty ? "NULL" : "?");
        return sql;
    }
    QString queryTemplate(Statement::Query query) const override
    {
        // SQLite has IFNULL where the server's template uses ISNULL; every other query keeps the
        // SQL Server template, with %1 standing for the object name.
        if (query == Statement::Query::CardNumber)
            return "Select IFNULL(CardNumber, '') AS CardNumber from %1 where HospNum = ?";
        return OdbcDialect::queryTemplate(query);
    }
};

class OdbcPlumbing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        driver = sqliteDriver();
        // Skipping here ends SetUp early, so the fixture file and the connection are never made.
        if (driver.isEmpty())
            GTEST_SKIP() << "The SQLite3 ODBC driver is not installed (Debian package libsqliteodbc); "
                            "the ODBC backend was not exercised.";
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.filePath("fixture.db");
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &raw), SQLITE_OK);
        // The schema and the single seed row: patient 0001 with a NULL CardNumber, which gives a
        // table count of one. tbCard's deferred foreign key lets a bad card insert succeed and
        // then fail only at COMMIT, as one of the tests below needs.
        const int rc = sqlite3_exec(raw,
            "CREATE TABLE tbMaster (HospNum TEXT PRIMARY KEY, LastName TEXT, FirstName TEXT, MiddleName TEXT, "
            "CardNumber TEXT);"
            "INSERT INTO tbMaster VALUES ('0001', 'O''NEIL', 'ANA', '', NULL);"
            "CREATE TABLE tbCard (HospNum TEXT REFERENCES tbMaster (HospNum) DEFERRABLE INITIALLY DEFERRED);",
            nullptr, nullptr, nullptr);
        // The handle is closed before the result is asserted, so a failed schema script does not
        // leave the file open.
        sqlite3_close(raw);
        ASSERT_EQ(rc, SQLITE_OK);

        OdbcLogon logon;
        logon.driver = driver;
        logon.server = "(local)";
        logon.database = file;
        logon.user = "clerk";
        // The ';' forces the password to be quoted in the connection string, and the password is
        // later checked to be absent from it.
        logon.password = "s3cret;pw";
        // Asks the SQLite driver to enforce foreign keys; without this the deferred key on tbCard
        // would never fail.
        logon.extraAttributes = "FKSupport=1;";
        // SQLite has no audit procedures: the trail is tested through the stand-in server.
        logon.auditTrail = false;
        // The fixture dialect replaces the SQL Server one, so the same Statement objects used in
        // production run on SQLite.
        db = OdbcConnection::open(logon, std::make_unique<FixtureDialect>());
    }

    // Counts every row of the fixture tbMaster, through the same table statement the program uses
    // for reports.
    int patients() { return db->open(Statement::table("PATIENT_DATA..tbMaster")).recordCount(); }

    QString driver;
    QTemporaryDir dir;
    // Declared after dir, so it is destroyed first and the connection closes before the temporary
    // folder is removed.
    std::unique_ptr<OdbcConnection> db;
};

} // namespace

TEST_F(OdbcPlumbing, BindsValuesAndKeepsNullApartFromEmptyText)
{
    // The string form of a call: a quoted text with its quote doubled, a number, and a trailing
    // blank place, which the fixture renders as NULL.
    Recordset r = db->open("PATIENT_DATA..sp_Echo 'it''s', 3, ");
    ASSERT_EQ(r.recordCount(), 1);
    EXPECT_EQ(r.columns(), QStringList({ "Text", "Number", "Optional" }));
    EXPECT_EQ(r.field("Text").toString(), "it's");
    EXPECT_EQ(r.field("Number").toLongLong(), 3);
    EXPECT_TRUE(r.field("Optional").isNull());

    // A null QString still binds as empty text and not as NULL; only empty() yields a NULL, which
    // is why Optional here, given "", is not NULL.
    r = db->open(Statement::call("sp_Echo").text(QString()).number(-2).text(""));
    EXPECT_FALSE(r.field("Text").isNull());
    EXPECT_EQ(r.field("Text").toString(), "");
    EXPECT_EQ(r.field("Number").toLongLong(), -2);
    EXPECT_FALSE(r.field("Optional").isNull());

    // A value that reads like SQL is stored as it is typed.
    const QString hostile = "X'); DELETE FROM tbMaster; --";
    // The fixture's INSERT gets both texts as bound values, so the DELETE inside the first one is
    // stored and never run.
    db->execute(Statement::call("PATIENT_DATA..sp_AddPatient").text(hostile).text("D'ANGELO"));
    // Two rows prove that the embedded DELETE did not execute.
    EXPECT_EQ(patients(), 2);
    Recordset table = db->open(Statement::table("PATIENT_DATA..tbMaster"));
    // The new row is the second one in SQLite's rowid order; FirstName stays NULL because the
    // INSERT sets only two columns.
    table.moveNext();
    EXPECT_EQ(table.text("HospNum"), hostile);
    EXPECT_TRUE(table.field("FirstName").isNull());
}

TEST_F(OdbcPlumbing, PlainStatementsRunWithTheirValuesBound)
{
    // The seed row's NULL CardNumber comes back as '' through IFNULL, so the field is present but
    // empty.
    Recordset card = db->open(Statement::cardNumber("0001"));
    ASSERT_FALSE(card.eof());
    EXPECT_FALSE(card.field("CardNumber").isNull());
    EXPECT_EQ(card.text("CardNumber"), "");
    // giveCardNumber copies HospNum into CardNumber, which is why the next read returns 0001.
    db->execute(Statement::giveCardNumber("0001"));
    EXPECT_EQ(db->open(Statement::cardNumber("0001")).text("CardNumber"), "0001");
    EXPECT_EQ(db->open(Statement::hospNumByNames("O'NEIL", "ANA", "")).text("HospNum"), "0001");
    // An unknown hospital number gives an empty recordset, not an error.
    EXPECT_TRUE(db->open(Statement::cardNumber("0002")).eof());
}

TEST_F(OdbcPlumbing, ErrorsCarryTheDriversNumberAndText)
{
    try {
        // 0001 is already the primary key of the seed row, so this insert breaks the UNIQUE
        // constraint.
        db->execute(Statement::call("PATIENT_DATA..sp_AddPatient").text("0001").text("AGAIN"));
        FAIL() << "a duplicate hospital number was accepted";
    } catch (const DbError& e) {
        // The number is SQLite's own result code, passed on as the driver reports it.
        EXPECT_EQ(e.number(), SQLITE_CONSTRAINT);
        EXPECT_TRUE(e.description().startsWith("UNIQUE constraint failed")) << e.description().toStdString();
    }
    try {
        // The fixture renders an unknown procedure as EXEC, which SQLite rejects; only a non-zero
        // number is required.
        db->execute("PATIENT_DATA..sp_Nothing 'a'");
        FAIL() << "an unknown procedure ran";
    } catch (const DbError& e) {
        EXPECT_NE(e.number(), 0);
        // The driver's [SQLite] prefix is stripped, just as the FreeTDS prefixes are.
        EXPECT_FALSE(e.description().contains("[SQLite]")) << e.description().toStdString();
    }
    // The connection is still usable after errors.
    EXPECT_EQ(patients(), 1);
}

TEST_F(OdbcPlumbing, TransactionsRollBackUnlessCommitted)
{
    {
        // The guard starts a transaction; leaving its scope without commit() rolls the transaction
        // back.
        TransactionGuard tx(*db);
        db->execute("PATIENT_DATA..sp_AddPatient '0002', 'SANTOS'");
        // The connection sees its own uncommitted row.
        EXPECT_EQ(patients(), 2);
    }
    EXPECT_EQ(patients(), 1);
    {
        TransactionGuard tx(*db);
        db->execute("PATIENT_DATA..sp_AddPatient '0003', 'REYES'");
        tx.commit();
    }
    EXPECT_EQ(patients(), 2);
    EXPECT_FALSE(db->inTransaction());
    // Once the transaction has ended, a stray commit is an error and not a no-op.
    EXPECT_THROW(db->commitTrans(), DbError);
}

TEST_F(OdbcPlumbing, ACommitThatFailsIsRolledBackByTheGuardAndAutocommitReturns)
{
    {
        TransactionGuard tx(*db);
        db->execute("PATIENT_DATA..sp_AddPatient '0002', 'SANTOS'");
        // The '9999' card references no patient; the deferred key lets the insert pass until
        // COMMIT.
        db->execute("PATIENT_DATA..sp_AddCard '9999'"); // its key is checked at COMMIT
        EXPECT_THROW(tx.commit(), DbError);
        // A failed commit leaves the transaction open, so the guard's destructor still has to roll
        // it back.
        EXPECT_TRUE(db->inTransaction());
    }
    EXPECT_FALSE(db->inTransaction());
    // SANTOS was rolled back together with the bad card.
    EXPECT_EQ(patients(), 1);
    // The next statement runs in autocommit: another connection sees it at once.
    db->execute("PATIENT_DATA..sp_AddPatient '0003', 'REYES'");
    // A second, independent SQLite connection: it sees only committed rows, so its count of 2 (the
    // seed plus REYES) shows that the write just made was committed at once.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(dir.filePath("fixture.db").toUtf8().constData(), &raw), SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT COUNT(*) FROM tbMaster", -1, &count, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count, 0), 2);
    sqlite3_finalize(count);
    sqlite3_close(raw);
}

TEST_F(OdbcPlumbing, ConnectionStringNamesTheServerButNeverThePassword)
{
    const QString s = db->connectionString();
    // The driver name is always braced, and the server comes right after it.
    EXPECT_TRUE(s.startsWith("Driver={" + driver + "};Server=(local);")) << s.toStdString();
    EXPECT_TRUE(s.contains("UID=clerk;"));
    EXPECT_FALSE(s.contains("s3cret"));
    // No PWD key at all, so the secret cannot leak through logging of this string.
    EXPECT_FALSE(s.contains("PWD", Qt::CaseInsensitive));
}

TEST(OdbcLogonFailure, AnUnreachableServerRaisesANumberedError)
{
    if (!driverRegistered("FreeTDS"))
        GTEST_SKIP() << "The FreeTDS ODBC driver is not registered (scripts/install-deps.sh registers it).";
    OdbcLogon logon;
    // Port 1 on the loopback address is expected to refuse the connection.
    logon.server = "127.0.0.1";
    logon.extraAttributes = "Port=1";
    logon.user = "clerk";
    logon.password = "secret";
    try {
        OdbcConnection::open(logon);
        FAIL() << "a logon to a closed port succeeded";
    } catch (const DbError& e) {
        // Only a non-zero number and some text are required, because the failure text depends on
        // the platform's network stack.
        EXPECT_NE(e.number(), 0);
        EXPECT_FALSE(e.description().isEmpty());
        EXPECT_FALSE(e.description().contains("[FreeTDS]")) << e.description().toStdString();
        EXPECT_FALSE(e.description().contains("secret"));
    }
}

TEST(OdbcLogonFailure, AWrongLoginGivesTheServersNumberAndText)
{
    if (!driverRegistered("FreeTDS"))
        GTEST_SKIP() << "The FreeTDS ODBC driver is not registered (scripts/install-deps.sh registers it).";
    // Passwords with the characters a connection string treats specially reach the server whole.
    for (const char* password : { "plain-password", "wrong;password", "a}b{c", "{braced}", " spaced " }) {
        // A fresh server for each password, so each one's recorded login stands on its own.
        FakeTdsServer server;
        ASSERT_TRUE(server.listening());
        OdbcLogon logon;
        // SQL Server's host,port form, which FreeTDS accepts as the server name.
        logon.server = QString("127.0.0.1,%1").arg(server.port());
        logon.user = "clerk";
        logon.password = password;
        try {
            OdbcConnection::open(logon);
            ADD_FAILURE() << "a refused login opened a connection";
        } catch (const DbError& e) {
            EXPECT_EQ(e.number(), err::LoginFailed);
            EXPECT_EQ(e.description().toStdString(), "Login failed for user 'clerk'.");
            // The description must not echo the password back.
            EXPECT_FALSE(e.description().contains(password));
        }
        // The server refused at least one login, so the DbError came from the server and not from
        // a failure to reach it.
        ASSERT_GE(server.refusedLogins(), 1);
        EXPECT_EQ(server.user(), "clerk");
        // The password reached the server unchanged, which proves that the quoting in the
        // connection string is undone exactly.
        EXPECT_EQ(server.password(), password);
    }
}

TEST(OdbcThroughFreeTds, CallsTravelAsParameterisedStatementsAndRowsComeBack)
{
    if (!driverRegistered("FreeTDS"))
        GTEST_SKIP() << "The FreeTDS ODBC driver is not registered (scripts/install-deps.sh registers it).";
    // The handler decides only by searching the request text; the first name that matches wins.
    FakeTdsServer server([](const std::string& request) {
        if (request.find("sp_Echo") != std::string::npos)
            return FakeTdsServer::rows({ { "Text" }, { "Number", FakeTdsServer::Type::Int }, { "Optional" },
                                           { "LastName", FakeTdsServer::Type::VarChar } },
                { { "O'NEIL", "3", std::nullopt, "PE\u00d1A" }, { "", "-1", "x", "NU\u00d1EZ" } });
        if (request.find("sp_Nothing") != std::string::npos)
            return FakeTdsServer::error(2812, "Could not find stored procedure 'PATIENT_DATA..sp_Nothing'.");
        if (request.find("sp_TwoResults") != std::string::npos) {
            // The two replies are joined into one response, so the procedure returns two result
            // sets.
            FakeTdsServer::Bytes reply = FakeTdsServer::rows({ { "First" } }, { { "1" } }, true);
            const FakeTdsServer::Bytes second = FakeTdsServer::rows({ { "Second" } }, { { "2" } });
            reply.insert(reply.end(), second.begin(), second.end());
            return reply;
        }
        if (request.find("sp_RowsThenError") != std::string::npos) {
            // Rows followed by an error in the same response.
            FakeTdsServer::Bytes reply = FakeTdsServer::rows({ { "HospNum" } }, { { "1000001" } }, true);
            const FakeTdsServer::Bytes failure = FakeTdsServer::error(50010, "Stopped half-way.");
            reply.insert(reply.end(), failure.begin(), failure.end());
            return reply;
        }
        // Any other request, such as a statement the driver sends at login, gets a bare done.
        return FakeTdsServer::done();
    });
    ASSERT_TRUE(server.listening());
    // The workstation's locale must not matter: FreeTDS would otherwise read Qt's UTF-8 in it.
    const std::string locale = setlocale(LC_ALL, nullptr);
    setlocale(LC_ALL, "C");
    OdbcLogon logon;
    logon.server = QString("127.0.0.1,%1").arg(server.port());
    logon.user = "clerk";
    logon.password = "secret-password";
    std::unique_ptr<OdbcConnection> db;
    // Every exception is swallowed so that the locale is restored before the ASSERT below can end
    // the test.
    try {
        db = OdbcConnection::open(logon);
    } catch (...) {
    }
    setlocale(LC_ALL, locale.c_str());
    ASSERT_TRUE(db);
    // The connection string asks FreeTDS to exchange UTF-8, which the Ñ round-trip below depends
    // on.
    EXPECT_TRUE(db->connectionString().contains("ClientCharset=UTF-8;"));

    // A call in string form: its text carries a semicolon, SQL words and a non-ASCII letter, its
    // middle place is blank, and it ends in a number.
    Recordset r = db->open(QString::fromUtf8("PATIENT_DATA..sp_Echo 'it''s; DROP TABLE tbMaster PE\u00d1A', , 42"));
    ASSERT_EQ(r.recordCount(), 2);
    EXPECT_EQ(r.columns(), QStringList({ "Text", "Number", "Optional", "LastName" }));
    EXPECT_EQ(r.text("Text"), "O'NEIL");
    EXPECT_EQ(r.text("LastName"), QString::fromUtf8("PE\u00d1A"));
    EXPECT_EQ(r.field("Number").toInt(), 3);
    EXPECT_TRUE(r.field("Optional").isNull());
    r.moveNext();
    EXPECT_FALSE(r.field("Text").isNull());
    EXPECT_EQ(r.text("Text"), "");

    // The last request naming sp_Echo is taken as the call itself.
    const std::vector<std::string> requests = server.requests();
    std::string call;
    for (const std::string& q : requests)
        if (q.find("sp_Echo") != std::string::npos)
            call = q;
    // The driver has turned the ? placeholders into @P1 and @P2, while the blank place went as
    // DEFAULT, taking no parameter.
    EXPECT_NE(call.find("EXEC [PATIENT_DATA]..[sp_Echo] @P1, DEFAULT, @P2"), std::string::npos) << call;
    // The whole text arrived as one parameter value, with its doubled quote already undone.
    EXPECT_NE(call.find("it's; DROP TABLE tbMaster"), std::string::npos) << call;

    try {
        db->execute("PATIENT_DATA..sp_Nothing 'a'");
        ADD_FAILURE() << "an unknown procedure ran";
    } catch (const DbError& e) {
        // The server's error 2812 comes back as err::NoSuchProcedure, with the server's text
        // unchanged.
        EXPECT_EQ(e.number(), err::NoSuchProcedure);
        EXPECT_EQ(e.description().toStdString(), "Could not find stored procedure 'PATIENT_DATA..sp_Nothing'.");
    }

    // A procedure's first rows are its result; an error it raises after them is still an error.
    EXPECT_EQ(db->open("PATIENT_DATA..sp_TwoResults").columns(), QStringList({ "First" }));
    try {
        // Rows that came before the error must not hide it; the error's own number and text are
        // what is thrown.
        db->open("PATIENT_DATA..sp_RowsThenError");
        ADD_FAILURE() << "a procedure that failed after its rows was taken for a success";
    } catch (const DbError& e) {
        EXPECT_EQ(e.number(), 50010);
        EXPECT_EQ(e.description().toStdString(), "Stopped half-way.");
    }
}

namespace {

// What the stand-in's sp_Kinmora_AuditNext says: the next row, the hash before it, the server's
// time, the login and the workstation.
FakeTdsServer::Bytes nextAuditRow(int id, const std::string& prevHash)
{
    using C = FakeTdsServer::Column;
    // One row matching what the program reads from the audit step: the id, the previous hash, the
    // server time, the login and the workstation.
    return FakeTdsServer::rows({ C { "AuditID", FakeTdsServer::Type::Int }, C { "PrevHash" }, C { "At" },
                                   C { "UserID" }, C { "Workstation" } },
        { { std::to_string(id), prevHash, "2026-12-13 10:30:00.125", "clerk", "DESK-3" } });
}

// Logs on as clerk with the default logon settings, so the audit trail stays in use.
std::unique_ptr<OdbcConnection> logOn(const FakeTdsServer& server)
{
    OdbcLogon logon;
    logon.server = QString("127.0.0.1,%1").arg(server.port());
    logon.user = "clerk";
    logon.password = "secret-password";
    return OdbcConnection::open(logon);
}

// The requests that name `what`, in order.
std::vector<std::string> requestsNaming(const FakeTdsServer& server, const std::string& what)
{
    // Keeps the server's order, so index 0 is the earliest matching request.
    std::vector<std::string> out;
    for (const std::string& q : server.requests())
        if (q.find(what) != std::string::npos)
            out.push_back(q);
    return out;
}

} // namespace

TEST(OdbcThroughFreeTds, TransactionsAndTheCommandTimeoutReachTheServer)
{
    if (!driverRegistered("FreeTDS"))
        GTEST_SKIP() << "The FreeTDS ODBC driver is not registered (scripts/install-deps.sh registers it).";
    FakeTdsServer server([](const std::string& request) {
        // The sleep outlasts the one-second command timeout set below; after it the reply is still
        // a plain done.
        if (request.find("sp_Slow") != std::string::npos)
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        if (request.find("sp_Kinmora_AuditNext") != std::string::npos)
            return nextAuditRow(1, "");
        return FakeTdsServer::done();
    });
    ASSERT_TRUE(server.listening());
    OdbcLogon logon;
    logon.server = QString("127.0.0.1,%1").arg(server.port());
    logon.user = "clerk";
    logon.password = "secret-password";
    auto db = OdbcConnection::open(logon);

    // How the transaction around a call ended: the first transaction request after it.
    auto endAfter = [&](const std::string& call) {
        bool seen = false;
        for (const std::string& q : server.requests()) {
            if (!seen)
                seen = q.find(call) != std::string::npos;
            else if (q.rfind("TRANSACTION ", 0) == 0)
                return q;
        }
        return std::string("nothing");
    };
    {
        TransactionGuard tx(*db);
        db->execute("PATIENT_DATA..sp_Card_UpdateStatus '1000001', 'A'");
    }
    EXPECT_EQ(endAfter("sp_Card_UpdateStatus"), "TRANSACTION 8"); // rolled back
    {
        TransactionGuard tx(*db);
        db->execute("PATIENT_DATA..sp_Card_UpgradeMembership '1000001'");
        tx.commit();
    }
    EXPECT_EQ(endAfter("sp_Card_UpgradeMembership"), "TRANSACTION 7"); // committed

    db->setCommandTimeout(1);
    try {
        db->execute("PATIENT_DATA..sp_Slow");
        ADD_FAILURE() << "a statement ran past its time-out";
    } catch (const DbError& e) {
        EXPECT_EQ(e.number(), err::Timeout) << e.description().toStdString();
        // The driver's timeout text, free of prefixes, together with err::Timeout.
        EXPECT_EQ(e.description(), "Query timeout expired");
    }
}

// The near-duplicate warning on SQL Server: the program's call becomes the server's candidate
// procedure with the same four values, and the program keeps the candidates its own rules accept.
// SANTIAGO shares SANTOS's SOUNDEX (S532) but not its sound key; the second MARIA SANTOS was born
// two digits off; the same three names count with any birth date and come first.
TEST(OdbcThroughFreeTds, NearDuplicatesAreTheServersCandidatesRankedByTheProgram)
{
    if (!driverRegistered("FreeTDS"))
        GTEST_SKIP() << "The FreeTDS ODBC driver is not registered (scripts/install-deps.sh registers it).";
    FakeTdsServer server([](const std::string& request) {
        // The server's candidates carry a SameNames flag, which the program uses to rank them.
        if (request.find("sp_Kinmora_NearDuplicateCandidates") != std::string::npos) {
            using C = FakeTdsServer::Column;
            return FakeTdsServer::rows(
                { C { "HospNum" }, C { "LastName" }, C { "FirstName" }, C { "MiddleName" }, C { "BirthDate" },
                    C { "Address" }, C { "SameNames", FakeTdsServer::Type::Int } },
                { { "1000009", "SANTOS", "MARIA", "LIM", "01/01/1960", "", "1" },
                    { "1000004", "SANTIAGO", "MARIA", "", "07/08/1975", "", "0" },
                    { "1000002", "SANTOS", "MARYA", "", "07/08/1975", "12 RIZAL ST., SAN ROQUE", "0" },
                    { "1000003", "SANTOS", "MARIA", "", "07/08/1957", "", "0" },
                    { "1000005", "ZANTOS", "MARIA", std::nullopt, "08/07/1975", std::nullopt, "0" } });
        }
        return FakeTdsServer::done();
    });
    ASSERT_TRUE(server.listening());
    auto db = logOn(server);

    // The call the program makes; the check further down shows that it reaches the server under
    // the candidate procedure's name.
    const Recordset r = db->open(Statement::call("PATIENT_DATA..sp_Card_SearchNearDuplicates")
                                     .text("SANTOS")
                                     .text("MARIA")
                                     .text("LIM")
                                     .text("07/08/1975"));
    // SameNames is used for ranking and then dropped from the columns.
    EXPECT_EQ(r.columns(), QStringList({ "HospNum", "LastName", "FirstName", "MiddleName", "BirthDate", "Address" }));
    QStringList found;
    for (const QVariantList& row : r.rows())
        found << row[0].toString();
    // Of the five candidates three are kept, with the same-names row first even though its birth
    // date differs; 1000004 and 1000003 are dropped.
    EXPECT_EQ(found, QStringList({ "1000009", "1000002", "1000005" }));
    // value(row, column) counts from zero: row 1 is 1000002 and column 5 is Address.
    EXPECT_EQ(r.value(1, 5).toString(), "12 RIZAL ST., SAN ROQUE");
    // Row 2 is 1000005, whose MiddleName the server sent as NULL.
    EXPECT_EQ(r.value(2, 3).toString(), "") << "a NULL the server sends reads as no text";

    const std::vector<std::string> calls = requestsNaming(server, "sp_Kinmora_NearDuplicateCandidates");
    // Exactly one request, so the program does not query the server once for each candidate.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].find("EXEC [PATIENT_DATA]..[sp_Kinmora_NearDuplicateCandidates] @P1, @P2, @P3, @P4"),
        std::string::npos)
        << calls[0];
    EXPECT_NE(calls[0].find("07/08/1975"), std::string::npos);
    // The program's own procedure name never reaches the server.
    EXPECT_TRUE(requestsNaming(server, "sp_Card_SearchNearDuplicates").empty());
}

// Registration under two clerks: inside the registration's transaction the duplicate check first
// takes the server's registration lock, held to the end of the transaction; outside one (the check
// before the near matches) it takes none. A lock the server refuses is "busy", as a deadlock is.
TEST(OdbcThroughFreeTds, TheDuplicateCheckOfARegistrationTakesTheRegistrationLock)
{
    if (!driverRegistered("FreeTDS"))
        GTEST_SKIP() << "The FreeTDS ODBC driver is not registered (scripts/install-deps.sh registers it).";
    // The handler reads this flag and the test sets it later, so it is atomic.
    std::atomic<bool> refuse { false };
    FakeTdsServer server([&](const std::string& request) {
        if (refuse && request.find("sp_getapplock") != std::string::npos)
            return FakeTdsServer::error(OdbcConnection::RegistrationLockRefused,
                "The hospital database would not let "
                "this workstation register now; try again.");
        if (request.find("sp_Card_CheckExistHospNum") != std::string::npos)
            return FakeTdsServer::rows({ { "HospNum" } }, {});
        return FakeTdsServer::done();
    });
    ASSERT_TRUE(server.listening());
    auto db = logOn(server);
    const Statement check = Statement::call("PATIENT_DATA..sp_Card_CheckExistHospNum")
                                .text("SANTOS")
                                .text("MARIA")
                                .text("")
                                .text("07/08/1975");
    // The first check runs outside any transaction; the second runs inside a committed one.
    db->open(check);
    {
        TransactionGuard tx(*db);
        db->open(check);
        tx.commit();
    }
    const std::vector<std::string> checks = requestsNaming(server, "sp_Card_CheckExistHospNum");
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(checks[0].find("sp_getapplock"), std::string::npos) << "no lock outside a transaction";
    // The exclusive application lock with transaction ownership, which lasts until the
    // registration's transaction ends.
    const size_t lock = checks[1].find("sp_getapplock @Resource = N'Kinmora registration', @LockMode = 'Exclusive', "
                                       "@LockOwner = 'Transaction'");
    ASSERT_NE(lock, std::string::npos) << checks[1];
    // The lock must come before the check within the same request, so the check runs under it.
    EXPECT_LT(lock, checks[1].find("EXEC [PATIENT_DATA]..[sp_Card_CheckExistHospNum]"));

    refuse = true;
    try {
        TransactionGuard tx(*db);
        db->open(check);
        ADD_FAILURE() << "the check ran without the lock";
    } catch (const DbError& e) {
        // A refused lock maps to err::Busy, and the server's "try again" text reaches the user.
        EXPECT_EQ(e.number(), err::Busy);
        EXPECT_TRUE(e.description().contains("try again")) << e.description().toStdString();
    }
}

// The audit trail on SQL Server: a write goes in with its row in one transaction, the row hashed
// as the embedded trail hashes it from what the server said (number, previous hash, time, login,
// workstation); a view is recorded after it; a write whose row cannot go in (the trail is not
// installed) is rolled back and fails. `audit --verify` walks the server's rows with the
// embedded trail's check.
TEST(OdbcThroughFreeTds, TheServersAuditTrailRecordsWritesAndViewsWithTheSameHashChain)
{
    if (!driverRegistered("FreeTDS"))
        GTEST_SKIP() << "The FreeTDS ODBC driver is not registered (scripts/install-deps.sh registers it).";
    std::atomic<bool> installed { true };
    // Sixty-four characters stand in the place of the previous row's hash.
    const std::string prev(64, 'a');
    FakeTdsServer server([&](const std::string& request) {
        if (request.find("sp_Kinmora_AuditNext") != std::string::npos)
            return installed
                ? nextAuditRow(7, prev)
                : FakeTdsServer::error(2812, "Could not find stored procedure 'PATIENT_DATA..sp_Kinmora_AuditNext'.");
        if (request.find("sp_Card_SearchMember") != std::string::npos)
            return FakeTdsServer::rows({ { "HospNum" } }, { { "1000001" } });
        return FakeTdsServer::done();
    });
    ASSERT_TRUE(server.listening());
    auto db = logOn(server);

    // A write; the expected record below is what the audit step must hash for it.
    db->execute(Statement::call("PATIENT_DATA..sp_Card_UpdateStatus").text("1000001").text("0"));
    // The fields that come from the server's audit reply (id 7, the previous hash, the time, the
    // login, the workstation) combine with what the program knows of the call.
    AuditRecord expected;
    expected.id = 7;
    expected.prevHash = QString::fromStdString(prev);
    expected.at = "2026-12-13 10:30:00.125";
    expected.userId = expected.employeeCode = "clerk";
    expected.workstation = "DESK-3";
    expected.event = audit::event::Write;
    expected.object = "PATIENT_DATA..sp_Card_UpdateStatus";
    expected.hospNum = "1000001";
    expected.outcome = audit::outcome::Ok;
    expected.details = "@HospNum='1000001', @Status='0'";
    // The hash is computed here by the embedded trail's rowHash; the server must receive the same
    // string.
    const std::string hash = audit::rowHash(expected).toStdString();

    // Each request maps to the first step name it contains, and the scan stops at the first
    // commit.
    std::vector<std::string> order;
    for (const std::string& q : server.requests()) {
        // The audit row names the procedure too: its own name is looked for first.
        for (const char* step : { "sp_Kinmora_AuditNext", "sp_Kinmora_AuditAdd", "TRANSACTION 5",
                 "sp_Card_UpdateStatus", "TRANSACTION 7", "TRANSACTION 8" })
            if (q.find(step) != std::string::npos) {
                order.push_back(step);
                break;
            }
        // (What the driver sends after the commit, as it turns autocommit back on, is its own.)
        if (!order.empty() && order.back() == "TRANSACTION 7")
            break;
    }
    // The write comes first, then the audit step and the audit row, all between the begin and the
    // commit of a single transaction.
    EXPECT_EQ(order,
        (std::vector<std::string> {
            "TRANSACTION 5", "sp_Card_UpdateStatus", "sp_Kinmora_AuditNext", "sp_Kinmora_AuditAdd", "TRANSACTION 7" }));
    const std::vector<std::string> adds = requestsNaming(server, "sp_Kinmora_AuditAdd");
    ASSERT_EQ(adds.size(), 1u);
    // The audit row carries the locally computed hash, the call's named values and the
    // workstation.
    for (const std::string& value : { hash, std::string("@HospNum='1000001', @Status='0'"), std::string("DESK-3") })
        EXPECT_NE(adds[0].find(value), std::string::npos) << value;

    // A view of a patient's record: recorded after it, outside any transaction.
    db->open(Statement::call("PATIENT_DATA..sp_Card_SearchMember").text("1000001"));
    EXPECT_EQ(requestsNaming(server, "sp_Kinmora_AuditAdd").size(), 2u);
    EXPECT_NE(requestsNaming(server, "sp_Kinmora_AuditAdd").back().find("read"), std::string::npos);

    // Events the windows record (a card printed) go to the same trail.
    db->recordEvent(audit::event::Print, "frmCardViewer", "1000001");
    EXPECT_NE(requestsNaming(server, "sp_Kinmora_AuditAdd").back().find("frmCardViewer"), std::string::npos);

    // From here on the audit step fails, as it would on a server without the trail installed.
    installed = false;
    // Only the requests made after this point are searched for the rollback.
    const size_t before = server.requests().size();
    try {
        db->execute(Statement::call("PATIENT_DATA..sp_Card_UpdateStatus").text("1000001").text("1"));
        ADD_FAILURE() << "a write went in without its audit row";
    } catch (const DbError& e) {
        EXPECT_EQ(e.number(), err::NoSuchProcedure);
    }
    bool rolledBack = false;
    // A TRANSACTION 8 after the failure shows that the write was rolled back and not left
    // committed.
    for (size_t i = before; i < server.requests().size(); ++i)
        rolledBack = rolledBack || server.requests()[i] == "TRANSACTION 8";
    EXPECT_TRUE(rolledBack);
}

TEST(OdbcThroughFreeTds, AuditVerifyWalksTheServersChain)
{
    if (!driverRegistered("FreeTDS"))
        GTEST_SKIP() << "The FreeTDS ODBC driver is not registered (scripts/install-deps.sh registers it).";
    // Three rows chained as the server keeps them; the test can change one afterwards.
    std::vector<AuditRecord> trail;
    // Each row's prevHash is the hash of the row before it, empty for the first, and its own hash
    // is taken last, once every other field is set.
    for (int i = 1; i <= 3; ++i) {
        AuditRecord r;
        r.id = i;
        r.at = QString("2026-12-13 10:3%1:00.000").arg(i);
        r.userId = r.employeeCode = "clerk";
        r.workstation = "DESK-3";
        r.event = i == 2 ? audit::event::Read : audit::event::Write;
        r.object = "PATIENT_DATA..sp_Card_UpdateStatus";
        r.hospNum = QString::fromUtf8("100000%1").arg(i);
        r.outcome = audit::outcome::Ok;
        r.details = QString::fromUtf8("@HospNum='100000%1', @Name='PE\u00d1A'").arg(i);
        r.prevHash = trail.empty() ? QString() : trail.back().hash;
        r.hash = audit::rowHash(r);
        trail.push_back(r);
    }
    // The handler reads the trail while the test changes one of its rows, so both hold this mutex.
    std::mutex mutex;
    FakeTdsServer server([&](const std::string& request) {
        if (request.find("sp_Kinmora_AuditRead") == std::string::npos)
            return FakeTdsServer::done();
        std::lock_guard<std::mutex> lock(mutex);
        // Sends the trail rows as the server would store them, read afresh on every request.
        return auditTrailRows(trail);
    });
    ASSERT_TRUE(server.listening());
    auto db = logOn(server);

    // A correct chain of three rows verifies as intact.
    audit::Verification v = odbcaudit::verify(*db);
    EXPECT_TRUE(v.intact) << v.problem.toStdString();
    EXPECT_EQ(v.rows, 3);
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Changing a field without rehashing breaks that row's stored hash.
        trail[1].hospNum = "1000009"; // someone with the table's rights changed the second row
    }
    v = odbcaudit::verify(*db);
    EXPECT_FALSE(v.intact);
    // The second row is reported as the first broken one, since the first row still checks.
    EXPECT_EQ(v.firstBroken, 2);
}
