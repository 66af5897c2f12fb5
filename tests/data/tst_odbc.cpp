#include "FakeTdsServer.h"
#include "common/CaseNames.h"
#include "data/DbError.h"
#include "data/OdbcConnection.h"

#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QTemporaryDir>
#include <chrono>
#include <clocale>
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <thread>

using namespace kinmora;

// ---- SQL Server's dialect: what each statement runs as, and what it binds ----

struct DialectCase
{
    const char* title;
    Statement statement;
    QString sql;
    QVariantList values;
};

// What ctest and a failure show of a case.
void PrintTo(const DialectCase& c, std::ostream* os)
{
    *os << c.title;
}

class SqlServerDialect : public ::testing::TestWithParam<DialectCase>
{
};

TEST_P(SqlServerDialect, RendersPlaceholdersAndBindsTypedValues)
{
    const DialectCase& c = GetParam();
    const OdbcDialect dialect;
    EXPECT_EQ(dialect.sql(c.statement), c.sql) << c.title;
    const QVariantList values = OdbcDialect::values(c.statement);
    ASSERT_EQ(values.size(), c.values.size()) << c.title;
    for (int i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i], c.values[i]) << c.title << " value " << i;
        EXPECT_EQ(values[i].typeId(), c.values[i].typeId()) << c.title << " type of value " << i;
    }
}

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

TEST(OdbcConnectionString, QuotesValuesThatWouldBreakTheString)
{
    EXPECT_EQ(OdbcConnection::attributeValue("DBHOST"), "DBHOST");
    EXPECT_EQ(OdbcConnection::attributeValue("pa;ss"), "{pa;ss}");
    EXPECT_EQ(OdbcConnection::attributeValue("a}b=c"), "{a}}b=c}");
    EXPECT_EQ(OdbcConnection::attributeValue(" lead"), "{ lead}");
    EXPECT_EQ(OdbcConnection::attributeValue("a}b", OdbcConnection::Braces::FreeTds), "{a}b}");
    EXPECT_THROW(OdbcConnection::attributeValue("a};b", OdbcConnection::Braces::FreeTds), DbError);
}

TEST(OdbcErrors, ServerErrorsKeepTheirNumberAndLoseTheDriverPrefixes)
{
    const DbError login = OdbcConnection::toDbError(QSqlError("QODBC: Unable to connect",
        "[FreeTDS][SQL Server]Login failed for user 'clerk'. [FreeTDS][SQL Server]Login failed for user 'clerk'.",
        QSqlError::ConnectionError, "18456"));
    EXPECT_EQ(login.number(), err::LoginFailed);
    EXPECT_EQ(login.description(), "Login failed for user 'clerk'.");

    const DbError bare = OdbcConnection::toDbError(QSqlError("QODBC: Unable to connect",
        "[unixODBC][Driver Manager]Data source name not found", QSqlError::ConnectionError, "S1000"));
    EXPECT_EQ(bare.number(), OdbcConnection::UnspecifiedError);
    EXPECT_EQ(bare.description(), "Data source name not found");
}

// ---- The plumbing, through the SQLite ODBC driver ----

namespace {

bool driverRegistered(const QString& name)
{
    SQLHENV env = nullptr;
    if (SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env) != SQL_SUCCESS)
        return false;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    bool found = false;
    SQLCHAR description[256];
    SQLCHAR attributes[1024];
    SQLSMALLINT dl = 0, al = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(
        SQLDrivers(env, direction, description, sizeof description, &dl, attributes, sizeof attributes, &al))) {
        direction = SQL_FETCH_NEXT;
        if (QString::fromUtf8(reinterpret_cast<const char*>(description)) == name)
            found = true;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return found;
}

// The SQLite3 driver by its registered name, or by its library where it is installed but not registered.
QString sqliteDriver()
{
    if (driverRegistered("SQLite3"))
        return "SQLite3";
    for (const char* path :
        { "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so", "/usr/lib/aarch64-linux-gnu/odbc/libsqlite3odbc.so" })
        if (QFileInfo::exists(path))
            return path;
    return {};
}

