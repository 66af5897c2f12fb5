#include "HospitalFixture.h"

#include "data/ProcedureCatalog.h"
#include "data/Statement.h"

#include <sqlite3.h>

using namespace kinmora;
using namespace kinmora::test;

namespace {

class MasterSearch : public HospitalDb
{
protected:
    void SetUp() override
    {
        HospitalDb::SetUp();
        addPatient("1000001", "SANTOS", "MARIA", "CRUZ", "1980-05-02", "1000001");
        addPatient("1000002", "SANTOS", "JOSE", "REYES", "1990-12-14");
        addPatient("1000003", "Santiago", "Ana", "Lim", "");
        addPatient("1000004", "O'BRIEN", "JOHN", "DELA CRUZ", "2000-01-01");
        addPatient("1000005", "REYES", "MARK", "", "1975-07-30", "1000005");
    }

    QStringList search(const QString& last, const QString& first, const QString& middle, const QString& hosp,
        const QString& option = "0")
    {
        const Statement s = Statement::call("PATIENT_DATA..sp_Card_MasterSearch")
                                .text(last)
                                .text(first, "','")
                                .text(middle, "','")
                                .text(hosp, "','")
                                .text(option, "', '");
        return column(db->open(s), "HospNum");
    }
};

} // namespace

TEST_F(MasterSearch, MatchesNamePrefixesInAnyCaseAndTheHospitalNumber)
{
    struct Case
    {
        const char* last;
        const char* first;
        const char* middle;
        const char* hosp;
        const char* option;
        QStringList expected;
    };
    const Case cases[] = {
        { "san", "", "", "", "0", { "1000003", "1000002", "1000001" } }, // Santiago before SANTOS, by name
        { "SANTOS", "", "", "", "0", { "1000002", "1000001" } },
        { "  santos ", " ma", "", "", "0", { "1000001" } }, // trimmed
        { "", "", "dela", "", "0", { "1000004" } },
        { "o'b", "", "", "", "0", { "1000004" } },
        { "", "", "", "1000002", "0", { "1000002" } },
        { "REYES", "", "", "1000002", "0", {} }, // number and names must both hold
        { "", "", "", "100000", "0", {} }, // the number is matched whole
        { "", "", "", "", "1", { "1000005", "1000001" } }, // only patients with a card number
        { "SANTOS", "", "", "", "1", { "1000001" } },
        { "", "", "", "", "0", { "1000004", "1000005", "1000003", "1000002", "1000001" } },
        { "XYZ", "", "", "", "0", {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(search(c.last, c.first, c.middle, c.hosp, c.option), c.expected)
            << c.last << "|" << c.first << "|" << c.middle << "|" << c.hosp << "|" << c.option;
}

TEST_F(MasterSearch, ReturnsTheColumnsTheGridShows)
{
    Recordset r = db->open(QStringLiteral("PATIENT_DATA..sp_Card_MasterSearch 'santos','maria','','', '0'"));
    EXPECT_EQ(
        r.columns(), QStringList({ "LastName", "FirstName", "MiddleName", "HospNum", "BirthDate", "Age", "Address" }));
    ASSERT_EQ(r.recordCount(), 1);
    EXPECT_EQ(r.value(0, 3).toString(), "1000001");
    EXPECT_EQ(r.text("BirthDate"), "05/02/1980");
    EXPECT_EQ(r.field("Age").toInt(), 46);
    EXPECT_EQ(r.text("Address"), "12 RIZAL ST., BRGY. SAN ROQUE, PASIG CITY, METRO MANILA");

    // A patient without a birth date shows neither date nor age; one turning 36 tomorrow is 35.
    r = db->open(QStringLiteral("PATIENT_DATA..sp_Card_MasterSearch '','','','1000003', '0'"));
    EXPECT_EQ(r.text("BirthDate"), "");
    EXPECT_TRUE(r.field("Age").isNull());
    r = db->open(QStringLiteral("PATIENT_DATA..sp_Card_MasterSearch '','','','1000002', '0'"));
    EXPECT_EQ(r.field("Age").toInt(), 35);
}

TEST_F(MasterSearch, StopsAtAThousandRowsInNameOrder)
{
    TransactionGuard tx(*db);
    for (int i = 0; i < 1100; ++i)
        addPatient(QString::number(2000000 + i), QStringLiteral("BULK%1").arg(i, 4, 10, QChar('0')), "A", "B");
    tx.commit();
    Recordset r = db->open(QStringLiteral("PATIENT_DATA..sp_Card_MasterSearch 'bulk','','','', '0'"));
    ASSERT_EQ(r.recordCount(), 1000);
    EXPECT_EQ(r.value(0, 0).toString(), "BULK0000");
    EXPECT_EQ(r.value(999, 0).toString(), "BULK0999");
    EXPECT_EQ(db->open(QStringLiteral("PATIENT_DATA..sp_Card_MasterSearch '','','','', '0'")).recordCount(), 1000);
}

TEST_F(MasterSearch, CardNumberIsGivenOnceAndKept)
{
    auto cardOf = [&](const QString& h) { return db->open(Statement::cardNumber(h)).text("CardNumber"); };
    EXPECT_EQ(cardOf("1000002"), "");
    db->execute(Statement::giveCardNumber("1000002"));
    EXPECT_EQ(cardOf("1000002"), "1000002");
    EXPECT_EQ(search("", "", "", "1000002", "1"), QStringList { "1000002" });

    db->exec("UPDATE tbMaster SET CardNumber = 'C-77' WHERE HospNum = '1000005'");
    EXPECT_EQ(cardOf("1000005"), "C-77");
    EXPECT_TRUE(db->open(Statement::cardNumber("9999999")).eof());
}

TEST_F(MasterSearch, ValidatesKnownSurnamesFromLastAndMiddleNames)
{
    const std::pair<const char*, bool> cases[] = {
        { "SANTOS", true },
        { "santos", true },
        { "  Reyes ", true }, // REYES is a last and a middle name
        { "LIM", true }, // only ever a middle name
        { "DELA CRUZ", true },
        { "O'BRIEN", true },
        { "SANT", false },
        { "NOBODY", false },
        { "", false },
        { "   ", false },
    };
    for (const auto& [name, known] : cases) {
        const Statement s = Statement::call("Patient_Data..sp_Adm_ValidateLastName").text(name);
        EXPECT_EQ(!db->open(s).eof(), known) << name;
    }
}

TEST_F(MasterSearch, DuplicateCheckMatchesNamesAndBirthDateOrNoneOnBothSides)
{
    addPatient("1000006", "SANTOS", "MARIA", "CRUZ", "", "");
    struct Case
    {
        const char* last;
        const char* first;
        const char* middle;
        const char* birth;
        QStringList expected;
    };
    const Case cases[] = {
        { "SANTOS", "MARIA", "CRUZ", "05/02/1980", { "1000001" } },
        { "santos ", " maria", "cruz", "05/02/1980", { "1000001" } },
        { "SANTOS", "MARIA", "CRUZ", "  /  /    ", { "1000006" } },
        { "SANTOS", "MARIA", "CRUZ", "", { "1000006" } },
        { "SANTOS", "MARIA", "CRUZ", "05/03/1980", {} },
        { "SANTOS", "MARIA", "", "05/02/1980", {} },
        { "REYES", "MARK", "", "07/30/1975", { "1000005" } },
        { "O'BRIEN", "JOHN", "DELA CRUZ", "01/01/2000", { "1000004" } },
    };
    for (const Case& c : cases) {
        const Statement s = Statement::call("PATIENT_DATA..sp_Card_CheckExistHospNum")
                                .text(c.last)
                                .text(c.first)
                                .text(c.middle)
                                .text(c.birth);
        EXPECT_EQ(column(db->open(s), "HospNum"), c.expected) << c.last << "|" << c.first << "|" << c.birth;
    }
}

// The hot searches must stay index searches with bound values: a plan that scans tbMaster is
// fine on this fixture and minutes on a hospital's master file.
TEST_F(MasterSearch, HotSearchesUseTheNameIndexesWithBoundValues)
{
    const auto plan = [&](const char* procedure, const QStringList& values) {
        const Procedure* p = ProcedureCatalog::builtIn().find(procedure);
        const QByteArray sql = "EXPLAIN QUERY PLAN " + p->sql.toUtf8();
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db->handle(), sql.constData(), -1, &stmt, nullptr), SQLITE_OK);
        for (int i = 0; i < p->parameters.size(); ++i) {
            const QByteArray name = "@" + p->parameters[i].name.toUtf8();
            const QByteArray value = values.value(i).toUtf8();
            sqlite3_bind_text(
                stmt, sqlite3_bind_parameter_index(stmt, name.constData()), value.constData(), -1, SQLITE_TRANSIENT);
        }
        QStringList details;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            details << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)));
        sqlite3_finalize(stmt);
        return details.join(" | ");
    };
    const QString byName = plan("sp_Card_MasterSearch", { "SANT", "", "", "", "0" });
    EXPECT_TRUE(byName.contains("SEARCH p USING COVERING INDEX ixMasterNames (LastName>? AND LastName<?)"))
        << byName.toStdString();
    EXPECT_TRUE(byName.contains("USING INDEX sqlite_autoindex_tbMaster_1 (HospNum=?)")) << byName.toStdString();
    EXPECT_FALSE(byName.contains("TEMP B-TREE")) << byName.toStdString(); // already in name order: stops at 1,000

    const QString surname = plan("sp_Adm_ValidateLastName", { "SANTOS" });
    EXPECT_TRUE(surname.contains("ixMasterNames (LastName=?)")) << surname.toStdString();
    EXPECT_TRUE(surname.contains("ixMasterMiddleName (MiddleName=?)")) << surname.toStdString();

    const QString duplicate = plan("sp_Card_CheckExistHospNum", { "SANTOS", "MARIA", "CRUZ", "05/02/1980" });
    EXPECT_TRUE(duplicate.contains("ixMasterNames (LastName=? AND FirstName=? AND MiddleName=?)"))
        << duplicate.toStdString();
    for (const QString& p : { byName, surname, duplicate })
        EXPECT_FALSE(p.contains("SCAN p") || p.contains("SCAN tbMaster")) << p.toStdString();
}
