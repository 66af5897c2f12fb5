#include "HospitalFixture.h"

#include "data/ProcedureCatalog.h"
#include "data/Statement.h"
#include "data/hospital/TrainingData.h"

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

// Names typed without the apostrophe the windows refuse, or without a blank, find the patient
// as stored (the name keys); the surname check knows them too.
TEST_F(MasterSearch, NamesMatchWithoutApostrophesAndBlanks)
{
    addPatient("1000006", "DELACRUZ", "JUAN", "", "1985-01-01");
    addPatient("1000007", "DELA CRUZ", "JOHN PAUL", "O'NEIL", "1986-01-01");
    struct Case
    {
        const char* last;
        const char* first;
        const char* middle;
        QStringList expected;
    };
    const Case cases[] = {
        { "OBRIEN", "", "", { "1000004" } },
        { "O'BRIEN", "", "", { "1000004" } },
        { "o brien", "", "", { "1000004" } },
        { "DELACRUZ", "", "", { "1000007", "1000006" } }, // JOHNPAUL before JUAN
        { "DELA CRUZ", "", "", { "1000007", "1000006" } },
        { "dela c", "j", "", { "1000007", "1000006" } },
        { "DELACRUZ", "JOHNPAUL", "ONEIL", { "1000007" } },
        { "", "JOHNPAUL", "", { "1000007" } },
        { "", "", "ONEIL", { "1000007" } },
        { "", "", "DELACRUZ", { "1000004" } },
        { "DELACRUZES", "", "", {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(search(c.last, c.first, c.middle, ""), c.expected) << c.last << "|" << c.first << "|" << c.middle;

    // The keys follow a changed name, and a key written wrong is put right (on a server the keys
    // are generated columns, which nothing can write).
    db->exec("UPDATE tbMaster SET LastName = 'MC DONALD' WHERE HospNum = '1000005'");
    EXPECT_EQ(search("MCDONALD", "", "", ""), QStringList { "1000005" });
    if (db->embedded()) {
        db->exec("UPDATE tbMaster SET LastKey = 'WRONG' WHERE HospNum = '1000005'");
        EXPECT_EQ(search("MC DON", "", "", ""), QStringList { "1000005" });
    }

    for (const char* name : { "OBRIEN", "DELACRUZ", "DELA CRUZ", "ONEIL", "O NEIL" }) {
        const Statement s = Statement::call("Patient_Data..sp_Adm_ValidateLastName").text(name);
        EXPECT_FALSE(db->open(s).eof()) << name;
    }
}

// Without a last name the first (or middle) name leads: the rows come in its order.
TEST_F(MasterSearch, FirstOrMiddleNameAloneLeadsTheOrder)
{
    addPatient("1000006", "ABAD", "JUAN", "CRUZ", "1985-01-01");
    EXPECT_EQ(search("", "J", "", ""), QStringList({ "1000004", "1000002", "1000006" })); // JOHN, JOSE, JUAN
    EXPECT_EQ(search("", "J", "CRUZ", ""), QStringList({ "1000006" }));
    EXPECT_EQ(search("", "", "CRUZ", ""), QStringList({ "1000006", "1000001" })); // ABAD before SANTOS
    EXPECT_EQ(search("", "JOSEPHINE", "", ""), QStringList());
    EXPECT_EQ(search("", "", "", "", "1"), QStringList({ "1000005", "1000001" }));
    // First and middle name: still first, then last name order, whatever the middle names' order.
    addPatient("1000007", "ABA", "JUAN", "CRUZADO", "1990-01-01");
    EXPECT_EQ(search("", "JU", "CRUZ", ""), QStringList({ "1000007", "1000006" }));
}

namespace {

// The SQL of a procedure prepared on the connection's handle, its parameters bound by name.
sqlite3_stmt* prepareProcedure(sqlite3* db, const char* procedure, const QStringList& values, bool explain)
{
    const Procedure* p = ProcedureCatalog::builtIn().find(procedure);
    const QByteArray sql = (explain ? "EXPLAIN QUERY PLAN " : "") + p->sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    for (int i = 0; i < p->parameters.size(); ++i) {
        const QByteArray name = "@" + p->parameters[i].name.toUtf8();
        const QByteArray value = values.value(i).toUtf8();
        sqlite3_bind_text(
            stmt, sqlite3_bind_parameter_index(stmt, name.constData()), value.constData(), -1, SQLITE_TRANSIENT);
    }
    return stmt;
}

} // namespace

// The hot searches must stay index searches with bound values: a plan that scans tbMaster is
// fine on this fixture and minutes on a hospital's master file.
TEST_F(MasterSearch, HotSearchesUseTheNameIndexesWithBoundValues)
{
    KINMORA_EMBEDDED_ONLY("SQLite's query plans");
    const auto plan = [&](const char* procedure, const QStringList& values) {
        sqlite3_stmt* stmt = prepareProcedure(db->handle(), procedure, values, true);
        QStringList details;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            details << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)));
        sqlite3_finalize(stmt);
        return details.join(" | ");
    };
    // Each way into the master search has its index, walked in order: nothing is sorted.
    // The member searches walk the members' own key indexes: most patients are no members.
    for (const char* procedure :
        { "sp_Card_MasterSearch", "sp_Card_MasterSearchAllMembers", "sp_Card_MasterSearchExtensionMember" }) {
        const bool members = std::string_view(procedure) != "sp_Card_MasterSearch";
        const QString search = plan(procedure, { "SANT", "", "", "", "0" });
        for (const char* index :
            { "INDEX ix%1NameKeys (LastKey>? AND LastKey<?)", "INDEX ix%1FirstKeys (FirstKey>? AND FirstKey<?)",
                "INDEX ix%1MiddleKeys (MiddleKey>? AND MiddleKey<?)",
                "INDEX sqlite_autoindex_tbMaster_1 (HospNum=?)" }) {
            QString wanted = QString::fromLatin1(index);
            wanted.replace(QLatin1String("%1"), QLatin1String(members ? "Members" : "Master"));
            EXPECT_TRUE(search.contains(wanted)) << procedure << ": " << wanted.toStdString() << "\n"
                                                 << search.toStdString();
        }
        // The master search sorts only what a first and a middle name found by seeks (see below).
        EXPECT_EQ(search.count("TEMP B-TREE"), members ? 0 : 1) << procedure << ": " << search.toStdString();
        EXPECT_FALSE(search.contains("SCAN p") || search.contains("SCAN m") || search.contains("SCAN tbMaster"))
            << search.toStdString();
    }
    EXPECT_TRUE(plan("sp_Card_MasterSearch", { "SANT", "", "", "", "0" })
                    .contains("SEARCH p USING COVERING INDEX ixMasterNameKeys (LastKey>? AND LastKey<?)"));
    // First and middle name: a seek of the middle names of each first name found.
    EXPECT_TRUE(plan("sp_Card_MasterSearch", { "", "MA", "CRUZ", "", "0" })
                    .contains("ixMasterFirstMiddleKeys (FirstKey=? AND MiddleKey>? AND MiddleKey<?)"));

    const QString surname = plan("sp_Adm_ValidateLastName", { "SANTOS" });
    EXPECT_TRUE(surname.contains("ixMasterNameKeys (LastKey=?)")) << surname.toStdString();
    EXPECT_TRUE(surname.contains("ixMasterMiddleKeys (MiddleKey=?)")) << surname.toStdString();

    const QString duplicate = plan("sp_Card_CheckExistHospNum", { "SANTOS", "MARIA", "CRUZ", "05/02/1980" });
    EXPECT_TRUE(duplicate.contains("ixMasterNames (LastName=? AND FirstName=? AND MiddleName=?)"))
        << duplicate.toStdString();

    // The family list's names, as keys, are looked up by the three of them.
    const QString family = plan("sp_Card_MasterSearchExtension", { "1000001", "" });
    for (const char* key : { "LastKey=?", "FirstKey=?", "MiddleKey=?" })
        EXPECT_TRUE(family.contains(key)) << family.toStdString();

    // The All Qualified report walks the name index and looks each patient up in the list: no sort.
    const QString qualified = plan("sp_Card_RptAllQualified", {});
    EXPECT_TRUE(qualified.contains("SCAN p USING COVERING INDEX ixMasterNames")) << qualified.toStdString();
    EXPECT_FALSE(qualified.contains("TEMP B-TREE")) << qualified.toStdString();
    for (const QString& p : { surname, duplicate, family })
        EXPECT_FALSE(p.contains("SCAN p") || p.contains("SCAN tbMaster")) << p.toStdString();
}

