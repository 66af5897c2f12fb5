// kinmora-admin's backup, restore and check on a PostgreSQL server, run as a maintainer runs them,
// against the test run's own server.
#include "common/PostgresServer.h"
#include "data/PostgresConnection.h"
#include "data/Statement.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kinmora;
using namespace kinmora::test;

namespace {

struct AdminRun
{
    int code = -1;
    QString out;
    QString err;
};

AdminRun admin(const QStringList& args, const QString& user, const QByteArray& input = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGUSER"), user);
    p.setProcessEnvironment(env);
    p.start(QString::fromUtf8(KINMORA_ADMIN), args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(300000);
    return { p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
        QString::fromUtf8(p.readAllStandardError()) };
}

class ServerAdmin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        server = PostgresServer::shared();
        KINMORA_REQUIRE_POSTGRES(server);
        database = server->createDatabase();
        user = server->logon(database).user;
    }
    void TearDown() override
    {
        if (server) {
            server->dropDatabase(database);
            for (const QString& d : extra)
                server->dropDatabase(d);
            for (const QString& r : roles)
                server->admin(QStringLiteral("DROP ROLE IF EXISTS %1").arg(r));
        }
    }
    // An empty database on the same server, dropped after the test.
    QString emptyDatabase(const QString& name)
    {
        server->admin(QStringLiteral("CREATE DATABASE %1").arg(name));
        extra << name;
        return name;
    }
    AdminRun run(const QStringList& args) { return admin(args, user); }
    int patients(const QString& db, const QString& last)
    {
        return server->connect(db)
            ->query(QStringLiteral("SELECT count(*) FROM patient_data.tbmaster WHERE lastname = $1"), { last })
            .field(0)
            .toInt();
    }

    QTemporaryDir dir;
    PostgresServer* server = nullptr;
    QString database;
    QString user;
    QStringList extra;
    QStringList roles; // login roles a test made, dropped after it
};

} // namespace

TEST_F(ServerAdmin, BackupTakesTheWholeHospitalAndRestoreBringsItBackIntoAnEmptyDatabaseOnly)
{
    server->connect(database)->execute(
        Statement::call("PATIENT_DATA..sp_Card_RegisterNewHospNum").text("").text("DELA PAZ").text("MARIA"));
    const QString backup = dir.filePath(QStringLiteral("hospital.dump"));
    AdminRun r = run({ "--server", server->url(database), "backup", backup });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Backed up")) << r.out.toStdString();
    EXPECT_EQ(QFileInfo(backup).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
    EXPECT_EQ(QFileInfo::exists(backup + QStringLiteral(".part-")), false);

    // Into a new, empty database: the patient is there, and the program's functions answer.
    const QString copy = emptyDatabase(QStringLiteral("kinmora_restored"));
    r = run({ "--server", server->url(copy), "restore", backup });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(patients(copy, QStringLiteral("DELA PAZ")), 1);
    EXPECT_EQ(server->connect(copy)
                  ->open(QStringLiteral("PATIENT_DATA..sp_Card_MasterSearch 'DELA PAZ','','','', '0'"))
                  .text(QStringLiteral("FirstName")),
        QStringLiteral("MARIA"));

    // Never over a live hospital, and never from a file that is no backup: nothing changes.
    r = run({ "--server", server->url(database), "restore", backup });
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("already holds a hospital database")) << r.err.toStdString();
    const QString junk = dir.filePath(QStringLiteral("junk.dump"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a backup at all");
    f.close();
    const QString empty = emptyDatabase(QStringLiteral("kinmora_empty"));
    r = run({ "--server", server->url(empty), "restore", junk });
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("not a backup")) << r.err.toStdString();
    EXPECT_TRUE(
        server->connect(empty)->query(QStringLiteral("SELECT to_regclass('patient_data.tbmaster')")).field(0).isNull());

    // A server that cannot be reached says so.
    r = run({ "--server", server->url(QStringLiteral("kinmora_nowhere")), "backup", dir.filePath("x.dump") });
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("x.dump")));
}

TEST_F(ServerAdmin, CheckRunsTheServersOwnCheckOrSaysPlainlyWhyItCannot)
{
    AdminRun r = run({ "--server", server->url(database), "check" });
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("CREATE EXTENSION amcheck")) << r.err.toStdString();

    server->connect(database)->query(QStringLiteral("CREATE EXTENSION amcheck"));
    r = run({ "--server", server->url(database), "check" });
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("is sound")) << r.out.toStdString();
}

