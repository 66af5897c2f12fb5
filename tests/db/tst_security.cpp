// Accounts, sign-on lockout, the audit trail and backups, on a real hospital database.
#include "HospitalFixture.h"

#include "data/AuditTrail.h"
#include "data/AuditedConnection.h"
#include "data/DatabaseBackup.h"
#include "data/ProcedureCatalog.h"
#include "data/Users.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <sqlite3.h>
#include <sys/stat.h>

using namespace kinmora;
using kinmora::test::errorNumberOf;

namespace {

// Fixture for every test below. It works on the embedded file's own sqlite3 handle, both in tamper
// and in the backup and plan checks, so KINMORA_EMBEDDED_ONLY in SetUp limits the group to the
// embedded connection.
class Security : public kinmora::test::HospitalDb
{
protected:
    void SetUp() override
    {
        // The base setup runs before the embedded-only check, so the check and every helper find
        // the fixture's database already in place.
        HospitalDb::SetUp();
        KINMORA_EMBEDDED_ONLY("the embedded accounts and trail (on a server: login roles, tst_postgres_security)");
    }
    // One password for every account addClerk makes and every sign-on that should succeed. It must
    // pass the password rule itself; WeakPasswordsAreRefusedWithTheRule lists it among the good
    // ones, or each addClerk would throw err::AccountRule.
    const QString password = QStringLiteral("correct horse 7");

    // The account name is derived from the ID: addClerk("BEN", "E-002") stores user BEN, named
    // "NAME OF BEN", with code E-002, not an administrator, and the shared password. Errors from
    // users::addUser are not caught here, so tests wrap the call in errorNumberOf when a refusal
    // is expected.
    void addClerk(const QString& id, const QString& code, bool admin = false)
    {
        users::addUser(*db, { id, QStringLiteral("NAME OF ") + id, code, admin }, password);
    }
    // Shorthand for audit::read on the fixture's database. With the default filter no condition is
    // passed.
    QList<AuditRecord> trail(const audit::Filter& f = {}) { return audit::read(*db, f); }