// Whichever field is filled, the search reads about as many index entries as it shows rows, not
// the master file: counted in steps of the database engine on 3,000 training patients.
TEST_F(MasterSearch, AnySearchFieldAloneReadsOnlyItsRange)
{
    KINMORA_EMBEDDED_ONLY("SQLite's query plans");
    db->exec("DELETE FROM tbMaster");
    generateTrainingData(*db, 3000, 11);
    struct Case
    {
        const char* what;
        QStringList values;
    };
    const Case cases[] = {
        { "last name, no match", { "SANTOSX", "", "", "", "0" } },
        { "first name, no match", { "", "JOSEPHINE", "", "", "0" } },
        { "middle name, no match", { "", "", "XAVIER", "", "0" } },
        { "first and middle name, no match", { "", "JOSEPHINE", "CRUZ", "", "0" } },
        { "hospital number", { "", "", "", "1000500", "0" } },
    };
    for (const char* procedure :
        { "sp_Card_MasterSearch", "sp_Card_MasterSearchAllMembers", "sp_Card_MasterSearchExtensionMember" }) {
        for (const Case& c : cases) {
            sqlite3_stmt* stmt = prepareProcedure(db->handle(), procedure, c.values, false);
            while (sqlite3_step(stmt) == SQLITE_ROW) { }
            const int steps = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_VM_STEP, 0);
            sqlite3_finalize(stmt);
            // A walk of the 3,000 patients' index costs tens of thousands of steps.
            EXPECT_LT(steps, 500) << procedure << ": " << c.what;
        }
    }
}
