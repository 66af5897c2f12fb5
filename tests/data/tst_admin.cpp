#include "data/AuditTrail.h"
#include "data/DbError.h"
#include "data/EmbeddedConnection.h"
#include "data/Users.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace kinmora;

namespace {

struct Outcome
{
    int code = -1;
    QString out;
    QString err;
};

Outcome admin(const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(KINMORA_ADMIN, args);
    if (!p.waitForStarted())
        return { -1, {}, QStringLiteral("kinmora-admin did not start: ") + p.errorString() };
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return { p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
        QString::fromUtf8(p.readAllStandardError()) };
}

class Admin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db = dir.filePath("hospital.db");
    }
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
    EXPECT_FALSE(QFile::exists(db));
}

TEST_F(Admin, InitCreatesADatabaseThatExecReadsAsTheProgramDoes)
{
    init();
    Outcome r = admin({ "--db", db, "exec", "Select *, GetDate() as CurDate From Patient_Data..tbHospitalInfo" });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("Company\t")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("ST. TEST HOSPITAL\t")) << lines[1].toStdString();

    r = admin({ "--db", db, "exec", "select patient_data.dbo.fn_GetIDNum ('NOBODY') as idnum" });
    EXPECT_EQ(r.out, "idnum\nNULL\n");

    // The time-out goes before or after the command; 0 means no limit.
    for (const QStringList& line :
        { QStringList { "--timeout", "0", "--db", db, "exec", "PATIENT_DATA..sp_Card_InsertAllQualified" },
            QStringList { "--db", db, "exec", "PATIENT_DATA..sp_Card_InsertAllQualified", "--timeout", "600" } }) {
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
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("already exists")) << r.err.toStdString();
    EXPECT_TRUE(admin({ "--db", db, "exec", "Select *, GetDate() as CurDate From Patient_Data..tbHospitalInfo" })
                    .out.contains("ST. TEST HOSPITAL"));
}

// The hospital's name and address, which every card and report prints, can be changed later.
TEST_F(Admin, HospitalSetChangesTheNameAndAddress)
{
    init();
    Outcome r = admin({ "--db", db, "hospital", "set", "--name", "  SAN ROQUE DOCTORS HOSPITAL ", "--address",
        "45 MABINI STREET, LIPA CITY" });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Name: SAN ROQUE DOCTORS HOSPITAL\nAddress: 45 MABINI STREET, LIPA CITY\n");
    r = admin({ "--db", db, "hospital", "set", "--address", "46 MABINI STREET, LIPA CITY" });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = admin({ "--db", db, "exec", "Select *, GetDate() as CurDate From Patient_Data..tbHospitalInfo" });
    const QStringList row = r.out.split('\n', Qt::SkipEmptyParts).value(1).split('\t');
    EXPECT_EQ(row.value(0), "SAN ROQUE DOCTORS HOSPITAL");
    EXPECT_EQ(row.value(1), "46 MABINI STREET, LIPA CITY");
    EXPECT_EQ(admin({ "--db", db, "hospital", "show" }).out,
        "Name: SAN ROQUE DOCTORS HOSPITAL\nAddress: 46 MABINI STREET, LIPA CITY\n");

    for (const QStringList& line : { QStringList { "--db", db, "hospital", "set" },
             QStringList { "--db", db, "hospital", "set", "--name", " " }, QStringList { "--db", db, "hospital" } }) {
        r = admin(line);
        EXPECT_EQ(r.code, 2) << line.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("usage:")) << r.err.toStdString();
    }
    EXPECT_EQ(admin({ "--db", dir.filePath("none.db"), "hospital", "show" }).code, 1);
}

TEST_F(Admin, ExecReportsDatabaseErrorsAsNumberedMessages)
{
    init();
    Outcome r = admin({ "--db", db, "exec", "PATIENT_DATA..sp_NoSuchThing 'a'" });
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Msg 2812: Could not find stored procedure 'PATIENT_DATA..sp_NoSuchThing'.\n");
    EXPECT_EQ(r.out, "");

    r = admin({ "--db", db, "exec", "DROP TABLE tbMaster" });
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.startsWith("Msg 102: ")) << r.err.toStdString();
}