    // Changes the trail behind the program's back, as someone with the sqlite3 shell could.
    void tamper(const char* sql)
    {
        // sqlite3_exec sets error only when it fails. sqlite3_free accepts a null pointer, so the
        // free below needs no check.
        char* error = nullptr;
        // The two triggers that refuse UPDATE and DELETE on tbAuditTrail are dropped in the same
        // script, ahead of the given SQL. Without them the change would be refused, like the
        // DELETE and UPDATE at the end of the audit test, and verify would have nothing to find.
        const int rc = sqlite3_exec(db->handle(),
            (std::string("DROP TRIGGER IF EXISTS trAuditTrailNoUpdate; DROP TRIGGER IF EXISTS trAuditTrailNoDelete; ")
                + sql)
                .c_str(),
            nullptr, nullptr, &error);
        // An ASSERT in a void helper returns only from tamper. The calling test keeps running but
        // is marked failed.
        ASSERT_EQ(rc, SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
    }
};

} // namespace

TEST_F(Security, AccountsFollowTheirRules)
{
    // ANA is the only account that exists while the refused cases run. Each case collides with her
    // ID or her code, or breaks a rule of its own.
    addClerk("ANA", "E-001", true);
    struct Case
    {
        const char* why;
        users::User user;
        QString password;
        int error;
    };
    // User fields are ID, name, employee code, with admin defaulting to false. A taken ID in other
    // letters ("ana") gives DuplicateKey, but a taken code in other letters ("e-001") gives
    // AccountRule. A code of one blank is an InvalidArgument, so blanks are trimmed before the
    // check.
    const Case cases[] = {
        { "nine characters", { "BEN", "BEN", "E-002" }, "123456789", err::AccountRule },
        { "only blanks", { "BEN", "BEN", "E-002" }, "              ", err::AccountRule },
        { "a taken user ID in other letters", { "ana", "ANA TWO", "E-003" }, password, err::DuplicateKey },
        { "a taken employee code", { "BEN", "BEN", "e-001" }, password, err::AccountRule },
        { "no employee code", { "BEN", "BEN", " " }, password, err::InvalidArgument },
    };
    // errorNumberOf turns whatever the call throws into one int per case. None of these calls may
    // create an account, which the count of one checks.
    for (const Case& c : cases)
        EXPECT_EQ(errorNumberOf([&] { users::addUser(*db, c.user, c.password); }), c.error) << c.why;
    EXPECT_EQ(users::listUsers(*db).size(), 1);

    addClerk("BEN", "E-002");
    // findUser matches "ana" to the account stored as ANA, and admin is kept as given.
    EXPECT_TRUE(users::findUser(*db, "ana")->admin);
    EXPECT_FALSE(users::findUser(*db, "BEN")->admin);

    users::setDisabled(*db, "BEN", true);
    // A disabled account is refused with a thrown AccountDisabled, not with an empty result.
    // Enabling it again lets the same password sign on.
    EXPECT_EQ(errorNumberOf([&] { users::signOn(*db, "BEN", password); }), err::AccountDisabled);
    users::setDisabled(*db, "BEN", false);
    EXPECT_TRUE(users::signOn(*db, "BEN", password).has_value());

    // setPassword applies the same rule as addUser: "short" is refused with AccountRule.
    EXPECT_EQ(errorNumberOf([&] { users::setPassword(*db, "BEN", "short"); }), err::AccountRule);
    users::setPassword(*db, "BEN", "another good one");
    // Once the password is changed, the old one signs on no more.
    EXPECT_FALSE(users::signOn(*db, "BEN", password).has_value());
    EXPECT_TRUE(users::signOn(*db, "BEN", "another good one").has_value());

    // A removed account signs on no more, and its user ID and employee code stay his.
    users::removeUser(*db, "BEN");
    EXPECT_FALSE(users::signOn(*db, "BEN", "another good one").has_value());
    EXPECT_FALSE(users::findUser(*db, "BEN").has_value());
    // The removed BEN still holds his ID, so a new BEN is refused even with a new code. His old
    // code E-002 is refused for CARL with AccountRule, as any taken code is.
    EXPECT_EQ(errorNumberOf([&] { addClerk("BEN", "E-009"); }), err::DuplicateKey);
    EXPECT_EQ(errorNumberOf([&] { addClerk("CARL", "E-002"); }), err::AccountRule);
    // Disabling an unknown ID is an AccountRule error, not a silent no-op.
    EXPECT_EQ(errorNumberOf([&] { users::setDisabled(*db, "NOBODY", true); }), err::AccountRule);
}

TEST_F(Security, FailedSignOnsMakeTheUserIdWaitLongerEachTimeAcrossRestarts)
{
    addClerk("ANA", "E-001");
    // The check below expects lockedUntil exactly FirstLockoutSeconds after this instant, so the
    // failures must not move Clock.
    const QDateTime start = Clock::now();
    // Each of the FailuresBeforeLockout wrong passwords returns no value. The lock follows from
    // the last of them.
    for (int i = 0; i < users::FailuresBeforeLockout; ++i)
        EXPECT_FALSE(users::signOn(*db, "ANA", "wrong password!").has_value()) << i;
    // Even the right password waits now, and a restart of the program changes nothing.
    db = reopen(path);
    // db was just replaced by a new connection to the same file, so the lock must be stored in the
    // database. While locked, even the right password throws AccountLocked.
    EXPECT_EQ(errorNumberOf([&] { users::signOn(*db, "ANA", password); }), err::AccountLocked);
    ASSERT_TRUE(users::findUser(*db, "ANA")->lockedUntil.isValid());
    EXPECT_EQ(start.secsTo(users::findUser(*db, "ANA")->lockedUntil), users::FirstLockoutSeconds);

    // Once the wait is over one more failure waits twice as long.
    Clock::setFixed(start.addSecs(users::FirstLockoutSeconds + 1));
    // With a first wait of W seconds, this failure at W+1 seconds sets a wait of 2W counted from
    // the new failure. The wait is not counted from start.
    EXPECT_FALSE(users::signOn(*db, "ANA", "wrong again!!").has_value());
    EXPECT_EQ(Clock::now().secsTo(users::findUser(*db, "ANA")->lockedUntil), 2 * users::FirstLockoutSeconds);
    // The second lock ends at W+1+2W = 3W+1 seconds after start, so 4W is past it. The right
    // password then signs on and sets failures back to 0.
    Clock::setFixed(start.addSecs(4 * users::FirstLockoutSeconds));
    ASSERT_TRUE(users::signOn(*db, "ANA", password).has_value());
    EXPECT_EQ(users::findUser(*db, "ANA")->failures, 0);

    // Failures spread wider than the window never add up to a wait; unknown IDs are counted too.
    for (int i = 0; i < 2 * users::FailuresBeforeLockout; ++i) {
        // Each step moves the fixed clock a third of FailureWindowSeconds plus one second. So any
        // window holds at most three of these failures, and none of the 2×FailuresBeforeLockout
        // failures may lead to a lock.
        Clock::setFixed(Clock::now().addSecs(users::FailureWindowSeconds / 3 + 1));
        EXPECT_FALSE(users::signOn(*db, "ANA", "wrong password!").has_value());
    }
    EXPECT_TRUE(users::signOn(*db, "ANA", password).has_value());
    // GHOST has no account, yet its failures are counted like a real ID's. The lowercase "ghost"
    // is then locked too, so unknown IDs are matched across case as well.
    for (int i = 0; i < users::FailuresBeforeLockout; ++i)
        users::signOn(*db, "GHOST", "any password");
    EXPECT_EQ(errorNumberOf([&] { users::signOn(*db, "ghost", "any password"); }), err::AccountLocked);
}

TEST_F(Security, EveryWriteAndOpenedRecordIsRecordedWithWhoAndTheOutcome)
{
    addPatient("0001", "CRUZ", "ANA", "");
    // Written straight through db before it is wrapped, so this setup leaves no trail row. The
    // expected list starts with the card number.
    db->exec(
        "INSERT INTO tbMembers (HospNum, MembershipType, Active, Registered, RegisteredBy) VALUES ('0001', 'P', 1, "
        "'2026-01-05 09:00:00', 'E-001')");
    // The pointer is taken before ownership moves into the AuditedConnection. It reads the same
    // file's trail afterwards without going through the audited wrapper.
    EmbeddedConnection* trailDb = db->embedded();
    // User ID, employee code and workstation given here are stamped on every row, as the loop
    // below checks for all seven.
    AuditedConnection shared(std::move(db), trailDb, { "CLERK1", "E-017", "DESK-3" });

    // giveCardNumber is recorded as a write on the table PATIENT_DATA..tbMaster. Its details are
    // the bare value '0001', without parameter names.
    shared.execute(Statement::giveCardNumber("0001"));
    shared.open(Statement::call("PATIENT_DATA..sp_Card_SearchInformation").text("0001"));
    // A write that throws is still recorded, with outcome "failed" and its error number.
    EXPECT_EQ(
        errorNumberOf([&] { shared.execute("PATIENT_DATA..sp_Card_UpdateStatus '0001', '7'"); }), err::InvalidStatus);
    {
        // The guard leaves scope without commit, so the change is undone. The row stays in the
        // trail with outcome "rolled back" and error 0.
        TransactionGuard tx(shared);
        shared.execute("PATIENT_DATA..sp_Card_UpdateStatus '0001', '0'");
        // rolled back: the change did not happen
    }
    {
        TransactionGuard tx(shared);
        shared.execute("PATIENT_DATA..sp_Card_UpdateStatus '0001', '0'");
        tx.commit();
    }
    // recordEvent adds an event that is no statement: outcome ok, empty details, with the given
    // object and patient number.
    shared.recordEvent(audit::event::Print, "Patient card", "0001");
    shared.open(Statement::cardNumber("0001")); // a plain read is not recorded
    // A list that only reads is no write, whatever its name, and its rows name no patient.
    shared.open(Statement::call("PATIENT_DATA..sp_Card_RegisteredMembers").text("A"));
    // Called with an empty hospital number. The trail row names the number the procedure gave out,
    // read back from its result, not the empty parameter.
    const Recordset reg = shared.open(
        Statement::call("PATIENT_DATA..sp_Card_RegisterNewHospNum").text("").text("REYES").text("JOSE").text(""));

    // Rows come back in the order they were recorded and are compared field by field with the
    // expected list.
    const QList<AuditRecord> rows = audit::read(*trailDb);
    struct Expected
    {
        QString event, object, hospNum, outcome;
        int error;
        QString values;
    };
    const QList<Expected> expected = {
        { "write", "PATIENT_DATA..tbMaster", "0001", "ok", 0, "'0001'" },
        { "read", "PATIENT_DATA..sp_Card_SearchInformation", "0001", "ok", 0, "@HospNum='0001'" },
        { "write", "PATIENT_DATA..sp_Card_UpdateStatus", "0001", "failed", err::InvalidStatus,
            "@HospNum='0001', @Status='7'" },
        { "write", "PATIENT_DATA..sp_Card_UpdateStatus", "0001", "rolled back", 0, "@HospNum='0001', @Status='0'" },
        { "write", "PATIENT_DATA..sp_Card_UpdateStatus", "0001", "ok", 0, "@HospNum='0001', @Status='0'" },
        { "print", "Patient card", "0001", "ok", 0, "" },
        { "write", "PATIENT_DATA..sp_Card_RegisterNewHospNum", reg.text("HospNum"), "ok", 0,
            "@HospNum='', @LastName='REYES', @FirstName='JOSE', @MiddleName=''" },
    };
    ASSERT_EQ(rows.size(), expected.size());
    for (int i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].event, expected[i].event) << i;
        EXPECT_EQ(rows[i].object, expected[i].object) << i;
        EXPECT_EQ(rows[i].hospNum, expected[i].hospNum) << i;
        EXPECT_EQ(rows[i].outcome, expected[i].outcome) << i;
        EXPECT_EQ(rows[i].errorNumber, expected[i].error) << i;
        EXPECT_EQ(rows[i].details, expected[i].values) << i;
        EXPECT_EQ(rows[i].userId, "CLERK1");
        EXPECT_EQ(rows[i].employeeCode, "E-017");
        EXPECT_EQ(rows[i].workstation, "DESK-3");
    }
    EXPECT_FALSE(reg.text("HospNum").isEmpty());
    EXPECT_TRUE(audit::verify(*trailDb).intact);
    // The filter's third field is the patient number. Six rows name 0001; only the registration
    // row names another number.
    EXPECT_EQ(audit::read(*trailDb, { {}, {}, "0001", {}, {} }).size(), 6);
    // The fourth field is the user ID, and no row belongs to "clerk2".
    EXPECT_EQ(audit::read(*trailDb, { {}, {}, {}, "clerk2", {} }).size(), 0);
    // The program has no statement that changes a row, and the file refuses one too.
    EXPECT_NE(errorNumberOf([&] { trailDb->exec("DELETE FROM tbAuditTrail WHERE AuditID = 1"); }), 0);
    // Both statements run through the raw connection, outside AuditedConnection, and must still
    // fail.
    EXPECT_NE(errorNumberOf([&] { trailDb->exec("UPDATE tbAuditTrail SET UserID = 'X'"); }), 0);
}

