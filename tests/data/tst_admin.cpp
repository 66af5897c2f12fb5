/*
 * Runs the kinmora-admin tool through admin(), whose Outcome carries the exit code and the
 * standard output and error texts, with the optional second argument fed to it as standard input.
 * In these tests 0 means done, 1 a refused or failed command, and 2 a malformed command line that
 * prints a usage text. Each test gets the Admin fixture: SetUp picks a path that does not exist
 * yet, and init creates the database there through the tool itself. Between runs several tests
 * open the file directly, through EmbeddedOpener or raw sqlite3, to plant values that bypass the
 * tool's checks, overwrite pages or hold a write lock, then check how the tool reacts.
 */
#include "AdminRun.h"
#include "data/AuditTrail.h"
#include "data/DbError.h"
#include "data/EmbeddedOpener.h"
#include "data/SqliteHandles.h"
#include "data/Users.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kinmora;

namespace {

using kinmora::test::admin;
using kinmora::test::Outcome;

// Each test gets its own QTemporaryDir, removed with the fixture, so files and accounts from one
// test never reach another.
class Admin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Only a path: the file is not created here, and several tests check that a refused
        // command leaves it absent.
        db = dir.filePath("hospital.db");
    }
    // A fatal assertion here returns only from this helper, so the calling test goes on and its
    // later checks fail as well.
    void init()
    {
        const Outcome r = admin({ "--db", db, "init", "--hospital-name", "ST. TEST HOSPITAL" });
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
    }

    QTemporaryDir dir;
    QString db;
};

} // namespace

TEST_F(Admin, WrongCommandLinesExitWithUsage)
{
    // Each line is malformed in one way: nothing at all, an unknown command, no --db, a
    // non-numeric training count, an unknown option, an extra exec argument, user add without its
    // options, an unknown import list, and a time-out that is not a number, is negative or has no
    // value.
    const QList<QStringList> lines = {
        {},
        { "--db", db, "frobnicate" },
        { "exec", "PATIENT_DATA..sp_X" },
        { "--db", db, "init", "--training-data", "many" },
        { "--db", db, "init", "--colour", "red" },
        { "--db", db, "exec", "PATIENT_DATA..sp_X", "a" },
        { "--db", db, "user", "add", "CLERK1" },
        { "--db", db, "import", "drugs", "drugs.csv" },
        { "--db", db, "--timeout", "soon", "exec", "PATIENT_DATA..sp_X" },
        { "--db", db, "exec", "PATIENT_DATA..sp_X", "--timeout", "-5" },
        { "--db", db, "exec", "PATIENT_DATA..sp_X", "--timeout" },
    };
    for (const QStringList& line : lines) {
        const Outcome r = admin(line);
        EXPECT_EQ(r.code, 2) << line.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("usage:")) << line.join(' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    // None of the usage errors created the database, so the command line is checked before any
    // file is opened.
    EXPECT_FALSE(QFile::exists(db));
}

TEST_F(Admin, InitCreatesADatabaseThatExecReadsAsTheProgramDoes)
{
    init();
    // A query written in SQL Server form (a three-part name, GetDate) is answered; output is a
    // tab-separated header line, then one line per row.
    Outcome r = admin({ "--db", db, "exec", "Select *, GetDate() as CurDate From Patient_Data..tbHospitalInfo" });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("Company\t")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("ST. TEST HOSPITAL\t")) << lines[1].toStdString();

    r = admin({ "--db", db, "exec", "select patient_data.dbo.fn_GetIDNum ('NOBODY') as idnum" });
    // A NULL value prints as the word NULL under its column name.
    EXPECT_EQ(r.out, "idnum\nNULL\n");

    // The time-out goes before or after the command; 0 means no limit.
    for (const QStringList& line :
        { QStringList { "--timeout", "0", "--db", db, "exec", "PATIENT_DATA..sp_Card_InsertAllQualified" },
            QStringList { "--db", db, "exec", "PATIENT_DATA..sp_Card_InsertAllQualified", "--timeout", "600" } }) {
        // The same procedure runs with --timeout before --db and after the procedure name; on a
        // fresh database it reports a single column Qualified holding 0.
        r = admin(line);
        EXPECT_EQ(r.code, 0) << line.join(' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_EQ(r.out, "Qualified\n0\n") << line.join(' ').toStdString();
    }

    // A statement without a result prints nothing.
    r = admin({ "--db", db, "exec", "UPDATE PATIENT_DATA..tbMaster SET CardNumber = HospNum WHERE HospNum = 'X'" });
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "");

    // An existing database is never overwritten.
    r = admin({ "--db", db, "init" });
    // A second init is refused with code 1, and the name read back below shows the first database
    // is unchanged.
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("already exists")) << r.err.toStdString();
    EXPECT_TRUE(admin({ "--db", db, "exec", "Select *, GetDate() as CurDate From Patient_Data..tbHospitalInfo" })
                    .out.contains("ST. TEST HOSPITAL"));
}

