// The sign-on component: the dialog driven as a clerk drives it, three failures, cancelling,
// and the first run that creates the embedded database with its first account.

#include "AppTestSupport.h"

#include "app/components/clsCurrentUser.h"
#include "app/components/frmNewDatabase.h"
#include "app/components/frmSignOn.h"
#include "common/PostgresServer.h"
#include "data/AuditTrail.h"
#include "data/AuditedConnection.h"
#include "data/DbError.h"
#include "data/EmbeddedOpener.h"
#include "data/FileCheck.h"
#include "data/PostgresAccounts.h"
#include "data/Statement.h"
#include "data/Users.h"
#include "data/hospital/HospitalSetup.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace kinmora;

namespace {

// One password shared by the accounts these tests create and the sign-ons that use them. The
// settings checks search the saved file for its UTF-8 bytes to show that it is never written
// there.
const QString kPassword = QStringLiteral("correct horse");

// Waits (at most ten seconds) until the test lets the background check go on.
void waitFor(const std::atomic<bool>& release)
{
    // Polls every 10 ms for at most 1000 rounds, which is about ten seconds. It returns the same
    // way whether `release` was set or the time ran out, so a test that never releases still goes
    // on instead of hanging.
    for (int i = 0; i < 1000 && !release; ++i)
        QThread::msleep(10);
}

// Reads the whole file as raw bytes. It returns an empty array when the file cannot be opened, so
// a missing file and an empty file look the same to a caller.
QByteArray contents(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Looks up a descendant widget by its object name at any depth. QVERIFY cannot be used in a
// function that returns a pointer, so a missing control ends the whole run through qFatal instead
// of failing a single test.
template <typename T> T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

} // namespace

// Sign-on tests. Each test function gets a fresh temporary folder from init(). The helpers build
// an embedded database, point a clsCurrentUser at it and drive the modal sign-on dialog from a
// zero-delay timer. That timer fires only once the dialog's own event loop is running.
class TestSignOn : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Lives inside the per-test temporary folder, so each test starts with no saved settings.
    QString settingsFile;
    // Sits in a "data" subfolder. Tests that create the database first make that folder with
    // mkpath.
    QString databaseFile;
    // Set by the timer callback in showMain only when the active modal widget turns out to be a
    // frmSignOn. It lets showMain fail a test in which ShowMain returned without showing the
    // dialog.
    bool ranModal = false;

    // Builds a ready embedded database with the default hospital setup and one account, CLERK with
    // employee code E-0042 and kPassword. The "data" folder must already exist, which is why each
    // caller runs mkpath first.
    void makeDatabase()
    {
        auto db = EmbeddedOpener::createFile(databaseFile);
        initializeHospitalDatabase(*db, HospitalSetup());
        users::addUser(
            *db, { QStringLiteral("CLERK"), QStringLiteral("Ana Reyes"), QStringLiteral("E-0042") }, kPassword);
    }

    // Changes only the backend and the file in the settings read back from the object, so every
    // other field loaded from the settings file stays as it was.
    std::unique_ptr<clsCurrentUser> component()
    {
        auto user = std::make_unique<clsCurrentUser>(settingsFile);
        SignOnSettings s = user->settings();
        s.backend = SignOnSettings::Backend::Embedded;
        s.databaseFile = databaseFile;
        user->setSettings(s);
        return user;
    }

    // Runs the interaction once the sign-on dialog is up, then ShowMain.
    void showMain(clsCurrentUser& user, std::function<void(frmSignOn*)> interact)
    {
        // Cleared so that a flag left over from an earlier showMain call cannot pass this one.
        ranModal = false;
        // A zero-delay timer fires only when an event loop runs. If ShowMain opens the dialog
        // modally, that happens inside the dialog's loop, so the callback finds the dialog as the
        // active modal widget.
        QTimer::singleShot(0, [this, interact] {
            auto* dialog = qobject_cast<frmSignOn*>(QApplication::activeModalWidget());
            // When some other widget is modal, or none is, the interaction is skipped, ranModal
            // stays false and the check after ShowMain fails.
            if (!dialog)
                return;
            ranModal = true;
            interact(dialog);
            // Closes a dialog that the interaction left open, so ShowMain returns and the test
            // cannot block in the modal loop.
            if (dialog->isVisible())
                dialog->reject();
        });
        // Does not return until the sign-on dialog has closed, by success, by rejection or after
        // too many failures.
        user.ShowMain();
        // This is the only proof that the interaction ran at all. Without it, a test whose dialog
        // never appeared would pass on its later checks alone.
        QVERIFY(ranModal);
    }