// The All Qualified refresh reads: while another workstation holds the write lock it still
// answers at once, and leaves no row in the trail.
TEST_F(Security, TheQualifiedListRefreshNeitherWaitsForTheWriteLockNorIsRecorded)
{
    addPatient("0001", "CRUZ", "ANA", "");
    db->exec("INSERT INTO tbAdmissions (AdmissionNum, HospNum, AdmissionDate) VALUES ('IPD-1', '0001', '2026-01-01')");
    EmbeddedConnection* trailDb = db->embedded();
    AuditedConnection shared(std::move(db), trailDb, { "CLERK1", "E-017", "DESK-3" });
    // A second connection on the same file. BEGIN IMMEDIATE takes the write lock and holds it
    // until the ROLLBACK, while the insert is left pending.
    auto other = EmbeddedOpener::openFile(path);
    other->runScript("BEGIN IMMEDIATE; INSERT INTO tbSequences (Name, LastValue) VALUES ('HELD', 1);");
    QElapsedTimer clock;
    clock.start();
    // The refresh runs while the other connection still holds the lock. Its first field is
    // expected to be 1 with the one admitted patient.
    EXPECT_EQ(shared.open(Statement::call("PATIENT_DATA..sp_Card_InsertAllQualified")).field(0).toInt(), 1);
    // A wait on the held lock would show up in the elapsed time. Five seconds is the bound taken
    // for answering at once.
    EXPECT_LT(clock.elapsed(), 5000);
    // The lock is released before the trail is read, so nothing kept back can hide a row.
    other->runScript("ROLLBACK");
    // sp_Card_InsertAllQualified is declared a look-up, so it leaves no trail row at all.
    EXPECT_TRUE(audit::read(*trailDb).isEmpty());
}