// The hospital's name and address, which every card and report prints, can be changed later.
TEST_F(Admin, HospitalSetChangesTheNameAndAddress)
{
    init();
    // The leading and trailing spaces of the name are trimmed, as the printed result shows.
    Outcome r = admin({ "--db", db, "hospital", "set", "--name", "  SAN ROQUE DOCTORS HOSPITAL ", "--address",
        "45 MABINI STREET, LIPA CITY" });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Name: SAN ROQUE DOCTORS HOSPITAL\nAddress: 45 MABINI STREET, LIPA CITY\n");
    // Only the address is given here; the name set above must survive, which the row read back
    // below checks.
    r = admin({ "--db", db, "hospital", "set", "--address", "46 MABINI STREET, LIPA CITY" });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = admin({ "--db", db, "exec", "Select *, GetDate() as CurDate From Patient_Data..tbHospitalInfo" });
    // value() yields an empty string for a missing line or field, so a short output fails the
    // comparisons instead of indexing out of range.
    const QStringList row = r.out.split('\n', Qt::SkipEmptyParts).value(1).split('\t');
    EXPECT_EQ(row.value(0), "SAN ROQUE DOCTORS HOSPITAL");
    EXPECT_EQ(row.value(1), "46 MABINI STREET, LIPA CITY");
    EXPECT_EQ(admin({ "--db", db, "hospital", "show" }).out,
        "Name: SAN ROQUE DOCTORS HOSPITAL\nAddress: 46 MABINI STREET, LIPA CITY\n");

    // No option at all, a name of one space (empty once trimmed), and hospital without a
    // sub-command all end in a usage error.
    for (const QStringList& line : { QStringList { "--db", db, "hospital", "set" },
             QStringList { "--db", db, "hospital", "set", "--name", " " }, QStringList { "--db", db, "hospital" } }) {
        r = admin(line);
        EXPECT_EQ(r.code, 2) << line.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("usage:")) << r.err.toStdString();
    }
    // Showing from a file that does not exist is an error (1), not a usage error.
    EXPECT_EQ(admin({ "--db", dir.filePath("none.db"), "hospital", "show" }).code, 1);
}

TEST_F(Admin, ExecReportsDatabaseErrorsAsNumberedMessages)
{
    init();
    // Database errors go to standard error as "Msg number: text" with code 1, and standard output
    // stays empty.
    Outcome r = admin({ "--db", db, "exec", "PATIENT_DATA..sp_NoSuchThing 'a'" });
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Msg 2812: Could not find stored procedure 'PATIENT_DATA..sp_NoSuchThing'.\n");
    EXPECT_EQ(r.out, "");

    // A raw DROP TABLE is refused with a numbered message too; only its number is checked.
    r = admin({ "--db", db, "exec", "DROP TABLE tbMaster" });
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.startsWith("Msg 102: ")) << r.err.toStdString();
}

TEST_F(Admin, ExecPrintsStoredControlCharactersEscapedAndNoHeaderAfterAWrite)
{
    init();
    {
        // A value stored before control characters were kept out (or by hand).
        auto c = EmbeddedOpener::openFile(db);
        // Inserted through a direct connection, so the tool's own character rules never see this
        // value: it holds ESC, BEL, U+202E and a tab.
        c->exec("INSERT INTO tbMaster (HospNum, LastName, FirstName, MiddleName) VALUES ('H1', ?1, 'A', '')",
            { QString("EVIL\x1b]0;owned\x07") + QChar(0x202E) + "X\tY" });
    }
    // A look-up that matches no patient still ends with code 0.
    Outcome r = admin({ "--db", db, "exec",
        "Select HospNum from PATIENT_DATA..tbMaster Where LastName = 'NOONE' And "
        "FirstName = 'A' And MiddleName = ''" });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = admin({ "--db", db, "exec", "PATIENT_DATA..sp_Card_SearchInformation 'H1'" });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("EVIL\\x1b]0;owned\\x07\\u202eX\\tY")) << r.out.toStdString();
    // Only the line breaks and tabs that frame the output may fall below a space.
    for (const QChar c : r.out)
        EXPECT_TRUE(c == '\n' || c == '\t' || c >= ' ') << int(c.unicode());

    // A write that returns no rows prints nothing at all.
    r = admin({ "--db", db, "exec", "UPDATE PATIENT_DATA..tbMaster SET CardNumber = HospNum WHERE HospNum = 'H1'" });
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "");
    r = admin({ "--db", db, "exec", "PATIENT_DATA..sp_Card_InsertReasons 'H1', '3', 'NEAR HOME'" });
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "");
}

