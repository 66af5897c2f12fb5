/*
 * Exercises the membership card procedures against four patients added in SetUp, calling each as
 * PATIENT_DATA.. statement text through the fixture's connection. The save helper replays one
 * patient's whole save as a fixed sequence of procedure calls, and the qualified helpers turn a
 * missing row into -1. Tests save primary (P) members before extension (E) members, because an
 * extension save names a primary that is already saved. They then check qualification, reloading,
 * refusals, upgrades, searches and category listings against what those saves stored.
 */
#include "HospitalFixture.h"

#include "data/Statement.h"

using namespace kinmora;
using namespace kinmora::test;

namespace {

class Membership : public HospitalDb
{
protected:
    void SetUp() override
    {
        HospitalDb::SetUp();
        // Patients 1000001 to 1000003 share a last name. 1000003 has no middle name and no birth
        // date, which is how the extension picker later matches him to the family entry with a
        // blank date. 1000004 stays outside that family.
        addPatient("1000001", "SANTOS", "MARIA", "CRUZ", "1980-05-02");
        addPatient("1000002", "SANTOS", "JOSE", "REYES", "1978-03-09");
        addPatient("1000003", "SANTOS", "ANA", "", "");
        addPatient("1000004", "LIM", "PEDRO", "GO", "1960-01-20");
    }

    // The save of the application window, statement by statement, as the window sends it.
    void save(const QString& hosp, const QString& type, const QString& stamp, const QString& clerk,
        const QString& primary = QString(), const QString& cell = "0917-111-2222")
    {
        // The placeholders fill in the hospital number, cell number, membership type, stamp and
        // clerk. The fixed values (education 6, income 3, healthcare 4, company HMO-002) are the
        // ones the loading test expects back.
        db->execute(QStringLiteral("PATIENT_DATA..sp_Card_InsertUpdateMaster '%1', '%2', 'm@example.ph', '6', '3', "
                                   "'4', 'HMO-002', 0, '%3', 1, '2',1, '%4', '%5'")
                        .arg(hosp, cell, type, stamp, clerk));
        // Each list is deleted before its items are inserted. That pairing is what lets a second
        // save of the same patient replace the medical history, reasons and family instead of
        // adding to them.
        db->execute(QStringLiteral("PATIENT_DATA..sp_Card_DeleteMedicalHistory '%1'").arg(hosp));
        // Item 1 with empty text and item 7 with text; the loading test reads both back as
        // answering 1, the first with an empty Others.
        db->execute(QStringLiteral("PATIENT_DATA..sp_Card_InsertMedicalHistory '%1', '1', ''").arg(hosp));
        db->execute(QStringLiteral("PATIENT_DATA..sp_Card_InsertMedicalHistory '%1', '7', 'THYROID CANCER'").arg(hosp));
        db->execute(QStringLiteral("PATIENT_DATA..sp_Card_DeleteReasons '%1'").arg(hosp));
        db->execute(QStringLiteral("PATIENT_DATA..sp_Card_InsertReasons '%1', '5', 'DIALYSIS'").arg(hosp));
        db->execute(QStringLiteral("PATIENT_DATA..sp_Card_DeleteExtensionList '%1'").arg(hosp));
        // Only a primary save lists family. The second entry's birth date is the blank mask '/
        // /', which the family list later returns as an empty string.
        if (type == "P") {
            db->execute(QStringLiteral("PATIENT_DATA..sp_Card_InsertExtensionList '%1','SANTOS', 'JOSE', 'REYES', "
                                       "'03/09/1978', '12 RIZAL ST.', '48', 'M', 'Spouse'")
                            .arg(hosp));
            db->execute(QStringLiteral("PATIENT_DATA..sp_Card_InsertExtensionList '%1','SANTOS', 'ANA', '', "
                                       "'/  /', '12 RIZAL ST.', '', 'F', 'Son/Daughter'")
                            .arg(hosp));
        }
        // These company address values come back from SearchMember as the Company* columns, while
        // the company name there is the Employer set in the master file.
        db->execute(QStringLiteral("PATIENT_DATA..sp_Card_InsertUpdateCompany '%1', '8631-0000', '5 ORTIGAS AVE.', "
                                   "'UGONG', '', '1600'")
                        .arg(hosp));
        // Only an extension save links to a primary, passed as the second argument; an empty
        // primary is refused, as SaveRefusesWhatItCannotStore shows.
        if (type == "E")
            db->execute(QStringLiteral("PATIENT_DATA..sp_Card_InsertUpdateExtension '%1', '%2', 1").arg(hosp, primary));
        // Card details are not deleted first like the lists are: after two saves of one patient,
        // the update test counts two rows in tbCardDetails.
        db->execute(QStringLiteral("PATIENT_DATA..sp_Card_InsertCardDetails '%1'").arg(hosp));
    }

