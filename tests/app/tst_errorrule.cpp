// The program-wide error rule: an error that leaves an event handler or a slot reaches the
// application object, which reports its number and description once.

#include "AppTestSupport.h"
#include "common/SharedState.h"
#include "ui/BusyWait.h"
#include "ui/MessageBox.h"

#include <QProcess>
#include <QPushButton>
#include <QTimer>

using namespace kinmora;

// Checks that exceptions escaping slots and timer callbacks reach the application's error handler.
// It also checks that some database answers are shown to the clerk as a box and never reach that
// handler.
class TestErrorRule : public QObject
{
    Q_OBJECT

    QList<KinmoraApplication::UnhandledError> seen;

private slots:
    void init()
    {
        seen.clear();
        // Each test installs a handler that records the errors in this object.
        // theProgramEndsAfterTheBox shows what happens without a handler: a box, then the program
        // ends.
        KinmoraApplication::setErrorHandler([this](const KinmoraApplication::UnhandledError& e) { seen << e; });
    }
    // After each test, shared program state is reset so the next test starts from the same
    // footing; init reinstalls the handler either way.
    void cleanup() { test::resetSharedState(); }

    void errorFromAClickedSlotReachesTheRule()
    {
        QPushButton button;
        // The lambda throws while the clicked signal is being emitted, so the error leaves a slot
        // with nothing in between to catch it.
        QObject::connect(&button, &QPushButton::clicked,
            [] { throw DbError(err::InvalidColumn, QStringLiteral("Invalid column name 'Category'.")); });
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        // The click is delivered synchronously, so the error has already been reported here. A
        // count of exactly one shows it was reported once, not again on the way out.
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().number, err::InvalidColumn);
        QCOMPARE(seen.first().description, QStringLiteral("Invalid column name 'Category'."));
    }

    void errorFromATimerAndFromAPlainException()
    {
        // Two zero-delay timers run once the event loop turns. QTRY_COMPARE keeps the loop turning
        // until both are reported, and the checks below expect them in the order they were
        // started.
        QTimer::singleShot(0, [] { throw std::runtime_error("report engine failed"); });
        QTimer::singleShot(0, [] {
            throw DbError(err::ConversionFailed, QStringLiteral("Error converting data type varchar to numeric."));
        });
        QTRY_COMPARE(seen.size(), 2);
        // A std::exception carries no number, so it is reported with number 0 and its what() text
        // as the description.
        QCOMPARE(seen[0].number, 0);
        QCOMPARE(seen[0].description, QStringLiteral("report engine failed"));
        QCOMPARE(seen[1].number, err::ConversionFailed);
    }

    // The database's answers that are no fault of the program: the clerk is told what it is and the
    // program goes on.
    void answersThatAreNoFaultAreToldAndTheProgramGoesOn_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("told");
        // The busy, cancelled and 1222 rows are all told the same text, the one busy::message
        // gives for err::Busy.
        const QString busyText = busy::message(err::Busy);
        QTest::newRow("busy") << err::Busy << "busy" << busyText;
        QTest::newRow("cancelled") << err::Cancelled << "Operation cancelled by user." << busyText;
        QTest::newRow("server's lock time-out") << 1222 << "Lock request time out period exceeded." << busyText;
        // A statement time-out is told with an error number in front of the server's description,
        // followed by advice to try again.
        QTest::newRow("statement time-out")
            << err::Timeout << "Query timeout expired"
            << "Error -2147217871: Query timeout expired. The hospital database did not answer in time (another "
               "workstation or a maintenance task may be holding it); nothing was changed. Try again in a moment.";
        // The told text names the object quoted between single quotes in the server's description,
        // then points to the install script.
        QTest::newRow("no procedure") << err::NoSuchProcedure
                                      << "Could not find stored procedure 'PATIENT_DATA..sp_Card_RptMembers'."
                                      << "The hospital database has no PATIENT_DATA..sp_Card_RptMembers. Kinmora's "
                                         "server scripts add it: see db/sqlserver/install.sql";
        QTest::newRow("no table") << err::InvalidObject << "Invalid object name 'PATIENT_DATA..tbZipCodes'."
                                  << "The hospital database has no PATIENT_DATA..tbZipCodes. Kinmora's server scripts "
                                     "add it: see db/sqlserver/install.sql";
        // In this row the server quotes the name with double quotes and in lower case. The same
        // name is still picked out, with its case kept.
        QTest::newRow("no table, as the server names it")
            << err::InvalidObject << "relation \"patient_data.tbzipcodes\" does not exist"
            << "The hospital database has no patient_data.tbzipcodes. Kinmora's server scripts add it: see "
               "db/sqlserver/install.sql";
    }
    void answersThatAreNoFaultAreToldAndTheProgramGoesOn()
    {
        QFETCH(int, number);
        QFETCH(QString, description);
        QFETCH(QString, told);
        // Scripted boxes are recorded in the history instead of waiting for a click. Clearing the
        // history first means only this row's box is counted.
        MessageBox::setScripted(true);
        MessageBox::clearHistory();
        // The lambda captures the row's values by copy, so it still has them when the timer fires
        // later in the event loop.
        QTimer::singleShot(0, [=] { throw DbError(number, description); });
        QTRY_COMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history().first().text, told);
        QCOMPARE(MessageBox::history().first().icon, MessageBox::Icon::Exclamation);
        // These answers are dealt with before the error rule, so the handler must have seen
        // nothing.
        QVERIFY(seen.isEmpty());
    }

    // Without a test handler: one box with the number and description, then the program ends.
    void theProgramEndsAfterTheBox()
    {
        QProcess child;
        // The child program has no test handler installed. It must print one box line and then end
        // on its own.
        child.start(QStringLiteral(KINMORA_ERRORRULE_CHILD), {});
        // The wait is capped at 30 seconds, so a child left waiting on a box fails the test
        // instead of hanging it.
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        // A normal exit with code 1 shows the program ended through its own error path, not by
        // crashing.
        QCOMPARE(child.exitCode(), 1);
        QCOMPARE(QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed(),
            QStringLiteral("box: Kinmora | Error 3021: Either BOF or EOF is True."));
    }

    void boxText_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("text");
        // Worked example: 3021 and "No current record." give "Error 3021: No current record.".
        // With number 0 the number is dropped and the text becomes "Error: " plus the description.
        QTest::newRow("numbered") << 3021 << "No current record."
                                  << "Error 3021: No current record.";
        QTest::newRow("without number") << 0 << "report engine failed"
                                        << "Error: report engine failed";
    }
    void boxText()
    {
        QFETCH(int, number);
        QFETCH(QString, description);
        QFETCH(QString, text);
        // errorText is called statically on an UnhandledError built from the number and
        // description by brace initialisation.
        QCOMPARE(KinmoraApplication::errorText({ number, description }), text);
    }
};

KINMORA_APP_TEST_MAIN(TestErrorRule)
#include "tst_errorrule.moc"