TEST_F(Admin, UserAddReadsThePasswordFromStandardInputAndNeverShowsIt)
{
    init();
    const QString password = "Tr0ub4dor&3-horse";
    // The password arrives on standard input, ended by a line break, and never on the command
    // line.
    Outcome r = admin({ "--db", db, "user", "add", "CLERK1", "--name", "ANA CRUZ", "--employee-code", "E-017" },
        password.toUtf8() + "\n");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(password));
    EXPECT_FALSE(r.err.contains(password));

    {
        auto c = EmbeddedOpener::openFile(db);
        // The stored account accepts the right password, yields the employee code given at
        // creation, and refuses the same password with one character added.
        const auto user = users::checkUser(*c, "CLERK1", password);
        ASSERT_TRUE(user.has_value());
        EXPECT_EQ(user->employeeCode, "E-017");
        EXPECT_FALSE(users::checkUser(*c, "CLERK1", password + "x").has_value());
        // No stored hash contains the plain password as a substring; the LIKE pattern wraps it in
        // % on both sides.
        EXPECT_EQ(c->query("SELECT COUNT(*) FROM tbKinmoraUsers WHERE PasswordHash LIKE ?1", { "%" + password + "%" })
                      .field(0)
                      .toInt(),
            0);
    }

    // No password, a taken user ID: refused, nothing added.
    r = admin({ "--db", db, "user", "add", "CLERK2", "--name", "B", "--employee-code", "E-018" });
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("no password")) << r.err.toStdString();
    // A taken user ID is refused even when a usable password is supplied.
    r = admin({ "--db", db, "user", "add", "CLERK1", "--name", "B", "--employee-code", "E-019" }, "another-password\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("already taken")) << r.err.toStdString();
}

TEST_F(Admin, MissingFilesGiveAClearMessage)
{
    for (const QStringList& line : QList<QStringList> {
             { "--db", db, "exec", "select patient_data.dbo.fn_GetIDNum ('1') as idnum" },
             { "--db", db, "user", "add", "CLERK1", "--name", "A", "--employee-code", "E" },
         }) {
        // A password is supplied so that user add fails on the missing file rather than on a
        // missing password.
        const Outcome r = admin(line, "a-long-password\n");
        EXPECT_EQ(r.code, 1) << line.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("does not exist")) << r.err.toStdString();
    }
    // Neither command created the file: exec and user add open only an existing database.
    EXPECT_FALSE(QFile::exists(db));

    init();
    // The database exists at this point, so the complaint can only be about the CSV that cannot be
    // read.
    const Outcome r = admin({ "--db", db, "import", "religions", dir.filePath("none.csv") });
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("cannot read")) << r.err.toStdString();
}

TEST_F(Admin, ImportLoadsACodeList)
{
    init();
    const QString csv = dir.filePath("religions.csv");
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One header row and two data rows; the header is not counted in the reported total of 2.
    f.write("ReligionCode,Religion\nZZ1,TEST FAITH ONE\nZZ2,TEST FAITH TWO\n");
    f.close();
    const Outcome r = admin({ "--db", db, "import", "religions", csv });
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Imported 2 rows into religions.\n");
}

TEST_F(Admin, AccountsAreManagedFromTheShellAndLeaveATrail)
{
    init();
    const QByteArray pw = "a good password\n";
    ASSERT_EQ(
        admin({ "--db", db, "user", "add", "BOSS", "--admin", "--name", "ANA", "--employee-code", "E-1" }, pw).code, 0);
    ASSERT_EQ(admin({ "--db", db, "user", "add", "CLERK", "--name", "BEN", "--employee-code", "E-2" }, pw).code, 0);
    // e-2 differs from the taken E-2 only in letter case and is refused, so employee codes compare
    // without regard to case.
    Outcome r = admin({ "--db", db, "user", "add", "OTHER", "--name", "C", "--employee-code", "e-2" }, pw);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("employee code")) << r.err.toStdString();
    // "short pw" has 8 characters, under the 10 required.
    r = admin({ "--db", db, "user", "add", "OTHER", "--name", "C", "--employee-code", "E-3" }, "short pw\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("at least 10")) << r.err.toStdString();

    // The lower-case clerk finds CLERK, so user IDs compare without regard to case too.
    EXPECT_EQ(admin({ "--db", db, "user", "disable", "clerk" }).code, 0);
    r = admin({ "--db", db, "user", "list" });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // List fields are ID, name, employee code, administrator yes or no, and active or disabled,
    // separated by tabs.
    EXPECT_TRUE(r.out.contains("BOSS\tANA\tE-1\tyes\tactive")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("CLERK\tBEN\tE-2\tno\tdisabled")) << r.out.toStdString();
    {
        auto c = EmbeddedOpener::openFile(db);
        // A disabled account makes checkUser throw DbError instead of returning no user.
        EXPECT_THROW(users::checkUser(*c, "CLERK", "a good password"), DbError);
    }
    ASSERT_EQ(admin({ "--db", db, "user", "enable", "CLERK" }).code, 0);
    // passwd reads the new password from standard input just as add does.
    ASSERT_EQ(admin({ "--db", db, "user", "passwd", "CLERK" }, "a newer password\n").code, 0);
    {
        auto c = EmbeddedOpener::openFile(db);
        EXPECT_TRUE(users::checkUser(*c, "CLERK", "a newer password").has_value());
    }
    ASSERT_EQ(admin({ "--db", db, "user", "remove", "CLERK" }).code, 0);
    EXPECT_FALSE(admin({ "--db", db, "user", "list" }).out.contains("CLERK"));
    // Disabling an unknown user ends with code 1.
    EXPECT_EQ(admin({ "--db", db, "user", "disable", "NOBODY" }).code, 1);

    r = admin({ "--db", db, "audit", "--kind", "account" });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Each change is an account row naming the tool as the user, this machine's workstation name,
    // and the change; adding an administrator reads "add administrator".
    for (const char* change :
        { "add administrator BOSS", "add CLERK", "disable CLERK", "enable CLERK", "passwd CLERK", "remove CLERK" })
        EXPECT_TRUE(
            r.out.contains(QStringLiteral("\tkinmora-admin\t") + audit::workstationName() + "\taccount\t" + change))
            << change << "\n"
            << r.out.toStdString();
    // The password never.
    EXPECT_FALSE(r.out.contains("a newer password"));
}