// What each procedure does is declared in its file, and the declaration is what the engine finds:
// a procedure declared a look-up or a view writes nothing, and one declared a write does write.
// The trail records exactly the writes and the views of a patient's record.
TEST_F(Security, EveryProcedureDeclaresWhetherItWritesOrShowsARecord)
{
    using A = Procedure::Access;
    // The table must name exactly the catalog's procedures. A procedure added to the catalog
    // without an entry here fails the comparison below.
    const QMap<QString, A> declared = {
        { "Drug_AddStockCard", A::Write },
        { "fn_GetIDNum", A::Lookup },
        { "sp_Adm_ValidateLastName", A::Lookup },
        { "sp_Card_CheckExistHospNum", A::Lookup },
        { "sp_Card_CheckQualifiedExtension", A::Lookup },
        { "sp_Card_CheckQualifiedPrimary", A::Lookup },
        { "sp_Card_Confinements", A::View },
        { "sp_Card_DeleteExtensionList", A::Write },
        { "sp_Card_DeleteMedicalHistory", A::Write },
        { "sp_Card_DeleteReasons", A::Write },
        { "sp_Card_GetExtensionList", A::Lookup },
        { "sp_Card_GetMedicalHistory", A::Lookup },
        { "sp_Card_GetReasons", A::Lookup },
        { "sp_Card_InsertAllQualified", A::Lookup },
        { "sp_Card_InsertCardDetails", A::Write },
        { "sp_Card_InsertExtensionList", A::Write },
        { "sp_Card_InsertMedicalHistory", A::Write },
        { "sp_Card_InsertReasons", A::Write },
        { "sp_Card_InsertUpdateCompany", A::Write },
        { "sp_Card_InsertUpdateExtension", A::Write },
        { "sp_Card_InsertUpdateMaster", A::Write },
        { "sp_Card_MasterSearch", A::Lookup },
        { "sp_Card_MasterSearchAllMembers", A::Lookup },
        { "sp_Card_MasterSearchExtension", A::Lookup },
        { "sp_Card_MasterSearchExtensionMember", A::Lookup },
        { "sp_Card_OutPatientServices", A::View },
        { "sp_Card_PatientName", A::Lookup },
        { "sp_Card_PrimaryMember", A::Lookup },
        { "sp_Card_RegisterNewHospNum", A::Write },
        { "sp_Card_RegisteredMembers", A::Lookup },
        { "sp_Card_RptAllQualified", A::Lookup },
        { "sp_Card_RptMembers", A::Lookup },
        { "sp_Card_RptPrimaryWithExtension", A::Lookup },
        { "sp_Card_RptPrintHospitalCard", A::Lookup },
        { "sp_Card_SearchHealthCare", A::Lookup },
        { "sp_Card_SearchInformation", A::View },
        { "sp_Card_SearchMember", A::View },
        { "sp_Card_SearchMembershipType", A::Lookup },
        { "sp_Card_SearchNearDuplicates", A::Lookup },
        { "sp_Card_UpdateStatus", A::Write },
        { "sp_Card_UpgradeMembership", A::Write },
        { "sp_PatientCard", A::Lookup },
    };
    const ProcedureCatalog& catalog = ProcedureCatalog::builtIn();
    // QMap keys come sorted case-sensitively. They are re-sorted case-insensitively, to the order
    // catalog.names() is compared in, and both are joined so a difference prints as one string.
    QStringList names = declared.keys();
    names.sort(Qt::CaseInsensitive);
    EXPECT_EQ(catalog.names().join(' ').toStdString(), names.join(' ').toStdString())
        << "a procedure the table does not name, or one gone";
    for (const QString& name : catalog.names()) {
        SCOPED_TRACE(name.toStdString());
        const Procedure* p = catalog.find(name);
        // Each body must state its access. A default filled in for a procedure that states none
        // does not count.
        EXPECT_TRUE(p->accessDeclared);
        EXPECT_EQ(p->access, declared.value(name));
        // The engine's own view: does any statement of the body write?
        bool writes = false;
        // The body may hold several statements. sqlite3_prepare_v2 sets tail past each one it
        // parses, so the loop prepares them one at a time until the text runs out.
        const QByteArray sql = p->sql.toUtf8();
        const char* tail = sql.constData();
        while (tail && *tail) {
            sqlite3_stmt* st = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(db->handle(), tail, -1, &st, &tail), SQLITE_OK)
                << sqlite3_errmsg(db->handle());
            // SQLite gives a null statement for a remainder that is only blanks or comments, so
            // nothing is checked or finalized then.
            if (st) {
                // sqlite3_stmt_readonly is false for any statement that changes the database, so
                // one writing statement makes the whole body a write.
                writes = writes || !sqlite3_stmt_readonly(st);
                sqlite3_finalize(st);
            }
        }
        // The declaration must agree with the engine both ways: a Write must write, and neither a
        // Lookup nor a View may.
        EXPECT_EQ(writes, p->access == A::Write);
        // kindOf decides from the call alone how the trail treats it: a Write is recorded as a
        // write, a View as a read, and a Lookup not at all.
        const AuditedConnection::Kind kind
            = AuditedConnection::kindOf(Statement::call(QStringLiteral("PATIENT_DATA..") + name));
        EXPECT_EQ(kind,
            p->access == A::Write      ? AuditedConnection::Kind::Write
                : p->access == A::View ? AuditedConnection::Kind::Read
                                       : AuditedConnection::Kind::None);
    }
    // An @access word the parser does not know makes the whole procedure refused with DbError.
    EXPECT_THROW(ProcedureCatalog::parse("sp_X", "-- @access sometimes\nSELECT 1;"), DbError);
}

