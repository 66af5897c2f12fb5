// What the server itself enforces: users as login roles that may only run the program's
// functions, the audit trail written by those functions, and kinmora-admin's user and audit
// commands on a server. Against a real server this test program starts for itself.
#include "common/ErrorNumber.h"
#include "common/PostgresServer.h"
#include "data/AuditTrail.h"
#include "data/DbError.h"
#include "data/PostgresAccounts.h"
#include "data/PostgresConnection.h"
#include "data/Statement.h"

#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace kinmora;
using kinmora::test::errorNumberOf;
using kinmora::test::PostgresServer;

namespace {

const QString kPassword = QStringLiteral("quiet harbor 27");

struct AdminRun
{
    int code = -1;
    QString out;
    QString err;
};

AdminRun admin(const QStringList& args, const QString& input = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGUSER"), QStringLiteral("kinmora"));
    p.setProcessEnvironment(env);
    p.start(QString::fromUtf8(KINMORA_ADMIN), args);
    p.write(input.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return { p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
        QString::fromUtf8(p.readAllStandardError()) };
}

class ServerSecurity : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = PostgresServer::shared();
        KINMORA_REQUIRE_POSTGRES(server);
        name = server->createDatabase();
        db = server->connect(name);
        url = server->url(name);
        // Roles belong to the whole server: each test's users get names of their own.
        prefix = QStringLiteral("T%1_").arg(++s_test);
    }
    void TearDown() override
    {
        db.reset();
        if (server && !name.isEmpty())
            server->dropDatabase(name);
    }

    // Adds a user through kinmora-admin, as an administrator would.
    QString addUser(const QString& id, const QString& code, bool asAdmin = false)
    {
        QStringList args { "--server", url, "user", "add", prefix + id, "--name", "A " + id, "--employee-code",
            prefix + code };
        if (asAdmin)
            args << "--admin";
        const AdminRun r = admin(args, kPassword + "\n");
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        return prefix + id;
    }
    std::unique_ptr<PostgresConnection> signOn(const QString& userId, const QString& workstation = "DESK-3")
    {
        PostgresLogon logon = server->logon(name);
        logon.user = serverusers::roleName(userId);
        logon.password = kPassword;
        logon.applicationName = "Kinmora@" + workstation;
        return PostgresConnection::open(logon);
    }
    QList<AuditRecord> trail() { return audit::read(*db); }
    // What the server keeps of a role: its password ("rolpassword"), until when it may be used
    // ("rolvaliduntil"), as text ("" for none).
    QString roleColumn(const QString& role, const char* column)
    {
        return db
            ->query(QStringLiteral("SELECT coalesce(%1::text, '') FROM pg_catalog.pg_authid WHERE rolname = ?1")
                        .arg(QLatin1String(column)),
                { role })
            .field(0)
            .toString();
    }
    QString storedPassword(const QString& role) { return roleColumn(role, "rolpassword"); }
    QString validUntil(const QString& role) { return roleColumn(role, "rolvaliduntil"); }

    PostgresServer* server = nullptr;
    QString name;
    QString url;
    QString prefix;
    std::unique_ptr<PostgresConnection> db;
    static inline int s_test = 0;
};

} // namespace

