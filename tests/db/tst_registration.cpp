#include "HospitalFixture.h"

#include "data/Statement.h"

#include <QSet>
#include <atomic>
#include <thread>
#include <vector>

using namespace kinmora;
using namespace kinmora::test;

namespace {

// The registration window's statement: twenty quoted values, the first one empty.
Statement registration(const QString& last, const QString& first, const QString& middle, const QString& birth)
{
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
    return Statement::call("PATIENT_DATA..sp_Card_CheckExistHospNum").text(last).text(first).text(middle).text(birth);
}

using Registration = HospitalDb;

} // namespace

TEST_F(Registration, StoresThePatientUnderTheNextNumberAndReturnsIt)
{
    const Statement s = registration("O'BRIEN", "MARY ANN", "DELA CRUZ", "02/29/1984");
    EXPECT_TRUE(s.toText().startsWith("PATIENT_DATA..sp_Card_RegisterNewHospNum '', 'O''BRIEN', 'MARY ANN'"));
    Recordset r = db->open(s);
    ASSERT_EQ(r.recordCount(), 1);
    EXPECT_EQ(r.text("HospNum"), "1000001");
    EXPECT_EQ(db->open(registration("REYES", "MARK", "", "  /  /    ")).text("HospNum"), "1000002");

    // Found again by the window's own statements: the apostrophe survives every step.
    EXPECT_EQ(db->open(Statement::hospNumByNames("O'BRIEN", "MARY ANN", "DELA CRUZ")).text("HospNum"), "1000001");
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
    for (const char* birth : { "02/30/1990", "13/01/1990", "1/2/1990", "ABC" }) {
        try {
            db->execute(registration("REYES", "MARK", "", birth));
            ADD_FAILURE() << birth;
        } catch (const DbError& e) {
            EXPECT_EQ(e.number(), 50111) << birth;
            EXPECT_TRUE(e.description().contains(birth)) << e.description().toStdString();
        }
    }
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
    db = secondConnection();
    const Recordset stored = db->query("SELECT COUNT(*), MIN(HospNum), MAX(HospNum) FROM tbMaster");
    EXPECT_EQ(stored.rows().first(), QVariantList({ qlonglong(kClerks * kEach), "1000001", "1000100" }));
}