// Values as a row keeps them: control characters escaped, long ones cut.
TEST_F(Security, ARowKeepsTheStatementsValuesReadable)
{
    const struct
    {
        QString value;
        int max;
        QString kept;
    } cases[] = {
        { "DELA CRUZ", 200, "DELA CRUZ" },
        { "A\nB\tC\\D", 200, "A\\nB\\tC\\\\D" },
        { QString("EVIL\x1b]0;x\x07") + QChar(0x202E), 200, "EVIL\\x1b]0;x\\x07\\u202e" },
        { QString(300, 'X'), 200, QString(200, 'X') + "..." },
    };
    for (const auto& c : cases)
        EXPECT_EQ(audit::keptValue(c.value, c.max), c.kept) << c.value.toStdString();
}

// Another workstation holds the write lock: a write that gives up is recorded as failed with its
// number once the lock is free, after the views kept before it, and the chain holds.
TEST_F(Security, RowsKeptWhileTheLockIsHeldGoInInOrderOnceItIsFree)
{
    addPatient("0001", "CRUZ", "ANA", "");
    db->exec(
        "INSERT INTO tbMembers (HospNum, MembershipType, Active, Registered, RegisteredBy) VALUES ('0001', 'P', 1, "
        "'2026-01-05 09:00:00', 'E-001')");
    {
        auto inner = EmbeddedOpener::openFile(path);
        // A 200 ms busy timeout makes the write give up quickly with err::Busy, rather than wait
        // as long as the other connection holds the lock.
        inner->setBusyTimeout(200);
        EmbeddedConnection* trailDb = inner.get();
        AuditedConnection shared(std::move(inner), trailDb, { "CLERK1", "E-017", "DESK-3" });
        auto other = EmbeddedOpener::openFile(path);
        // From here until the ROLLBACK the other connection holds the write lock, so no trail row
        // can be written.
        other->runScript("BEGIN IMMEDIATE; INSERT INTO tbSequences (Name, LastValue) VALUES ('HELD', 1);");
        // The view cannot be written while the lock is held, so AuditedConnection keeps its row in
        // memory.
        shared.open(Statement::call("PATIENT_DATA..sp_Card_SearchMember").text("0001"));
        EXPECT_EQ(errorNumberOf([&] { shared.execute("PATIENT_DATA..sp_Card_UpdateStatus '0001', '0'"); }), err::Busy);
        shared.recordEvent(audit::event::Report, "Members.rpt", "");
        // Three rows are kept, in order: the view, the failed write with err::Busy, and the report
        // event.
        EXPECT_EQ(shared.keptRows().size(), 3);
        other->runScript("ROLLBACK");
        // The next write takes them into its own transaction, ahead of its row.
        shared.execute("PATIENT_DATA..sp_Card_UpdateStatus '0001', '0'");
        // The write wrote the three kept rows ahead of its own, so nothing is left kept.
        EXPECT_TRUE(shared.keptRows().isEmpty());

        // Rows still kept when the program closes are written then.
        other->runScript("BEGIN IMMEDIATE; INSERT INTO tbSequences (Name, LastValue) VALUES ('HELD', 1);");
        // This view is kept again while the lock is held. The ROLLBACK comes before the block
        // ends, so the destroyed AuditedConnection can write it.
        shared.open(Statement::call("PATIENT_DATA..sp_Card_SearchInformation").text("0001"));
        EXPECT_EQ(shared.keptRows().size(), 1);
        other->runScript("ROLLBACK");
    }
    // db was never moved in this test, so it reads the rows the inner connection wrote. There are
    // five: read, failed write, report, ok write, read.
    const QList<AuditRecord> rows = audit::read(*db);
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0].event, "read");
    EXPECT_EQ(rows[1].outcome, "failed");
    EXPECT_EQ(rows[1].errorNumber, err::Busy);
    EXPECT_EQ(rows[1].details, "@HospNum='0001', @Status='0'");
    EXPECT_EQ(rows[2].event, "report");
    EXPECT_EQ(rows[3].outcome, "ok");
    EXPECT_EQ(rows[4].object, "PATIENT_DATA..sp_Card_SearchInformation");
    EXPECT_TRUE(audit::verify(*db).intact);
    // Kind filters: Failed finds the one Busy write; View finds both reads; Write finds both
    // writes, the failed one included.
    EXPECT_EQ(audit::read(*db, { {}, {}, {}, {}, audit::kind::Failed }).size(), 1);
    EXPECT_EQ(audit::read(*db, { {}, {}, {}, {}, audit::kind::View }).size(), 2);
    // Views are stored as event "read": the stored word asks for them too.
    EXPECT_EQ(audit::read(*db, { {}, {}, {}, {}, audit::kindNamed(QStringLiteral("read")) }).size(), 2);
    EXPECT_EQ(audit::read(*db, { {}, {}, {}, {}, audit::kind::Write }).size(), 2);
}