TEST_F(ServerSecurity, AClerkRunsTheProgramsFunctionsAndReadsOrWritesNoTable)
{
    const QString clerk = addUser("CLERK", "E-017");
    const QString administrator = addUser("ADMIN", "E-001", true);
    auto c = signOn(clerk);

    // What the program does goes through.
    const Recordset registered = c->open(QStringLiteral(
        "PATIENT_DATA..sp_Card_RegisterNewHospNum '', 'SANTOS', 'ANA', 'REYES', '12 RIZAL ST.', '', '', 'F', "
        "'03/04/1952'"));
    const QString hospNum = registered.text(QStringLiteral("HospNum"));
    ASSERT_FALSE(hospNum.isEmpty());
    c->execute(Statement::giveCardNumber(hospNum));
    EXPECT_EQ(c->open(Statement::cardNumber(hospNum)).text(QStringLiteral("CardNumber")), hospNum);
    EXPECT_FALSE(c->open(Statement::table(QStringLiteral("PATIENT_DATA..tbReligions"))).eof());
    EXPECT_TRUE(c->open(Statement::table(QStringLiteral("PATIENT_DATA..tbReligions")))
                    .columns()
                    .contains(QStringLiteral("religioncode")));
    EXPECT_EQ(c->open(Statement::hospitalInfo()).columns().value(0), QStringLiteral("Company"));
    QList<QVariantList> page; // the All Qualified report, read by pages
    EXPECT_NO_THROW(
        c->openCursor(Statement::call(QStringLiteral("Patient_Data.dbo.sp_Card_RptAllQualified")))->fetch(10, page));
    EXPECT_EQ(errorNumberOf([&] { c->open(Statement::table(QStringLiteral("PATIENT_DATA..tbMaster"))); }),
        err::InvalidObject);
    EXPECT_EQ(serverusers::signOn(*c).employeeCode, prefix + "E-017");

    // Anything else is refused by the server, whatever the workstation sends.
    for (const char* sql : { "SELECT * FROM patient_data.tbmaster", "DELETE FROM patient_data.tbaudittrail",
             "UPDATE patient_data.tbmaster SET lastname = 'X'",
             "INSERT INTO inventory.tbstockcard (stored) VALUES ('x')", "SELECT * FROM patient_data.kn_audit_rows()",
             "SELECT * FROM patient_data.kn_audit_anchor()",
             "SELECT patient_data.kn_audit_append('write', 'x', '', 'ok', 0, '')",
             "SELECT patient_data.kn_audit_event('write', 'x', '', 'ok', 0, '')", "CREATE TABLE patient_data.x (a int)",
             "CREATE FUNCTION public.kn_now() RETURNS text LANGUAGE sql AS "
             "$$ SELECT '2000-01-01' $$" })
        EXPECT_EQ(errorNumberOf([&] { c->query(QString::fromLatin1(sql)); }), err::PermissionDenied) << sql;

    // The trail was written by the functions, under the clerk, from his workstation: one row per
    // write, with the values it was given.
    const QList<AuditRecord> rows = trail();
    ASSERT_GE(rows.size(), 3);
    QStringList events;
    for (const AuditRecord& r : rows) {
        if (r.userId != clerk)
            continue;
        events << r.event + ' ' + r.object + ' ' + r.hospNum + ' ' + r.outcome;
        EXPECT_EQ(r.employeeCode, prefix + "E-017");
        EXPECT_EQ(r.workstation, QStringLiteral("DESK-3"));
    }
    EXPECT_EQ(events,
        QStringList({ "write PATIENT_DATA..sp_Card_RegisterNewHospNum " + hospNum + " ok",
            "write Update tbMaster Set CardNumber = HospNum " + hospNum + " ok", "signon sign-on  ok" }));
    const auto registration = std::find_if(rows.begin(), rows.end(),
        [](const AuditRecord& r) { return r.object.endsWith(QLatin1String("sp_Card_RegisterNewHospNum")); });
    ASSERT_NE(registration, rows.end());
    EXPECT_TRUE(registration->details.contains(QStringLiteral("@LastName='SANTOS', @FirstName='ANA'")))
        << registration->details.toStdString();

    // An administrator reads the trail; its chain holds.
    auto a = signOn(administrator);
    EXPECT_EQ(audit::read(*a).size(), rows.size());
    EXPECT_TRUE(audit::verify(*a).intact);
}