// Calls become SELECTs and INSERTs on fixture tables; an empty place takes NULL, SQLite's nearest to DEFAULT.
class FixtureDialect : public OdbcDialect
{
public:
    QString objectName(const Statement& s) const override { return '"' + s.name() + '"'; }
    QString callSql(const Statement& s) const override
    {
        static const QHash<QString, QString> procedures = {
            { "sp_Echo", "SELECT %1 AS Text, %2 AS Number, %3 AS Optional" },
            { "sp_AddPatient", "INSERT INTO tbMaster (HospNum, LastName) VALUES (%1, %2)" },
            { "sp_AddCard", "INSERT INTO tbCard (HospNum) VALUES (%1)" },
        };
        if (!procedures.contains(s.name()))
            return "EXEC " + objectName(s);
        QString sql = procedures[s.name()];
        for (const Argument& a : s.arguments())
            sql = sql.arg(a.kind == Argument::Kind::Empty ? "NULL" : "?");
        return sql;
    }
    QString queryTemplate(Statement::Query query) const override
    {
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
        if (driver.isEmpty())
            GTEST_SKIP() << "The SQLite3 ODBC driver is not installed (Debian package libsqliteodbc); "
                            "the ODBC backend was not exercised.";
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.filePath("fixture.db");
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &raw), SQLITE_OK);
        const int rc = sqlite3_exec(raw,
            "CREATE TABLE tbMaster (HospNum TEXT PRIMARY KEY, LastName TEXT, FirstName TEXT, MiddleName TEXT, "
            "CardNumber TEXT);"
            "INSERT INTO tbMaster VALUES ('0001', 'O''NEIL', 'ANA', '', NULL);"
            "CREATE TABLE tbCard (HospNum TEXT REFERENCES tbMaster (HospNum) DEFERRABLE INITIALLY DEFERRED);",
            nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        ASSERT_EQ(rc, SQLITE_OK);

        OdbcLogon logon;
        logon.driver = driver;
        logon.server = "(local)";
        logon.database = file;
        logon.user = "clerk";
        logon.password = "s3cret;pw";
        logon.extraAttributes = "FKSupport=1;";
        db = OdbcConnection::open(logon, std::make_unique<FixtureDialect>());
    }

    int patients() { return db->open(Statement::table("PATIENT_DATA..tbMaster")).recordCount(); }

    QString driver;
    QTemporaryDir dir;
    std::unique_ptr<OdbcConnection> db;
};

} // namespace

TEST_F(OdbcPlumbing, BindsValuesAndKeepsNullApartFromEmptyText)
{
    Recordset r = db->open("PATIENT_DATA..sp_Echo 'it''s', 3, ");
    ASSERT_EQ(r.recordCount(), 1);
    EXPECT_EQ(r.columns(), QStringList({ "Text", "Number", "Optional" }));
    EXPECT_EQ(r.field("Text").toString(), "it's");
    EXPECT_EQ(r.field("Number").toLongLong(), 3);
    EXPECT_TRUE(r.field("Optional").isNull());

    r = db->open(Statement::call("sp_Echo").text(QString()).number(-2).text(""));
    EXPECT_FALSE(r.field("Text").isNull());
    EXPECT_EQ(r.field("Text").toString(), "");
    EXPECT_EQ(r.field("Number").toLongLong(), -2);
    EXPECT_FALSE(r.field("Optional").isNull());

    // A value that reads like SQL is stored as it is typed.
    const QString hostile = "X'); DELETE FROM tbMaster; --";
    db->execute(Statement::call("PATIENT_DATA..sp_AddPatient").text(hostile).text("D'ANGELO"));
    EXPECT_EQ(patients(), 2);
    Recordset table = db->open(Statement::table("PATIENT_DATA..tbMaster"));
    table.moveNext();
    EXPECT_EQ(table.text("HospNum"), hostile);
    EXPECT_TRUE(table.field("FirstName").isNull());
}

