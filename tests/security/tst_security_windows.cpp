// The administrator's windows: user accounts and the audit trail, on a real embedded database
// behind the audited shared connection; in the server run, on a PostgreSQL database with the
// administrator signed on as his own login role (which may only run the program's functions).
#include "common/PostgresServer.h"
#include "common/SharedState.h"
#include "common/TestDatabase.h"
#include "data/AuditTrail.h"
#include "data/AuditedConnection.h"
#include "data/DbError.h"
#include "data/EmbeddedOpener.h"
#include "data/PostgresAccounts.h"
#include "data/PostgresConnection.h"
#include "data/Users.h"
#include "security/frmAccountDialog.h"
#include "security/frmAuditTrail.h"
#include "security/frmUserAccounts.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/RecordsetModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageAuthenticationCode>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cstdio>

using namespace kinmora;
using test::PostgresServer;
using test::TestDatabase;

namespace {

// Login roles the server run may create. Cleanup drops each one, because roles belong to the whole
// server and outlive the dropped database.
const QStringList kRoles = { "boss", "clerk", "dora", "eve" };

// Whether a SCRAM-SHA-256 verifier ("SCRAM-SHA-256$ITER:SALT$STOREDKEY:SERVERKEY") was made from
// the password: the server's own check, without a TCP logon (the test server trusts its socket).
bool verifierMatches(const QString& verifier, const QString& password)
{
    // Splitting on '$' must give exactly three parts: the mechanism name, iterations:salt, and
    // storedkey:serverkey. Any other shape counts as not matching rather than as an error.
    const QStringList parts = verifier.split('$');
    if (parts.size() != 3 || parts[0] != QLatin1String("SCRAM-SHA-256"))
        return false;
    const QStringList iterationsAndSalt = parts[1].split(':');
    const QStringList keys = parts[2].split(':');
    if (iterationsAndSalt.size() != 2 || keys.size() != 2)
        return false;
    // PBKDF2-HMAC-SHA-256, one block.
    const QByteArray key = password.toUtf8();
    // First PBKDF2 round U1: an HMAC keyed by the password over the decoded salt followed by the
    // big-endian block index 1. SHA-256's 32 bytes are the whole derived key, so one block is
    // enough.
    QByteArray u = QMessageAuthenticationCode::hash(
        QByteArray::fromBase64(iterationsAndSalt[1].toLatin1()) + QByteArray("\0\0\0\1", 4), key,
        QCryptographicHash::Sha256);
    // salted accumulates the XOR of every round U1..Un, starting from U1.
    QByteArray salted = u;
    // Each later round hashes the previous U. With 4096 iterations the loop runs 4095 times after
    // U1; a non-numeric count gives toInt() 0, so the loop runs none and only U1 remains.
    for (int i = 1; i < iterationsAndSalt[0].toInt(); ++i) {
        u = QMessageAuthenticationCode::hash(u, key, QCryptographicHash::Sha256);
        for (int b = 0; b < salted.size(); ++b)
            salted[b] = char(salted[b] ^ u[b]);
    }
    // The stored key in the verifier is SHA-256 of HMAC(SaltedPassword, "Client Key"). Matching it
    // against the first key part proves the password without using the server key.
    const QByteArray clientKey = QMessageAuthenticationCode::hash("Client Key", salted, QCryptographicHash::Sha256);
    return QCryptographicHash::hash(clientKey, QCryptographicHash::Sha256)
        == QByteArray::fromBase64(keys[0].toLatin1());
}

} // namespace