// Every write made from the shell is in the trail under the operating-system user and the tool's
// name, with its values; a failed one with its error number; a view is a view and a look-up
// leaves nothing.
TEST_F(Admin, WritesFromTheShellAreRecordedWithTheirValues)
{
    init();
    // USER may be unset, in which case the check of the operating-system user is skipped below.
    const QString me = QString::fromLocal8Bit(qgetenv("USER"));
    ASSERT_EQ(admin({ "--db", db, "exec", "PATIENT_DATA..sp_Card_RegisterNewHospNum '', 'REYES', 'JOSE'" }).code, 0);
    // A read: it must not appear among the writes (checked below).
    ASSERT_EQ(admin({ "--db", db, "exec", "PATIENT_DATA..sp_Card_RegisteredMembers 'A'" }).code, 0);
    // Updating a patient who does not exist fails with code 1, and the trail keeps it with its
    // error number 50120.
    EXPECT_EQ(admin({ "--db", db, "exec", "PATIENT_DATA..sp_Card_UpdateStatus 'NOBODY', '1'" }).code, 1);
    ASSERT_EQ(admin({ "--db", db, "hospital", "set", "--name", "SAN ROQUE HOSPITAL" }).code, 0);

    Outcome r = admin({ "--db", db, "audit", "--kind", "write" });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // mid(1) drops the header line, leaving one line per recorded write.
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts).mid(1);
    ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
    // Values are recorded as @parameter='value' for procedures and as option='value' for hospital
    // set.
    const struct
    {
        QString object, outcome, values;
    } expected[] = {
        { "PATIENT_DATA..sp_Card_RegisterNewHospNum", "ok\t0", "@HospNum='', @LastName='REYES', @FirstName='JOSE'" },
        { "PATIENT_DATA..sp_Card_UpdateStatus", "failed\t50120", "@HospNum='NOBODY', @Status='1'" },
        { "hospital set", "ok\t0", "name='SAN ROQUE HOSPITAL'" },
    };
    for (int i = 0; i < 3; ++i) {
        const QStringList f = lines[i].split('\t');
        // Eleven tab-separated fields: index 2 is the operating-system user, 3 the tool, 6 the
        // object, 8 and 9 the outcome and error number, 10 the values.
        ASSERT_EQ(f.size(), 11) << lines[i].toStdString();
        if (!me.isEmpty())
            EXPECT_EQ(f[2], me);
        EXPECT_EQ(f[3], "kinmora-admin");
        EXPECT_EQ(f[6], expected[i].object);
        EXPECT_EQ(f[8] + '\t' + f[9], expected[i].outcome);
        // startsWith lets the recorded values carry more after the expected prefix.
        EXPECT_TRUE(f[10].startsWith(expected[i].values)) << f[10].toStdString();
    }
    EXPECT_FALSE(r.out.contains("RegisteredMembers"));
    // Only the header line: the read procedure was recorded neither as a write nor as a view.
    EXPECT_EQ(admin({ "--db", db, "audit", "--kind", "view" }).out.count('\n'), 1);
    // read is accepted as another spelling of view and gives the same output.
    EXPECT_EQ(
        admin({ "--db", db, "audit", "--kind", "read" }).out, admin({ "--db", db, "audit", "--kind", "view" }).out);
    // An unknown kind is a usage error (2).
    EXPECT_EQ(admin({ "--db", db, "audit", "--kind", "sometimes" }).code, 2);
    EXPECT_EQ(admin({ "--db", db, "audit", "--verify" }).code, 0);
}