TEST_F(Security, TheChainFindsARowChangedOrTakenOut)
{
    // Appended straight to the trail. The tamper statements expect these rows to have AuditIDs 1
    // to 5, so AuditID 3 holds patient "2".
    for (int i = 0; i < 5; ++i) {
        AuditRecord r;
        r.userId = "CLERK1";
        r.event = audit::event::Print;
        r.object = "Patient card";
        r.hospNum = QString::number(i);
        r.outcome = audit::outcome::Ok;
        audit::append(*db, r);
    }
    audit::Verification v = audit::verify(*db);
    EXPECT_TRUE(v.intact);
    EXPECT_EQ(v.rows, 5);

    // Changing one stored value breaks that row's link in the chain. verify names AuditID 3 as the
    // first broken row and calls it changed.
    tamper("UPDATE tbAuditTrail SET HospNum = '9' WHERE AuditID = 3");
    v = audit::verify(*db);
    EXPECT_FALSE(v.intact);
    EXPECT_EQ(v.firstBroken, 3);
    EXPECT_TRUE(v.problem.contains("changed"));

    // Row 3 gets back its value as appended, and row 2 is deleted. Row 3 now follows row 1, so
    // verify reports a row missing at AuditID 3.
    tamper("UPDATE tbAuditTrail SET HospNum = '2' WHERE AuditID = 3; DELETE FROM tbAuditTrail WHERE AuditID = 2");
    v = audit::verify(*db);
    EXPECT_FALSE(v.intact);
    EXPECT_EQ(v.firstBroken, 3);
    EXPECT_TRUE(v.problem.contains("missing"));
}