    // Answers the procedure's Qualified flag, or -1 when it returns no row, as it does for
    // 9999999, a number not in the master file.
    int qualifiedPrimary(const QString& hosp)
    {
        Recordset r = db->open(QStringLiteral("PATIENT_DATA..sp_Card_CheckQualifiedPrimary '%1'").arg(hosp));
        return r.eof() ? -1 : r.field("Qualified").toInt();
    }
    int qualifiedExtension(const QString& hosp, const QString& primary)
    {
        // The healthcare code is fixed at 4, the same value save stores.
        Recordset r = db->open(
            QStringLiteral("PATIENT_DATA..sp_Card_CheckQualifiedExtension '%1', 4, '%2'").arg(hosp, primary));
        return r.eof() ? -1 : r.field("Qualified").toInt();
    }
};

} // namespace

TEST_F(Membership, QualificationBeforeAndAfterMembership)
{
    // Before any save, a patient in the master file qualifies as a primary, and the row carries
    // his name formatted as last, first middle.
    Recordset r = db->open(QStringLiteral("PATIENT_DATA..sp_Card_CheckQualifiedPrimary '1000001'"));
    EXPECT_EQ(r.field("Qualified").toInt(), 1);
    EXPECT_EQ(r.text("PatientName"), "SANTOS, MARIA CRUZ");
    EXPECT_EQ(r.text("HospNum"), "1000001");
    EXPECT_EQ(qualifiedPrimary("9999999"), -1);
    EXPECT_EQ(qualifiedExtension("1000002", "1000001"), 0); // no primary member yet

    // Once saved as a primary, 1000001 no longer qualifies as one, and another patient now
    // qualifies as his extension.
    save("1000001", "P", "10/06/2009 01:34 PM", "E1001");
    EXPECT_EQ(qualifiedPrimary("1000001"), 0);
    EXPECT_EQ(qualifiedExtension("1000002", "1000001"), 1);
    EXPECT_EQ(qualifiedExtension("1000001", "1000001"), 0); // the primary himself
    EXPECT_EQ(qualifiedExtension("9999999", "1000001"), -1);
    EXPECT_EQ(db->open(QStringLiteral("PATIENT_DATA..sp_Card_CheckQualifiedExtension '1000002', , '1000001'"))
                  .field("Qualified")
                  .toInt(),
        1); // no healthcare code: the call still answers

    // Once linked as 1000001's extension, 1000002 qualifies neither as a primary nor as an
    // extension again.
    save("1000002", "E", "10/06/2009 02:00 PM", "E1001", "1000001");
    EXPECT_EQ(qualifiedPrimary("1000002"), 0);
    EXPECT_EQ(qualifiedExtension("1000002", "1000001"), 0);
    EXPECT_EQ(qualifiedExtension("1000003", "1000002"), 0); // an extension member is no primary

    db->execute(QStringLiteral("PATIENT_DATA..sp_Card_UpdateStatus '1000001', '0'"));
    EXPECT_EQ(qualifiedExtension("1000003", "1000001"), 0); // an inactive primary takes no one
}