// The desks' sign-on check may count failures and nothing else, and its count makes only a
// program account's role wait: never a role of the server's own.
TEST_F(ServerSecurity, TheSignOnCheckCountsFailuresAndDoesNothingElse)
{
    const QString clerk = addUser("CHECKED", "E-018");
    PostgresLogon logon = server->logon(name);
    logon.user = serverusers::SignOnRole;
    auto check = PostgresConnection::open(logon);
    for (const char* sql :
        { "SELECT * FROM patient_data.tbmaster", "SELECT * FROM patient_data.tbkinmorasignonfailures",
            "SELECT * FROM patient_data.sp_card_mastersearch('A', '', '', '', '0')",
            "SELECT * FROM patient_data.kn_sign_on()", "SELECT * FROM patient_data.kn_account_rows()",
            "SELECT * FROM patient_data.kn_audit_rows()",
            "SELECT patient_data.kn_signon_hold_role('kinmora', 'kinmora', true)",
            "SELECT patient_data.kn_audit_append_as('x', '', 'write', 'x', '', 'ok', 0, '')" })
        EXPECT_EQ(errorNumberOf([&] { check->query(QString::fromLatin1(sql)); }), err::PermissionDenied) << sql;

    int wait = 0;
    for (const QString& id : { clerk, QStringLiteral("kinmora"), QStringLiteral("kinmora_owner") })
        for (int i = 0; i < users::FailuresBeforeLockout; ++i)
            wait = serverusers::failedSignOn(*check, id);
    EXPECT_EQ(wait, users::FirstLockoutSeconds);
    EXPECT_EQ(validUntil(serverusers::roleName(clerk)), QStringLiteral("-infinity"));
    EXPECT_EQ(validUntil(QStringLiteral("kinmora")), QString());
    EXPECT_EQ(validUntil(QStringLiteral("kinmora_owner")), QString());
    EXPECT_GT(serverusers::signOnWait(*check, clerk), 0);
    // Each further failure doubles the wait.
    EXPECT_EQ(serverusers::failedSignOn(*check, clerk), 2 * users::FirstLockoutSeconds);
}

