// A hospital server without one of the procedures or tables the program uses, or one that does
// not answer in time: through the stand-in server, a report, a code look-up and a window each tell
// the clerk what it is, the window stays open with what he typed, and the program goes on.
#include "AppTestSupport.h"
#include "app/components/clsCodeLookup.h"
#include "common/SharedState.h"
#include "data/FakeTdsServer.h"
#include "data/OdbcConnection.h"
#include "data/modRuvendo.h"
#include "maintenance/frmRegisteredMembers.h"
#include "registration/frmNewRegistration.h"
#include "reports/ReportOpening.h"
#include "reports/frmReportViewer.h"
#include "ui/MessageBox.h"
#include "ui/RecordsetModel.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <chrono>
#include <clocale>
#include <map>
#include <thread>

using namespace kinmora;

namespace {

// The closing sentence of every message about a missing procedure or table.
constexpr const char* kScripts = "Kinmora's server scripts add it: see db/sqlserver/install.sql";

// One clerk's action on one window: opened, acted on, and what must still be there afterwards.
struct Action
{
    // open builds a new widget that the test owns. act performs the clerk's step. valuesKept
    // checks the window after the box has been shown.
    std::function<QWidget*()> open;
    std::function<void(QWidget*)> act;
    std::function<bool(QWidget*)> valuesKept;
};

// Finds the visible report viewers among the top-level widgets. It is used both to check what a
// report opened and to close those viewers afterwards.
QList<frmReportViewer*> reportWindows()
{
    QList<frmReportViewer*> list;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<frmReportViewer*>(w); v && v->isVisible())
            list.append(v);
    return list;
}

Action primaryMembersReport()
{
    Action a;
    // A plain widget is enough to act as the window the report entry is opened from.
    a.open = [] { return new QWidget; };
    a.act = [](QWidget* w) { reports::openReportEntry(w, QStringLiteral("mnuReportPrimaryMembers")); };
    // The report's window stays open, saying why it shows nothing.
    a.valuesKept = [](QWidget* w) {
        const QList<frmReportViewer*> open = reportWindows();
        // Exactly one viewer must be open, and its page label must carry the install-script
        // sentence.
        return w->isVisible() && open.size() == 1
            && open.first()->findChild<QLabel*>(QStringLiteral("lblPage"))->text().contains(QLatin1String(kScripts));
    };
    return a;
}

// The zip code typed on a new registration, checked as the focus leaves it.
Action zipCodeLookUp()
{
    Action a;
    a.open = [] {
        auto* w = new frmNewRegistration;
        w->txtPatientName(0)->setText(QStringLiteral("DELA CRUZ"));
        w->txtZipcode()->setText(QStringLiteral("1600"));
        return w;
    };
    a.act = [](QWidget* w) {
        auto* f = static_cast<frmNewRegistration*>(w);
        f->txtZipcode()->setFocus();
        // Focus is confirmed before the Tab key is sent, so that leaving the field is what
        // triggers the look-up.
        QTRY_VERIFY(f->txtZipcode()->hasFocus());
        QTest::keyClick(f->txtZipcode(), Qt::Key_Tab);
    };
    a.valuesKept = [](QWidget* w) {
        auto* f = static_cast<frmNewRegistration*>(w);
        // Focus must be back in the zip field, with both typed values unchanged.
        return f->isVisible() && f->txtZipcode()->hasFocus() && f->txtZipcode()->text() == QLatin1String("1600")
            && f->txtPatientName(0)->text() == QLatin1String("DELA CRUZ");
    };
    return a;
}

Action registeredMembersList()
{
    Action a;
    a.open = [] { return new frmRegisteredMembers; };
    a.act = [](QWidget* w) {
        auto* f = static_cast<frmRegisteredMembers*>(w);
        // The category at index 2 must still be selected after the failure, and the members model
        // must show no rows.
        f->cboViewCategory()->setCurrentIndex(2);
        f->cmdView()->click();
    };
    a.valuesKept = [](QWidget* w) {
        auto* f = static_cast<frmRegisteredMembers*>(w);
        return f->isVisible() && f->cboViewCategory()->currentIndex() == 2 && f->membersModel()->rowCount() == 0;
    };
    return a;
}

// Reads the system ODBC driver list and looks for a FreeTDS section. A file that cannot be opened
// counts as not registered, and the test is then skipped.
bool freeTdsRegistered()
{
    QFile ini(QStringLiteral("/etc/odbcinst.ini"));
    return ini.open(QIODevice::ReadOnly) && ini.readAll().contains("[FreeTDS]");
}

} // namespace

// Action must be registered as a metatype before it can be used as a QTest data column.
Q_DECLARE_METATYPE(Action)

class TestServerAnswers : public QObject
{
    Q_OBJECT

    QList<KinmoraApplication::UnhandledError> faults;

private slots:
    void init()
    {
        test::resetSharedState();
        faults.clear();
        KinmoraApplication::setErrorHandler([this](const KinmoraApplication::UnhandledError& e) { faults << e; });
        MessageBox::setScripted(true);
    }
    void cleanup()
    {
        // Viewers are closed and pending deferred deletions are delivered, so no window deleted
        // later runs against the state reset just after.
        for (frmReportViewer* w : reportWindows())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        test::resetSharedState();
    }