TEST_F(Security, ABackupComesBackWholeAndABrokenOneIsRefused)
{
    addPatient("0001", "CRUZ", "ANA", "");
    // A row in the attached inventory database, so a whole backup has to carry that second file
    // too.
    db->exec("INSERT INTO inventory.tbStockCard (TransType, HospNum, Stored) VALUES ('CS', '0001', 'now')");
    const QString copy = dir.filePath("copy.db");
    backup::save(*db, copy);
    // The backup of the inventory lies next to the copy, at the path inventoryPath derives from
    // it.
    EXPECT_TRUE(QFile::exists(EmbeddedConnection::inventoryPath(copy)));
    // checkBackup returns an empty string for a backup it finds whole, and a description
    // otherwise.
    EXPECT_EQ(backup::checkBackup(copy), "");
    // save refuses to overwrite an existing backup, and it refuses the live database's own file.
    EXPECT_EQ(errorNumberOf([&] { backup::save(*db, copy); }), err::OutputWouldReplaceDatabase);
    EXPECT_EQ(errorNumberOf([&] { backup::save(*db, path); }), err::OutputWouldReplaceDatabase);

    // Both changes come after the backup, so restore must undo them. Afterwards there is one
    // patient and the stock card row is back.
    addPatient("0002", "LOST", "BEN", "");
    db->exec("DELETE FROM inventory.tbStockCard");
    backup::restore(*db, copy);
    EXPECT_EQ(db->query("SELECT COUNT(*) FROM tbMaster").field(0).toInt(), 1);
    EXPECT_EQ(db->query("SELECT COUNT(*) FROM inventory.tbStockCard").field(0).toInt(), 1);
    // A new connection reads the file itself, showing that restore replaced what is on disk and
    // not only what this connection sees.
    EXPECT_EQ(EmbeddedOpener::openFile(path)->query("SELECT COUNT(*) FROM tbMaster").field(0).toInt(), 1);

    // A damaged backup is found before anything of the database changes.
    QFile broken(copy);
    // 8192 bytes of one value are written over the copy, starting 100 bytes past its first 4096
    // bytes, which leaves the file's start as it was.
    ASSERT_TRUE(broken.open(QIODevice::ReadWrite));
    broken.seek(4096 + 100);
    broken.write(QByteArray(8192, '\x5a'));
    broken.close();
    // This patient is added after the damage. The refused restore must leave it, which makes two
    // patients with 0001.
    addPatient("0003", "KEPT", "CARL", "");
    EXPECT_FALSE(backup::checkBackup(copy).isEmpty());
    EXPECT_EQ(errorNumberOf([&] { backup::restore(*db, copy); }), err::DatabaseDamaged);
    EXPECT_EQ(db->query("SELECT COUNT(*) FROM tbMaster").field(0).toInt(), 2);
    EXPECT_EQ(db->embedded()->quickCheck(), "");
}

// A user ID or employee code that only looks different (another case, full-width letters, an
// invisible or direction-changing character) is the same ID: refused as taken, and stored clean.
TEST_F(Security, LookalikeUserIdsAndEmployeeCodesAreTheSameId)
{
    addClerk("ADMIN", "E-001", true);
    // Each differs from ADMIN only by a zero-width space, joiner, byte order mark, right-to-left
    // override, soft hyphen or word joiner, by full-width letters, by case, or by a trailing
    // escape character.
    const QString lookalikes[] = {
        QStringLiteral("ADMIN\u200B"),
        QStringLiteral("\u200BADMIN"),
        QStringLiteral("ADM\u200DIN"),
        QStringLiteral("ADMIN\uFEFF"),
        QStringLiteral("\u202EADMIN"),
        QStringLiteral("AD\u00ADMIN"),
        QStringLiteral("ADMIN\u2060"),
        QStringLiteral("\uFF21\uFF24\uFF2D\uFF29\uFF2E"), // full-width
        QStringLiteral("admin"),
        QStringLiteral("ADMIN\x1b"),
    };
    for (const QString& id : lookalikes)
        EXPECT_EQ(errorNumberOf([&] { addClerk(id, "E-100"); }), err::DuplicateKey) << id.toStdString();
    // Codes that equal E-001 once cleaned the same way are refused with AccountRule, as a taken
    // code is.
    for (const QString& code :
        { QStringLiteral("E-001\u200B"), QStringLiteral("\uFF25-001"), QStringLiteral("e\u2060-001") })
        EXPECT_EQ(errorNumberOf([&] { addClerk("BEN", code); }), err::AccountRule) << code.toStdString();
    EXPECT_EQ(users::listUsers(*db).size(), 1);

    // A new account is stored in its clean form, and signs on by any spelling of it.
    addClerk(QStringLiteral("\uFF23LERK\u200B7"), QStringLiteral("E-\u200B002"));
    // The full-width C and the zero-width spaces were dropped when stored, so the account is
    // CLERK7 with code E-002.
    const users::Account clerk = *users::findUser(*db, "CLERK7");
    EXPECT_EQ(clerk.userId, "CLERK7");
    EXPECT_EQ(clerk.employeeCode, "E-002");
    // signOn and setDisabled clean the ID they are given in the same way, so spellings with
    // invisible characters reach the same account.
    EXPECT_TRUE(users::signOn(*db, QStringLiteral("CLERK7\u200B"), password).has_value());
    users::setDisabled(*db, QStringLiteral("CLERK\u200B7"), true);
    EXPECT_TRUE(users::findUser(*db, "CLERK7")->disabled);
}

