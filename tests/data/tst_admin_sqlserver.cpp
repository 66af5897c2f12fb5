// kinmora-admin on a SQL Server hospital: the audit trail read and checked through the program's
// ODBC road (FreeTDS) against the stand-in server, with the real binary.
#include "FakeTdsServer.h"

#include "data/AuditTrail.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <mutex>
#include <sql.h>
#include <sqlext.h>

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

bool freeTdsRegistered()
{
    SQLHENV env = nullptr;
    if (SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env) != SQL_SUCCESS)
        return false;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    bool found = false;
    SQLCHAR description[256];
    SQLCHAR attributes[1024];
    SQLSMALLINT dl = 0, al = 0;
    for (SQLUSMALLINT direction = SQL_FETCH_FIRST; SQL_SUCCEEDED(SQLDrivers(env, direction, description,
             sizeof description, &dl, attributes, sizeof attributes, &al));
         direction = SQL_FETCH_NEXT)
        found = found || QString::fromLatin1(reinterpret_cast<const char*>(description)) == QLatin1String("FreeTDS");
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return found;
}

// A stand-in SQL Server whose sp_Kinmora_AuditRead gives `trail`, chained as the server keeps it;
// a test may change a row afterwards.
class SqlServerTrail : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!freeTdsRegistered())
            GTEST_SKIP() << "The FreeTDS ODBC driver is not registered (scripts/install-deps.sh registers it).";
        const char* events[] = { "write", "read", "print", "write" };
        for (int i = 1; i <= 4; ++i) {
            AuditRecord r;
            r.id = i;
            r.at = QString("2026-12-1%1 10:30:00.000").arg(i);
            r.userId = r.employeeCode = i == 3 ? "clerk2" : "clerk";
            r.workstation = "DESK-3";
            r.event = events[i - 1];
            r.object = "PATIENT_DATA..sp_Card_UpdateStatus";
            r.hospNum = QString("100000%1").arg(i % 2 ? 1 : 2);
            r.outcome = audit::outcome::Ok;
            r.details = QString::fromUtf8("@HospNum='%1', @Name='PE\u00d1A'").arg(r.hospNum);
            r.prevHash = trail.empty() ? QString() : trail.back().hash;
            r.hash = audit::rowHash(r);
            trail.push_back(r);
        }
        server = std::make_unique<FakeTdsServer>([this](const std::string& request) {
            if (request.find("sp_Kinmora_AuditRead") == std::string::npos)
                return FakeTdsServer::done();
            std::lock_guard<std::mutex> lock(mutex);
            using C = FakeTdsServer::Column;
            std::vector<FakeTdsServer::Row> rows;
            for (const AuditRecord& r : trail)
                rows.push_back({ std::to_string(r.id), r.at.toStdString(), r.userId.toStdString(),
                    r.employeeCode.toStdString(), r.workstation.toStdString(), r.event.toStdString(),
                    r.object.toStdString(), r.hospNum.toStdString(), r.outcome.toStdString(),
                    std::to_string(r.errorNumber), r.prevHash.toStdString(), r.hash.toStdString(),
                    r.details.toStdString() });
            return FakeTdsServer::rows({ C { "AuditID", FakeTdsServer::Type::Int }, C { "At" }, C { "UserID" },
                                           C { "EmployeeCode" }, C { "Workstation" }, C { "Event" }, C { "Object" },
                                           C { "HospNum" }, C { "Outcome" },
                                           C { "ErrorNumber", FakeTdsServer::Type::Int }, C { "PrevHash" },
                                           C { "Hash" }, C { "Details" } },
                rows);
        });
        ASSERT_TRUE(server->listening());
        url = QString("sqlserver://127.0.0.1:%1/PATIENT_DATA").arg(server->port());
    }

    Outcome audit(const QStringList& more, const QByteArray& password = "secret-password\n")
    {
        return admin(QStringList { "--server", url, "--login", "auditor", "audit" } + more, password);
    }

    std::vector<AuditRecord> trail;
    std::mutex mutex;
    std::unique_ptr<FakeTdsServer> server;
    QString url;
};

// The IDs of the rows a listing printed.
QStringList listedIds(const QString& out)
{
    QStringList ids;
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts).mid(1))
        ids << line.section('\t', 0, 0);
    return ids;
}

} // namespace