// Each test runs on an embedded file database, or on a fresh PostgreSQL database when
// TestDatabase::serverRun() is true. The helpers below choose their path by whether setup is set.
class TestSecurityWindows : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Clears the state kept by the shared test helpers before each test; cleanup clears it
        // again afterwards.
        test::resetSharedState();
        holder = std::make_unique<QTemporaryDir>();
        QVERIFY(holder->isValid());
        // The two starting accounts differ in their fourth field: true for BOSS, false for CLERK.
        // The windows below are then run with BOSS as the signed-on administrator.
        const users::User boss { "BOSS", "ANA REYES", "E-001", true };
        const users::User clerk { "CLERK", "BEN CRUZ", "E-002", false };
        // The identity stamped on audit rows written through shared; the export check later
        // expects BOSS, E-001 and DESK-1 in a row.
        const AuditedConnection::Identity who { "BOSS", "E-001", "DESK-1" };
        if (TestDatabase::serverRun()) {
            server = PostgresServer::shared();
            // With no shared server the process prints the reason and exits: code 77 when
            // PostgresServer::absent() is true, 1 otherwise.
            if (!server) {
                std::fprintf(stderr, "%s\n", qPrintable(PostgresServer::unavailableReason()));
                std::exit(PostgresServer::absent() ? 77 : 1);
            }
            database = server->createDatabase();
            setup = server->connect(database);
            // Accounts are added over the superuser setup connection. Then shared signs on as the
            // boss role itself, so the windows run with only that role's rights.
            serverusers::addUser(*setup, boss, "chief of staff 1");
            serverusers::addUser(*setup, clerk, "front desk key 2");
            // No embedded connection is passed on the server, so trail() and signOnRefusal() read
            // through setup instead.
            shared = std::make_unique<AuditedConnection>(signOnAs("boss"), nullptr, who);
            return;
        }
        auto db = EmbeddedOpener::createFile(holder->filePath("hospital.db"));
        users::addUser(*db, boss, "chief of staff 1");
        users::addUser(*db, clerk, "front desk key 2");
        // The raw pointer is taken before db is moved into the AuditedConnection, which then owns
        // it. trail stays valid only while shared lives.
        EmbeddedConnection* trail = db.get();
        shared = std::make_unique<AuditedConnection>(std::move(db), trail, who);
    }
    void cleanup()
    {
        // shared is released first. setup is reset before the drop, since PostgreSQL refuses to
        // drop a database that still has open connections.
        shared.reset();
        // database is only non-empty in a server run, so the embedded run skips this block.
        if (!database.isEmpty()) {
            setup.reset();
            server->dropDatabase(database);
            database.clear();
            // Login roles belong to the whole server: the next test makes its own.
            for (const QString& role : kRoles)
                server->admin(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
        }
        test::resetSharedState();
    }

    void accountsAreAddedDisabledAndResetUnderTheAdministratorsName()
    {
        // The second argument is the signed-on user ID; the window refuses to disable that user's
        // own account.
        frmUserAccounts w(*shared, "BOSS");
        w.show();
        auto* grid = w.findChild<QTableView*>("gridAccounts");
        auto* model = qobject_cast<RecordsetModel*>(grid->model());
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(w.findChild<QLabel*>("lblCount")->text(), QString("2 accounts"));

        // Disable the clerk: asked first, then he cannot sign on.
        grid->selectRow(1);
        // Row 1 is checked to be CLERK before the test acts on it.
        QCOMPARE(model->text(1, 0), QString("CLERK"));
        // Queued before the click, since the window asks before disabling.
        MessageBox::queueAnswer(MessageBox::Answer::Yes);
        w.findChild<QPushButton*>("cmdDisable")->click();
        QVERIFY(model->text(1, 4).startsWith("Disabled"));
        // The same button toggles. With a disabled row selected it reads &Enable, and the later
        // click at the clerk's row enables him again.
        QCOMPARE(w.findChild<QPushButton*>("cmdDisable")->text(), QString("&Enable"));
        QCOMPARE(signOnRefusal("CLERK", "front desk key 2"), err::AccountDisabled);

        // His own account the administrator cannot disable.
        grid->selectRow(0);
        // No answer is queued. The window refuses without disabling, and only the refusal message
        // is recorded.
        w.findChild<QPushButton*>("cmdDisable")->click();
        QCOMPARE(MessageBox::history().last().text, QString("You cannot disable your own account."));
        QVERIFY(model->text(0, 4).startsWith("Active"));

        // Add through the dialog; a short password is refused in the dialog itself.
        bool ran = false;
        // The Add dialog is modal, so click() blocks. A zero-delay timer runs this lambda inside
        // the dialog's event loop to fill it in, and ran proves it ran before click() returned.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<frmAccountDialog*>(QApplication::activeModalWidget());
            QVERIFY(d);
            d->findChild<QLineEdit*>("txtUserID")->setText("DORA");
            d->findChild<QLineEdit*>("txtName")->setText("DORA LIM");
            d->findChild<QLineEdit*>("txtEmployeeCode")->setText("E-003");
            d->findChild<QLineEdit*>("txtPassword")->setText("short");
            d->findChild<QLineEdit*>("txtPasswordAgain")->setText("short");
            d->findChild<QPushButton*>("cmdOK")->click();
            // A refused OK leaves the dialog open with lblMessage set, so the same dialog is
            // filled in again.
            QVERIFY(d->isVisible());
            QVERIFY(d->findChild<QLabel*>("lblMessage")->text().contains("at least 10"));
            // A password with the user ID in it: refused with the rule's words.
            d->findChild<QLineEdit*>("txtPassword")->setText("dora password");
            d->findChild<QLineEdit*>("txtPasswordAgain")->setText("dora password");
            d->findChild<QPushButton*>("cmdOK")->click();
            QVERIFY(d->isVisible());
            QVERIFY(d->findChild<QLabel*>("lblMessage")->text().contains("it contains the user ID"));
            // Thirteen characters with no user ID in them: accepted, the dialog closes and the
            // click on cmdAdd returns.
            d->findChild<QLineEdit*>("txtPassword")->setText("lime tree 42x");
            d->findChild<QLineEdit*>("txtPasswordAgain")->setText("lime tree 42x");
            d->findChild<QPushButton*>("cmdOK")->click();
            ran = true;
        });
        w.findChild<QPushButton*>("cmdAdd")->click();
        QVERIFY(ran);
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(signOnRefusal("DORA", "lime tree 42x"), 0);

        // A taken employee code is refused with the rule's words and adds nothing.
        // An account added through the Add dialog, filled in as an administrator types it.
        const auto addThroughDialog = [&](const QString& id, const QString& name, const QString& code) {
            // The references to id, name and code stay valid, because the click below does not
            // return until the dialog has closed.
            QTimer::singleShot(0, [&] {
                auto* d = qobject_cast<frmAccountDialog*>(QApplication::activeModalWidget());
                d->findChild<QLineEdit*>("txtUserID")->setText(id);
                d->findChild<QLineEdit*>("txtName")->setText(name);
                d->findChild<QLineEdit*>("txtEmployeeCode")->setText(code);
                d->findChild<QLineEdit*>("txtPassword")->setText("harbor lights 9");
                d->findChild<QLineEdit*>("txtPasswordAgain")->setText("harbor lights 9");
                d->findChild<QPushButton*>("cmdOK")->click();
            });
            w.findChild<QPushButton*>("cmdAdd")->click();
        };
        // The code differs from DORA's E-003 only in case and is still refused, so the taken-code
        // check ignores case.
        addThroughDialog("EVE", "EVE", "e-003");
        QVERIFY(MessageBox::history().last().text.contains("already belongs to the user DORA"));
        QCOMPARE(model->rowCount(), 3);

        // Objects of the account-kind audit rows by BOSS, in order. Each accepted change adds one;
        // refused ones add none.
        const auto changes = [&] {
            QStringList out;
            for (const AuditRecord& r : trail({ {}, {}, {}, "BOSS", audit::kind::Account }))
                out << r.object;
            return out;
        };
        QCOMPARE(changes(), QStringList({ "disable CLERK", "add DORA" }));
        // setup is only set in a server run. There, the second row (add DORA) also carries the
        // name and code it was given.
        if (setup) // the server's trail keeps what the account was given
            QCOMPARE(trail({ {}, {}, {}, "BOSS", audit::kind::Account }).at(1).details,
                QString("name='DORA LIM', employee code='E-003'"));

        // A reset password is confirmed, so the administrator knows it can be handed on.
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->text(r, 0) == QLatin1String("DORA"))
                grid->selectRow(r);
        // For a reset the test fills only the password fields; matching values and OK set the new
        // password.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<frmAccountDialog*>(QApplication::activeModalWidget());
            QVERIFY(d);
            d->findChild<QLineEdit*>("txtPassword")->setText("quiet harbor 27");
            d->findChild<QLineEdit*>("txtPasswordAgain")->setText("quiet harbor 27");
            d->findChild<QPushButton*>("cmdOK")->click();
        });
        w.findChild<QPushButton*>("cmdReset")->click();
        QCOMPARE(MessageBox::history().last().text,
            QString("The password of DORA was reset. The user signs on with the new password."));
        // Shown as Information, not a warning.
        QCOMPARE(MessageBox::history().last().icon, MessageBox::Icon::Information);
        QCOMPARE(signOnRefusal("DORA", "quiet harbor 27"), 0);
        // The old password now fails with LoginFailed, while the new one succeeds.
        QCOMPARE(signOnRefusal("DORA", "lime tree 42x"), err::LoginFailed);

        // Enabled again, the clerk signs on; removed, DORA cannot, and her ID is not given again.
        grid->selectRow(1);
        // CLERK is still row 1 and disabled. No answer is queued and enabling still goes ahead, as
        // the sign-on after it shows.
        w.findChild<QPushButton*>("cmdDisable")->click();
        QCOMPARE(signOnRefusal("CLERK", "front desk key 2"), 0);
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->text(r, 0) == QLatin1String("DORA"))
                grid->selectRow(r);
        MessageBox::queueAnswer(MessageBox::Answer::Yes);
        w.findChild<QPushButton*>("cmdRemove")->click();
        // The question names the account and is answered by the Yes queued above.
        QVERIFY(MessageBox::history().last().text.startsWith("Remove the account DORA?"));
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(signOnRefusal("DORA", "quiet harbor 27"), err::LoginFailed);
        // The lowercase ID of the removed account is refused as already taken, so a removed ID is
        // not given out again in any case.
        addThroughDialog("dora", "DORA AGAIN", "E-004");
        QVERIFY(MessageBox::history().last().text.contains("already taken"));
        QCOMPARE(model->rowCount(), 2);
        // The whole sequence is kept; the two refused adds left nothing.
        QCOMPARE(changes(), QStringList({ "disable CLERK", "add DORA", "passwd DORA", "enable CLERK", "remove DORA" }));
    }

    // On the server, the accounts are the administrators': a clerk's connection is refused them.
    void aClerkIsRefusedTheAccountsOnTheServer()
    {
        // QSKIP ends the test here in the embedded run.
        if (!TestDatabase::serverRun())
            QSKIP("the embedded database leaves this to the menu, which shows the window to administrators only");
        // The clerk signs on as his own login role, which has no rights on the account functions.
        AuditedConnection clerk(signOnAs("clerk"), nullptr, { "CLERK", "E-002", "DESK-2" });
        frmUserAccounts w(clerk, "CLERK");
        // The denial shows up as an empty grid and a message, not as an exception out of the
        // constructor.
        QCOMPARE(qobject_cast<RecordsetModel*>(w.findChild<QTableView*>("gridAccounts")->model())->rowCount(), 0);
        QVERIFY2(MessageBox::history().last().text.contains("permission was denied"),
            qPrintable(MessageBox::history().last().text));
        int refused = 0;
        try {
            // Calling the data layer directly, around the window, still fails with
            // PermissionDenied, so the refusal comes from the database itself.
            serverusers::setDisabled(*serverusers::serverDatabase(&clerk), "BOSS", true);
        } catch (const DbError& e) {
            refused = e.number();
        }
        QCOMPARE(refused, err::PermissionDenied);
        // Opening the trail window as the clerk fails at the database's read function; the test
        // checks only the message.
        frmAuditTrail trailWindow(&clerk);
        QVERIFY(MessageBox::history().last().text.contains("permission denied for function kn_audit_rows"));
    }

    void theTrailIsShownFilteredExportedAndABreakIsNamed()
    {
        // One write through the audited connection and three recorded events make the four rows.
        // The write is row 0, and its values are in column 10.
        shared->execute(Statement::giveCardNumber("0001"));
        shared->recordEvent(audit::event::Print, "Patient card", "0001");
        shared->recordEvent(audit::event::Report, "rptRegisteredMembers.rpt", "");
        shared->recordEvent(audit::event::Print, "Patient card", "0002");
        frmAuditTrail w(shared.get());
        w.show();
        auto* model = qobject_cast<RecordsetModel*>(w.findChild<QTableView*>("gridAudit")->model());
        QCOMPARE(model->rowCount(), 4);
        // On opening, the window checks the trail's chain over the rows it reads and reports how
        // many it checked.
        QVERIFY(w.findChild<QLabel*>("lblChain")->text().contains("intact (4 rows checked)"));
        QVERIFY(model->text(0, 10).endsWith("'0001'")); // the values the write was given
        QCOMPARE(model->text(0, 2), QString("BOSS"));

        // By kind, and by patient.
        auto* kind = w.findChild<QComboBox*>("cboKind");
        // The Print kind keeps the two print events. Index 0 is restored before the patient
        // filter, which alone leaves the 0002 print.
        kind->setCurrentIndex(kind->findData(audit::kind::Print));
        w.findChild<QPushButton*>("cmdShow")->click();
        QCOMPARE(model->rowCount(), 2);
        kind->setCurrentIndex(0);
        w.findChild<QLineEdit*>("txtHospNum")->setText("0002");
        w.findChild<QPushButton*>("cmdShow")->click();
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->text(0, 7), QString("0002"));

        const QString csv = holder->filePath("audit.csv");
        FileDialog::setAnswerer([&](const FileDialog::Request&) { return csv; });
        w.findChild<QPushButton*>("cmdExport")->click();
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Any byte-order mark is removed before splitting. The two lines are the header and the
        // one row the current filter shows, so the export follows the filter.
        const QStringList lines = QString::fromUtf8(f.readAll()).remove(QChar(0xFEFF)).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[1].contains(",BOSS,E-001,DESK-1,print,Patient card,0002,ok,0,"));
        f.close();
        if (setup) {
            // User triggers are off only for the tampering and are re-enabled afterwards. The
            // UPDATE changes row 1 directly, as the superuser.
            setup->runScript("ALTER TABLE patient_data.tbaudittrail DISABLE TRIGGER USER; "
                             "UPDATE patient_data.tbaudittrail SET hospnum = '0009' WHERE auditid = 1; "
                             "ALTER TABLE patient_data.tbaudittrail ENABLE TRIGGER USER");
        } else {
            // Never over the database.
            FileDialog::setAnswerer([&](const FileDialog::Request&) { return holder->filePath("hospital.db"); });
            // An export aimed at the open database file is refused with a message naming it.
            w.findChild<QPushButton*>("cmdExport")->click();
            QVERIFY(MessageBox::history().last().text.contains("a file of the open hospital database"));
            // Dropping the no-update trigger lets the raw UPDATE change row 1.
            AuditedConnection::embeddedDatabase(shared.get())
                ->runScript(
                    "DROP TRIGGER trAuditTrailNoUpdate; UPDATE tbAuditTrail SET HospNum = '0009' WHERE AuditID = 1");
        }
        // With the filter cleared, Show reads every row again and rechecks the chain, which now
        // breaks at the altered row.
        w.findChild<QLineEdit*>("txtHospNum")->clear();
        w.findChild<QPushButton*>("cmdShow")->click();
        QVERIFY(w.findChild<QLabel*>("lblChain")->text().contains("BROKEN at row 1"));
    }

    // Rows taken off the end leave a chain that is whole as far as it goes: the window still says
    // the trail is broken, from the row this workstation saw written last.
    void aTrailCutShortIsNamedBroken()
    {
        // Three events are written, then every row after the first is deleted below.
        for (const char* hospNum : { "0001", "0002", "0003" })
            shared->recordEvent(audit::event::Print, "Patient card", hospNum);
        if (setup) {
            setup->runScript("ALTER TABLE patient_data.tbaudittrail DISABLE TRIGGER USER; "
                             "DELETE FROM patient_data.tbaudittrail WHERE auditid > 1; "
                             "ALTER TABLE patient_data.tbaudittrail ENABLE TRIGGER USER");
        } else {
            // The no-delete trigger is dropped so the raw DELETE goes through.
            EmbeddedConnection* db = AuditedConnection::embeddedDatabase(shared.get());
            db->runScript("DROP TRIGGER trAuditTrailNoDelete; DELETE FROM tbAuditTrail WHERE AuditID > 1");
        }
        frmAuditTrail w(shared.get());
        w.show();
        // Either wording of a shortened trail is accepted, as long as it also says BROKEN at a
        // row.
        const QString label = w.findChild<QLabel*>("lblChain")->text();
        QVERIFY2(
            label.contains("BROKEN at row") && (label.contains("cut short") || label.contains("taken from its end")),
            qPrintable(label));
    }

