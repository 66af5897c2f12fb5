/*
 * Tests the card window's patient card, ID number and stock-card statements against the fixture's
 * database. stockCard() builds the 33-value stock-card call that the tests send. The tests check
 * the columns and values returned, NULL for a missing or empty ID number, and that each call
 * stores one row with every value in its own column.
 */
#include "HospitalFixture.h"

#include "data/Statement.h"

using namespace kinmora;
using namespace kinmora::test;

namespace {

using Card = HospitalDb;

// The stock-card statement of the card window's Print, for hospital number H, ID number N,
// date T and employee code E.
Statement stockCard(const QString& h, const QString& n, const QString& t, const QString& e)
{
    // The ID number n and the employee code e each fill two of the 33 places; the other values are
    // fixed.
    const QStringList values = { "CS", h, n, "422", t, "ID", n, "1", "0", "0", e, "PRN", "", "D", e, "249", "249",
        "OPD", "", "", "I", "0", "1", "", "0", "", "", "", "1", "0", "", "", "" };
    Statement s = Statement::call("Inventory.dbo.Drug_AddStockCard");
    // Each value is sent as quoted text with "," between them, as the toText() check below shows.
    for (const QString& v : values)
        s.text(v, ",");
    return s;
}

} // namespace

TEST_F(Card, PatientCardGivesItsSixFields)
{
    addPatient("1000001", "SANTOS", "MARIA", "CRUZ", "1980-05-02");
    db->exec(
        "UPDATE tbMaster SET ContactName = 'SANTOS, JOSE', ContactTelNum = '0917-000-1111', HomeTelNum = '8123-4567'");
    Recordset r = db->open(Statement::call("sp_PatientCard").text("1000001"));
    EXPECT_EQ(r.columns(), QStringList({ "ContactTelNum", "ContactName", "BirthDate", "TelNum", "address", "name" }));
    ASSERT_EQ(r.recordCount(), 1);
    EXPECT_EQ(r.rows().first(),
        QVariantList({ "0917-000-1111", "SANTOS, JOSE", "1980-05-02", "8123-4567",
            "12 RIZAL ST., BRGY. SAN ROQUE, PASIG CITY, METRO MANILA", "SANTOS, MARIA CRUZ" }));
    // An unknown number gives an empty result rather than an error, and the dbo-qualified name
    // reaches the same procedure.
    EXPECT_TRUE(db->open(Statement::call("patient_data.dbo.sp_PatientCard").text("404")).eof());
}

TEST_F(Card, IdNumberIsNullWhenThePatientHasNone)
{
    addPatient("1000001", "SANTOS", "MARIA", "CRUZ");
    addPatient("1000002", "REYES", "MARK", "");
    db->exec("UPDATE tbMaster SET IDNum = 'ID-004211' WHERE HospNum = '1000001'");
    db->exec("UPDATE tbMaster SET IDNum = '' WHERE HospNum = '1000002'");
    EXPECT_EQ(db->open(QStringLiteral("select patient_data.dbo.fn_GetIDNum ('1000001') as idnum")).text("idnum"),
        "ID-004211");
    // An empty IDNum and a number with no patient both give one row whose idnum is NULL.
    for (const char* h : { "1000002", "9999999" }) {
        Recordset r = db->open(Statement::idNumber(h));
        ASSERT_EQ(r.recordCount(), 1) << h;
        EXPECT_TRUE(r.field("idnum").isNull()) << h;
    }
}

TEST_F(Card, StockCardKeepsAllThirtyThreeValuesOnceForEachPrint)
{
    const Statement s = stockCard("1000001", "", "12/13/2026", "E1001");
    EXPECT_EQ(s.toText().toStdString(),
        "Inventory.dbo.Drug_AddStockCard 'CS','1000001','','422','12/13/2026','ID','','1','0','0',"
        "'E1001','PRN','','D','E1001','249','249','OPD','','','I','0','1','','0','','','','1','0','','',''");
    // Sending the same statement twice stores two rows.
    db->open(s);
    db->open(s);
    Recordset rows = db->query("SELECT * FROM inventory.tbStockCard ORDER BY StockCardID");
    ASSERT_EQ(rows.recordCount(), 2);
    EXPECT_EQ(rows.text("HospNum"), "1000001");
    EXPECT_EQ(rows.text("IDNum"), "");
    EXPECT_EQ(rows.text("TransDate"), "12/13/2026");
    EXPECT_EQ(rows.text("EmployeeCode"), "E1001");
    // The fixture's fixed clock time, not the TransDate that was sent.
    EXPECT_EQ(rows.text("Stored"), "2026-12-13 10:30:00");
    // Every value lands in its own column, in the order sent (the key column comes first).
    const QStringList sent = s.values();
    // Column 0 is StockCardID, so value i sits in column i + 1 of the second row.
    for (int i = 0; i < 33; ++i)
        EXPECT_EQ(rows.value(1, i + 1).toString(), sent[i]) << "value " << i + 1;

    // Under PATIENT_DATA this procedure is not found.
    EXPECT_EQ(errorOf("PATIENT_DATA..Drug_AddStockCard 'CS'"), err::NoSuchProcedure);
}