    void theServersAnswerIsToldAndTheWindowStays_data()
    {
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("request"); // what the stand-in answers with the error
        QTest::addColumn<int>("number"); // 0: it answers late instead
        QTest::addColumn<QString>("serverText");
        QTest::addColumn<QString>("told");
        QTest::newRow("report without its procedure")
            << primaryMembersReport() << "sp_Card_RptMembers" << err::NoSuchProcedure
            << "Could not find stored procedure 'Patient_Data.dbo.sp_Card_RptMembers'."
            << QStringLiteral("The hospital database has no Patient_Data.dbo.sp_Card_RptMembers. %1").arg(kScripts);
        QTest::newRow("code look-up without its table")
            << zipCodeLookUp() << "tbZipCodes" << err::InvalidObject
            << "Invalid object name 'PATIENT_DATA..tbZipCodes'."
            << QStringLiteral("The hospital database has no PATIENT_DATA..tbZipCodes. %1").arg(kScripts);
        QTest::newRow("window without its procedure")
            << registeredMembersList() << "sp_Card_RegisteredMembers" << err::NoSuchProcedure
            << "Could not find stored procedure 'PATIENT_DATA..sp_Card_RegisteredMembers'."
            << QStringLiteral("The hospital database has no PATIENT_DATA..sp_Card_RegisteredMembers. %1").arg(kScripts);
        QTest::newRow("window whose statement runs out of time")
            << registeredMembersList() << "sp_Card_RegisteredMembers" << 0 << ""
            << "Error -2147217871: Query timeout expired. The hospital database did not answer in time (another "
               "workstation or a maintenance task may be holding it); nothing was changed. Try again in a moment.";
    }
    void theServersAnswerIsToldAndTheWindowStays()
    {
        QFETCH(Action, action);
        QFETCH(QString, request);
        QFETCH(int, number);
        QFETCH(QString, serverText);
        QFETCH(QString, told);
        if (!freeTdsRegistered())
            QSKIP("The FreeTDS ODBC driver is not registered (scripts/install-deps.sh registers it).");

        const std::string object = request.toStdString();
        const std::string text = serverText.toStdString();
        // Statements that do not name the object succeed. The matching one either answers with the
        // row's error number and text, or, when number is 0, delays its reply.
        FakeTdsServer server([=](const std::string& sent) {
            if (sent.find(object) == std::string::npos)
                return FakeTdsServer::done();
            if (number == 0) {
                // The 2500 ms delay outlasts the command timeout of 1 set on the connection below,
                // so the statement runs out of time.
                std::this_thread::sleep_for(std::chrono::milliseconds(2500));
                return FakeTdsServer::done();
            }
            return FakeTdsServer::error(uint32_t(number), text);
        });
        QVERIFY(server.listening());
        OdbcLogon logon;
        // The server is given as "host,port" so the driver reaches the port this server is
        // listening on.
        logon.server = QStringLiteral("127.0.0.1,%1").arg(server.port());
        logon.user = QStringLiteral("clerk");
        logon.password = QStringLiteral("s3cret");
        // FreeTDS would read Qt's UTF-8 in the workstation's locale.
        const std::string locale = setlocale(LC_ALL, nullptr);
        setlocale(LC_ALL, "C");
        std::unique_ptr<OdbcConnection> connection;
        try {
            connection = OdbcConnection::open(logon);
        } catch (const DbError& e) {
            // A failure to open is only logged here; the QVERIFY below then fails the test.
            qWarning() << e.description();
        }
        setlocale(LC_ALL, locale.c_str());
        QVERIFY(connection);
        connection->setCommandTimeout(1);

        // The user double and the code look-up both hold the raw connection pointer. Nothing here
        // keeps the connection alive for them.
        auto user = std::make_shared<test::UserDouble>(connection.get());
        modRuvendo::CurrentUser = user;
        modRuvendo::HospitalName = QStringLiteral("ST. BRIGID MEDICAL CENTER");
        auto lookup = std::make_shared<clsCodeLookup>();
        lookup->setConnection(connection.get());
        modRuvendo::CodeLookup = lookup;

        std::unique_ptr<QWidget> window(action.open());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The history is cleared after the window is shown, so only the box caused by act is
        // counted.
        MessageBox::clearHistory();
        action.act(window.get());

        QTRY_COMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history().first().text, told);
        QCOMPARE(MessageBox::history().first().icon, MessageBox::Icon::Exclamation);
        // These answers are dealt with by telling the clerk, so none of them may reach the error
        // rule.
        QVERIFY(faults.isEmpty());
        QVERIFY(action.valuesKept(window.get()));
        // The window is destroyed first, then any viewers are closed and deferred deletions are
        // delivered.
        window.reset();
        for (frmReportViewer* w : reportWindows())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // modRuvendo's shared pointers to the look-up and the user are dropped here. This happens
        // before the connection they point into is destroyed at the end of the function.
        modRuvendo::CodeLookup.reset();
        modRuvendo::CurrentUser.reset();
    }
};

KINMORA_APP_TEST_MAIN(TestServerAnswers)
#include "tst_serveranswers.moc"