TEST_F(Admin, AuditVerifyPassesACleanTrailAndNamesTheFirstTamperedRow)
{
    init();
    // Three adds make three account rows, which is the whole trail here, as the count of 3 shows.
    for (const char* id : { "A1", "A2", "A3" })
        ASSERT_EQ(
            admin({ "--db", db, "user", "add", id, "--name", "N", "--employee-code", id }, "a good password\n").code,
            0);
    Outcome r = admin({ "--db", db, "audit", "--verify" });
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "The audit trail is intact: 3 rows checked.\n");
    {
        auto c = EmbeddedOpener::openFile(db);
        // The trigger that refuses updates to the trail is dropped first, so row 2's Object can be
        // rewritten in place.
        c->runScript("DROP TRIGGER trAuditTrailNoUpdate; UPDATE tbAuditTrail SET Object = 'add A9' WHERE AuditID = 2");
    }
    r = admin({ "--db", db, "audit", "--verify" });
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("broken at row 2")) << r.err.toStdString();
    r = admin({ "--db", db, "audit", "--since", "2001-01-01" });
    // Listing a broken trail still prints it but ends with code 1.
    EXPECT_EQ(r.code, 1);
    // The header, the three rows and the row recording the trigger found missing and put back
    // when the file was next opened; then the complaint.
    EXPECT_EQ(r.out.count('\n'), 5) << r.out.toStdString();
}

TEST_F(Admin, CheckBackupAndRestoreKeepBothFiles)
{
    init();
    const QString copy = dir.filePath("copy.db");
    Outcome r = admin({ "--db", db, "check" });
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // The database has an Inventory companion file, and check covers both of them.
    EXPECT_TRUE(r.out.startsWith("Both files are sound")) << r.out.toStdString();
    ASSERT_EQ(admin({ "--db", db, "backup", copy }).code, 0);
    // A backup writes the copy and its own Inventory file beside it, named after the copy.
    EXPECT_TRUE(QFile::exists(dir.filePath("copy.inventory.db")));
    // A backup whose companion would land on the live Inventory file is refused with Msg 50004.
    r = admin({ "--db", db, "backup", dir.filePath("hospital.inventory.db") });
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Msg 50004")) << r.err.toStdString();

    ASSERT_EQ(
        admin({ "--db", db, "user", "add", "LATE", "--name", "N", "--employee-code", "E-9" }, "a good password\n").code,
        0);
    // LATE was added after the backup, so after the restore it is gone.
    r = admin({ "--db", db, "restore", copy });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_FALSE(admin({ "--db", db, "user", "list" }).out.contains("LATE"));

    // An Inventory file of another backup beside the main file: check names the pair as mixed.
    const QString other = dir.filePath("other.db");
    ASSERT_EQ(admin({ "--db", db, "backup", other }).code, 0);
    // The live Inventory file is replaced by the one from another backup, leaving a pair that each
    // open but were not taken together.
    const QString liveInventory = EmbeddedConnection::inventoryPath(db);
    ASSERT_TRUE(QFile::remove(liveInventory));
    ASSERT_TRUE(QFile::copy(dir.filePath("other.inventory.db"), liveInventory));
    r = admin({ "--db", db, "check" });
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("do not belong together")) << r.err.toStdString();
    ASSERT_EQ(admin({ "--db", db, "restore", copy }).code, 0) << "a mixed pair is mended by a restore";
    EXPECT_EQ(admin({ "--db", db, "check" }).code, 0);

    QFile junk(dir.filePath("junk.db"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // Not a database at all, so restore must refuse it before replacing anything.
    junk.write("not a database");
    junk.close();
    r = admin({ "--db", db, "restore", junk.fileName() });
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("cannot be restored")) << r.err.toStdString();
}