// A user ID with letters beyond ASCII is one account from its addition to its lockout, whatever the
// database's own idea of case: this server's (LC_CTYPE "C") lower-cases ASCII letters only, while
// the role is the ID as the program lower-cases it.
TEST_F(ServerSecurity, AUserIdBeyondAsciiIsOneAccountWhateverTheDatabasesLocale)
{
    const QString id = addUser(QStringLiteral("PEÑA"), "E-020");
    const QString role = serverusers::roleName(id);
    ASSERT_EQ(role, prefix.toLower() + QStringLiteral("peña"));

    {
        auto c = signOn(id);
        const users::User u = serverusers::signOn(*c);
        EXPECT_EQ(u.name, QStringLiteral("A PEÑA"));
        EXPECT_EQ(u.employeeCode, prefix + "E-020");
        c->recordEvent(audit::event::Print, QStringLiteral("membership card"), QStringLiteral("2000001"));
    }
    QStringList events;
    for (const AuditRecord& r : trail()) {
        EXPECT_NE(r.userId, role) << "a row under the role rather than the account";
        if (r.userId == id) {
            events << r.event;
            EXPECT_EQ(r.employeeCode, prefix + "E-020");
        }
    }
    EXPECT_EQ(events, QStringList({ "signon", "print" }));

    AdminRun run = admin({ "--server", url, "user", "list" });
    EXPECT_TRUE(run.out.contains(id + "\tA PEÑA\t" + prefix + "E-020\tno\tactive")) << run.out.toStdString();
    // Another spelling of the same ID is taken: its case, a decomposed Ñ, a mark that draws nothing.
    for (const QString& other : { prefix.toLower() + QStringLiteral("peña"), prefix + QStringLiteral("PEN\u0303A"),
             prefix + QStringLiteral("PE\u200bña") }) {
        run = admin({ "--server", url, "user", "add", other, "--name", "O", "--employee-code", prefix + "E-021" },
            kPassword + "\n");
        EXPECT_EQ(run.code, 1) << other.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String("already taken"))) << run.err.toStdString();
    }

    // Any spelling of the ID reaches the account's role.
    ASSERT_EQ(admin({ "--server", url, "user", "disable", id.toLower() }).code, 0);
    EXPECT_EQ(errorNumberOf([&] { signOn(id); }), err::AccountDisabled);
    ASSERT_EQ(admin({ "--server", url, "user", "enable", id }).code, 0);
    const auto verifier = [&] { return storedPassword(role); };
    const QString first = verifier();
    ASSERT_EQ(admin({ "--server", url, "user", "passwd", id }, QStringLiteral("amber kettle 55\n")).code, 0);
    EXPECT_NE(verifier(), first);

    // A capital sigma ending a word is lower-cased as the program does (σ, not the final ς).
    const QString other = addUser(QStringLiteral("ΜΑΡΚΟΣ"), "E-022");
    EXPECT_EQ(serverusers::signOn(*signOn(other)).employeeCode, prefix + "E-022");

    // The functions still bind an account to its own role only: not to the role its ID would have
    // with ASCII letters lower-cased alone, nor to another account's.
    for (const QString& sql : {
             QStringLiteral("SELECT patient_data.kn_account_add('%1', '%2', 'N', 'E-023', 0, 'SCRAM-SHA-256$x')")
                 .arg(prefix + QStringLiteral("PEÑAS"), prefix.toLower() + QStringLiteral("peÑas")),
             QStringLiteral("SELECT patient_data.kn_account_set_disabled('%1', '%2', 1)")
                 .arg(id, serverusers::roleName(other)),
         })
        EXPECT_NE(errorNumberOf([&] { db->query(sql); }), 0) << sql.toStdString();

    // Failed sign-ons count against the ID however it was typed, and make its role wait; a desk
    // that asks after the wait lets it log on again.
    PostgresLogon logon = server->logon(name);
    logon.user = serverusers::SignOnRole;
    auto check = PostgresConnection::open(logon);
    int wait = 0;
    for (int i = 0; i < users::FailuresBeforeLockout; ++i)
        wait = serverusers::failedSignOn(*check, i % 2 ? id : id.toLower());
    EXPECT_EQ(wait, users::FirstLockoutSeconds);
    EXPECT_EQ(validUntil(role), QStringLiteral("-infinity"));
    EXPECT_GT(serverusers::signOnWait(*check, id), 0);
    db->query(QStringLiteral("UPDATE patient_data.tbkinmorasignonfailures SET lockeduntil = '2000-01-01 00:00+00'"));
    EXPECT_EQ(serverusers::signOnWait(*check, id.toLower()), 0);
    EXPECT_EQ(validUntil(role), QStringLiteral("infinity"));
}

TEST_F(ServerSecurity, TheWorkstationAddsOnlyWhatTheServerCannotKnow)
{
    const QString clerk = addUser("CLERK", "E-018");
    auto c = signOn(clerk);
    const auto clerkRows = [&] {
        QStringList out;
        for (const AuditRecord& r : trail())
            if (r.userId == clerk)
                out << r.event + ' ' + r.outcome + ' ' + QString::number(r.errorNumber);
        return out;
    };
    c->recordEvent(audit::event::Print, QStringLiteral("membership card"), QStringLiteral("2000001"));
    // A write that fails: its function's row went with it, the workstation reports the failure.
    EXPECT_EQ(
        errorNumberOf([&] { c->execute(QStringLiteral("PATIENT_DATA..sp_Card_UpgradeMembership '999'")); }), 50120);
    // A write undone with the caller's transaction is recorded as rolled back, once it is over.
    c->beginTrans();
    c->execute(QStringLiteral("PATIENT_DATA..sp_Card_InsertCardDetails '2000001'"));
    c->recordEvent(audit::event::Report, QStringLiteral("rptRegisteredMembers"), {});
    c->rollbackTrans();
    EXPECT_EQ(clerkRows(), QStringList({ "print ok 0", "write failed 50120", "report ok 0", "write rolled back 0" }));
    EXPECT_TRUE(audit::verify(*db).intact);
}