TEST_F(Membership, SaveThenUpdateKeepsWhoRegisteredAndRecordsWhoChanged)
{
    save("1000001", "P", "10/06/2009 01:34 PM", "E1001");
    Recordset m = db->query("SELECT Registered, RegisteredBy, Changed, ChangedBy, CellNum FROM tbMembers");
    // The window's month/day/year 12-hour stamp is stored as year-month-day 24-hour text, so 01:34
    // PM becomes 13:34:00. A first save leaves Changed null.
    EXPECT_EQ(m.text("Registered"), "2009-10-06 13:34:00");
    EXPECT_EQ(m.text("RegisteredBy"), "E1001");
    EXPECT_TRUE(m.field("Changed").isNull());

    // A second save of the same number with a new stamp, clerk and cell updates the one member row
    // in place. Registered fields keep the first save, Changed fields take this one, and 12:05 AM
    // becomes 00:05:00.
    save("1000001", "P", "12/13/2026 12:05 AM", "E2002", QString(), "0999-000-0000");
    m = db->query("SELECT Registered, RegisteredBy, Changed, ChangedBy, CellNum FROM tbMembers");
    ASSERT_EQ(m.recordCount(), 1);
    EXPECT_EQ(m.text("Registered"), "2009-10-06 13:34:00");
    EXPECT_EQ(m.text("RegisteredBy"), "E1001");
    EXPECT_EQ(m.text("Changed"), "2026-12-13 00:05:00");
    EXPECT_EQ(m.text("ChangedBy"), "E2002");
    EXPECT_EQ(m.text("CellNum"), "0999-000-0000");

    // Saving twice replaced the lists instead of doubling them.
    EXPECT_EQ(db->query("SELECT COUNT(*) FROM tbMemberFamily").field(0).toInt(), 2);
    EXPECT_EQ(db->query("SELECT COUNT(*) FROM tbMemberMedicalHistory").field(0).toInt(), 2);
    EXPECT_EQ(db->query("SELECT COUNT(*) FROM tbCardDetails").field(0).toInt(), 2);
}