TEST_F(Admin, AnInitKilledPartWayLeavesNoDatabaseAndInitRunsAgain)
{
    QProcess p;
    // 300000 training patients keep init busy long enough to be killed part way.
    p.start(KINMORA_ADMIN, { "--db", db, "init", "--training-data", "300000" });
    ASSERT_TRUE(p.waitForStarted());
    // Killed while the schema and the training patients are being written.
    const QDir folder(dir.path());
    // Waits up to 400 × 25 ms = 10 s for the hidden .hospital.new-* file that init writes into,
    // then another 200 ms so the kill lands mid-write.
    for (int i = 0; i < 400 && folder.entryList({ ".hospital.new-*" }, QDir::Files | QDir::Hidden).isEmpty(); ++i)
        QThread::msleep(25);
    QThread::msleep(200);
    ::kill(pid_t(p.processId()), SIGKILL);
    p.waitForFinished();
    // CrashExit shows the kill came before init finished on its own.
    ASSERT_EQ(p.exitStatus(), QProcess::CrashExit) << "init ended before it could be killed";
    // The killed init leaves neither the database nor its Inventory file under its final name.
    EXPECT_FALSE(QFile::exists(db));
    EXPECT_FALSE(QFile::exists(dir.filePath("hospital.inventory.db")));

    // The next init starts clean, clears what the killed one left, and tells who adds accounts.
    const Outcome r = admin({ "--db", db, "init" });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // A successful init tells the operator to create the first administrator with user add USERID
    // --admin.
    EXPECT_TRUE(r.out.contains("user add USERID --admin")) << r.out.toStdString();
    // The hidden working file of the killed run is removed by the next init.
    EXPECT_EQ(folder.entryList({ ".hospital.new-*" }, QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(
        admin({ "--db", db, "exec", "Select *, GetDate() as CurDate From Patient_Data..tbHospitalInfo" }).code, 0);
}

namespace {

// Scribbles over the first page of a code list's table, as a failing disk would: the files still
// open, and the database's quick check finds the damage.
void damage(const QString& db)
{
    int root = 0;
    int pageSize = 0;
    {
        auto c = EmbeddedOpener::openFile(db);
        // The block closes its connection before the raw write below, so no open handle sees the
        // pages change under it.
        root = c->query("SELECT rootpage FROM sqlite_master WHERE name = 'tbZipCodes'").field(0).toInt();
        pageSize = c->query("PRAGMA page_size").field(0).toInt();
    }
    // Page 1 holds the database header; a root above 1 leaves it intact, so the file still opens.
    ASSERT_GT(root, 1);
    QFile f(db);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Pages are numbered from 1, so page N starts at (N - 1) × page size: root 5 with 4096-byte
    // pages starts at byte 16384.
    f.seek(qint64(root - 1) * pageSize);
    // One whole page of a single repeated byte overwrites the table's root page.
    f.write(QByteArray(pageSize, '\x5a'));
}

QByteArray contents(const QString& file)
{
    QFile f(file);
    // An unreadable file gives an empty array rather than an error.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every character that must not reach a terminal: C0 (but tab and line break), DEL, C1, and the
// invisible and direction-changing ones.
bool terminalSafe(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Refused: below 0x20 except tab and line break, 0x7F to 0x9F (DEL and C1), format
        // characters such as zero-width and direction marks, and line and paragraph separators.
        if ((u < 0x20 && u != '\t' && u != '\n') || (u >= 0x7F && u <= 0x9F) || c.category() == QChar::Other_Format
            || c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph)
            return false;
    }
    return true;
}

} // namespace

// No command writes onto a damaged file, nor copies one as a backup: each is refused before it
// changes anything, and says why.
TEST_F(Admin, ADamagedDatabaseIsNeitherWrittenNorBackedUp)
{
    init();
    const QString csv = dir.filePath("religions.csv");
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ReligionCode,Religion\nZZ1,TEST FAITH\n");
    }
    // The account exists before the damage so that disable, passwd and remove have a real target.
    ASSERT_EQ(
        admin({ "--db", db, "user", "add", "ANA", "--name", "ANA", "--employee-code", "E-1" }, "correct horse 7\n")
            .code,
        0);
    damage(db);
    // Confirms the damage is detected before testing the refusals.
    ASSERT_NE(admin({ "--db", db, "check" }).code, 0);
    const QByteArray before = contents(db);
    const QString copy = dir.filePath("copy.db");
    const QList<QStringList> writers = {
        { "exec", "PATIENT_DATA..sp_Card_InsertReasons 'H1', '3', 'NEAR HOME'" },
        { "user", "add", "BEN", "--name", "BEN", "--employee-code", "E-2" },
        { "user", "disable", "ANA" },
        { "user", "passwd", "ANA" },
        { "user", "remove", "ANA" },
        { "hospital", "set", "--name", "OTHER HOSPITAL" },
        { "import", "religions", csv },
        { "backup", copy },
    };
    for (const QStringList& command : writers) {
        // Each command gets a password on standard input, so commands that read one get past that
        // point and must be stopped by the damage.
        const Outcome r = admin(QStringList { "--db", db } + command, "another good one\n");
        EXPECT_EQ(r.code, 1) << command.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("damaged")) << command.join(' ').toStdString() << ": " << r.err.toStdString();
    }
    // The file's bytes are identical and no write-ahead log holds pending changes, so nothing was
    // written.
    EXPECT_EQ(contents(db), before);
    EXPECT_FALSE(QFile::exists(db + "-wal") && QFileInfo(db + "-wal").size() > 0);
    EXPECT_FALSE(QFile::exists(copy));
    // Reading stays possible, to see what is left.
    EXPECT_EQ(admin({ "--db", db, "user", "list" }).code, 0);
}