TEST_F(Security, WeakPasswordsAreRefusedWithTheRule)
{
    struct Case
    {
        const char* password;
        const char* userId;
        const char* reason;
    };
    const Case weak[] = {
        { "password12", "CLERK", "dictionary word" },
        { "1234567890", "CLERK", "simplistic" },
        { "qwertyuiop", "CLERK", "dictionary word" },
        { "aaaaaaaaaa", "CLERK", "one character repeated" },
        { "CLERK12345", "CLERK", "contains the user ID" },
        { "my-clerk-pass-7", "CLERK", "contains the user ID" },
        { "ANACRUZ2026x", "anacruz", "contains the user ID" },
        { "short7", "CLERK", "at least 10 characters" },
    };
    for (const Case& c : weak) {
        // passwordProblem returns an empty string for a password it accepts. Otherwise the message
        // gives the reason, and also the length rule.
        const QString problem = users::passwordProblem(QString::fromUtf8(c.password), QString::fromUtf8(c.userId));
        // The user ID is matched inside the password in any case: "clerk" in my-clerk-pass-7 and
        // ANACRUZ in ANACRUZ2026x both count.
        EXPECT_TRUE(problem.contains(QLatin1String(c.reason))) << c.password << ": " << problem.toStdString();
        // The message states the rule, not only what is wrong.
        EXPECT_TRUE(problem.contains("at least 10 characters")) << c.password << ": " << problem.toStdString();
    }
    for (const char* good : { "correct horse 7", "Tr0ub4dor&3-horse", "pw-Secret-7" })
        EXPECT_EQ(users::passwordProblem(QString::fromUtf8(good), "CLERK"), "") << good;

    // The same rule where a password is set.
    EXPECT_EQ(errorNumberOf([&] {
        // "clerk password 1" contains the user ID CLERK, so addUser refuses it with AccountRule
        // before any account exists.
        users::addUser(*db, { "CLERK", "ANA", "E-001" }, "clerk password 1");
    }),
        err::AccountRule);
    addClerk("CLERK", "E-001");
    // setPassword applies the same password rule: a keyboard row is refused.
    EXPECT_EQ(errorNumberOf([&] { users::setPassword(*db, "CLERK", "qwertyuiop"); }), err::AccountRule);
}

// A wrong password for an unknown user ID costs one Argon2id check with the settings of the real
// hashes, as it does for a known ID: the time does not tell whether the ID exists.
TEST_F(Security, AnUnknownUserIdRunsTheSameHashAsAKnownOne)
{
    addClerk("ANA", "E-001");
    // The settings of a newly made hash are those the real stored hashes carry. Every failed
    // sign-on below must check with those.
    const QString settings = users::hashSettings(users::hashPassword("anything at all"));
    struct Attempt
    {
        const char* why;
        const char* userId;
    };
    for (const Attempt& a : { Attempt { "known", "ANA" }, Attempt { "unknown", "NOBODY" },
             Attempt { "unknown, first of its kind", "GHOST-2" } }) {
        // passwordChecks counts checks run and hashes made. Each attempt must run exactly one
        // check and make no new hash, for a known ID, an unknown one, and one never seen before.
        const users::PasswordChecks before = users::passwordChecks();
        EXPECT_FALSE(users::signOn(*db, a.userId, "wrong password!").has_value());
        const users::PasswordChecks after = users::passwordChecks();
        EXPECT_EQ(after.checks - before.checks, 1) << a.why;
        EXPECT_EQ(after.hashes - before.hashes, 0) << a.why;
        EXPECT_EQ(after.lastSettings, settings) << a.why;
    }
    // A removed account is an unknown ID too.
    users::removeUser(*db, "ANA");
    // After removeUser, ANA is unknown, and her old password costs the same single check with the
    // same settings.
    const users::PasswordChecks before = users::passwordChecks();
    EXPECT_FALSE(users::signOn(*db, "ANA", password).has_value());
    EXPECT_EQ(users::passwordChecks().checks - before.checks, 1);
    EXPECT_EQ(users::passwordChecks().lastSettings, settings);
}

// The trail export and a backup hold patient data: their owner's only, whatever the umask and
// whatever file an export replaces.
TEST_F(Security, TheTrailExportAndABackupAreTheOwnersOnly)
{
    addClerk("ANA", "E-001");
    const QString csv = dir.filePath("trail.csv");
    {
        // An existing export file is left readable by group and others, so the export must set
        // owner-only even on a file it replaces.
        QFile old(csv);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    const QString copy = dir.filePath("copy.db");
    // With umask 0 nothing masks the creation modes, so owner-only files must come from modes the
    // export and backup code set itself.
    const mode_t saved = ::umask(0);
    audit::exportCsv(trail(), csv);
    backup::save(*db, copy);
    ::umask(saved);
    for (const QString& f : { csv, copy, EmbeddedConnection::inventoryPath(copy) }) {
        struct stat st
        {
        };
        ASSERT_EQ(::stat(f.toUtf8().constData(), &st), 0) << f.toStdString();
        // Only the permission bits are compared: 0600 is read and write for the owner and nothing
        // for group or others, for the export and both backup files.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << f.toStdString();
    }
}