TEST_F(OdbcPlumbing, PlainStatementsRunWithTheirValuesBound)
{
    Recordset card = db->open(Statement::cardNumber("0001"));
    ASSERT_FALSE(card.eof());
    EXPECT_FALSE(card.field("CardNumber").isNull());
    EXPECT_EQ(card.text("CardNumber"), "");
    db->execute(Statement::giveCardNumber("0001"));
    EXPECT_EQ(db->open(Statement::cardNumber("0001")).text("CardNumber"), "0001");
    EXPECT_EQ(db->open(Statement::hospNumByNames("O'NEIL", "ANA", "")).text("HospNum"), "0001");
    EXPECT_TRUE(db->open(Statement::cardNumber("0002")).eof());
}

TEST_F(OdbcPlumbing, ErrorsCarryTheDriversNumberAndText)
{
    try {
        db->execute(Statement::call("PATIENT_DATA..sp_AddPatient").text("0001").text("AGAIN"));
        FAIL() << "a duplicate hospital number was accepted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.number(), SQLITE_CONSTRAINT);
        EXPECT_TRUE(e.description().startsWith("UNIQUE constraint failed")) << e.description().toStdString();
    }
    try {
        db->execute("PATIENT_DATA..sp_Nothing 'a'");
        FAIL() << "an unknown procedure ran";
    } catch (const DbError& e) {
        EXPECT_NE(e.number(), 0);
        EXPECT_FALSE(e.description().contains("[SQLite]")) << e.description().toStdString();
    }
    // The connection is still usable after errors.
    EXPECT_EQ(patients(), 1);
}

