// kinmora-admin on a SQL Server hospital: the audit trail read and checked through the program's
// ODBC road (FreeTDS) against the stand-in server, with the real binary.
#include "AdminRun.h"
#include "FakeTdsAuditTrail.h"
#include "FakeTdsServer.h"
#include "OdbcDrivers.h"

#include "data/AuditTrail.h"

#include <gtest/gtest.h>
#include <mutex>

using namespace kinmora;

namespace {

using kinmora::test::admin;
using kinmora::test::Outcome;

// A stand-in SQL Server whose sp_Kinmora_AuditRead gives `trail`, chained as the server keeps it;
// a test may change a row afterwards.
class SqlServerTrail : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!driverRegistered("FreeTDS"))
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
            return auditTrailRows(trail);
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
    if (!driverRegistered("FreeTDS"))
        GTEST_SKIP() << "The FreeTDS ODBC driver is not registered (scripts/install-deps.sh registers it).";
    FakeTdsServer refusing; // refuses every login
    ASSERT_TRUE(refusing.listening());
    const QString url = QString("sqlserver://127.0.0.1:%1").arg(refusing.port());
    Outcome r = admin({ "--server", url, "--login", "auditor", "audit", "--verify" }, "wrong-password\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(
        r.err.contains("cannot log on to the SQL Server " + url + " as auditor: Login failed for user 'auditor'."))
        << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("wrong-password"));
    EXPECT_EQ(refusing.password(), "wrong-password");

    r = admin({ "--server", url, "--login", "auditor", "audit", "--verify" });
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("no password was given")) << r.err.toStdString();
}

// A server where install.sql has not run: the message says where the trail comes from.
TEST(SqlServerLogon, AServerWithoutTheTrailPointsToItsScripts)
{
    if (!driverRegistered("FreeTDS"))
        GTEST_SKIP() << "The FreeTDS ODBC driver is not registered (scripts/install-deps.sh registers it).";
    FakeTdsServer bare([](const std::string& request) {
        if (request.find("sp_Kinmora_AuditRead") != std::string::npos)
            return FakeTdsServer::error(2812, "Could not find stored procedure 'PATIENT_DATA..sp_Kinmora_AuditRead'.");
        return FakeTdsServer::done();
    });
    ASSERT_TRUE(bare.listening());
    const Outcome r = admin(
        { "--server", QString("sqlserver://127.0.0.1:%1").arg(bare.port()), "--login", "auditor", "audit", "--verify" },
        "secret-password\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Msg 2812: Could not find stored procedure 'PATIENT_DATA..sp_Kinmora_AuditRead'."))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("see db/sqlserver/install.sql"));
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