TEST_F(Membership, LoadingReturnsWhatTheSaveStored)
{
    // With no WHERE clause, every patient gets these master-file values, which the member search
    // joins into its row.
    db->exec(
        "UPDATE tbMaster SET ReligionCode = 'RC', CivilStatus = '2', BirthPlace = 'MANILA', HomeTelNum = '8123-4567', "
        "Employer = 'MAKILING FOODS INC.'");
    save("1000001", "P", "10/06/2009 01:34 PM", "E1001");
    save("1000002", "E", "10/06/2009 02:00 PM", "E1001", "1000001");

    // The expected row draws on three sources: the save's fixed arguments, the master file updated
    // above, and the link to the primary. Codes come back with their descriptions: civil status
    // '2' reads as Married and religion 'RC' as ROMAN CATHOLIC.
    Recordset m = db->open(QStringLiteral("PATIENT_DATA..sp_Card_SearchMember '1000002'"));
    ASSERT_EQ(m.recordCount(), 1);
    const std::pair<const char*, const char*> expected[] = {
        { "HospitalNumber", "1000002" },
        { "LastName", "SANTOS" },
        { "BirthDate", "03/09/1978" },
        { "Age", "48" },
        { "Sex", "M" },
        { "CivilStatus", "Married" },
        { "CellNum", "0917-111-2222" },
        { "EducAttain", "6" },
        { "MonthlyIncome", "3" },
        { "HealthCare", "4" },
        { "CompanyID", "HMO-002" },
        { "ThirdPartyCompany", "MAHARLIKA CARE HMO" },
        { "CoverageThirdParty", "0" },
        { "OtherDoctor", "1" },
        { "UtilizationOutPatient", "2" },
        { "BirthPlace", "MANILA" },
        { "ReligionID", "RC" },
        { "Religion", "ROMAN CATHOLIC" },
        { "HomeStreet", "12 RIZAL ST." },
        { "HomeBarangay", "BRGY. SAN ROQUE" },
        { "HomeZipCode", "1600" },
        { "HomeTown", "PASIG CITY" },
        { "HomeProvince", "METRO MANILA" },
        { "HomeTelNum", "8123-4567" },
        { "Company", "MAKILING FOODS INC." },
        { "CompanyStreet", "5 ORTIGAS AVE." },
        { "CompanyBarangay", "UGONG" },
        { "CompanyZipCode", "1600" },
        { "CompanyTown", "PASIG CITY" },
        { "CompanyProvince", "METRO MANILA" },
        { "CompanyTelNum", "8631-0000" },
        { "PrimaryID", "1000001" },
        { "PrimaryName", "SANTOS, MARIA CRUZ" },
    };
    for (const auto& [column, value] : expected)
        EXPECT_EQ(m.text(column), value) << column;
    // Every returned column must be non-null, including those the list above leaves out.
    for (const QString& c : m.columns())
        EXPECT_FALSE(m.field(c).isNull()) << c.toStdString();

    // The 7 + 13 item statements: a stored item answers 1 with its text, any other no row.
    auto item = [&](const char* proc, int n) {
        Recordset r = db->open(QStringLiteral("PATIENT_DATA..%1 '1000001', '%2'").arg(proc).arg(n));
        // '-' stands for no row; otherwise the first column and Others are joined by ':', so '1:'
        // means a stored item with empty text.
        return r.eof() ? QStringLiteral("-") : r.field(0).toString() + ":" + r.text("Others");
    };
    EXPECT_EQ(item("sp_Card_GetMedicalHistory", 1), "1:");
    EXPECT_EQ(item("sp_Card_GetMedicalHistory", 7), "1:THYROID CANCER");
    EXPECT_EQ(item("sp_Card_GetMedicalHistory", 2), "-");
    EXPECT_EQ(item("sp_Card_GetReasons", 5), "1:DIALYSIS");
    EXPECT_EQ(item("sp_Card_GetReasons", 6), "-");
    // The item answers carry exactly these two columns, the first of which field(0) above reads.
    EXPECT_EQ(db->open(QStringLiteral("PATIENT_DATA..sp_Card_GetMedicalHistory '1000001', '1'")).columns(),
        QStringList({ "MedicalHistoryID", "Others" }));

    // The family list reorders the save's trailing values. The save passes age, sex and relation,
    // while the answer ends with relation, sex and age, and the blank date mask comes back empty.
    Recordset family = db->open(QStringLiteral("PATIENT_DATA..sp_Card_GetExtensionList '1000001'"));
    ASSERT_EQ(family.recordCount(), 2);
    ASSERT_EQ(family.columnCount(), 8);
    const QStringList first = { "SANTOS", "JOSE", "REYES", "03/09/1978", "12 RIZAL ST.", "Spouse", "M", "48" };
    const QStringList second = { "SANTOS", "ANA", "", "", "12 RIZAL ST.", "Son/Daughter", "F", "" };
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(family.value(0, c).toString(), first[c]) << c;
        EXPECT_EQ(family.value(1, c).toString(), second[c]) << c;
    }

    // Membership type answers only for saved members; 1000003 is only in the master file, so there
    // is no row.
    EXPECT_EQ(
        db->open(QStringLiteral("PATIENT_DATA..sp_Card_SearchMembershipType '1000002'")).text("MembershipType"), "E");
    EXPECT_TRUE(db->open(QStringLiteral("PATIENT_DATA..sp_Card_SearchMembershipType '1000003'")).eof());
    EXPECT_EQ(db->open(QStringLiteral("PATIENT_DATA..sp_Card_SearchHealthCare '1000001'")).text("HealthCare"), "4");
    // Asked with the primary's own number, this answers his name; asked with the extension's
    // number, it returns no row.
    EXPECT_EQ(db->open(QStringLiteral("PATIENT_DATA..sp_Card_PrimaryMember '1000001'")).text("PrimaryName"),
        "SANTOS, MARIA CRUZ");
    EXPECT_TRUE(db->open(QStringLiteral("PATIENT_DATA..sp_Card_PrimaryMember '1000002'")).eof());
    EXPECT_EQ(
        db->open(QStringLiteral("PATIENT_DATA..sp_Card_PatientName '1000003'")).text("PatientName"), "SANTOS, ANA");
    EXPECT_TRUE(db->open(QStringLiteral("PATIENT_DATA..sp_Card_SearchMember '1000003'")).eof());
}