TEST_F(SqlServerTrail, AnIntactChainIsIntactAndAChangedRowIsNamed)
{
    Outcome r = audit({ "--verify" });
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("The audit trail is intact: 4 rows checked.")) << r.out.toStdString();
    // The login and the password from standard input reached the server; the password went nowhere else.
    EXPECT_EQ(server->user(), "auditor");
    EXPECT_EQ(server->password(), "secret-password");
    EXPECT_FALSE((r.out + r.err).contains("secret-password"));

    {
        std::lock_guard<std::mutex> lock(mutex);
        trail[2].hospNum = "1000009"; // someone with the table's rights changed the third row
    }
    r = audit({ "--verify" });
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("the audit trail is broken at row 3")) << r.err.toStdString();
    // A listing checks the whole chain too, and fails after its rows.
    r = audit({ "--patient", "1000002" });
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(listedIds(r.out), QStringList({ "2", "4" }));
}

TEST_F(SqlServerTrail, ListingsKeepTheFiltersOfTheEmbeddedTrail)
{
    const struct
    {
        QStringList filter;
        QStringList ids;
    } cases[] = {
        { {}, { "1", "2", "3", "4" } },
        { { "--since", "2026-12-13" }, { "3", "4" } },
        { { "--patient", "1000001" }, { "1", "3" } },
        { { "--user", "CLERK2" }, { "3" } },
        { { "--kind", "view" }, { "2" } },
        { { "--kind", "write", "--patient", "1000002" }, { "4" } },
    };
    for (const auto& c : cases) {
        const Outcome r = audit(c.filter);
        EXPECT_EQ(r.code, 0) << c.filter.join(' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_EQ(listedIds(r.out), c.ids) << c.filter.join(' ').toStdString();
    }
    EXPECT_TRUE(audit({}).out.contains(QString::fromUtf8("@Name='PE\u00d1A'")));
}

TEST(SqlServerLogon, ARefusedLogonOrAMissingPasswordIsSaidPlainly)
{
    if (!freeTdsRegistered())
        GTEST_SKIP() << "The FreeTDS ODBC driver is not registered (scripts/install-deps.sh registers it).";
    FakeTdsServer refusing; // refuses every login
    ASSERT_TRUE(refusing.listening());
    const QString url = QString("sqlserver://127.0.0.1:%1").arg(refusing.port());
    Outcome r = admin({ "--server", url, "--login", "auditor", "audit", "--verify" }, "wrong-password\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("cannot log on to the SQL Server " + url + " as auditor: Login failed for user 'auditor'."))
        << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("wrong-password"));
    EXPECT_EQ(refusing.password(), "wrong-password");

    r = admin({ "--server", url, "--login", "auditor", "audit", "--verify" });
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("no password was given")) << r.err.toStdString();
}

// Nothing but the audit trail is kinmora-admin's on SQL Server: the other commands say whose work
// they are there, and a line without a login or with no host is refused before any logon.
TEST(SqlServerLogon, OtherCommandsAndWrongLinesAreRefusedPlainly)
{
    const QString url = "sqlserver://127.0.0.1:1/PATIENT_DATA";
    const struct
    {
        QStringList line;
        QString says;
    } cases[] = {
        { { "--server", url, "backup", "/tmp/x" }, "BACKUP DATABASE" },
        { { "--server", url, "check" }, "DBCC CHECKDB" },
        { { "--server", url, "init" }, "db/sqlserver/install.sql" },
        { { "--server", url, "--login", "sa", "user", "list" }, "SQL Server login" },
        { { "--server", url, "exec", "PATIENT_DATA..sp_X" }, "does not work on SQL Server" },
        { { "--server", url, "audit", "--verify" }, "--login LOGIN" },
        { { "--server", "sqlserver:///PATIENT_DATA", "--login", "sa", "audit" }, "sqlserver://HOST[:PORT][/DATABASE]" },
    };
    for (const auto& c : cases) {
        const Outcome r = admin(c.line, "secret\n");
        const std::string line = c.line.join(' ').toStdString();
        EXPECT_NE(r.code, 0) << line;
        EXPECT_TRUE(r.err.contains(c.says)) << line << ": " << r.err.toStdString();
    }
}
