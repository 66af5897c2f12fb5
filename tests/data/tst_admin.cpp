#include "data/EmbeddedConnection.h"
#include "data/Users.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