private:
    // Each call opens a new connection as the given login role on the test database. The
    // application name carries the workstation.
    std::unique_ptr<PostgresConnection> signOnAs(const QString& role)
    {
        PostgresLogon logon = server->logon(database);
        logon.user = role;
        logon.applicationName = QStringLiteral("Kinmora@DESK-1");
        return PostgresConnection::open(logon);
    }

    // 0 when the user signs on with the password; err::AccountDisabled, or err::LoginFailed for a
    // wrong password or a user the database no longer has.
    int signOnRefusal(const QString& userId, const QString& password)
    {
        // Embedded run: checkUser returns false for a wrong password. A disabled account surfaces
        // as a DbError whose number is returned.
        if (!setup) {
            try {
                return users::checkUser(*AuditedConnection::embeddedDatabase(shared.get()), userId, password)
                    ? 0
                    : err::LoginFailed;
            } catch (const DbError& e) {
                return e.number();
            }
        }
        // Server run: the role's catalog row is read through the superuser connection instead of
        // signing on over TCP.
        const Recordset role = setup->query(
            QStringLiteral(
                "SELECT rolcanlogin, coalesce(rolpassword, '') FROM pg_catalog.pg_authid WHERE rolname = ?1"),
            { serverusers::roleName(userId) });
        // No row means the role was removed or never made, which counts as a failed logon.
        if (role.eof())
            return err::LoginFailed;
        // A role that cannot log in is how a disabled account shows on the server.
        if (!role.field(0).toBool())
            return err::AccountDisabled;
        // coalesce turns a missing password into '', which verifierMatches rejects because it does
        // not split into three parts.
        return verifierMatches(role.field(1).toString(), password) ? 0 : err::LoginFailed;
    }

    // Reads the trail through setup on the server, otherwise through the embedded connection that
    // shared wraps.
    QList<AuditRecord> trail(const audit::Filter& filter = {})
    {
        if (setup)
            return audit::read(*setup, filter);
        return audit::read(*AuditedConnection::embeddedDatabase(shared.get()), filter);
    }

    std::unique_ptr<QTemporaryDir> holder; // a fresh folder for each test
    // The audited connection the windows use, signed on as BOSS; init makes a new one for each
    // test.
    std::unique_ptr<AuditedConnection> shared;
    // The server run: its database, and a superuser's connection that sets the test up.
    PostgresServer* server = nullptr;
    // Empty in the embedded run; cleanup uses it to know there is a server database to drop.
    QString database;
    // Superuser connection; it is non-null only in a server run, and the tests branch on that.
    std::unique_ptr<PostgresConnection> setup;
};

// QTEST_MAIN makes the QApplication that the widgets and modal dialogs need, then runs the slots
// with init and cleanup around each.
QTEST_MAIN(TestSecurityWindows)
#include "tst_security_windows.moc"