TEST_F(Admin, ExecPrintsStoredControlCharactersEscapedAndNoHeaderAfterAWrite)
{
    init();
    {
        // A value stored before control characters were kept out (or by hand).
        auto c = EmbeddedConnection::openFile(db);
        c->exec("INSERT INTO tbMaster (HospNum, LastName, FirstName, MiddleName) VALUES ('H1', ?1, 'A', '')",
            { QString("EVIL\x1b]0;owned\x07") + QChar(0x202E) + "X\tY" });
    }
    Outcome r = admin({ "--db", db, "exec",
        "Select HospNum from PATIENT_DATA..tbMaster Where LastName = 'NOONE' And "
        "FirstName = 'A' And MiddleName = ''" });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = admin({ "--db", db, "exec", "PATIENT_DATA..sp_Card_SearchInformation 'H1'" });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("EVIL\\x1b]0;owned\\x07\\u202eX\\tY")) << r.out.toStdString();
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
    Outcome r = admin({ "--db", db, "user", "add", "CLERK1", "--name", "ANA CRUZ", "--employee-code", "E-017" },
        password.toUtf8() + "\n");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(password));
    EXPECT_FALSE(r.err.contains(password));

    {
        auto c = EmbeddedConnection::openFile(db);
        const auto user = users::checkUser(*c, "CLERK1", password);
        ASSERT_TRUE(user.has_value());
        EXPECT_EQ(user->employeeCode, "E-017");
        EXPECT_FALSE(users::checkUser(*c, "CLERK1", password + "x").has_value());
        EXPECT_EQ(c->query("SELECT COUNT(*) FROM tbKinmoraUsers WHERE PasswordHash LIKE ?1", { "%" + password + "%" })
                      .field(0)
                      .toInt(),
            0);
    }

    // No password, a taken user ID: refused, nothing added.
    r = admin({ "--db", db, "user", "add", "CLERK2", "--name", "B", "--employee-code", "E-018" });
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("no password")) << r.err.toStdString();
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
        const Outcome r = admin(line, "a-long-password\n");
        EXPECT_EQ(r.code, 1) << line.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("does not exist")) << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(db));

    init();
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
    Outcome r = admin({ "--db", db, "user", "add", "OTHER", "--name", "C", "--employee-code", "e-2" }, pw);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("employee code")) << r.err.toStdString();
    r = admin({ "--db", db, "user", "add", "OTHER", "--name", "C", "--employee-code", "E-3" }, "short pw\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("at least 10")) << r.err.toStdString();

    EXPECT_EQ(admin({ "--db", db, "user", "disable", "clerk" }).code, 0);
    r = admin({ "--db", db, "user", "list" });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("BOSS\tANA\tE-1\tyes\tactive")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("CLERK\tBEN\tE-2\tno\tdisabled")) << r.out.toStdString();
    {
        auto c = EmbeddedConnection::openFile(db);
        EXPECT_THROW(users::checkUser(*c, "CLERK", "a good password"), DbError);
    }
    ASSERT_EQ(admin({ "--db", db, "user", "enable", "CLERK" }).code, 0);
    ASSERT_EQ(admin({ "--db", db, "user", "passwd", "CLERK" }, "a newer password\n").code, 0);
    {
        auto c = EmbeddedConnection::openFile(db);
        EXPECT_TRUE(users::checkUser(*c, "CLERK", "a newer password").has_value());
    }
    ASSERT_EQ(admin({ "--db", db, "user", "remove", "CLERK" }).code, 0);
    EXPECT_FALSE(admin({ "--db", db, "user", "list" }).out.contains("CLERK"));
    EXPECT_EQ(admin({ "--db", db, "user", "disable", "NOBODY" }).code, 1);

    r = admin({ "--db", db, "audit", "--kind", "account" });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    for (const char* change :
        { "add administrator BOSS", "add CLERK", "disable CLERK", "enable CLERK", "passwd CLERK", "remove CLERK" })
        EXPECT_TRUE(r.out.contains(QStringLiteral("\tkinmora-admin\t") + audit::workstationName() + "\taccount\t" + change))
            << change << "\n" << r.out.toStdString();
    // The password never.
    EXPECT_FALSE(r.out.contains("a newer password"));
}