TEST_F(ServerSecurity, TheTrailRefusesEveryChangeEvenItsOwnersAndVerifyFindsTampering)
{
    db->execute(QStringLiteral("PATIENT_DATA..sp_Card_InsertCardDetails '2000001'"));
    db->open(QStringLiteral("PATIENT_DATA..sp_Card_Confinements '2000001'"));
    db->open(QStringLiteral("PATIENT_DATA..sp_Card_Confinements '2000002'"));
    const AdminRun intact = admin({ "--server", url, "audit", "--verify" });
    EXPECT_EQ(intact.code, 0) << intact.err.toStdString();
    EXPECT_TRUE(intact.out.contains("The audit trail is intact: 3 rows checked.")) << intact.out.toStdString();
    const AdminRun listed = admin({ "--server", url, "audit", "--patient", "2000002", "--kind", "view" });
    EXPECT_EQ(listed.code, 0) << listed.err.toStdString();
    EXPECT_EQ(listed.out.count('\n'), 2) << listed.out.toStdString();

    // The owner of the table (and a superuser acting as him) changes nothing.
    db->runScript(QStringLiteral("SET ROLE kinmora_owner"));
    for (const char* sql : { "UPDATE patient_data.tbaudittrail SET object = 'x'",
             "DELETE FROM patient_data.tbaudittrail", "TRUNCATE patient_data.tbaudittrail",
             "INSERT INTO patient_data.tbaudittrail (auditid, at, userid, employeecode, workstation, event, object, "
             "hospnum, outcome, errornumber, prevhash, hash) VALUES (7, '', '', '', '', '', '', '', '', 0, '', '')" })
        EXPECT_NE(errorNumberOf([&] { db->runScript(QString::fromLatin1(sql)); }), 0) << sql;
    db->runScript(QStringLiteral("RESET ROLE"));
    EXPECT_EQ(db->query(QStringLiteral("SELECT count(*) FROM patient_data.tbaudittrail")).field(0).toInt(), 3);

    // A superuser who takes the guards away leaves a chain that no longer holds.
    db->runScript(QStringLiteral("ALTER TABLE patient_data.tbaudittrail DISABLE TRIGGER USER; "
                                 "UPDATE patient_data.tbaudittrail SET hospnum = '2000009' WHERE auditid = 2; "
                                 "ALTER TABLE patient_data.tbaudittrail ENABLE TRIGGER USER"));
    const AdminRun broken = admin({ "--server", url, "audit", "--verify" });
    EXPECT_EQ(broken.code, 1);
    EXPECT_TRUE(broken.err.contains("broken at row 2: row 2 was changed after it was written"))
        << broken.err.toStdString();
}

// Rows cut from the end leave a chain that still holds; the server's anchor remembers the last row
// it saw written, also once later writes have filled the numbers again.
TEST_F(ServerSecurity, VerifyFindsRowsASuperuserCutFromTheTrailsEnd)
{
    for (const char* patient : { "2000001", "2000002", "2000003", "2000004" })
        db->open(QStringLiteral("PATIENT_DATA..sp_Card_Confinements '%1'").arg(QLatin1String(patient)));
    ASSERT_EQ(admin({ "--server", url, "audit", "--verify" }).code, 0);

    // The anchor cannot be taken back by the table's owner either.
    db->runScript(QStringLiteral("SET ROLE kinmora_owner"));
    for (const char* sql : { "UPDATE patient_data.tbauditanchor SET lastid = 2",
             "DELETE FROM patient_data.tbauditanchor", "TRUNCATE patient_data.tbauditanchor" })
        EXPECT_NE(errorNumberOf([&] { db->runScript(QString::fromLatin1(sql)); }), 0) << sql;
    db->runScript(QStringLiteral("RESET ROLE"));

    db->runScript(QStringLiteral("ALTER TABLE patient_data.tbaudittrail DISABLE TRIGGER USER; "
                                 "DELETE FROM patient_data.tbaudittrail WHERE auditid > 2; "
                                 "ALTER TABLE patient_data.tbaudittrail ENABLE TRIGGER USER"));
    AdminRun run = admin({ "--server", url, "audit", "--verify" });
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains("broken at row 4: the trail no longer holds row 4")) << run.err.toStdString();

    // The desks go on writing: rows 3 and 4 come again, chained to row 2, but they are other rows.
    db->open(QStringLiteral("PATIENT_DATA..sp_Card_Confinements '2000005'"));
    db->open(QStringLiteral("PATIENT_DATA..sp_Card_Confinements '2000006'"));
    db->open(QStringLiteral("PATIENT_DATA..sp_Card_Confinements '2000007'"));
    run = admin({ "--server", url, "audit", "--verify" });
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains("broken at row 4: row 4 is not the row the server saw written there"))
        << run.err.toStdString();
}