TEST_F(Membership, SaveRefusesWhatItCannotStore)
{
    // Each call is refused on its own input: an unknown hospital number, a membership type other
    // than P or E, a history item 8, a reason item 0, an impossible date, and an empty primary.
    EXPECT_EQ(errorOf("PATIENT_DATA..sp_Card_InsertUpdateMaster '9999999', '', '', '2', '2', '1', '', 1, 'P', 1, "
                      "'1',1, '10/06/2009 01:34 PM', 'E1'"),
        50122);
    EXPECT_EQ(errorOf("PATIENT_DATA..sp_Card_InsertUpdateMaster '1000001', '', '', '2', '2', '1', '', 1, 'X', 1, "
                      "'1',1, '10/06/2009 01:34 PM', 'E1'"),
        50123);
    EXPECT_EQ(errorOf("PATIENT_DATA..sp_Card_InsertMedicalHistory '1000001', '8', ''"), 50124);
    EXPECT_EQ(errorOf("PATIENT_DATA..sp_Card_InsertReasons '1000001', '0', ''"), 50125);
    EXPECT_EQ(errorOf("PATIENT_DATA..sp_Card_InsertExtensionList '1000001','A', 'B', '', '02/30/1990', '', '', 'M', "
                      "'Spouse'"),
        50111);
    EXPECT_EQ(errorOf("PATIENT_DATA..sp_Card_InsertUpdateExtension '1000002', '', 1"), 50126);
    // None of the refused calls left a member or a family row behind.
    EXPECT_EQ(
        db->query("SELECT (SELECT COUNT(*) FROM tbMembers) + (SELECT COUNT(*) FROM tbMemberFamily)").field(0).toInt(),
        0);
}