// What the admin tool stores follows the program's character rules: no control, direction-changing
// or zero-width character enters, and a lookalike user ID is the ID it looks like.
TEST_F(Admin, StoredTextsFollowTheProgramsCharacterRules)
{
    init();
    const QString csv = dir.filePath("religions.csv");
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The religion name carries a NUL byte, an ESC sequence and U+202E.
        f.write(QByteArray("ReligionCode,Religion\nZZ1,EVIL") + QByteArray(1, '\0') + "\x1b[31m"
            + QString(QChar(0x202E)).toUtf8() + "FAITH\n");
    }
    Outcome r = admin({ "--db", db, "import", "religions", csv });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The name carries ESC and a zero-width space (U+200B).
    r = admin({ "--db", db, "hospital", "set", "--name", "ST.\x1b[2J TEST\u200B HOSPITAL" });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    {
        auto c = EmbeddedOpener::openFile(db);
        c->exec("INSERT INTO tbMaster (HospNum, LastName, FirstName, MiddleName) VALUES ('H1', 'CRUZ', 'ANA', '')");
    }
    r = admin({ "--db", db, "exec",
        QStringLiteral("PATIENT_DATA..sp_Card_InsertReasons 'H1', '5', 'NEAR\u200BHOME\uFEFF\u2028CLINIC'") });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    {
        auto c = EmbeddedOpener::openFile(db);
        EXPECT_EQ(
            c->query("SELECT Religion FROM tbReligions WHERE ReligionCode = 'ZZ1'").text("Religion"), "EVIL[31mFAITH");
        EXPECT_EQ(c->query("SELECT Company FROM tbHospitalInfo").text("Company"), "ST.[2J TEST HOSPITAL");
        EXPECT_EQ(
            c->query("SELECT Others FROM tbMemberReasons WHERE HospNum = 'H1'").text("Others"), "NEARHOME CLINIC");
    }

    const QByteArray pw = "correct horse 7\n";
    ASSERT_EQ(
        admin({ "--db", db, "user", "add", "ADMIN", "--admin", "--name", "ANA", "--employee-code", "E-1" }, pw).code,
        0);
    // A trailing zero-width space, a fullwidth first letter, and a leading U+202E each reduce to
    // ADMIN, so each is refused as taken; the refusal text carries none of these characters.
    for (const QString& id :
        { QStringLiteral("ADMIN\u200B"), QStringLiteral("\uFF21DMIN"), QStringLiteral("\u202EADMIN") }) {
        r = admin({ "--db", db, "user", "add", id, "--name", "EVE", "--employee-code", "E-9" }, pw);
        EXPECT_EQ(r.code, 1) << id.toStdString();
        EXPECT_TRUE(r.err.contains("already taken")) << r.err.toStdString();
        EXPECT_TRUE(terminalSafe(r.err)) << r.err.toStdString();
    }
    // E-1 followed by a zero-width space reduces to the taken E-1.
    r = admin({ "--db", db, "user", "add", "BEN", "--name", "BEN\x1b[8m CRUZ", "--employee-code", "E-1\u200B" }, pw);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("employee code")) << r.err.toStdString();
    // BEN with a zero-width space is stored as plain BEN, and the ESC in the name is dropped from
    // both the stored and the printed name.
    r = admin({ "--db", db, "user", "add", "BEN\u200B", "--name", "BEN\x1b[8m CRUZ", "--employee-code", "E-2" }, pw);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Added the user BEN (BEN[8m CRUZ, employee code E-2).\n");
}

// Whatever is stored (by an older version, by hand), the user list and the trail print it escaped.
TEST_F(Admin, UserListAndAuditSendNoControlCharacterToTheTerminal)
{
    init();
    const QString evil = QStringLiteral("EVIL\x1b]0;owned\x07\u202E\u200BX");
    {
        auto c = EmbeddedOpener::openFile(db);
        // The same value goes into ID, name and employee code through a direct insert, past the
        // tool's character rules.
        c->exec("INSERT INTO tbKinmoraUsers (UserID, Name, EmployeeCode, PasswordHash, Created) VALUES (?1, ?1, ?1, "
                "'x', '2026-01-01')",
            { evil });
        // The audit row is appended through audit::append directly, with the same value as user,
        // workstation and object.
        AuditRecord a;
        a.userId = evil;
        a.workstation = evil;
        a.event = audit::event::Account;
        a.object = "add " + evil;
        a.outcome = audit::outcome::Ok;
        audit::append(*c, a);
    }
    for (const QStringList& command : { QStringList { "user", "list" }, QStringList { "audit" } }) {
        const Outcome r = admin(QStringList { "--db", db } + command);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        // Both commands escape ESC, BEL, U+202E and U+200B, and no character from terminalSafe's
        // refused set reaches their output.
        EXPECT_TRUE(r.out.contains("EVIL\\x1b]0;owned\\x07\\u202e\\u200bX")) << r.out.toStdString();
        EXPECT_TRUE(terminalSafe(r.out)) << command.join(' ').toStdString();
    }
}