namespace {

// An embedded hospital with training patients (members, family lists, extensions, services), a
// printed card in the ledger, the audit rows its writes left and, when asked, two accounts (an
// administrator and a disabled clerk).
QString embeddedHospital(const QString& folder, const QString& user, bool accounts = false)
{
    const QString file = folder + QStringLiteral("/hospital.db");
    AdminRun r
        = admin({ "--db", file, "init", "--training-data", "60", "--hospital-name", "ST. MIGRATED HOSPITAL" }, user);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    if (accounts) {
        r = admin(
            { "--db", file, "user", "add", "ROSA.LIM", "--admin", "--name", "ROSA LIM", "--employee-code", "E-001" },
            user, "quiet harbor 27\n");
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        r = admin({ "--db", file, "user", "add", "CLERK1", "--name", "ANA CRUZ", "--employee-code", "E-017" }, user,
            "quiet harbor 27\n");
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(admin({ "--db", file, "user", "disable", "CLERK1" }, user).code, 0);
    }
    QString card = QStringLiteral("Inventory.dbo.Drug_AddStockCard 'CS', '1000001'");
    for (int v = 3; v <= 33; ++v)
        card += QStringLiteral(", '%1'").arg(v);
    r = admin({ "--db", file, "exec", card }, user);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    return file;
}

} // namespace

TEST_F(ServerAdmin, MigrateCopiesTheWholeHospitalIntoAnEmptyServerDatabaseAndComparesEveryTable)
{
    const QString file = embeddedHospital(dir.path(), user, true);
    const QString target = emptyDatabase(QStringLiteral("kinmora_migrated"));
    roles << QStringLiteral("\"rosa.lim\"") << QStringLiteral("clerk1");
    AdminRun r = run({ "--db", file, "migrate", "--to", server->url(target) });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Each account is a login role now, in its program role, with a new password shown once.
    static const QRegularExpression line(
        QStringLiteral("^ROSA\\.LIM\trosa\\.lim\t(\\S{23})\tadministrator$"), QRegularExpression::MultilineOption);
    EXPECT_TRUE(line.match(r.out).hasMatch()) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("CLERK1\tclerk1\t"))) << r.out.toStdString();
    {
        auto db = server->connect(target);
        const Recordset role = db->query(QStringLiteral("SELECT rolcanlogin, pg_has_role(rolname, 'kinmora_admins', "
                                                        "'MEMBER') FROM pg_roles WHERE rolname = 'rosa.lim'"));
        EXPECT_EQ(role.rows(), (QList<QVariantList> { { true, true } }));
        EXPECT_FALSE(
            db->query(QStringLiteral("SELECT rolcanlogin FROM pg_roles WHERE rolname = 'clerk1'")).field(0).toBool());
        // The trail was kept, then continued by the accounts' creation.
        EXPECT_EQ(
            db->query(QStringLiteral("SELECT count(*) FROM patient_data.tbaudittrail WHERE details LIKE "
                                     "'%moved from the embedded database%' AND auditid > (SELECT max(auditid) - 2 "
                                     "FROM patient_data.tbaudittrail)"))
                .field(0)
                .toInt(),
            2);
    }
    for (const char* table : { "patient_data.tbmaster", "patient_data.tbmembers", "patient_data.tbmemberfamily",
             "patient_data.tbmemberextension", "patient_data.tbadmissions", "patient_data.tbzipcodes",
             "patient_data.tbhospitalinfo", "patient_data.tbaudittrail", "inventory.tbstockcard" })
        EXPECT_TRUE(r.out.contains(QLatin1String(table) + QLatin1Char('\t'))) << table << "\n" << r.out.toStdString();

    // The program's own statements find on the server what the file held.
    auto db = server->connect(target);
    EXPECT_EQ(db->query(QStringLiteral("SELECT count(*) FROM patient_data.tbmaster")).field(0).toInt(), 60);
    EXPECT_EQ(db->query(QStringLiteral("SELECT company FROM patient_data.tbhospitalinfo")).field(0).toString(),
        QStringLiteral("ST. MIGRATED HOSPITAL"));
    EXPECT_EQ(db->open(QStringLiteral("PATIENT_DATA..sp_PatientCard '1000001'")).eof(), false);
    // Numbering goes on after the file's last patient.
    EXPECT_EQ(db->open(Statement::call("PATIENT_DATA..sp_Card_RegisterNewHospNum").text("").text("NEW").text("ONE"))
                  .text(QStringLiteral("HospNum")),
        QStringLiteral("1000061"));

    // The copy went in with the kept lists' triggers off and the indexes made afterwards: both are
    // back as a new database has them, the lists are right, and the trail verifies to its end.
    {
        const QString fresh = server->createDatabase();
        const auto shape = [&](const QString& database) {
            auto c = server->connect(database);
            return c
                ->query(QStringLiteral(
                    "SELECT string_agg(indexdef, E'\\n' ORDER BY indexdef) || (SELECT string_agg(tgname::text || "
                    "tgenabled::text, ',' ORDER BY tgname) FROM pg_trigger WHERE NOT tgisinternal) FROM pg_indexes "
                    "WHERE schemaname IN ('patient_data', 'inventory')"))
                .field(0)
                .toString();
        };
        EXPECT_EQ(shape(target), shape(fresh));
        server->dropDatabase(fresh);
        auto c = server->connect(target);
        EXPECT_EQ(c->query(QStringLiteral("SELECT count(*) FROM patient_data.tbmembers m JOIN patient_data.tbmaster p "
                                          "USING (hospnum) WHERE (m.lastkey, m.firstkey, m.middlekey) IS DISTINCT "
                                          "FROM (p.lastkey, p.firstkey, p.middlekey)"))
                      .field(0)
                      .toInt(),
            0);
        const QString listed
            = QStringLiteral("SELECT string_agg(hospnum || ':' || confinements || ':' || "
                             "outpatientservices, ',' ORDER BY hospnum) FROM patient_data.tballqualified");
        const QString kept = c->query(listed).field(0).toString();
        c->query(QStringLiteral("SELECT patient_data.kn_rebuild_all_qualified()"));
        EXPECT_EQ(c->query(listed).field(0).toString(), kept);
        EXPECT_FALSE(kept.isEmpty());
    }
    const AdminRun verified = run({ "--server", server->url(target), "audit", "--verify" });
    EXPECT_EQ(verified.code, 0) << verified.err.toStdString();

    // Never into a database that holds a hospital already.
    r = run({ "--db", file, "migrate", "--to", server->url(target) });
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("already holds data")) << r.err.toStdString();
}