TEST_F(Membership, UpgradeStatusAndMemberSearches)
{
    save("1000001", "P", "10/06/2009 01:34 PM", "E1001");
    save("1000002", "E", "10/06/2009 02:00 PM", "E1001", "1000001");

    // The qualified-extension picker offers the family member who is in the master file and no
    // member yet (ANA: no birth date on either side), not JOSE, who already is one.
    Recordset picker = db->open(QStringLiteral("PATIENT_DATA..sp_Card_MasterSearchExtension '1000001', 4"));
    EXPECT_EQ(column(picker, "HospNum"), QStringList { "1000003" });
    EXPECT_EQ(picker.columnCount(), 7);
    // Without a healthcare value the statement ends in ", ": the picker still gets its list.
    EXPECT_EQ(column(db->open(QStringLiteral("PATIENT_DATA..sp_Card_MasterSearchExtension '1000001', ")), "HospNum"),
        QStringList { "1000003" });

    // The search is given a lowercase fragment of the last name and still matches the stored
    // uppercase name.
    auto extensionMembers = [&] {
        return column(
            db->open(QStringLiteral("PATIENT_DATA..sp_Card_MasterSearchExtensionMember 'sant','','',''")), "HospNum");
    };
    EXPECT_EQ(extensionMembers(), QStringList { "1000002" });

    // After the upgrade, 1000002 drops out of the extension search, reads as type P and has an
    // empty PrimaryID. His extension row is kept but given an Ended time.
    db->execute(QStringLiteral("PATIENT_DATA..sp_Card_UpgradeMembership '1000002'"));
    EXPECT_EQ(extensionMembers(), QStringList());
    EXPECT_EQ(
        db->open(QStringLiteral("PATIENT_DATA..sp_Card_SearchMembershipType '1000002'")).text("MembershipType"), "P");
    Recordset member = db->open(QStringLiteral("PATIENT_DATA..sp_Card_SearchMember '1000002'"));
    EXPECT_EQ(member.text("PrimaryID"), "");
    EXPECT_EQ(db->query("SELECT Active, Ended FROM tbMemberExtension").text("Ended"), "2026-12-13 10:30:00");
    // 1000004 was never saved in this test, so upgrading him is refused.
    EXPECT_EQ(errorOf("PATIENT_DATA..sp_Card_UpgradeMembership '1000004'"), 50120);

    db->execute(QStringLiteral("PATIENT_DATA..sp_Card_UpdateStatus '1000001', '0'"));
    Recordset all = db->open(QStringLiteral("PATIENT_DATA..sp_Card_MasterSearchAllMembers 'SANTOS','','',''"));
    // The deactivated primary is still listed. Column 6 holds the status: 1 for 1000002 and 0 for
    // 1000001.
    EXPECT_EQ(column(all, "HospNum"), QStringList({ "1000002", "1000001" }));
    EXPECT_EQ(all.value(0, 6).toString(), "1");
    EXPECT_EQ(all.value(1, 6).toString(), "0");
    // '2' is neither status value, and 1000004 is not a member.
    EXPECT_EQ(errorOf("PATIENT_DATA..sp_Card_UpdateStatus '1000001', '2'"), 50121);
    EXPECT_EQ(errorOf("PATIENT_DATA..sp_Card_UpdateStatus '1000004', '1'"), 50120);
}

TEST_F(Membership, ServiceHistoryAndTheAllQualifiedList)
{
    // Two confinements for 1000003; the later one has NULL in place of its second date.
    db->exec(
        "INSERT INTO tbAdmissions VALUES ('IPD-1', '1000003', '2024-02-01', '2024-02-05', 'DENGUE FEVER', 'DR. A')");
    db->exec("INSERT INTO tbAdmissions VALUES ('IPD-2', '1000003', '2025-06-10', NULL, 'PNEUMONIA', 'DR. B / DR. C')");
    // 1000003's two charges share one admission number and total 999999.5 + 0.5 = 1000000. The
    // third charge belongs to 1000001.
    db->exec("INSERT INTO tbOutPatientCharges (HospNum, AdmissionNum, ChargeDate, Item, Amount) VALUES "
             "('1000003', 'OPD-1', '2025-01-02', 'CT SCAN', 999999.5), ('1000003', 'OPD-1', '2025-01-02', 'CBC', 0.5), "
             "('1000001', 'OPD-2', '2025-01-03', 'CBC', 350)");

    Recordset c = db->open(QStringLiteral("PATIENT_DATA..sp_Card_Confinements '1000003'"));
    ASSERT_EQ(c.recordCount(), 2);
    EXPECT_EQ(c.columnCount(), 4);
    EXPECT_EQ(c.value(0, 0).toString(), "IPD-2"); // latest first
    EXPECT_EQ(c.value(0, 1).toString(), "06/10/2025");
    EXPECT_EQ(c.value(0, 3).toString(), "DR. B / DR. C");

    Recordset o = db->open(QStringLiteral("PATIENT_DATA..sp_Card_OutPatientServices '1000003'"));
    ASSERT_EQ(o.recordCount(), 2);
    EXPECT_EQ(o.columnCount(), 5);
    // Column 0 of each row carries the admission's total with two decimals, the same on both
    // lines. Column 4 is the line's own amount, here the 0.5 charge.
    EXPECT_EQ(o.value(0, 0).toString(), "1000000.00"); // a plain number the windows can read
    EXPECT_EQ(o.value(1, 0).toString(), "1000000.00");
    EXPECT_EQ(o.value(0, 4).toString(), "0.50");
    EXPECT_TRUE(db->open(QStringLiteral("PATIENT_DATA..sp_Card_OutPatientServices '1000004'")).eof());

    save("1000001", "P", "10/06/2009 01:34 PM", "E1001");
    // After 1000001 becomes a member, the list is expected to hold only 1000003. His two charges
    // under one admission count as a single outpatient service.
    db->execute(QStringLiteral("PATIENT_DATA..sp_Card_InsertAllQualified"));
    EXPECT_EQ(
        column(db->query("SELECT HospNum FROM tbAllQualified ORDER BY HospNum"), "HospNum"), QStringList { "1000003" });
    Recordset q = db->query("SELECT Confinements, OutPatientServices FROM tbAllQualified");
    EXPECT_EQ(q.field("Confinements").toInt(), 2);
    EXPECT_EQ(q.field("OutPatientServices").toInt(), 1);
}