TEST_F(OdbcPlumbing, TransactionsRollBackUnlessCommitted)
{
    {
        TransactionGuard tx(*db);
        db->execute("PATIENT_DATA..sp_AddPatient '0002', 'SANTOS'");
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
    EXPECT_THROW(db->commitTrans(), DbError);
}

TEST_F(OdbcPlumbing, ACommitThatFailsIsRolledBackByTheGuardAndAutocommitReturns)
{
    {
        TransactionGuard tx(*db);
        db->execute("PATIENT_DATA..sp_AddPatient '0002', 'SANTOS'");
        db->execute("PATIENT_DATA..sp_AddCard '9999'"); // its key is checked at COMMIT
        EXPECT_THROW(tx.commit(), DbError);
        EXPECT_TRUE(db->inTransaction());
    }
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(patients(), 1);
    // The next statement runs in autocommit: another connection sees it at once.
    db->execute("PATIENT_DATA..sp_AddPatient '0003', 'REYES'");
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
    EXPECT_TRUE(s.startsWith("Driver={" + driver + "};Server=(local);")) << s.toStdString();
    EXPECT_TRUE(s.contains("UID=clerk;"));
    EXPECT_FALSE(s.contains("s3cret"));
    EXPECT_FALSE(s.contains("PWD", Qt::CaseInsensitive));
}

TEST(OdbcLogonFailure, AnUnreachableServerRaisesANumberedError)
{
    if (!driverRegistered("FreeTDS"))
        GTEST_SKIP() << "The FreeTDS ODBC driver is not registered (scripts/install-deps.sh registers it).";
    OdbcLogon logon;
    logon.server = "127.0.0.1";
    logon.extraAttributes = "Port=1";
    logon.user = "clerk";
    logon.password = "secret";
    try {
        OdbcConnection::open(logon);
        FAIL() << "a logon to a closed port succeeded";
    } catch (const DbError& e) {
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
        FakeTdsServer server;
        ASSERT_TRUE(server.listening());
        OdbcLogon logon;
        logon.server = QString("127.0.0.1,%1").arg(server.port());
        logon.user = "clerk";
        logon.password = password;
        try {
            OdbcConnection::open(logon);
            ADD_FAILURE() << "a refused login opened a connection";
        } catch (const DbError& e) {
            EXPECT_EQ(e.number(), err::LoginFailed);
            EXPECT_EQ(e.description().toStdString(), "Login failed for user 'clerk'.");
            EXPECT_FALSE(e.description().contains(password));
        }
        ASSERT_GE(server.refusedLogins(), 1);
        EXPECT_EQ(server.user(), "clerk");
        EXPECT_EQ(server.password(), password);
    }
}

TEST(OdbcThroughFreeTds, CallsTravelAsParameterisedStatementsAndRowsComeBack)
{
    if (!driverRegistered("FreeTDS"))
        GTEST_SKIP() << "The FreeTDS ODBC driver is not registered (scripts/install-deps.sh registers it).";
    FakeTdsServer server([](const std::string& request) {
        if (request.find("sp_Echo") != std::string::npos)
            return FakeTdsServer::rows({ { "Text" }, { "Number", FakeTdsServer::Type::Int }, { "Optional" },
                                           { "LastName", FakeTdsServer::Type::VarChar } },
                { { "O'NEIL", "3", std::nullopt, "PE\u00d1A" }, { "", "-1", "x", "NU\u00d1EZ" } });
        if (request.find("sp_Nothing") != std::string::npos)
            return FakeTdsServer::error(2812, "Could not find stored procedure 'PATIENT_DATA..sp_Nothing'.");
        if (request.find("sp_TwoResults") != std::string::npos) {
            FakeTdsServer::Bytes reply = FakeTdsServer::rows({ { "First" } }, { { "1" } }, true);
            const FakeTdsServer::Bytes second = FakeTdsServer::rows({ { "Second" } }, { { "2" } });
            reply.insert(reply.end(), second.begin(), second.end());
            return reply;
        }
        if (request.find("sp_RowsThenError") != std::string::npos) {
            FakeTdsServer::Bytes reply = FakeTdsServer::rows({ { "HospNum" } }, { { "1000001" } }, true);
            const FakeTdsServer::Bytes failure = FakeTdsServer::error(50010, "Stopped half-way.");
            reply.insert(reply.end(), failure.begin(), failure.end());
            return reply;
        }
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
    try {
        db = OdbcConnection::open(logon);
    } catch (...) {
    }
    setlocale(LC_ALL, locale.c_str());
    ASSERT_TRUE(db);
    EXPECT_TRUE(db->connectionString().contains("ClientCharset=UTF-8;"));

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

    const std::vector<std::string> requests = server.requests();
    std::string call;
    for (const std::string& q : requests)
        if (q.find("sp_Echo") != std::string::npos)
            call = q;
    EXPECT_NE(call.find("EXEC [PATIENT_DATA]..[sp_Echo] @P1, DEFAULT, @P2"), std::string::npos) << call;
    EXPECT_NE(call.find("it's; DROP TABLE tbMaster"), std::string::npos) << call;

    try {
        db->execute("PATIENT_DATA..sp_Nothing 'a'");
        ADD_FAILURE() << "an unknown procedure ran";
    } catch (const DbError& e) {
        EXPECT_EQ(e.number(), err::NoSuchProcedure);
        EXPECT_EQ(e.description().toStdString(), "Could not find stored procedure 'PATIENT_DATA..sp_Nothing'.");
    }

    // A procedure's first rows are its result; an error it raises after them is still an error.
    EXPECT_EQ(db->open("PATIENT_DATA..sp_TwoResults").columns(), QStringList({ "First" }));
    try {
        db->open("PATIENT_DATA..sp_RowsThenError");
        ADD_FAILURE() << "a procedure that failed after its rows was taken for a success";
    } catch (const DbError& e) {
        EXPECT_EQ(e.number(), 50010);
        EXPECT_EQ(e.description().toStdString(), "Stopped half-way.");
    }
}

TEST(OdbcThroughFreeTds, TransactionsAndTheCommandTimeoutReachTheServer)
{
    if (!driverRegistered("FreeTDS"))
        GTEST_SKIP() << "The FreeTDS ODBC driver is not registered (scripts/install-deps.sh registers it).";
    FakeTdsServer server([](const std::string& request) {
        if (request.find("sp_Slow") != std::string::npos)
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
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
        EXPECT_EQ(e.description(), "Query timeout expired");
    }
}