    // One attempt made the way a clerk makes it: both boxes filled, then OK clicked. The click is
    // handled synchronously, so the dialog's state can be checked on the next line.
    static void attempt(frmSignOn* d, const QString& userId, const QString& password)
    {
        child<QLineEdit>(d, "txtUserID")->setText(userId);
        child<QLineEdit>(d, "txtPassword")->setText(password);
        child<QPushButton>(d, "cmdOK")->click();
    }

private slots:
    // Qt Test calls this before every test function. Replacing the unique_ptr deletes the previous
    // temporary folder with all its files.
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        settingsFile = dir->filePath(QStringLiteral("Kinmora.conf"));
        databaseFile = dir->filePath(QStringLiteral("data/hospital.db"));
        // Message boxes take their answers from MessageBox::queueAnswer instead of waiting for a
        // person. The history cleared on the next line then counts only this test's boxes.
        MessageBox::setScripted(true);
        MessageBox::clearHistory();
    }

    // Drives the dialog with key events instead of setText, so focus movement and Return handling
    // are checked as a clerk meets them.
    void signOnByKeyboard()
    {
        // EmbeddedOpener::createFile in makeDatabase needs the folder to exist already.
        QDir().mkpath(dir->filePath(QStringLiteral("data")));
        makeDatabase();
        auto user = component();
        showMain(*user, [](frmSignOn* d) {
            auto* id = child<QLineEdit>(d, "txtUserID");
            auto* password = child<QLineEdit>(d, "txtPassword");
            // QTRY_VERIFY keeps processing events while it polls, because focus can arrive only
            // after the dialog has been shown.
            QTRY_VERIFY(id->hasFocus());
            QTest::keyClicks(id, QStringLiteral("clerk"));
            // Enter with no password yet moves on to the password; it is no attempt.
            QTest::keyClick(id, Qt::Key_Return);
            // Return in the ID box with the password still empty only moves focus on; the checks
            // below prove that no attempt was counted.
            QTRY_VERIFY(password->hasFocus());
            QVERIFY(d->isVisible());
            QCOMPARE(d->failedAttempts(), 0);
            QVERIFY(child<QLabel>(d, "lblMessage")->text().isEmpty());
            // The password box masks what is typed.
            QCOMPARE(password->echoMode(), QLineEdit::Password);
            QTest::keyClicks(password, kPassword);
            QTest::keyClick(password, Qt::Key_Return);
            // With both boxes filled, Return in the password box submits, and the right password
            // closes the dialog.
            QVERIFY(!d->isVisible());
        });
        QVERIFY(user->Connected());
        QCOMPARE(user->userid(), QStringLiteral("CLERK"));
        QCOMPARE(user->EmployeeCode(), QStringLiteral("E-0042"));
        // On the embedded backend the server name reads "(local)" and there is no server password.
        QCOMPARE(user->ServerName(), QStringLiteral("(local)"));
        QVERIFY(user->serverpassword().isEmpty());
        QVERIFY(user->LastError().isEmpty());
        // The connection string for the embedded file carries the same "(local)" server name.
        QVERIFY(user->sqlconnection()->connectionString().contains(QStringLiteral("Server=(local);")));

        // Where the database is, remembered for the next run; the password never written.
        QFile f(settingsFile);
        // The settings file must already exist at this point: a successful sign-on writes it.
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray saved = f.readAll();
        // Searches the raw saved bytes for the UTF-8 form of the password.
        QVERIFY(!saved.contains(kPassword.toUtf8()));
        // Read back through SignOnSettings::load, the same path the next run takes.
        QCOMPARE(SignOnSettings::load(settingsFile).databaseFile, databaseFile);
    }

    // The note that the database does not exist follows the file box.
    void missingDatabaseNoteGoesOnceAFileIsTyped()
    {
        QDir().mkpath(dir->filePath(QStringLiteral("data")));
        makeDatabase();
        auto user = component();
        SignOnSettings s = user->settings();
        // Points the settings at a file that does not exist while the real database sits next to
        // it, so the dialog opens showing the note.
        s.databaseFile = dir->filePath(QStringLiteral("data/elsewhere.db"));
        user->setSettings(s);
        showMain(*user, [this](frmSignOn* d) {
            auto* message = child<QLabel>(d, "lblMessage");
            auto* file = child<QLineEdit>(d, "txtDatabaseFile");
            // The note is there as soon as the dialog opens, before anything has been typed.
            QVERIFY(message->text().contains(QStringLiteral("does not exist yet")));
            // Typing the path of the existing file clears the note at once, with no click, so the
            // label follows each change of the box's text.
            file->setText(databaseFile);
            QVERIFY(message->text().isEmpty());
            // Typing a path that does not exist brings the note back.
            file->setText(dir->filePath(QStringLiteral("data/nowhere.db")));
            QVERIFY(message->text().contains(QStringLiteral("does not exist yet")));
        });
    }

    // User IDs are kept as they were added, in any case: the sign-on compares them without regard
    // to letter case, so "nurse.ana" added in lower case signs on as typed in capitals.
    void userIdsCompareWithoutCase()
    {
        // The account is added with its ID in lower case. The connection is closed at the end of
        // the inner block, before component() opens the file again.
        QDir().mkpath(dir->filePath(QStringLiteral("data")));
        makeDatabase();
        {
            auto db = EmbeddedOpener::openFile(databaseFile);
            users::addUser(
                *db, { QStringLiteral("nurse.ana"), QStringLiteral("Ana Cruz"), QStringLiteral("E-0043") }, kPassword);
        }
        auto user = component();
        // Typed in capitals. The employee code checked below shows that this account signed on,
        // not CLERK.
        showMain(*user, [](frmSignOn* d) { attempt(d, QStringLiteral("NURSE.ANA"), kPassword); });
        QVERIFY(user->Connected());
        QCOMPARE(user->EmployeeCode(), QStringLiteral("E-0043"));
    }

    // Three failures in a row close the dialog, and the component is left with no connection.
    void threeFailuresEndTheSignOn()
    {
        QDir().mkpath(dir->filePath(QStringLiteral("data")));
        makeDatabase();
        auto user = component();
        showMain(*user, [](frmSignOn* d) {
            attempt(d, QStringLiteral("CLERK"), QStringLiteral("wrong one"));
            QVERIFY(d->isVisible());
            // After the first failure the message counts what is left: three allowed minus one
            // used gives "2 more attempts".
            QVERIFY(child<QLabel>(d, "lblMessage")->text().contains(QStringLiteral("2 more attempts")));
            // The password box is cleared after each failure, so the next try starts empty.
            QVERIFY(child<QLineEdit>(d, "txtPassword")->text().isEmpty());
            // An unknown user ID with the right password counts as a failure just as a wrong
            // password does.
            attempt(d, QStringLiteral("NOBODY"), kPassword);
            QVERIFY(d->isVisible());
            attempt(d, QStringLiteral("CLERK"), QStringLiteral("wrong two"));
            // The third failure closes the dialog without any cancel.
            QVERIFY(!d->isVisible());
            QCOMPARE(d->failedAttempts(), 3);
        });
        QVERIFY(!user->Connected());
        QVERIFY(!user->sqlconnection());
        // LastError names the user of the last attempt, CLERK. The unknown ID from the second
        // attempt does not show here.
        QCOMPARE(user->LastError(), QStringLiteral("Login failed for user 'CLERK'."));
    }

    // Two cases of Escape: without an attempt LastError stays empty, and after one failure it
    // keeps that failure's message. Escape does not clear the last error.
    void cancelling_data()
    {
        QTest::addColumn<bool>("failFirst");
        QTest::addColumn<QString>("lastError");
        QTest::newRow("straight away") << false << QString();
        QTest::newRow("after a failure") << true << QStringLiteral("Login failed for user 'CLERK'.");
    }
    void cancelling()
    {
        QFETCH(bool, failFirst);
        QFETCH(QString, lastError);
        QDir().mkpath(dir->filePath(QStringLiteral("data")));
        makeDatabase();
        auto user = component();
        showMain(*user, [failFirst](frmSignOn* d) {
            // The single failure leaves the dialog open with attempts to spare, so Escape is still
            // what closes it.
            if (failFirst)
                attempt(d, QStringLiteral("CLERK"), QStringLiteral("wrong"));
            // QDialog treats Escape as reject, even when the key is pressed in a child line edit.
            QTest::keyClick(child<QLineEdit>(d, "txtUserID"), Qt::Key_Escape);
            QVERIFY(!d->isVisible());
        });
        QVERIFY(!user->Connected());
        QCOMPARE(user->LastError(), lastError);
    }

    // First run: the database does not exist; the dialog offers to create it with the training
    // data and a first account, then that account is signed on.
    void firstRunCreatesTheDatabase()
    {
        auto user = component();
        // Set inside the nested timer, which runs in the new-database dialog's own modal loop. It
        // is read only after ShowMain returns.
        bool created = false;
        showMain(*user, [&](frmSignOn* d) {
            // The missing database is noted on opening, before any attempt.
            QVERIFY(child<QLabel>(d, "lblMessage")->text().contains(QStringLiteral("does not exist")));
            // Queued before OK is clicked. It fires in the next event loop to run, which is the
            // new-database dialog's modal loop once the Yes answer below has been given.
            QTimer::singleShot(0, [&] {
                QDialog* n = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                // If this check fails, the lambda returns early, created stays false and the
                // QVERIFY(created) after ShowMain fails.
                QVERIFY(n && n->objectName() == QLatin1String("frmNewDatabase"));
                // Option 1 is the training data. That is shown by the training hospital name it
                // fills in, checked in newDatabaseNamesTheHospital.
                child<QRadioButton>(n, "optData(1)")->setChecked(true);
                child<QLineEdit>(n, "txtNewUserID")->setText(QStringLiteral("admin"));
                child<QLineEdit>(n, "txtNewName")->setText(QStringLiteral("Rosa Dimaano"));
                child<QLineEdit>(n, "txtNewEmployeeCode")->setText(QStringLiteral("E-0001"));
                child<QLineEdit>(n, "txtNewPassword")->setText(QStringLiteral("longenough1"));
                // The passwords differ on purpose. The first OK must be refused with a message and
                // must leave no file on disk.
                child<QLineEdit>(n, "txtNewPasswordAgain")->setText(QStringLiteral("longenough2"));
                child<QPushButton>(n, "cmdOK")->click();
                QCOMPARE(child<QLabel>(n, "lblMessage")->text(), QStringLiteral("The two passwords do not match."));
                QVERIFY(!QFile::exists(databaseFile));
                child<QLineEdit>(n, "txtNewPassword")->setText(QStringLiteral("longenough1"));
                child<QLineEdit>(n, "txtNewPasswordAgain")->setText(QStringLiteral("longenough1"));
                child<QPushButton>(n, "cmdOK")->click();
                // The dialog closes only when the database and account were made, so its
                // visibility stands for success.
                created = !n->isVisible();
            });
            // The answer must be queued before OK is clicked, because the click asks the Yes/No
            // question synchronously.
            MessageBox::queueAnswer(MessageBox::Answer::Yes);
            child<QPushButton>(d, "cmdOK")->click();
            QVERIFY(!d->isVisible());
        });
        QVERIFY(created);
        // Only the single Yes/No question was asked. The mismatch was reported in the dialog's
        // label, not in a box.
        QCOMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history().first().buttons, MessageBox::Buttons::YesNo);
        QVERIFY(user->Connected());
        QCOMPARE(user->userid(), QStringLiteral("admin"));
        QCOMPARE(user->EmployeeCode(), QStringLiteral("E-0001"));

        auto db = EmbeddedOpener::openFile(databaseFile);
        // The account was typed in lower case and is checked in capitals, so the check ignores
        // letter case here too.
        QVERIFY(users::checkUser(*db, QStringLiteral("ADMIN"), QStringLiteral("longenough1")));
        // Choosing the training data loads 1000 rows into tbMaster and exactly one row of hospital
        // information.
        QCOMPARE(db->query(QStringLiteral("SELECT COUNT(*) FROM tbMaster")).field(0).toInt(), 1000);
        QCOMPARE(db->query(QStringLiteral("SELECT COUNT(*) FROM tbHospitalInfo")).field(0).toInt(), 1);
        // The training set keeps its fictional hospital, filled in when it was chosen.
        QCOMPARE(hospitalIdentity(*db).name, QString::fromLatin1(HospitalSetup::TrainingHospitalName));
    }

    // An empty database is the hospital's own: its name and address are asked for and printed.
    void newDatabaseNamesTheHospital()
    {
        QDir().mkpath(dir->filePath(QStringLiteral("data")));
        auto user = component();
        // The form is built directly and shown without a modal loop, so the test can drive it
        // without a timer.
        frmNewDatabase n(*user, false);
        n.show();
        auto* name = child<QLineEdit>(&n, "txtHospitalName");
        auto* address = child<QLineEdit>(&n, "txtHospitalAddress");
        // The name starts empty before any kind of data is chosen.
        QVERIFY(name->text().isEmpty());
        child<QRadioButton>(&n, "optData(1)")->setChecked(true);
        // Choosing the training data fills in the name of the training set's hospital.
        QCOMPARE(name->text(), QString::fromLatin1(HospitalSetup::TrainingHospitalName));
        child<QRadioButton>(&n, "optData(0)")->setChecked(true);
        // Going back to an empty database clears both the name and the address, so no training
        // details remain for a real hospital.
        QVERIFY(name->text().isEmpty());
        QVERIFY(address->text().isEmpty());

        child<QLineEdit>(&n, "txtNewUserID")->setText(QStringLiteral("admin"));
        child<QLineEdit>(&n, "txtNewName")->setText(QStringLiteral("Rosa Dimaano"));
        child<QLineEdit>(&n, "txtNewEmployeeCode")->setText(QStringLiteral("E-0001"));
        child<QLineEdit>(&n, "txtNewPassword")->setText(kPassword);
        child<QLineEdit>(&n, "txtNewPasswordAgain")->setText(kPassword);
        // OK with no hospital name is refused, and the message says what to enter. The account
        // fields are all valid at this point, so only the missing hospital details can cause the
        // refusal.
        child<QPushButton>(&n, "cmdOK")->click();
        QVERIFY(child<QLabel>(&n, "lblMessage")->text().startsWith(QStringLiteral("Enter the hospital's name")));
        // Nothing is created on a refused OK.
        QVERIFY(!QFile::exists(databaseFile));

        name->setText(QStringLiteral("SAN ROQUE DOCTORS HOSPITAL"));
        address->setText(QStringLiteral("45 MABINI STREET, LIPA CITY"));
        child<QLineEdit>(&n, "txtNewPassword")->setText(kPassword);
        child<QLineEdit>(&n, "txtNewPasswordAgain")->setText(kPassword);
        child<QPushButton>(&n, "cmdOK")->click();
        // The accepted result means the database was created. The identity is then read back from
        // the new file.
        QCOMPARE(n.result(), int(QDialog::Accepted));
        auto db = EmbeddedOpener::openFile(databaseFile);
        const HospitalIdentity hospital = hospitalIdentity(*db);
        QCOMPARE(hospital.name, QStringLiteral("SAN ROQUE DOCTORS HOSPITAL"));
        QCOMPARE(hospital.address, QStringLiteral("45 MABINI STREET, LIPA CITY"));
    }

    // Answering No to creating the database is not a failed attempt: the dialog stays open with no
    // attempts counted and no file made.
    void firstRunDeclined()
    {
        auto user = component();
        showMain(*user, [](frmSignOn* d) {
            MessageBox::queueAnswer(MessageBox::Answer::No);
            attempt(d, QStringLiteral("CLERK"), kPassword);
            QVERIFY(d->isVisible());
            QCOMPARE(d->failedAttempts(), 0);
        });
        QVERIFY(!user->Connected());
        QVERIFY(!QFile::exists(databaseFile));
    }

    // The Server backend with an empty server name opens the dialog on option 1. That option
    // disables the file box.
    void serverWithoutANameIsAFailedAttempt()
    {
        auto user = component();
        SignOnSettings s = user->settings();
        s.backend = SignOnSettings::Backend::Server;
        s.server.clear();
        user->setSettings(s);
        showMain(*user, [](frmSignOn* d) {
            QVERIFY(child<QRadioButton>(d, "optDatabase(1)")->isChecked());
            QVERIFY(!child<QLineEdit>(d, "txtDatabaseFile")->isEnabled());
            attempt(d, QStringLiteral("sa"), QStringLiteral("secret12"));
            // The missing name is counted as a failed attempt even though no connection was tried.
            QCOMPARE(d->failedAttempts(), 1);
            QVERIFY(
                child<QLabel>(d, "lblMessage")->text().startsWith(QStringLiteral("Enter the name of the SQL Server.")));
        });
        QVERIFY(!user->Connected());
    }

    // The third road: a PostgreSQL server by host, port and database, remembered for the next run.
    void signOnToAPostgresServerAndRememberIt()
    {
        test::PostgresServer* server = test::PostgresServer::shared();
        KINMORA_QREQUIRE_POSTGRES(server);
        const QString database = server->createDatabase();
        const PostgresLogon logon = server->logon(database);
        auto user = component();
        showMain(*user, [&](frmSignOn* d) {
            // Option 2 is the PostgreSQL road. Its boxes stay disabled until it is chosen.
            auto* road = child<QRadioButton>(d, "optDatabase(2)");
            QVERIFY(!child<QLineEdit>(d, "txtPgHost")->isEnabled());
            road->click();
            QVERIFY(child<QLineEdit>(d, "txtPgHost")->isEnabled());
            QVERIFY(!child<QLineEdit>(d, "txtDatabaseFile")->isEnabled());
            QVERIFY(!child<QLineEdit>(d, "txtServer")->isEnabled());
            // The port box starts at 5432 even before a host is entered.
            QCOMPARE(child<QLineEdit>(d, "txtPgPort")->text(), QStringLiteral("5432"));
            child<QLineEdit>(d, "txtPgHost")->setText(logon.host);
            child<QLineEdit>(d, "txtPgPort")->setText(QString::number(logon.port));
            // A database the server does not have is a failed attempt that says so.
            child<QLineEdit>(d, "txtPgDatabase")->setText(QStringLiteral("no_such_hospital"));
            // The password's text is not what this step checks. The database name is.
            attempt(d, logon.user, QStringLiteral("any password"));
            QCOMPARE(d->failedAttempts(), 1);
            // The message names the database that was asked for. On failure, QVERIFY2 prints the
            // whole message.
            QVERIFY2(child<QLabel>(d, "lblMessage")->text().contains(QStringLiteral("no_such_hospital")),
                qPrintable(child<QLabel>(d, "lblMessage")->text()));
            child<QLineEdit>(d, "txtPgDatabase")->setText(database);
            attempt(d, logon.user, QStringLiteral("any password"));
            QVERIFY(!d->isVisible());
        });
        QVERIFY2(user->Connected(), qPrintable(user->LastError()));
        QCOMPARE(user->userid(), logon.user);
        // The connection string shows that the PostgreSQL driver is in use.
        QVERIFY(user->sqlconnection()->connectionString().contains(QStringLiteral("Driver=PostgreSQL;")));
        // The program's statements run on the server.
        QCOMPARE(user->sqlconnection()
                     ->open(QStringLiteral("PATIENT_DATA..sp_Card_MasterSearch 'NOBODY','','','', '0'"))
                     .eof(),
            true);

        // The road, host, port and database are saved for the next run, and the password text
        // appears nowhere in the file.
        const SignOnSettings saved = SignOnSettings::load(settingsFile);
        QCOMPARE(saved.backend, SignOnSettings::Backend::Postgres);
        QCOMPARE(saved.pgHost, logon.host);
        QCOMPARE(saved.pgPort, logon.port);
        QCOMPARE(saved.pgDatabase, database);
        QFile f(settingsFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(!f.readAll().contains("any password"));

        // The next run opens on the same road, with the same server.
        clsCurrentUser again(settingsFile);
        showMain(again, [&](frmSignOn* d) {
            QVERIFY(child<QRadioButton>(d, "optDatabase(2)")->isChecked());
            QCOMPARE(child<QLineEdit>(d, "txtPgHost")->text(), logon.host);
            QCOMPARE(child<QLineEdit>(d, "txtPgDatabase")->text(), database);
            // A host left empty is a failed attempt that says what is missing.
            child<QLineEdit>(d, "txtPgHost")->clear();
            attempt(d, logon.user, QStringLiteral("any password"));
            QCOMPARE(d->failedAttempts(), 1);
            QVERIFY(child<QLabel>(d, "lblMessage")->text().startsWith(QStringLiteral("Enter the host name")));
        });
        // The connection is closed before the drop, because PostgreSQL refuses to drop a database
        // that still has sessions.
        user.reset();
        server->dropDatabase(database);
    }

    // Without a CA file TLS is used when the server offers it, and a server that offers none is
    // still reached; with one (PgCaFile) nothing is sent to a server that does not speak TLS. A
    // stand-in on 127.0.0.1 answers the client's TLS request with "no" and notes whether the
    // log-on that would follow in the clear arrives.
    void aCaFileRefusesAServerWithoutTls()
    {
        // The same exchange runs first without a CA file and then with one, so only the CA setting
        // differs between the two rounds.
        for (const bool withCa : { false, true }) {
            const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
            // Port 0 in a zeroed address lets the system pick a free port on loopback. getsockname
            // then reads back the port that was chosen.
            sockaddr_in address {};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            QVERIFY(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
            socklen_t length = sizeof address;
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
            QVERIFY(::listen(listener, 4) == 0);
            // Both flags are written by the listening thread and read by this one only after join,
            // so atomics are enough to share them.
            std::atomic<bool> tlsAsked { false };
            std::atomic<bool> logOnInClear { false };
            std::thread standIn([&] {
                // accept blocks until the client connects. It returns a negative value when the
                // shutdown below ends the listener first, and the thread then just returns.
                const int c = ::accept(listener, nullptr, nullptr);
                if (c < 0)
                    return;
                unsigned char request[8];
                // MSG_WAITALL waits for all eight opening bytes. When bytes 4 and 5 match, the
                // opening counts as the client's TLS request.
                if (::recv(c, request, sizeof request, MSG_WAITALL) == 8 && request[4] == 0x04 && request[5] == 0xd2)
                    tlsAsked = true;
                ::send(c, "N", 1, 0);
                // A five-second receive time-out keeps the thread from waiting forever when the
                // client, as expected with a CA file, sends nothing more.
                timeval wait { 5, 0 };
                ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
                unsigned char next[8];
                // Any byte after the refusal means the client went on with its log-on in the
                // clear.
                if (::recv(c, next, sizeof next, 0) > 0)
                    logOnInClear = true;
                ::close(c);
            });
            SignOnSettings s;
            s.backend = SignOnSettings::Backend::Postgres;
            s.pgHost = QStringLiteral("127.0.0.1");
            // sin_port is in network byte order, so ntohs gives the port number the settings need.
            s.pgPort = ntohs(address.sin_port);
            // The path names a file this test never writes.
            s.pgCaFile = withCa ? dir->filePath(QStringLiteral("hospital-ca.pem")) : QString();
            s.save(settingsFile);
            clsCurrentUser user(settingsFile);
            // A new object reading the saved file returns the same CA path, so the setting
            // survives a save and a load.
            QCOMPARE(user.settings().pgCaFile, s.pgCaFile);
            // Both rounds fail to sign on, since the listening thread never completes a log-on.
            QVERIFY(!user.signOn(QStringLiteral("clerk"), QStringLiteral("secret")));
            ::shutdown(listener, SHUT_RDWR);
            standIn.join();
            ::close(listener);
            // The client asked for TLS in both rounds, with and without a CA file.
            QVERIFY(tlsAsked);
            // A log-on followed the refusal only when no CA file was set.
            QCOMPARE(logOnInClear.load(), !withCa);
            if (withCa)
                QVERIFY2(user.LastError().contains(QStringLiteral("SSL")), qPrintable(user.LastError()));
        }
    }

    // A real server with TLS, its certificate signed by a certificate authority made here: with the
    // CA file (PgCaFile) the sign-on checks the certificate and the name it is made out for, and
    // the connection is encrypted; a certificate of another authority, or for another name, is
    // refused before the log-on is sent. Without a CA file TLS is still used when offered.
    void aRealTlsServerIsCheckedAgainstTheCaFile()
    {
        // OpenSSL is needed to make the certificates. Without it the test is skipped, not failed.
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        if (openssl.isEmpty())
            QSKIP("openssl is not installed: the test of a server's TLS certificate is skipped.");
        QTemporaryDir pki;
        // Runs one OpenSSL command in the PKI folder with its output merged and a two-minute
        // limit. It returns an empty string on success and OpenSSL's output otherwise, so each
        // QCOMPARE against an empty string shows why a step failed.
        const auto make = [&](const QStringList& args) {
            QProcess p;
            p.setWorkingDirectory(pki.path());
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(openssl, args);
            const bool done = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
            return done ? QString() : QString::fromLocal8Bit(p.readAll());
        };
        // Two self-signed authorities, valid for two days and with unencrypted keys (-nodes). Only
        // "ca" signs the server's certificate; "other-ca" is the wrong trust root in one case.
        for (const char* authority : { "ca", "other-ca" })
            QCOMPARE(make({ "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                         QStringLiteral("/CN=Kinmora test %1").arg(QLatin1String(authority)), "-keyout",
                         QStringLiteral("%1.key").arg(QLatin1String(authority)), "-out",
                         QStringLiteral("%1.pem").arg(QLatin1String(authority)) }),
                QString());
        // A server key and a signing request for the name localhost.
        QCOMPARE(make({ "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-keyout", "server.key",
                     "-out", "server.csr" }),
            QString());
        // The certificate carries localhost as a subjectAltName, which hostname checking looks at.
        QFile names(pki.filePath(QStringLiteral("names.ext")));
        QVERIFY(names.open(QIODevice::WriteOnly));
        names.write("subjectAltName = DNS:localhost\n");
        names.close();
        // -CAcreateserial writes the serial file the signing needs on first use.
        QCOMPARE(make({ "x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                     "-days", "2", "-extfile", "names.ext", "-out", "server.crt" }),
            QString());

        QString why;
        // On failure, `why` holds the reason. It is a skip when no PostgreSQL is installed and a
        // failure otherwise.
        auto server = test::PostgresServer::startWithTls(
            pki.filePath(QStringLiteral("server.crt")), pki.filePath(QStringLiteral("server.key")), &why);
        if (!server) {
            if (test::PostgresServer::absent())
                QSKIP(qPrintable(why));
            QFAIL(qPrintable(why));
        }
        const QString database = server->createDatabase();
        // The watcher connects through the server's local socket. pg_stat_activity reports no
        // client address for it, so the query below leaves it out.
        auto watcher = server->connect(QStringLiteral("postgres")); // through the server's socket
        const struct
        {
            const char* name;
            const char* host;
            const char* caFile;
            const char* said; // nullptr: signs on
        } cases[] = {
            { "the hospital's authority", "localhost", "ca.pem", nullptr },
            { "another authority", "localhost", "other-ca.pem", "not signed by the certificate authority" },
            { "another name", "127.0.0.1", "ca.pem", "made out for another name" },
            { "no CA file", "localhost", "", nullptr },
        };
        for (const auto& c : cases) {
            // The count of "connection authorized" lines before this case lets a refusal prove
            // that it reached no log-on.
            const qsizetype logOnsBefore = server->serverLog().count(QStringLiteral("connection authorized"));
            SignOnSettings s;
            s.backend = SignOnSettings::Backend::Postgres;
            s.pgHost = QLatin1String(c.host);
            s.pgPort = server->tcpPort();
            s.pgDatabase = database;
            // Tests the first character, so an empty string means no CA file.
            s.pgCaFile = *c.caFile ? pki.filePath(QLatin1String(c.caFile)) : QString();
            s.save(settingsFile);
            clsCurrentUser user(settingsFile);
            const bool on = user.signOn(QStringLiteral("kinmora"), QStringLiteral("any password"));
            // The sign-on succeeds exactly in the cases with no expected refusal text.
            QVERIFY2(on == !c.said, c.name);
            if (on) {
                // The server's own view: every log-on from the network to that database is encrypted.
                const Recordset tls = watcher->query(
                    QStringLiteral("SELECT count(*), count(*) FILTER (WHERE s.ssl) FROM pg_stat_ssl s JOIN "
                                   "pg_stat_activity a USING (pid) WHERE a.datname = ?1 AND a.client_addr IS NOT NULL"),
                    { database });
                // At least one network session is open on the test database, and every one of them
                // uses TLS, including the case without a CA file.
                QVERIFY2(tls.field(0).toInt() >= 1, c.name);
                QVERIFY2(tls.field(1).toInt() == tls.field(0).toInt(), c.name);
            } else {
                // A refusal says why and also that no credentials were sent.
                QVERIFY2(user.LastError().contains(QLatin1String(c.said)), qPrintable(user.LastError()));
                QVERIFY2(user.LastError().contains(QStringLiteral("No user name or password was sent")),
                    qPrintable(user.LastError()));
                // The server never received a log-on: the refusal came before it.
                QCOMPARE(server->serverLog().count(QStringLiteral("connection authorized")), logOnsBefore);
            }
        }
        // kinmora-admin checks the certificate as psql does, by PGSSLMODE and PGSSLROOTCERT: the
        // administrator's log-on goes to the hospital's server only.
        for (const auto& c : cases) {
            // Cases without a CA file are skipped, since verify-full needs a root certificate.
            if (!*c.caFile)
                continue;
            QProcess tool;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("PGUSER"), QStringLiteral("kinmora"));
            env.insert(QStringLiteral("PGSSLMODE"), QStringLiteral("verify-full"));
            env.insert(QStringLiteral("PGSSLROOTCERT"), pki.filePath(QLatin1String(c.caFile)));
            tool.setProcessEnvironment(env);
            tool.start(QStringLiteral(KINMORA_ADMIN),
                { "--server",
                    QStringLiteral("postgresql://%1:%2/%3")
                        .arg(QLatin1String(c.host))
                        .arg(server->tcpPort())
                        .arg(database),
                    "user", "list" });
            // A sixty-second limit. Its exit code must be 0 exactly when the case expects success,
            // and its error output must name the same reason the sign-on gave.
            QVERIFY(tool.waitForFinished(60000));
            const QString said = QString::fromLocal8Bit(tool.readAllStandardError());
            QVERIFY2((tool.exitCode() == 0) == !c.said, qPrintable(said));
            if (c.said)
                QVERIFY2(said.contains(QLatin1String(c.said)), qPrintable(said));
        }
        // The watcher's connection is closed before the server it belongs to is stopped.
        watcher.reset();
        server.reset();
    }

    // On a server the server counts the failed sign-ons: the desk reports each one through the
    // server's sign-on check (a role of its own, its password in a passfile), and the fifth makes
    // the account wait for every client. A disabled account's right password counts nothing, and
    // an administrator's enable ends a wait.
    void aServerCountsFailedSignOnsAndMakesTheAccountWait()
    {
        // The shared server requires passwords only for this test, and the scope guard below turns
        // that off again even when a check ends the test early.
        test::PostgresServer* server = test::PostgresServer::shared();
        KINMORA_QREQUIRE_POSTGRES(server);
        const QString database = server->createDatabase();
        const PostgresLogon logon = server->logon(database);
        auto admin = server->connect(database);
        const QString right = QStringLiteral("quiet harbor 27");
        serverusers::addUser(*admin, users::User { "LockClerk", "L Clerk", "E-LOCK", false }, right);
        // The passfile lives in the per-test folder and holds only the sign-on role's line.
        const QString passFile = dir->filePath(QStringLiteral("signon.pgpass"));
        // Writes one passfile line of the form host:port:database:user:password, with wildcards
        // for the first three fields.
        const auto writePassFile = [&](const QString& password) {
            QFile f(passFile);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QStringLiteral("*:*:*:%1:%2\n").arg(serverusers::SignOnRole, password).toUtf8());
            f.close();
            // libpq ignores a passfile that group or others can read, so only the owner may read
            // and write it.
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        };
        // The sign-on role gets a new password, and the desk's passfile is given that password.
        writePassFile(serverusers::renewSignOnPassword(*admin));
        server->requirePasswords(true);
        // Runs when the test function leaves by any path, so later tests find the server accepting
        // connections without passwords again.
        const auto trustAgain = qScopeGuard([&] { server->requirePasswords(false); });
        SignOnSettings s;
        s.backend = SignOnSettings::Backend::Postgres;
        s.pgHost = logon.host;
        s.pgPort = logon.port;
        s.pgDatabase = database;
        s.pgPassFile = passFile;
        s.save(settingsFile);
        // Sums the failures of every account. coalesce gives 0 when the table has no rows.
        const auto failures = [&] {
            return admin
                ->query(QStringLiteral("SELECT coalesce(sum(failures), 0) FROM patient_data.tbkinmorasignonfailures"))
                .field(0)
                .toInt();
        };
        // Connects as the account straight to the server, not through the desk. It returns 0 on
        // success or the DbError number on refusal.
        const auto directLogOn = [&](const QString& password) {
            PostgresLogon direct = logon;
            direct.user = QStringLiteral("lockclerk");
            direct.password = password;
            try {
                PostgresConnection::open(direct);
                return 0;
            } catch (const DbError& e) {
                return e.number();
            }
        };

        clsCurrentUser desk(settingsFile);
        // Alternates the spelling (odd rounds "LockClerk", even rounds "LOCKCLERK"). The total
        // checked below shows that every spelling is counted on the same account.
        for (int i = 1; i <= users::FailuresBeforeLockout; ++i) {
            QVERIFY(!desk.signOn(i % 2 ? QStringLiteral("LockClerk") : QStringLiteral("LOCKCLERK"), "wrong password"));
            QCOMPARE(desk.lastErrorNumber(), int(err::LoginFailed));
        }
        QCOMPARE(failures(), users::FailuresBeforeLockout);
        // The right password now waits, at the desk and from any other client.
        QVERIFY(!desk.signOn(QStringLiteral("lockclerk"), right));
        QCOMPARE(desk.lastErrorNumber(), int(err::AccountLocked));
        QVERIFY2(desk.LastError().startsWith(QStringLiteral("Too many failed sign-ons for lockclerk. Try again in ")),
            qPrintable(desk.LastError()));
        // The server refuses the right password from any other client too, not only at the desk.
        QCOMPARE(directLogOn(right), int(err::LoginFailed));
        // The stored account shows the full count and a lock time.
        const std::optional<users::Account> seen = serverusers::findUser(*admin, QStringLiteral("LOCKCLERK"));
        QVERIFY(seen && seen->failures == users::FailuresBeforeLockout && seen->lockedUntil.isValid());
        // The trail holds each attempt under the user ID typed, from this desk.
        QStringList attempts;
        // The locked attempt is also recorded as a failed sign-on, which is why the list below has
        // one row more than the limit: five login failures and then one with a different error
        // number.
        for (const AuditRecord& r : audit::read(*admin))
            if (r.event == audit::event::SignOnFailed)
                attempts << QStringLiteral("%1 %2 %3").arg(r.userId).arg(r.errorNumber).arg(r.workstation);
        // Every attempt came from this machine, so all rows share its workstation name.
        const QString desk1 = audit::workstationName();
        QCOMPARE(attempts,
            QStringList({ "LockClerk 18456 " + desk1, "LOCKCLERK 18456 " + desk1, "LockClerk 18456 " + desk1,
                "LOCKCLERK 18456 " + desk1, "LockClerk 18456 " + desk1, "lockclerk 50202 " + desk1 }));

        // The wait over, the right password signs on and the count starts again.
        admin->exec(
            QStringLiteral("UPDATE patient_data.tbkinmorasignonfailures SET lockeduntil = '2000-01-01 00:00+00'"));
        QVERIFY2(desk.signOn(QStringLiteral("LockClerk"), right), qPrintable(desk.LastError()));
        // A successful sign-on resets the count to zero and lets direct log-ons through again.
        QCOMPARE(failures(), 0);
        QCOMPARE(directLogOn(right), 0);

        // A disabled account's right password is refused as disabled and counts nothing; its
        // wrong ones still count. Enabling it ends a wait at once.
        serverusers::setDisabled(*admin, QStringLiteral("LockClerk"), true);
        clsCurrentUser another(settingsFile);
        QVERIFY(!another.signOn(QStringLiteral("LockClerk"), right));
        QCOMPARE(another.lastErrorNumber(), int(err::AccountDisabled));
        // The right password on a disabled account adds nothing to the count.
        QCOMPARE(failures(), 0);
        for (int i = 1; i <= users::FailuresBeforeLockout; ++i)
            QVERIFY(!another.signOn(QStringLiteral("LockClerk"), "wrong password"));
        // After the wrong passwords the account waits again, and the right password is refused
        // even directly.
        QCOMPARE(directLogOn(right), int(err::LoginFailed));
        serverusers::setDisabled(*admin, QStringLiteral("LockClerk"), false);
        // Enabling the account ends the wait, so the right password signs on at once.
        QVERIFY2(another.signOn(QStringLiteral("LockClerk"), right), qPrintable(another.LastError()));

        // A desk without the check's password sends no user's password and counts nothing.
        writePassFile(QStringLiteral("not the password"));
        clsCurrentUser stranger(settingsFile);
        QVERIFY(!stranger.signOn(QStringLiteral("LockClerk"), "wrong password"));
        QVERIFY2(stranger.LastError().contains(QStringLiteral("did not let this desk report failed sign-ons")),
            qPrintable(stranger.LastError()));
        QCOMPARE(failures(), 0);
        // The admin connection is closed before the database is dropped.
        admin.reset();
        server->dropDatabase(database);
    }

    // An empty problem means the account is accepted. The rows with a missing field use a weak
    // password and still get the missing-field message, so missing fields are checked before
    // password strength.
    void firstAccountChecks_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("again");
        QTest::addColumn<QString>("problem");
        const QString missing = QStringLiteral("Enter a user ID, a name and an employee code.");
        QTest::newRow("fine") << "A"
                              << "N"
                              << "C"
                              << "lime tree 42x"
                              << "lime tree 42x"
                              << "";
        QTest::newRow("a run of digits")
            << "A"
            << "N"
            << "C"
            << "1234567890"
            << "1234567890"
            << "The password is too weak: it is too simplistic/systematic. A password needs at least 10 characters "
               "and must not be a word, a name, a common password, a keyboard row, a run of digits or one character "
               "repeated, nor contain the user ID.";
        // A single blank counts as no user ID.
        QTest::newRow("no user ID") << " "
                                    << "N"
                                    << "C"
                                    << "1234567890"
                                    << "1234567890" << missing;
        QTest::newRow("no name") << "A"
                                 << ""
                                 << "C"
                                 << "1234567890"
                                 << "1234567890" << missing;
        QTest::newRow("no code") << "A"
                                 << "N"
                                 << ""
                                 << "1234567890"
                                 << "1234567890" << missing;
        // Nine characters, one short of the ten required.
        QTest::newRow("nine characters") << "A"
                                         << "N"
                                         << "C"
                                         << "123456789"
                                         << "123456789"
                                         << "The password must have at least 10 characters.";
        // Twelve blanks pass the length rule but get the blanks message.
        QTest::newRow("only blanks") << "A"
                                     << "N"
                                     << "C"
                                     << "            "
                                     << "            "
                                     << "The password must not be empty or only blanks.";
        // Both passwords are strong, so the mismatch itself is what gets reported.
        QTest::newRow("mismatch") << "A"
                                  << "N"
                                  << "C"
                                  << "lime tree 42x"
                                  << "lime tree 42y"
                                  << "The two passwords do not match.";
    }
    void firstAccountChecks()
    {
        QFETCH(QString, userId);
        QFETCH(QString, name);
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(QString, again);
        QFETCH(QString, problem);
        // Static check that returns the first problem's text, or an empty string when the account
        // may be made.
        QCOMPARE(clsCurrentUser::checkFirstAccount({ userId, name, code, password, again }), problem);
    }

    // A database created elsewhere without accounts: whoever starts the program first does not
    // become its administrator; the sign-on says who adds the first account, and how.
    void existingDatabaseWithoutAccounts()
    {
        // The database is created and initialized with no account, then closed at the end of the
        // block.
        QDir().mkpath(dir->filePath(QStringLiteral("data")));
        {
            auto db = EmbeddedOpener::createFile(databaseFile);
            initializeHospitalDatabase(*db, HospitalSetup());
        }
        auto user = component();
        QVERIFY(user->embeddedDatabaseExists());
        QVERIFY(!user->embeddedDatabaseHasUsers());
        // Adding a first account to a database that exists is refused, and no one gets signed on.
        QVERIFY(!user->addFirstAccount({ "clerk", "Ana Reyes", "E-0042", kPassword, kPassword }));
        QVERIFY(user->LastError().contains(QStringLiteral("has no user accounts")));
        QVERIFY(!user->Connected());
        showMain(*user, [](frmSignOn* d) {
            attempt(d, QStringLiteral("CLERK"), kPassword);
            QVERIFY(d->isVisible());
            // Unlike the first run, no message box offers anything. The label names the
            // administration command instead.
            QVERIFY(MessageBox::history().isEmpty()); // nothing offered
            QVERIFY(child<QLabel>(d, "lblMessage")->text().contains(QStringLiteral("user add USERID --admin")));
            // Closed explicitly, since the attempt leaves the dialog open.
            d->reject();
        });
        QVERIFY(!user->Connected());
        // Creating a database over an existing file is refused.
        QVERIFY(!user->createDatabase({ "x", "X", "E", kPassword, kPassword }, false, { "H", "A" }));
        QVERIFY(user->LastError().contains(QStringLiteral("already exists")));
    }

    // A file cut short is said so plainly at sign-on, and nothing is opened.
    void aFileCutShortOpensNothing()
    {
        QDir().mkpath(dir->filePath(QStringLiteral("data")));
        makeDatabase();
        {
            QFile file(databaseFile);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Cuts two 4096-byte pages, 8192 bytes, off the end of the file.
            QVERIFY(file.resize(file.size() - 2 * 4096));
        }
        auto user = component();
        // The damage is found during sign-on itself, and no connection is kept.
        QVERIFY(!user->signOn(QStringLiteral("CLERK"), kPassword));
        QVERIFY2(user->LastError().contains(QStringLiteral("is damaged")), qPrintable(user->LastError()));
        QVERIFY(user->LastError().contains(QStringLiteral("kinmora-admin check")));
        QVERIFY(!user->Connected());
    }

    // Sign-on reads the headers and the accounts only; the rest of the file is checked in the
    // background. A page damaged before that check, or while it runs, is found by it: the clerk is
    // signed on, but no write lands (held while the check runs, then refused, saying why), and the
    // file is left exactly as it was.
    void damageFoundAfterSignOnTakesNoWrite_data()
    {
        // The damage is made either before sign-on or inside the check's hook after sign-on.
        QTest::addColumn<bool>("duringCheck");
        QTest::newRow("damaged before the check") << false;
        QTest::newRow("damaged while it runs") << true;
    }
    void damageFoundAfterSignOnTakesNoWrite()
    {
        QFETCH(bool, duringCheck);
        QDir().mkpath(dir->filePath(QStringLiteral("data")));
        makeDatabase();
        // The highest root page of tbMaster's indexes.
        int page = 0;
        {
            auto db = EmbeddedOpener::openFile(databaseFile);
            page = db->query(QStringLiteral("SELECT max(rootpage) FROM sqlite_master WHERE type = 'index' "
                                            "AND tbl_name = 'tbMaster'"))
                       .field(0)
                       .toInt();
        }
        // Page 1 is excluded, so the damage never falls on the first page of the file.
        QVERIFY(page > 1);
        QByteArray damaged;
        // Pages are numbered from 1, so page p starts at byte (p−1)×4096; page 5, for example,
        // starts at 16384. The page is overwritten with one fixed byte, and the whole damaged file
        // is kept to compare at the end.
        const auto damage = [&] {
            QFile file(databaseFile);
            if (!file.open(QIODevice::ReadWrite) || !file.seek(qint64(page - 1) * 4096))
                return;
            file.write(QByteArray(4096, '\xA5'));
            file.close();
            damaged = contents(databaseFile);
        };
        // The check waits for `release` before it reads the files: the write below is sent while
        // it runs, and must be held, not let through.
        std::atomic<bool> release { false };
        // The check calls this before reading. It waits for `release`, and in the second row it
        // makes the damage then, after the sign-on has gone through.
        FileCheck::setBeforeCheckHook([&] {
            waitFor(release);
            if (duringCheck)
                damage();
        });
        // In the first row the damage exists before sign-on, yet sign-on still succeeds because it
        // does not read that page.
        if (!duringCheck)
            damage();
        auto user = component();
        const bool signedOn = user->signOn(QStringLiteral("CLERK"), kPassword);
        // Cleared so the hook does not carry over into later tests.
        FileCheck::setBeforeCheckHook({});
        QVERIFY2(signedOn, qPrintable(user->LastError()));
        // Reaches the embedded connection under the audited one so the state of its check can be
        // read.
        EmbeddedConnection* db = AuditedConnection::embeddedDatabase(user->sqlconnection());
        // The check is still held by the hook, so the write below is sent while it runs.
        QCOMPARE(db->fileCheck().state(), FileCheck::State::Running);
        // Releases the check after 200 ms, by which time the write below is already waiting on it.
        std::thread releaser([&] {
            QThread::msleep(200);
            release = true;
        });
        try {
            user->sqlconnection()->execute(Statement::giveCardNumber(QStringLiteral("0001")));
            QFAIL("a write went through on a damaged file");
        } catch (const DbError& e) {
            // The held write is refused once the check finds the damage, and the refusal gives the
            // reason.
            QCOMPARE(e.number(), err::DatabaseDamaged);
            QVERIFY2(e.description().contains(QStringLiteral("is damaged")), qPrintable(e.description()));
            QVERIFY(e.description().contains(QStringLiteral("Nothing more is saved")));
        }
        releaser.join();
        QCOMPARE(db->fileCheck().state(), FileCheck::State::Damaged);
        // The sign-on's own audit row was kept back too; nothing of it reaches the file.
        user.reset();
        QCOMPARE(contents(databaseFile), damaged);
        QVERIFY(QFileInfo(databaseFile + QStringLiteral("-wal")).size() == 0);
    }

    // On a sound file the sign-on's audit row, kept back while the check ran, goes in before the
    // first write; the write itself waited for the check.
    void soundFileWritesAfterTheCheck()
    {
        QDir().mkpath(dir->filePath(QStringLiteral("data")));
        makeDatabase();
        std::atomic<bool> release { false };
        // Holds the check the same way as above, but on a sound file.
        FileCheck::setBeforeCheckHook([&] { waitFor(release); });
        auto user = component();
        const bool signedOn = user->signOn(QStringLiteral("CLERK"), kPassword);
        FileCheck::setBeforeCheckHook({});
        QVERIFY(signedOn);
        EmbeddedConnection* db = AuditedConnection::embeddedDatabase(user->sqlconnection());
        QCOMPARE(db->fileCheck().state(), FileCheck::State::Running);
        std::thread releaser([&] {
            QThread::msleep(200);
            release = true;
        });
        // Waits for the check and then succeeds.
        user->sqlconnection()->execute(Statement::giveCardNumber(QStringLiteral("0001")));
        releaser.join();
        QCOMPARE(db->fileCheck().state(), FileCheck::State::Sound);
        const QList<AuditRecord> rows = audit::read(*db);
        // Two rows in this order: the held-back sign-on row first, then the write.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].event, QStringLiteral("signon"));
        QCOMPARE(rows[1].event, QStringLiteral("write"));
    }

    // Every sign-on, failed or not, goes into the audit trail; the shared connection records
    // the writes of the signed-on user.
    void signOnsAreAudited()
    {
        QDir().mkpath(dir->filePath(QStringLiteral("data")));
        makeDatabase();
        auto user = component();
        // The same object first fails and then signs on, so both attempts land in one trail.
        QVERIFY(!user->signOn(QStringLiteral("CLERK"), QStringLiteral("wrong password")));
        QVERIFY(user->signOn(QStringLiteral("CLERK"), kPassword));
        // CLERK was added as an ordinary account.
        QVERIFY(!user->isAdministrator());
        user->sqlconnection()->execute(Statement::giveCardNumber(QStringLiteral("0001")));
        // Opened separately while the user is still signed on, only to read the trail.
        auto db = EmbeddedOpener::openFile(databaseFile);
        const QList<AuditRecord> rows = audit::read(*db);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].event, QStringLiteral("signon-failed"));
        QCOMPARE(rows[0].errorNumber, err::LoginFailed);
        QCOMPARE(rows[1].event, QStringLiteral("signon"));
        QCOMPARE(rows[2].event, QStringLiteral("write"));
        // The write row carries the signed-on user's employee code and the card number written.
        QCOMPARE(rows[2].employeeCode, QStringLiteral("E-0042"));
        QCOMPARE(rows[2].hospNum, QStringLiteral("0001"));
    }

    // Another workstation holds the write lock. A sign-on that has nothing to write goes through
    // at once; one that must (a failed attempt to forget) waits under the progress window, and
    // its Cancel says busy without spending one of the clerk's attempts. Once the lock is let go
    // the same sign-on goes through.
    void aBusyDatabaseSpendsNoAttempt_data()
    {
        QTest::addColumn<bool>("failedBefore");
        QTest::newRow("nothing to write") << false;
        QTest::newRow("a failed attempt to forget") << true;
    }
    void aBusyDatabaseSpendsNoAttempt()
    {
        QFETCH(bool, failedBefore);
        QDir().mkpath(dir->filePath(QStringLiteral("data")));
        makeDatabase();
        // A second connection on the file plays the other workstation.
        auto holder = EmbeddedOpener::openFile(databaseFile);
        // The failure row gives a successful sign-on something to write, since it must clear that
        // row.
        if (failedBefore)
            holder->exec(
                QStringLiteral("INSERT INTO tbKinmoraSignOnFailures (UserID, Failures, FirstFailed, LastFailed) "
                               "VALUES ('CLERK', 1, '2026-01-01T00:00:00', '2026-01-01T00:00:00')"));
        // BEGIN IMMEDIATE takes SQLite's write lock at once, and leaving the transaction open
        // keeps the lock.
        holder->runScript(
            QStringLiteral("BEGIN IMMEDIATE; INSERT INTO tbSequences (Name, LastValue) VALUES ('HELD', 1);"));
        bool progressShown = false;
        // Checks every 20 ms for the progress dialog, which runs its own loop while the test is
        // blocked in the attempt. It clicks the dialog's button only the first time it is seen.
        QTimer look;
        look.setInterval(20);
        connect(&look, &QTimer::timeout, this, [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<QProgressDialog*>(top); p && p->isVisible() && !progressShown) {
                    progressShown = true;
                    QCOMPARE(p->labelText(), QStringLiteral("Waiting for another workstation to finish ..."));
                    // Takes the first push button found in the progress dialog as its Cancel.
                    p->findChild<QPushButton*>()->click();
                }
        });
        look.start();
        auto user = component();
        showMain(*user, [&](frmSignOn* d) {
            QElapsedTimer clock;
            clock.start();
            attempt(d, QStringLiteral("CLERK"), kPassword);
            if (!failedBefore) {
                // No wait for the lock: nothing to cancel, far below the busy time-out (the
                // password check itself takes a moment).
                QVERIFY(!progressShown);
                // A sign-on with nothing to write takes far less than a third of the busy
                // time-out, so it did not wait for the lock.
                QVERIFY2(clock.elapsed() < EmbeddedConnection::DefaultBusyTimeoutMs / 3,
                    qPrintable(QString::number(clock.elapsed())));
                QVERIFY(!d->isVisible());
                return;
            }
            QVERIFY(progressShown);
            QVERIFY(d->isVisible());
            // The cancelled wait spends no attempt, and the message speaks of busy, not a failed
            // login.
            QCOMPARE(d->failedAttempts(), 0);
            const QString message = child<QLabel>(d, "lblMessage")->text();
            QVERIFY2(message.contains(QStringLiteral("busy")) && !message.contains(QStringLiteral("Login failed")),
                qPrintable(message));
            // The user ID typed is kept for the next try.
            QCOMPARE(child<QLineEdit>(d, "txtUserID")->text(), QStringLiteral("CLERK"));
            // Releases the lock, so the same sign-on goes through on the next try.
            holder->runScript(QStringLiteral("ROLLBACK"));
            attempt(d, QStringLiteral("CLERK"), kPassword);
            QVERIFY(!d->isVisible());
        });
        look.stop();
        // In the row with nothing to write, the lock was held throughout the sign-on and is
        // released only now.
        if (!failedBefore)
            holder->runScript(QStringLiteral("ROLLBACK"));
        QVERIFY(user->Connected());
        // The progress window appears exactly when the sign-on had something to write.
        QCOMPARE(progressShown, failedBefore);
    }
};

KINMORA_APP_TEST_MAIN(TestSignOn)
#include "tst_signon.moc"