TEST_F(ServerSecurity, UserCommandsManageLoginRolesWithTheProgramsRules)
{
    const QString clerk = addUser("CLERK", "E-019");
    const QString role = serverusers::roleName(clerk);
    const auto rolePassword = [&] { return storedPassword(role); };
    // The server keeps a SCRAM verifier made by the tool, never the password.
    const QString first = rolePassword();
    EXPECT_TRUE(first.startsWith(QStringLiteral("SCRAM-SHA-256$"))) << first.toStdString();
    EXPECT_FALSE(first.contains(kPassword));

    struct Refused
    {
        QStringList args;
        QString input;
        const char* said;
    };
    for (const Refused& r : {
             Refused { { "user", "add", prefix + "WEAK", "--name", "W", "--employee-code", prefix + "W1" },
                 "password1\n", "at least 10 characters" },
             Refused { { "user", "add", prefix.toLower() + "clerk", "--name", "C", "--employee-code", prefix + "C9" },
                 kPassword + "\n", "already taken" },
             Refused { { "user", "add", prefix + "OTHER", "--name", "O", "--employee-code", prefix + "E-019" },
                 kPassword + "\n", "already belongs" },
             Refused { { "user", "add", "kinmora", "--name", "K", "--employee-code", prefix + "K1" }, kPassword + "\n",
                 "already has a role" },
         }) {
        const AdminRun run = admin(QStringList { "--server", url } + r.args, r.input);
        EXPECT_EQ(run.code, 1) << r.args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(r.said))) << run.err.toStdString();
    }

    AdminRun run = admin({ "--server", url, "user", "list" });
    EXPECT_TRUE(run.out.contains(clerk + "\tA CLERK\t" + prefix + "E-019\tno\tactive")) << run.out.toStdString();

    ASSERT_EQ(admin({ "--server", url, "user", "disable", clerk }).code, 0);
    // Only the right password reaches the role's own refusal: the account is told disabled.
    EXPECT_EQ(errorNumberOf([&] { signOn(clerk); }), err::AccountDisabled);
    ASSERT_EQ(admin({ "--server", url, "user", "enable", clerk }).code, 0);
    EXPECT_NO_THROW(signOn(clerk));

    ASSERT_EQ(admin({ "--server", url, "user", "passwd", clerk }, QStringLiteral("amber kettle 55\n")).code, 0);
    EXPECT_NE(rolePassword(), first);

    ASSERT_EQ(admin({ "--server", url, "user", "remove", clerk }).code, 0);
    EXPECT_EQ(db->query(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_roles WHERE rolname = ?1"), { role })
                  .field(0)
                  .toInt(),
        0);
    run = admin({ "--server", url, "user", "list" });
    EXPECT_FALSE(run.out.contains(clerk)) << run.out.toStdString();
    // A removed user's ID is never given again.
    EXPECT_EQ(admin({ "--server", url, "user", "add", clerk, "--name", "N", "--employee-code", prefix + "N1" },
                  kPassword + "\n")
                  .code,
        1);

    // Every change is in the trail, under the administrator's own role.
    QStringList changes;
    for (const AuditRecord& r : trail())
        if (r.event == audit::event::Account)
            changes << r.object + ' ' + r.outcome;
    ASSERT_FALSE(changes.isEmpty());
    EXPECT_EQ(changes.first(), "add " + clerk + " ok");
    EXPECT_TRUE(changes.contains("disable " + clerk + " ok"));
    EXPECT_TRUE(changes.contains("remove " + clerk + " ok"));
    EXPECT_EQ(trail().first().userId, QStringLiteral("kinmora"));
}

