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

class TestErrorRule : public QObject
{
    Q_OBJECT

    QList<KinmoraApplication::UnhandledError> seen;

private slots:
    void init()
    {
        seen.clear();
        KinmoraApplication::setErrorHandler([this](const KinmoraApplication::UnhandledError& e) { seen << e; });
    }
    void cleanup() { test::resetSharedState(); }

    void errorFromAClickedSlotReachesTheRule()
    {
        QPushButton button;
        QObject::connect(&button, &QPushButton::clicked,
            [] { throw DbError(2812, QStringLiteral("Could not find stored procedure 'sp_X'.")); });
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().number, 2812);
        QCOMPARE(seen.first().description, QStringLiteral("Could not find stored procedure 'sp_X'."));
    }

    void errorFromATimerAndFromAPlainException()
    {
        QTimer::singleShot(0, [] { throw std::runtime_error("report engine failed"); });
        QTimer::singleShot(0, [] { throw DbError(err::Timeout, QStringLiteral("Query timeout expired")); });
        QTRY_COMPARE(seen.size(), 2);
        QCOMPARE(seen[0].number, 0);
        QCOMPARE(seen[0].description, QStringLiteral("report engine failed"));
        QCOMPARE(seen[1].number, err::Timeout);
    }

    // A busy database or a cancelled wait is no fault of the program: the clerk is told it is busy
    // and the program goes on.
    void busyAndCancelledAreToldAndTheProgramGoesOn()
    {
        MessageBox::setScripted(true);
        MessageBox::clearHistory();
        QTimer::singleShot(0, [] { throw DbError(err::Busy, QStringLiteral("busy")); });
        QTimer::singleShot(0, [] { throw DbError(err::Cancelled, QStringLiteral("Operation cancelled by user.")); });
        QTRY_COMPARE(MessageBox::history().size(), 2);
        for (const MessageBox::Shown& box : MessageBox::history())
            QCOMPARE(box.text, busy::message(err::Busy));
        QVERIFY(seen.isEmpty());
    }

    // Without a test handler: one box with the number and description, then the program ends.
    void theProgramEndsAfterTheBox()
    {
        QProcess child;
        child.start(QStringLiteral(KINMORA_ERRORRULE_CHILD), {});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 1);
        QCOMPARE(QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed(),
            QStringLiteral("box: Kinmora | Error 3021: Either BOF or EOF is True."));
    }

    void boxText_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("text");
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
        QCOMPARE(KinmoraApplication::errorText({ number, description }), text);
    }
};

KINMORA_APP_TEST_MAIN(TestErrorRule)
#include "tst_errorrule.moc"