// A migration that fails part way, or whose copy differs from the file, leaves the server database
// without hospital data: as `init` left it.
TEST_F(ServerAdmin, AFailedOrDifferingMigrationLeavesTheServerDatabaseEmpty)
{
    const QString file = embeddedHospital(dir.path(), user);
    const struct
    {
        const char* name;
        const char* sabotage; // a trigger body on the server's tbmembers
        const char* message;
    } cases[] = {
        { "fails", "RAISE EXCEPTION 'disk full'", "disk full" },
        { "differs", "NEW.registeredby := 'SOMEONE ELSE'; RETURN NEW", "does not match" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = emptyDatabase(QStringLiteral("kinmora_sabotaged_%1").arg(QLatin1String(c.name)));
        ASSERT_EQ(run({ "--server", server->url(target), "init" }).code, 0);
        {
            auto db = server->connect(target);
            db->query(QStringLiteral("CREATE FUNCTION patient_data.sabotage() RETURNS trigger LANGUAGE plpgsql AS $$ "
                                     "BEGIN %1; END $$")
                          .arg(QLatin1String(c.sabotage)));
            db->query(QStringLiteral("CREATE TRIGGER sabotage BEFORE INSERT ON patient_data.tbmembers FOR EACH ROW "
                                     "EXECUTE FUNCTION patient_data.sabotage()"));
        }
        const AdminRun r = run({ "--db", file, "migrate", "--to", server->url(target) });
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("holds no hospital data")) << r.err.toStdString();
        auto db = server->connect(target);
        EXPECT_EQ(db->query(QStringLiteral("SELECT count(*) FROM patient_data.tbmaster")).field(0).toInt(), 0);
        EXPECT_EQ(db->query(QStringLiteral("SELECT count(*) FROM patient_data.tbaudittrail")).field(0).toInt(), 0);
        // init's default code lists are still there: nothing of the attempt was kept.
        EXPECT_GT(db->query(QStringLiteral("SELECT count(*) FROM patient_data.tbzipcodes")).field(0).toInt(), 0);
    }
}