// Every write made from the shell is in the trail under the operating-system user and the tool's
// name, with its values; a failed one with its error number; a view is a view and a look-up
// leaves nothing.
TEST_F(Admin, WritesFromTheShellAreRecordedWithTheirValues)
{
    init();
    const QString me = QString::fromLocal8Bit(qgetenv("USER"));
    ASSERT_EQ(admin({ "--db", db, "exec", "PATIENT_DATA..sp_Card_RegisterNewHospNum '', 'REYES', 'JOSE'" }).code, 0);
    ASSERT_EQ(admin({ "--db", db, "exec", "PATIENT_DATA..sp_Card_RegisteredMembers 'A'" }).code, 0);
    EXPECT_EQ(admin({ "--db", db, "exec", "PATIENT_DATA..sp_Card_UpdateStatus 'NOBODY', '1'" }).code, 1);
    ASSERT_EQ(admin({ "--db", db, "hospital", "set", "--name", "SAN ROQUE HOSPITAL" }).code, 0);

    Outcome r = admin({ "--db", db, "audit", "--kind", "write" });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts).mid(1);
    ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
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
        ASSERT_EQ(f.size(), 11) << lines[i].toStdString();
        if (!me.isEmpty())
            EXPECT_EQ(f[2], me);
        EXPECT_EQ(f[3], "kinmora-admin");
        EXPECT_EQ(f[6], expected[i].object);
        EXPECT_EQ(f[8] + '\t' + f[9], expected[i].outcome);
        EXPECT_TRUE(f[10].startsWith(expected[i].values)) << f[10].toStdString();
    }
    EXPECT_FALSE(r.out.contains("RegisteredMembers"));
    EXPECT_EQ(admin({ "--db", db, "audit", "--kind", "view" }).out.count('\n'), 1);
    EXPECT_EQ(admin({ "--db", db, "audit", "--kind", "sometimes" }).code, 2);
    EXPECT_EQ(admin({ "--db", db, "audit", "--verify" }).code, 0);
}

TEST_F(Admin, AuditVerifyPassesACleanTrailAndNamesTheFirstTamperedRow)
{
    init();
    for (const char* id : { "A1", "A2", "A3" })
        ASSERT_EQ(
            admin({ "--db", db, "user", "add", id, "--name", "N", "--employee-code", id }, "a good password\n").code,
            0);
    Outcome r = admin({ "--db", db, "audit", "--verify" });
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "The audit trail is intact: 3 rows checked.\n");
    {
        auto c = EmbeddedConnection::openFile(db);
        c->runScript("DROP TRIGGER trAuditTrailNoUpdate; UPDATE tbAuditTrail SET Object = 'add A9' WHERE AuditID = 2");
    }
    r = admin({ "--db", db, "audit", "--verify" });
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("broken at row 2")) << r.err.toStdString();
    r = admin({ "--db", db, "audit", "--since", "2001-01-01" });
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
    EXPECT_TRUE(r.out.startsWith("Both files are sound")) << r.out.toStdString();
    ASSERT_EQ(admin({ "--db", db, "backup", copy }).code, 0);
    EXPECT_TRUE(QFile::exists(dir.filePath("copy.inventory.db")));
    r = admin({ "--db", db, "backup", dir.filePath("hospital.inventory.db") });
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Msg 50004")) << r.err.toStdString();

    ASSERT_EQ(
        admin({ "--db", db, "user", "add", "LATE", "--name", "N", "--employee-code", "E-9" }, "a good password\n").code,
        0);
    r = admin({ "--db", db, "restore", copy });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_FALSE(admin({ "--db", db, "user", "list" }).out.contains("LATE"));

    // An Inventory file of another backup beside the main file: check names the pair as mixed.
    const QString other = dir.filePath("other.db");
    ASSERT_EQ(admin({ "--db", db, "backup", other }).code, 0);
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
    junk.write("not a database");
    junk.close();
    r = admin({ "--db", db, "restore", junk.fileName() });
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("cannot be restored")) << r.err.toStdString();
}

TEST_F(Admin, AnInitKilledPartWayLeavesNoDatabaseAndInitRunsAgain)
{
    QProcess p;
    p.start(KINMORA_ADMIN, { "--db", db, "init", "--training-data", "300000" });
    ASSERT_TRUE(p.waitForStarted());
    // Killed while the schema and the training patients are being written.
    const QDir folder(dir.path());
    for (int i = 0; i < 400 && folder.entryList({ ".hospital.new-*" }, QDir::Files | QDir::Hidden).isEmpty(); ++i)
        QThread::msleep(25);
    QThread::msleep(200);
    ::kill(pid_t(p.processId()), SIGKILL);
    p.waitForFinished();
    ASSERT_EQ(p.exitStatus(), QProcess::CrashExit) << "init ended before it could be killed";
    EXPECT_FALSE(QFile::exists(db));
    EXPECT_FALSE(QFile::exists(dir.filePath("hospital.inventory.db")));

    // The next init starts clean, clears what the killed one left, and tells who adds accounts.
    const Outcome r = admin({ "--db", db, "init" });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("user add USERID --admin")) << r.out.toStdString();
    EXPECT_EQ(folder.entryList({ ".hospital.new-*" }, QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(
        admin({ "--db", db, "exec", "Select *, GetDate() as CurDate From Patient_Data..tbHospitalInfo" }).code, 0);
}