TEST_F(Admin, WeakPasswordsAreRefusedWithTheRule)
{
    init();
    ASSERT_EQ(
        admin({ "--db", db, "user", "add", "ANA", "--name", "ANA", "--employee-code", "E-1" }, "correct horse 7\n")
            .code,
        0);
    struct Case
    {
        const char* password;
        const char* reason;
    };
    // Each refusal names its reason and also repeats the general rule; myclerk9 contains CLERK9
    // regardless of case, and CLERK9 alone has only 6 characters.
    for (const Case& c : { Case { "password12", "dictionary word" }, Case { "1234567890", "simplistic" },
             Case { "qwertyuiop", "dictionary word" }, Case { "aaaaaaaaaa", "one character repeated" },
             Case { "myclerk9-2026x", "contains the user ID" }, Case { "CLERK9", "at least 10 characters" } }) {
        const Outcome r = admin({ "--db", db, "user", "add", "CLERK9", "--name", "BEN", "--employee-code", "E-2" },
            QByteArray(c.password) + "\n");
        EXPECT_EQ(r.code, 1) << c.password;
        EXPECT_TRUE(r.err.contains(c.reason)) << c.password << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("at least 10 characters")) << c.password << ": " << r.err.toStdString();
    }
    // passwd refuses passwords of this kind as well.
    for (const char* weak : { "password12", "qwertyuiop", "banana-split-77" }) {
        const Outcome r = admin({ "--db", db, "user", "passwd", "ANA" }, QByteArray(weak) + "\n");
        EXPECT_EQ(r.code, 1) << weak;
    }
    // None of the refused adds left an account behind.
    EXPECT_FALSE(admin({ "--db", db, "user", "list" }).out.contains("CLERK9"));
}

// "--timeout N" also bounds the wait for another workstation's write, which is 30 s otherwise.
TEST_F(Admin, TheTimeOutBoundsTheWaitForAnotherWriter)
{
    init();
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(db.toUtf8().constData(), &raw), SQLITE_OK);
    const SqliteDb holder(raw);
    // BEGIN IMMEDIATE takes the write lock at once, and the UPDATE that changes nothing keeps a
    // write pending in the open transaction.
    ASSERT_EQ(
        sqlite3_exec(raw, "BEGIN IMMEDIATE; UPDATE tbHospitalInfo SET Company = Company;", nullptr, nullptr, nullptr),
        SQLITE_OK);
    QElapsedTimer timer;
    timer.start();
    // --timeout 2 must bound the wait for the lock, ending in a "busy" message with code 1.
    const Outcome r = admin({ "--db", db, "--timeout", "2", "hospital", "set", "--name", "OTHER HOSPITAL" });
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("busy")) << r.err.toStdString();
    // Well under the 30 s otherwise waited, with room for a slow machine.
    EXPECT_LT(timer.elapsed(), 15000);
    // Releases the lock held by the direct connection.
    sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Backups and report files hold patient data: only their owner reads them, whatever the umask.
TEST_F(Admin, BackupsAndReportFilesAreTheOwnersOnly)
{
    init();
    // With a umask of 0, new files get whatever mode the tool asks for; the old umask returns
    // before any assertion can end the test.
    const mode_t saved = ::umask(0);
    const QString copy = dir.filePath("copy.db");
    const Outcome backup = admin({ "--db", db, "backup", copy });
    const QString pdf = dir.filePath("members.pdf");
    const QString csv = dir.filePath("members.csv");
    {
        // An existing export readable by group and others (0644), so the report must tighten an
        // existing file as well.
        QFile old(csv); // an earlier export that everybody could read
        old.open(QIODevice::WriteOnly);
        old.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    const Outcome report = admin({ "--db", db, "report", "rptRegisteredMembers.rpt", "--value", "P", "--value", "1",
        "--value", "ALL REGISTERED PRIMARY MEMBERS", "--pdf", pdf, "--csv", csv });
    ::umask(saved);
    ASSERT_EQ(backup.code, 0) << backup.err.toStdString();
    ASSERT_EQ(report.code, 0) << report.err.toStdString();
    for (const QString& f : { copy, EmbeddedConnection::inventoryPath(copy), pdf, csv }) {
        struct stat st
        {
        };
        ASSERT_EQ(::stat(f.toUtf8().constData(), &st), 0) << f.toStdString();
        // Masking with 0777 drops the file-type bits; each of the four files must be read-write
        // for the owner only.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << f.toStdString();
    }
}
