#include "data/Clock.h"
#include "data/DbError.h"
#include "data/EmbeddedConnection.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kinmora;

namespace {

const ProcedureCatalog& testCatalog()
{
    static const ProcedureCatalog catalog = ProcedureCatalog::fromDirectory(KINMORA_TEST_DATA "/procedures");
    return catalog;
}

class Embedded : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("hospital.db");
        db = EmbeddedConnection::createFile(path, testCatalog());
    }

    int errorOf(const QString& text)
    {
        try {
            db->execute(text);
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

TEST_F(Embedded, BindsArgumentsAndDefaultsAndKeepsNullApartFromEmpty)
{
    Recordset r = db->open("PATIENT_DATA..sp_Test_Echo 'it''s', 3");
    ASSERT_FALSE(r.eof());
    EXPECT_EQ(r.recordCount(), 1);
    EXPECT_EQ(r.field("text").toString(), "it's");
    EXPECT_EQ(r.field("Number").toLongLong(), 3);
    EXPECT_TRUE(r.field("Optional").isNull());

    r = db->open("patient_data.dbo.SP_TEST_ECHO '', , ''");
    EXPECT_FALSE(r.field("Text").isNull());
    EXPECT_EQ(r.field("Text").toString(), "");
    EXPECT_EQ(r.field("Number").toLongLong(), 7);
    EXPECT_FALSE(r.field("Optional").isNull());
    r.moveNext();
    EXPECT_TRUE(r.eof());
    EXPECT_THROW(r.field("Text"), DbError);
    r.close();
    EXPECT_THROW(r.eof(), DbError);
}

TEST_F(Embedded, ReportsNumberedErrorsLikeTheServer)
{
    EXPECT_EQ(errorOf("PATIENT_DATA..sp_Nothing 'a'"), err::NoSuchProcedure);
    EXPECT_EQ(errorOf("Inventory.dbo.sp_Test_Echo 'a'"), err::NoSuchProcedure);
    EXPECT_EQ(errorOf("Elsewhere..sp_Test_Echo 'a'"), 911);
    EXPECT_EQ(errorOf("PATIENT_DATA..sp_Test_Echo"), err::MissingParameter);
    EXPECT_EQ(errorOf("PATIENT_DATA..sp_Test_Echo 'a', 1, 2, 3"), err::TooManyArguments);
    EXPECT_EQ(errorOf("PATIENT_DATA..sp_Test_Echo 'a' 'b'"), err::SyntaxError);
    EXPECT_EQ(errorOf("Select HospNum from Inventory..tbMaster Where LastName = 'a' And FirstName = 'b' And "
                      "MiddleName = 'c'"),
        err::InvalidObject);
    try {
        db->execute("PATIENT_DATA..sp_Nothing");
    } catch (const DbError& e) {
        EXPECT_EQ(e.description(), "Could not find stored procedure 'PATIENT_DATA..sp_Nothing'.");
    }
}

TEST_F(Embedded, AProcedureThatFailsHalfWayLeavesNothingBehind)
{
    EXPECT_THROW(db->execute("PATIENT_DATA..sp_Test_AddTwice 'A1', 1"), DbError);
    EXPECT_EQ(db->query("SELECT COUNT(*) FROM tbMaster").field(0).toInt(), 0);

    // Inside the caller's transaction the failing call is undone, the rest stays the caller's to decide.
    {
        TransactionGuard tx(*db);
        db->execute("PATIENT_DATA..sp_Test_AddTwice 'B1'");
        EXPECT_THROW(db->execute("PATIENT_DATA..sp_Test_AddTwice 'C1', 1"), DbError);
        tx.commit();
    }
    EXPECT_EQ(db->query("SELECT COUNT(*) FROM tbMaster").field(0).toInt(), 2);
    {
        TransactionGuard tx(*db);
        db->execute("PATIENT_DATA..sp_Test_AddTwice 'D1'");
    } // not committed: rolled back
    EXPECT_EQ(db->query("SELECT COUNT(*) FROM tbMaster").field(0).toInt(), 2);
}

TEST_F(Embedded, PlainStatementsAndTheInventorySchema)
{
    db->exec("INSERT INTO tbHospitalInfo VALUES ('ST. LUKE', 'MANILA', 'APPSRV', 1.5)");
    db->exec("INSERT INTO tbMaster (HospNum, LastName, FirstName, MiddleName) VALUES ('1', 'O''NEIL', 'ANA', '')");
    Clock::setFixed(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    Recordset info = db->open(Statement::hospitalInfo());
    Clock::reset();
    EXPECT_EQ(info.text("Company"), "ST. LUKE");
    EXPECT_EQ(info.field("AdditionalRate").toDouble(), 1.5);
    EXPECT_EQ(info.text("CurDate"), "2026-01-02 03:04:05");

    EXPECT_EQ(db->open(Statement::cardNumber("1")).text("CardNumber"), "");
    db->execute(Statement::giveCardNumber("1"));
    EXPECT_EQ(db->open(Statement::cardNumber("1")).text("CardNumber"), "1");
    EXPECT_EQ(db->open(Statement::cardNumber("2")).recordCount(), 0);
    EXPECT_EQ(db->open(Statement::hospNumByNames("O'NEIL", "ANA", "")).text("HospNum"), "1");

    db->execute("Inventory.dbo.sp_Test_AddStock 'today'");
    EXPECT_EQ(db->query("SELECT Stored FROM inventory.tbStockCard").field(0).toString(), "today");
}

TEST_F(Embedded, TwoConnectionsWriteOneFile)
{
    auto other = EmbeddedConnection::openFile(path, testCatalog());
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
        EmbeddedConnection::openFile(dir.filePath("none.db"), testCatalog());
        FAIL();
    } catch (const DbError& e) {
        EXPECT_EQ(e.number(), err::DatabaseFile);
        EXPECT_TRUE(e.description().contains("does not exist"));
    }
    QFile junk(dir.filePath("junk.db"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    EXPECT_THROW(EmbeddedConnection::openFile(junk.fileName(), testCatalog()), DbError);
}

TEST(EmbeddedFiles, ANewDatabaseNeverOverwritesAnInventoryLeftBehind)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("hospital.db");
    QFile ledger(EmbeddedConnection::inventoryPath(path));
    ASSERT_TRUE(ledger.open(QIODevice::WriteOnly));
    ledger.write("the stock-card ledger");
    ledger.close();
    EXPECT_THROW(EmbeddedConnection::createFile(path, testCatalog()), DbError);
    ASSERT_TRUE(ledger.open(QIODevice::ReadOnly));
    EXPECT_EQ(ledger.readAll(), "the stock-card ledger");
    EXPECT_FALSE(QFile::exists(path));
}
