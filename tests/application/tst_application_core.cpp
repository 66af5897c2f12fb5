// The application's save, loaders and qualification without the window: the exact statement
// texts, one transaction for the whole save, the round trip through the embedded database.

#include "db/HospitalFixture.h"

#include "application/ApplicationLoad.h"
#include "application/ApplicationSave.h"
#include "application/Qualification.h"
#include "common/TestDoubles.h"

#include <functional>
#include <map>

using namespace kinmora;
using namespace kinmora::application;
using namespace kinmora::test;

namespace {

// The fixed stamp handed to every save in this file, so the expected texts can carry a known time;
// it appears in kMaster just before the clerk code.
const QString kStamp = QStringLiteral("10/06/2009 01:34 PM");

// The application of the examples: letters for the texts, the codes of a 3rd-party payer.
ApplicationRecord lettered()
{
    // Every field is a single letter or a small code, so each value can be found by eye in the
    // expected statement texts.
    ApplicationRecord r;
    r.applicant.hospNum = "H";
    r.cellphone = "C";
    r.email = "E";
    r.educAttain = "6";
    r.monthlyIncome = "3";
    r.healthCare = "3";
    r.accountCode = "A";
    r.coverageThirdParty = "0";
    r.otherDoctor = "1";
    r.utilization = "2";
    return r;
}

// Turns statements into their texts so whole lists compare with one QStringList equality, and a
// failure prints the text that differs.
QStringList texts(const QList<Statement>& statements)
{
    QStringList out;
    for (const Statement& s : statements)
        out << s.toText();
    return out;
}

// The master statement expected for lettered() with kStamp and clerk "K". The third-party coverage
// and other-doctor values go in unquoted, and 'P' appears even though lettered() sets no member
// type, so a record without one is saved as a primary application.
const QString kMaster = QStringLiteral("PATIENT_DATA..sp_Card_InsertUpdateMaster 'H', 'C', 'E', '6', '3', '3', 'A', 0, "
                                       "'P', 1, '2',1, '10/06/2009 01:34 PM', 'K'");

// The name becomes the test's name through the lambda at the end of the instantiation; fill
// changes the lettered() record before the save; expected is the complete list in sending order.
struct SaveCase
{
    const char* name;
    std::function<void(ApplicationRecord&)> fill;
    QStringList expected;
};

class SaveStatements : public ::testing::TestWithParam<SaveCase>
{
};

TEST_P(SaveStatements, AreSentWithTheirExactTexts)
{
    ApplicationRecord r = lettered();
    GetParam().fill(r);
    EXPECT_EQ(texts(saveStatements(r, kStamp, "K")), GetParam().expected);
}

// The five statements sent when the record has no list entries: the master first, then the deletes
// that clear the stored history, reasons and extension list, and the card details last. Each
// insert lands right after the delete of its own table.
const QStringList kBare = {
    kMaster,
    "PATIENT_DATA..sp_Card_DeleteMedicalHistory 'H'",
    "PATIENT_DATA..sp_Card_DeleteReasons 'H'",
    "PATIENT_DATA..sp_Card_DeleteExtensionList 'H'",
    "PATIENT_DATA..sp_Card_InsertCardDetails 'H'",
};

// Inserts `more` from index `at` onward, keeping its order. For example, at 4 places a statement
// after the extension-list delete and before the card details.
QStringList bareWith(int at, const QStringList& more)
{
    QStringList out = kBare;
    for (int i = 0; i < more.size(); ++i)
        out.insert(at + i, more[i]);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Application, SaveStatements,
    ::testing::Values(SaveCase { "NothingTicked", [](ApplicationRecord&) {}, kBare },
        SaveCase { "ExtensionLinksToThePrimary",
            [](ApplicationRecord& r) {
                // An extension sends its link to the primary after the three deletes (index 4),
                // and the master's member type changes from 'P' to 'E'.
                r.memberType = "E";
                r.primaryHospNum = "P1";
            },
            [] {
                QStringList t = bareWith(4, { "PATIENT_DATA..sp_Card_InsertUpdateExtension 'H', 'P1', 1" });
                t[0].replace("0, 'P', 1", "0, 'E', 1");
                return t;
            }() },
        SaveCase { "FaxAloneSendsNoCompany",
            [](ApplicationRecord& r) {
                // A fax and an office phone without a work street send no company statement, so
                // the street decides whether the company row is written.
                r.fax = "8631-0001";
                r.officePhone = "8631-0000";
            },
            kBare },
        SaveCase { "BlanksInTheStreetCountAndTheFiveAreTrimmed",
            [](ApplicationRecord& r) {
                // A street of blanks still counts as given, but it is sent trimmed to ''. The
                // phone and fax lose their padding too; the unset barangay and zip go as ''.
                r.workStreet = "  ";
                r.officePhone = " 8631-0000 ";
                r.fax = " 8631-0001";
            },
            bareWith(4, { "PATIENT_DATA..sp_Card_InsertUpdateCompany 'H', '8631-0000', '', '', '8631-0001', ''" }) },
        SaveCase { "SelfPaySendsNoAccountAndExcludesDependents",
            [](ApplicationRecord& r) {
                // Self-pay with an empty account code: the master carries '1', '' and an unquoted
                // 1 where the lettered record has '3', 'A', 0.
                r.healthCare = "1";
                r.accountCode.clear();
                r.coverageThirdParty = "1";
            },
            [] {
                QStringList t = kBare;
                t[0] = "PATIENT_DATA..sp_Card_InsertUpdateMaster 'H', 'C', 'E', '6', '3', '1', '', 1, 'P', 1, '2',1, "
                       "'10/06/2009 01:34 PM', 'K'";
                return t;
            }() },
        SaveCase { "IllnessesAndReasonsInAscendingOrderWithTrimmedTexts",
            [](ApplicationRecord& r) {
                // History codes are the index plus one, so indexes 0 and 6 become '1' and '7'. The
                // other-history text goes only with code '7', trimmed.
                r.medicalHistory[6] = true;
                r.medicalHistory[0] = true;
                r.otherMedHistory = "  THYROID CANCER ";
                // Reasons are sent in ascending code order whatever order they were ticked in:
                // indexes 4, 5, 6, 7 and 12 become codes 5, 6, 7, 8 and 13. The facility, service
                // and other texts ride on codes 5, 6 and 7, trimmed. Ticking index 7 twice still
                // gives one statement.
                r.reasons[12] = r.reasons[4] = r.reasons[5] = r.reasons[6] = r.reasons[7] = true;
                r.specificFacility = " DIALYSIS ";
                r.specialService = "REHAB";
                r.otherReasons = " NEAR";
                r.reasons[7] = true;
            },
            [] {
                QStringList t = kBare;
                // History inserts take indexes 2 and 3, which pushes the reasons delete to 4; the
                // reason inserts follow it at 5 through 9.
                t.insert(2, "PATIENT_DATA..sp_Card_InsertMedicalHistory 'H', '1', ''");
                t.insert(3, "PATIENT_DATA..sp_Card_InsertMedicalHistory 'H', '7', 'THYROID CANCER'");
                t.insert(5, "PATIENT_DATA..sp_Card_InsertReasons 'H', '5', 'DIALYSIS'");
                t.insert(6, "PATIENT_DATA..sp_Card_InsertReasons 'H', '6', 'REHAB'");
                t.insert(7, "PATIENT_DATA..sp_Card_InsertReasons 'H', '7', 'NEAR'");
                t.insert(8, "PATIENT_DATA..sp_Card_InsertReasons 'H', '8', ''");
                t.insert(9, "PATIENT_DATA..sp_Card_InsertReasons 'H', '13', ''");
                return t;
            }() },
        SaveCase { "FamilyRowsAgeGenderRelationLastAndRowsWithoutLastNameSkipped",
            [](ApplicationRecord& r) {
                // The padded hospital number reaches the master and the deletes as 'H ', but the
                // extension-list inserts carry it trimmed. A family row whose last name is blank
                // is skipped, while "SANTOS " is sent as typed.
                r.applicant.hospNum = "H ";
                r.family = { { "SANTOS", "JOSE", "REYES", "03/09/1978", "12 RIZAL ST.", "Spouse", "M", "48" },
                    { "  ", "NOBODY", "", "/  /", "", "Son/Daughter", "F", "" },
                    { "SANTOS ", "ANA", "", "/  /", "", "Son/Daughter", "F", "" } };
            },
            [] {
                QStringList t = kBare;
                for (QString& s : t)
                    s.replace("'H'", "'H '");
                // Rows are sent as last, first, middle, birth, address, then age, gender and
                // relation, which reverses the order of the last three fields in the record.
                t.insert(4,
                    "PATIENT_DATA..sp_Card_InsertExtensionList 'H','SANTOS', 'JOSE', 'REYES', '03/09/1978', '12 RIZAL "
                    "ST.', '48', 'M', 'Spouse'");
                t.insert(5,
                    "PATIENT_DATA..sp_Card_InsertExtensionList 'H','SANTOS ', 'ANA', '', '/  /', '', '', 'F', "
                    "'Son/Daughter'");
                return t;
            }() }),
    [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

// The stamp is month/day/year with a 12-hour clock and two-digit fields: 13:34 gives 01:34 PM,
// 00:05 gives 12:05 AM, noon gives 12:00 PM, and 09:07 keeps its zero.
TEST(SaveTimeStamp, TwelveHourClockWithTwoDigits)
{
    EXPECT_EQ(saveTimeStamp(QDateTime(QDate(2009, 10, 6), QTime(13, 34))), "10/06/2009 01:34 PM");
    EXPECT_EQ(saveTimeStamp(QDateTime(QDate(2026, 1, 2), QTime(0, 5))), "01/02/2026 12:05 AM");
    EXPECT_EQ(saveTimeStamp(QDateTime(QDate(2026, 12, 31), QTime(12, 0))), "12/31/2026 12:00 PM");
    EXPECT_EQ(saveTimeStamp(QDateTime(QDate(2026, 12, 31), QTime(9, 7))), "12/31/2026 09:07 AM");
}

// A connection that fails the Nth statement it is asked to execute, passing the others on.
class FailingConnection : public RecordingConnection
{
public:
    // failAt counts from one. A failAt of zero or less never matches, so nothing is thrown.
    FailingConnection(EmbeddedConnection& db, int failAt)
        : RecordingConnection(db)
        , m_failAt(failAt)
    {
    }
    void execute(const Statement& s) override
    {
        // The throw comes before forwarding, so the recorded texts hold only the statements before
        // the failing one (n - 1 of them).
        if (++m_calls == m_failAt)
            throw DbError(50999, QStringLiteral("injected failure"));
        RecordingConnection::execute(s);
    }
    using Connection::execute;

private:
    int m_failAt;
    int m_calls = 0;
};

class Saving : public HospitalDb
{
protected:
    // Three patients with no member rows; only 1000001's gender is changed to 'F'.
    void SetUp() override
    {
        HospitalDb::SetUp();
        addPatient("1000001", "SANTOS", "MARIA", "CRUZ", "1980-05-02");
        addPatient("1000002", "SANTOS", "JOSE", "REYES", "1978-03-09");
        addPatient("1000003", "LIM", "PEDRO", "GO", "1960-01-20");
        db->exec("UPDATE tbMaster SET Gender = 'F' WHERE HospNum = '1000001'");
    }

    // A typical primary application: spouse and two children, two illnesses, three reasons.
    static ApplicationRecord typical(const QString& hosp)
    {
        ApplicationRecord r;
        r.applicant.hospNum = hosp;
        r.cellphone = "0917-111-2222";
        r.email = "maria@example.ph";
        r.educAttain = "6";
        r.monthlyIncome = "5";
        // Code 4 with account "HMO-002": the reload test expects the account name to be looked up
        // from this code.
        r.healthCare = "4";
        r.accountCode = "HMO-002";
        r.coverageThirdParty = "0";
        r.otherDoctor = "1";
        r.utilization = "3";
        r.officePhone = "8631-0000";
        r.workStreet = "5 ORTIGAS AVE.";
        r.workBarangay = "UGONG";
        r.fax = "8631-0001";
        r.workZipCode = "1600";
        r.medicalHistory[0] = r.medicalHistory[6] = true;
        r.otherMedHistory = "THYROID CANCER";
        r.reasons[0] = r.reasons[4] = r.reasons[10] = true;
        r.specificFacility = "DIALYSIS CENTER";
        r.family = { { "SANTOS", "JOSE", "REYES", "03/09/1978", "12 RIZAL ST.", "Spouse", "M", "48" },
            { "SANTOS", "ANA", "REYES", "07/15/2008", "12 RIZAL ST.", "Son/Daughter", "F", "18" },
            { "SANTOS", "PAOLO", "REYES", "01/30/2012", "12 RIZAL ST.", "Son/Daughter", "M", "14" } };
        return r;
    }

    // An extension application that sends each of the ten statements once.
    static ApplicationRecord everyStatementOnce(const QString& hosp, const QString& primary, const QString& tag)
    {
        // With member type E, one history, one reason, one family row and a work street, the save
        // sends ten statements: the master, a delete and an insert for each of the three lists,
        // the company, the extension link and the card details.
        ApplicationRecord r;
        r.applicant.hospNum = hosp;
        r.memberType = "E";
        r.primaryHospNum = primary;
        r.cellphone = "0917-" + tag;
        r.educAttain = "4";
        r.monthlyIncome = "4";
        r.medicalHistory[2] = true;
        r.reasons[8] = true;
        r.family = { { "REYES", tag, "", "/  /", "", "Son/Daughter", "M", "" } };
        r.workStreet = tag + " ST.";
        r.fax = tag;
        return r;
    }

    // Every save in these tests uses kStamp and clerk "E0417"; runSave is where the whole save
    // runs in one transaction.
    void save(Connection& c, const ApplicationRecord& r) { runSave(c, saveStatements(r, kStamp, "E0417")); }

    // Every row of the tables an application is stored in, in storage order.
    QString dump()
    {
        // Rows are ordered by rowid, so a rolled-back delete and re-insert that moved a row would
        // show up. NULL is written apart from an empty string, and every cell ends with '|'.
        QString out;
        for (const char* table : { "tbMembers", "tbMemberMedicalHistory", "tbMemberReasons", "tbMemberFamily",
                 "tbMemberCompany", "tbMemberExtension", "tbCardDetails" }) {
            Recordset rs = db->query(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table));
            out += QLatin1String(table) + '\n';
            for (const QVariantList& row : rs.rows()) {
                for (const QVariant& v : row)
                    out += (v.isNull() ? QStringLiteral("NULL") : v.toString()) + '|';
                out += '\n';
            }
        }
        return out;
    }

    // The stored application of 1000002 before each failed save, and the one that fails.
    void storeFirstApplication()
    {
        // 1000002 is stored under primary 1000001 with a row in every table, so each statement of
        // a later save of 1000002 would change something. Its neighbours 1000001 and 1000003 must
        // also come through a failed save untouched.
        save(*db, typical("1000001"));
        save(*db, everyStatementOnce("1000002", "1000001", "FIRST"));
        save(*db, typical("1000003"));
    }
};

TEST_F(Saving, FailureAtAnyOfTheTenStatementsLeavesTheStoredApplicationAsItWas)
{
    storeFirstApplication();
    const ApplicationRecord second = everyStatementOnce("1000002", "1000003", "SECOND");
    // The loop below relies on there being exactly ten statements, one failure point each.
    ASSERT_EQ(saveStatements(second, kStamp, "E0417").size(), 10);
    const QString before = dump();

    // For each n, the n-th statement throws after n - 1 have already reached the database. The
    // save must leave no open transaction and an unchanged dump, so those n - 1 statements were
    // rolled back.
    for (int n = 1; n <= 10; ++n) {
        FailingConnection failing(*db, n);
        EXPECT_EQ(errorNumberOf([&] { save(failing, second); }), 50999) << "statement " << n;
        EXPECT_EQ(failing.texts.size(), n - 1);
        EXPECT_FALSE(db->inTransaction());
        EXPECT_EQ(dump(), before) << "statement " << n;
    }
    // A real save afterwards changes the dump, which shows the earlier comparisons could have
    // failed.
    save(*db, second);
    EXPECT_NE(dump(), before);
}

TEST_F(Saving, AStatementTheDatabaseRefusesRollsTheWholeSaveBack)
{
    storeFirstApplication();
    const ApplicationRecord second = everyStatementOnce("1000002", "1000003", "SECOND");
    const QString before = dump();
    // The table and the change that each statement makes, in the order they are sent.
    const std::pair<const char*, const char*> targets[] = { { "tbMembers", "UPDATE" },
        { "tbMemberMedicalHistory", "DELETE" }, { "tbMemberMedicalHistory", "INSERT" }, { "tbMemberReasons", "DELETE" },
        { "tbMemberReasons", "INSERT" }, { "tbMemberFamily", "DELETE" }, { "tbMemberFamily", "INSERT" },
        { "tbMemberCompany", "UPDATE" }, { "tbMemberExtension", "UPDATE" }, { "tbCardDetails", "INSERT" } };
    int n = 0;
    for (const auto& [table, change] : targets) {
        ++n;
        // A trigger aborts only the n-th statement's change. The recorder counts the statement the
        // database refused as well, so n texts are expected. The trigger is dropped each round so
        // the next round fails only at its own position.
        db->runScript(
            QStringLiteral("CREATE TRIGGER kn_fail BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                .arg(change, table));
        RecordingConnection recording(*db);
        EXPECT_NE(errorNumberOf([&] { save(recording, second); }), 0) << "statement " << n;
        EXPECT_EQ(recording.texts.size(), n) << "statement " << n;
        db->runScript("DROP TRIGGER kn_fail");
        EXPECT_FALSE(db->inTransaction());
        EXPECT_EQ(dump(), before) << "statement " << n;
    }
}

TEST_F(Saving, WhatIsSavedLoadsBack)
{
    // The employer is set on the master file so the loaded applicant's company can be checked
    // against it.
    db->exec("UPDATE tbMaster SET Employer = 'MAKILING FOODS INC.', BirthPlace = 'MANILA' WHERE HospNum = '1000001'");
    ApplicationRecord saved = typical("1000001");
    save(*db, saved);
    RecordingConnection c(*db);
    std::optional<ApplicationRecord> loaded = readMemberInformation(c, "1000001");
    ASSERT_TRUE(loaded);
    readOtherInformation(c, "1000001", *loaded);
    loaded->family = readFamilyList(c, "1000001");
    // One member read, one history query for each of codes 1 to 7, one reasons query for each of
    // codes 1 to 13, and one family read. That makes index 20 the last reason query (1 + 7 + 12).
    EXPECT_EQ(c.texts.size(), 1 + 7 + 13 + 1);
    EXPECT_EQ(c.texts[1], "PATIENT_DATA..sp_Card_GetMedicalHistory '1000001', '1'");
    EXPECT_EQ(c.texts[20], "PATIENT_DATA..sp_Card_GetReasons '1000001', '13'");

    EXPECT_EQ(loaded->applicant.lastName, "SANTOS");
    EXPECT_EQ(loaded->applicant.sex, "F");
    EXPECT_EQ(loaded->applicant.company, "MAKILING FOODS INC.");
    EXPECT_EQ(loaded->applicant.homeTownProvince, "PASIG CITY, METRO MANILA");
    EXPECT_EQ(loaded->accountName, "MAHARLIKA CARE HMO");
    EXPECT_EQ(loaded->workTownProvince, "PASIG CITY, METRO MANILA");
    // The rest is what was saved, the fax included.
    saved.applicant = loaded->applicant;
    saved.accountName = loaded->accountName;
    saved.workTownProvince = loaded->workTownProvince;
    EXPECT_EQ(*loaded, saved);

    // An update saves what was loaded: it loads back the same, the fax still there.
    save(*db, *loaded);
    std::optional<ApplicationRecord> again = readMemberInformation(*db, "1000001");
    ASSERT_TRUE(again);
    readOtherInformation(*db, "1000001", *again);
    again->family = readFamilyList(*db, "1000001");
    EXPECT_EQ(*again, *loaded);
    EXPECT_EQ(again->fax, "8631-0001");
}

TEST_F(Saving, LoadersOfAnUnknownPatientFindNothing)
{
    // 1000001 is a patient with no member row, and 9999999 is not in the master file.
    // readOtherInformation must leave a default record untouched when nothing is stored.
    EXPECT_FALSE(readMemberInformation(*db, "1000001")); // a patient, no member
    EXPECT_FALSE(readPersonalInfo(*db, "9999999"));
    ApplicationRecord r;
    readOtherInformation(*db, "1000001", r);
    EXPECT_EQ(r, ApplicationRecord {});
    EXPECT_TRUE(readFamilyList(*db, "1000001").isEmpty());

    // Padding on the master's name and contact is trimmed by readPersonalInfo.
    db->exec("UPDATE tbMaster SET LastName = ' SANTOS ', ContactName = 'REYES, ANA ' WHERE HospNum = '1000001'");
    std::optional<Applicant> a = readPersonalInfo(*db, "1000001");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->lastName, "SANTOS");
    EXPECT_EQ(a->contactName, "REYES, ANA");
    EXPECT_EQ(a->homeTownProvince, "PASIG CITY, METRO MANILA");
    EXPECT_EQ(a->sex, "F");
}

// Qualification on the embedded database: 1000001 a primary member, 1000002 and 1000003 patients.
class Qualifying : public Saving
{
protected:
    void SetUp() override
    {
        Saving::SetUp();
        // Saving 1000001 as a primary member makes it the existing member that these tests check
        // against.
        save(*db, typical("1000001"));
    }
};

TEST_F(Qualifying, PrimaryApplicants)
{
    RecordingConnection c(*db);
    // One check statement per applicant. Only when the applicant is unknown to the check is
    // PatientName asked; it finds no name for 9999999, so the message starts at the parenthesised
    // number.
    EXPECT_TRUE(checkQualification(c, "P", "1000002", "", "").qualified());
    const Qualification member = checkQualification(c, "P", "1000001", "", "");
    EXPECT_EQ(member.outcome, Qualification::Outcome::NotQualified);
    EXPECT_EQ(member.message, "SANTOS, MARIA CRUZ (1000001) is not qualified to apply Kinmora.");
    EXPECT_EQ(checkQualification(c, "P", "9999999", "", "").message, "(9999999) is not qualified to apply Kinmora.");
    EXPECT_EQ(c.texts,
        QStringList({ "PATIENT_DATA..sp_Card_CheckQualifiedPrimary '1000002'",
            "PATIENT_DATA..sp_Card_CheckQualifiedPrimary '1000001'",
            "PATIENT_DATA..sp_Card_CheckQualifiedPrimary '9999999'", "PATIENT_DATA..sp_Card_PatientName '9999999'" }));
}

TEST_F(Qualifying, ExtensionApplicants)
{
    RecordingConnection c(*db);
    // An empty health-care code or a blank primary number gives NoPrimaryMember before any
    // statement is sent.
    for (const auto& [healthCare, primary] : { std::pair<QString, QString> { "", "1000001" }, { "4", "  " } }) {
        const Qualification q = checkQualification(c, "E", "1000002", healthCare, primary);
        EXPECT_EQ(q.outcome, Qualification::Outcome::NoPrimaryMember);
        EXPECT_EQ(q.message, "Please search the Primary Member first.");
    }
    EXPECT_TRUE(c.texts.isEmpty());

    // A code the server pads ("4 ", a char column) is the number 4, as the picker reads it.
    EXPECT_TRUE(checkQualification(c, "E", "1000002", "4 ", " 1000001 ").qualified());
    EXPECT_EQ(checkQualification(c, "E", "1000001", "4", "1000001").message,
        "SANTOS, MARIA CRUZ (1000001) is not qualified to apply Kinmora.");
    EXPECT_EQ(c.texts,
        QStringList({ "PATIENT_DATA..sp_Card_CheckQualifiedExtension '1000002', 4, '1000001'",
            "PATIENT_DATA..sp_Card_CheckQualifiedExtension '1000001', 4, '1000001'" }));

    EXPECT_EQ(primaryMemberName(c, "1000001"), "SANTOS, MARIA CRUZ");
    EXPECT_FALSE(primaryMemberName(c, "1000002"));
    EXPECT_EQ(memberHealthCare(c, "1000001"), "4");
    EXPECT_FALSE(memberHealthCare(c, "1000002"));
    // A padded HealthCare column still reads back as "4".
    db->exec("UPDATE tbMembers SET HealthCare = '4 ' WHERE HospNum = '1000001'");
    EXPECT_EQ(memberHealthCare(c, "1000001"), "4");
}

// A connection whose every answer comes from a table of procedure name to rows.
class ScriptedConnection : public Connection
{
public:
    // Keyed by the statement's procedure name. An unknown name gets an empty recordset with a
    // single column X, and the transaction calls do nothing.
    std::map<QString, Recordset> answers;
    QStringList texts;
    void execute(const Statement& s) override { texts << s.toText(); }
    Recordset open(const Statement& s) override
    {
        texts << s.toText();
        auto it = answers.find(s.name());
        return it == answers.end() ? Recordset({ "X" }, {}) : it->second;
    }
    using Connection::execute;
    using Connection::open;
    void beginTrans() override { }
    void commitTrans() override { }
    void rollbackTrans() override { }
    QString connectionString() const override { return {}; }
};

TEST(Qualification, AnUnknownApplicantIsNamedThroughPatientName)
{
    ScriptedConnection c;
    // The name and the number both come from PatientName's row, so the message shows "000042"
    // rather than the "42" that was typed.
    c.answers["sp_Card_PatientName"] = Recordset({ "PatientName", "HospNum" }, { { "DELA PENA, JUAN", "000042" } });
    EXPECT_EQ(checkQualification(c, "P", "42", "", "").message,
        "DELA PENA, JUAN (000042) is not qualified to apply Kinmora.");
    // A Qualified value of -1 in the check's row is read as not qualified.
    c.answers["sp_Card_CheckQualifiedPrimary"]
        = Recordset({ "Qualified", "PatientName", "HospNum" }, { { -1, "CRUZ, ANA", "7" } });
    EXPECT_FALSE(checkQualification(c, "P", "7", "", "").qualified());
    EXPECT_EQ(notAMemberMessage(c, "42"), "DELA PENA, JUAN is not a registered member.");
    // With no PatientName answer, the message falls back to the number as typed.
    c.answers.erase("sp_Card_PatientName");
    EXPECT_EQ(notAMemberMessage(c, "42"), "42 is not a registered member.");
}

} // namespace