// The README's set-up: the database's owner, no superuser but allowed to create roles, sets it up,
// adds a user and reads the trail.
TEST(ServerSecuritySetUp, TheDatabasesOwnerWithCreateroleSetsUpAndManagesUsers)
{
    PostgresServer* server = PostgresServer::shared();
    KINMORA_REQUIRE_POSTGRES(server);
    server->admin(QStringLiteral("CREATE ROLE kinmora_dba LOGIN CREATEROLE"));
    server->admin(QStringLiteral("CREATE DATABASE kinmora_owned OWNER kinmora_dba"));
    const QString url = server->url(QStringLiteral("kinmora_owned"));
    const auto asDba = [&](const QStringList& args, const QString& input = {}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGUSER"), QStringLiteral("kinmora_dba"));
        p.setProcessEnvironment(env);
        p.start(QString::fromUtf8(KINMORA_ADMIN), QStringList { "--server", url } + args);
        p.write(input.toUtf8());
        p.closeWriteChannel();
        p.waitForFinished(300000);
        return AdminRun { p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError()) };
    };
    AdminRun r = asDba({ "init" });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = asDba({ "init" });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = asDba({ "user", "add", "OWNEDCLERK", "--name", "O C", "--employee-code", "E-900" }, kPassword + "\n");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    PostgresLogon logon = server->logon(QStringLiteral("kinmora_owned"));
    logon.user = QStringLiteral("ownedclerk");
    auto clerk = PostgresConnection::open(logon);
    EXPECT_FALSE(clerk->open(QStringLiteral("PATIENT_DATA..sp_Card_Confinements '1'")).columns().isEmpty());
    EXPECT_EQ(errorNumberOf([&] { clerk->query(QStringLiteral("SELECT * FROM patient_data.tbmaster")); }),
        err::PermissionDenied);
    clerk.reset();

    r = asDba({ "audit", "--verify" });
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("intact: 2 rows")) << r.out.toStdString();

    // The same owner moves a hospital from its file into another database of his: the copy turns
    // the kept lists' triggers off and makes the indexes again, which only the tables' owner may.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("hospital.db"));
    AdminRun made = admin({ "--db", file, "init", "--training-data", "40" });
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    made = admin(
        { "--db", file, "user", "add", "MOVEDCLERK", "--name", "M C", "--employee-code", "E-901" }, kPassword + "\n");
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    server->admin(QStringLiteral("CREATE DATABASE kinmora_owned_moved OWNER kinmora_dba"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGUSER"), QStringLiteral("kinmora_dba"));
    p.setProcessEnvironment(env);
    p.start(QString::fromUtf8(KINMORA_ADMIN),
        { "--db", file, "migrate", "--to", server->url(QStringLiteral("kinmora_owned_moved")) });
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(300000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("patient_data.tbmaster\t40\t"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("movedclerk"))) << out.toStdString();
    auto moved = server->connect(QStringLiteral("kinmora_owned_moved"));
    EXPECT_EQ(moved
                  ->query(QStringLiteral("SELECT count(*) FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
                                         "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname IN "
                                         "('patient_data', 'inventory') AND t.tgenabled = 'D'"))
                  .field(0)
                  .toInt(),
        0);
    EXPECT_TRUE(audit::verify(*moved).intact);
}