TEST_F(Membership, RegisteredMembersByCategory)
{
    save("1000001", "P", "10/06/2009 01:34 PM", "E1001");
    save("1000002", "E", "10/06/2009 02:00 PM", "E1001", "1000001");
    save("1000004", "P", "01/15/2010 09:00 AM", "E1001");
    // 1000004 is saved as a primary and then deactivated, so the listings hold both statuses.
    db->execute(QStringLiteral("PATIENT_DATA..sp_Card_UpdateStatus '1000004', '0'"));

    auto members = [&](const char* category) {
        return db->open(QStringLiteral("PATIENT_DATA..sp_Card_RegisteredMembers '%1'").arg(category));
    };
    // Active or not, by name; the category letter in any case.
    EXPECT_EQ(column(members("A"), "HospNum"), QStringList({ "1000004", "1000002", "1000001" }));
    EXPECT_EQ(column(members("p"), "HospNum"), QStringList({ "1000004", "1000001" }));
    // Surrounding spaces are ignored as well as case: ' E ' selects the extension members.
    Recordset extension = members(" E ");
    EXPECT_EQ(column(extension, "HospNum"), QStringList { "1000002" });
    EXPECT_EQ(extension.columnCount(), 8);
    // Membership and Status are spelled out as words, and Registered is the date alone in
    // month/day/year form.
    EXPECT_EQ(extension.text("Membership"), "Extension");
    EXPECT_EQ(extension.text("Status"), "Active");
    EXPECT_EQ(extension.text("Registered"), "10/06/2009");
    EXPECT_EQ(extension.text("PrimaryName"), "SANTOS, MARIA CRUZ");
    Recordset lim = members("P");
    EXPECT_EQ(lim.text("LastName"), "LIM");
    EXPECT_EQ(lim.text("Status"), "Inactive");
    // A primary has no primary, so PrimaryName is an empty string rather than missing.
    EXPECT_EQ(lim.text("PrimaryName"), "");

    // An upgraded member is listed as a primary member, without his former primary.
    db->execute(QStringLiteral("PATIENT_DATA..sp_Card_UpgradeMembership '1000002'"));
    EXPECT_EQ(column(members("E"), "HospNum"), QStringList());
    Recordset upgraded = members("P");
    EXPECT_EQ(column(upgraded, "HospNum"), QStringList({ "1000004", "1000002", "1000001" }));

    // An empty category, an unknown letter and two letters all get the same error.
    for (const char* wrong : { "", "X", "PE" })
        EXPECT_EQ(
            errorOf(QStringLiteral("PATIENT_DATA..sp_Card_RegisteredMembers '%1'").arg(wrong)), err::InvalidCategory)
            << wrong;
}
