// The main window: its menus, toolbar and status bar, the actions behind them and the opening
// operations of the membership windows.

#include "AppTestSupport.h"
#include "common/SharedState.h"

#include "app/frmMain.h"
#include "data/Clock.h"
#include "data/modRuvendo.h"
#include "ui/MessageBox.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace kinmora;
using namespace kinmora::test;

namespace {

// "name caption" of each entry of a menu; separators as "name -".
QStringList entries(const QMenu* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions())
        out << a->objectName() + QLatin1Char(' ') + (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// A fake current user that calls ShowMain in its own constructor. Whatever ShowMain sets is in
// place before init stores the user in modRuvendo::CurrentUser.
class SignedOnUser : public FakeCurrentUser
{
public:
    SignedOnUser(QStringList& log, Connection* c)
        : FakeCurrentUser(log, c)
    {
        ShowMain();
    }
};

} // namespace

// Exercises frmMain against a set of window openers that each test fills in. Unhandled errors and
// search requests are recorded in fields for the checks.
class TestMainWindow : public QObject
{
    Q_OBJECT

    WindowOpeners openers;
    QStringList log;
    // A fresh FakeConnection is assigned in init, so the statements sent and the answer callback
    // never carry over from an earlier test.
    FakeConnection connection;
    QList<KinmoraApplication::UnhandledError> errors;
    // Every request passed to the masterSearch opener, in order. Counting them shows how many
    // times a search window would have opened.
    QList<MasterSearchRequest> searches;

    QAction* action(frmMain& w, const char* name) { return w.findChild<QAction*>(QLatin1String(name)); }

private slots:
    void init()
    {
        openers = {};
        log.clear();
        searches.clear();
        errors.clear();
        connection = FakeConnection();
        test::resetSharedState();
        // The user is stored after resetSharedState, so that reset cannot undo it. SignedOnUser
        // writes to log and uses connection, both of which were cleared just above.
        modRuvendo::CurrentUser = std::make_shared<SignedOnUser>(log, &connection);
        KinmoraApplication::setErrorHandler([this](const KinmoraApplication::UnhandledError& e) { errors << e; });
    }
    void cleanup() { test::resetSharedState(); }

    void menusAsTheClerkKnowsThem()
    {
        frmMain w(openers);
        QCOMPARE(w.windowTitle(), QStringLiteral("Ruvendo Module"));
        QStringList menus;
        // Each menu-bar action is paired with its menu's object name. The expected list therefore
        // fixes both the order of the menus and the name each one is found by.
        for (const QAction* a : w.menuBar()->actions())
            menus << a->menu()->objectName() + QLatin1Char(' ') + a->text();
        QCOMPARE(menus,
            QStringList({ "mnufile File", "mnuApplication Application", "mnuMembership Membership", "mnuReport Report",
                "mnuSecurity Security" }));

        QCOMPARE(entries(w.findChild<QMenu*>("mnufile")), QStringList { "mnuExit &Exit" });
        QCOMPARE(entries(w.findChild<QMenu*>("mnuApplication")), QStringList { "mnuGenerateCard Generate Card" });
        QCOMPARE(entries(w.findChild<QMenu*>("mnuReport")),
            QStringList(
                { "mnuConfinementInfo Confinement Info", "mnuRegisteredPatient Registered Patient", "mnuSeparator3 -",
                    "mnuReportAllQualified All Qualified Patient", "mnuReportPrimaryMembers Primary Members",
                    "mnuReportPrimaryWithExtension Primary Members with Registered Extension",
                    "mnuReportExtensionMembers Extension Members", "mnuSeparator2 -",
                    "mnuReportInactiveMembers Inactive Members", "mnuIssued Issued Smart Card by Daily",
                    "mnuSeparator -", "mnuPatientCard Patient Card Report" }));
        QCOMPARE(entries(w.findChild<QMenu*>("mnuSecurity")), QStringList { "mnublocking Blocking Smart Card" });
        QCOMPARE(entries(w.findChild<QMenu*>("mnuMembership")),
            QStringList({ "mnuPrimaryApplication Primary Member Application",
                "mnuExtensionApplication Extension Member Application", "mnuApplicationUpdate Update Application",
                "mnuMembershipSeparator1 -", "mnuNewRegistration New Patient Registration", "mnuMembershipSeparator2 -",
                "mnuUpgradeMembership Upgrade Membership", "mnuUpdateStatus Update Status",
                "mnuRegisteredMembers Registered Members" }));

        // Every menu found under the window is checked: no entry may have a keyboard shortcut, and
        // only the three named entries may be disabled.
        for (const QMenu* menu : w.findChildren<QMenu*>()) {
            for (const QAction* a : menu->actions()) {
                QVERIFY2(a->shortcut().isEmpty(), qPrintable(a->objectName()));
                // The entries with nothing behind them are greyed.
                const bool greyed
                    = QStringList { "mnuIssued", "mnuRegisteredPatient", "mnublocking" }.contains(a->objectName());
                // Any entry not in the greyed list, separators included, must be enabled.
                QCOMPARE(a->isEnabled(), !greyed);
            }
        }
    }

    void toolbarButtonsAndReportsList()
    {
        frmMain w(openers);
        QStringList buttons;
        for (QAction* a : w.toolbar()->actions()) {
            // Each toolbar action must be shown through a QToolButton. Its defaultAction carries
            // the caption as text and the key in data().
            auto* b = qobject_cast<QToolButton*>(w.toolbar()->widgetForAction(a));
            QVERIFY(b);
            buttons << b->defaultAction()->text() + QLatin1Char('/') + b->defaultAction()->data().toString();
        }
        // The Exit caption must match exactly, trailing spaces included.
        QCOMPARE(buttons, QStringList({ "Generate Card/GenerateCard", "Reports/Reports", "Exit      /Exit" }));

        auto* reports = w.findChild<QToolButton*>(QStringLiteral("tlbarMain.Buttons(2)"));
        // MenuButtonPopup splits the button into a face and an arrow. This is why toolbarClicks
        // can click the face without opening or running the list.
        QCOMPARE(reports->popupMode(), QToolButton::MenuButtonPopup);
        QStringList items;
        for (const QAction* a : reports->menu()->actions())
            items << (a->isSeparator() ? QStringLiteral("-") : a->text()) + QLatin1Char('/') + a->data().toString();
        // The list has its own order and keys, which differ from the Report menu. Here Extension
        // Members comes before Primary with Extension, and the separators carry keys in data()
        // too.
        QCOMPARE(items,
            QStringList(
                { "All Qualified Patients/AllQualifiedPatients", "-/Separator1", "Primary Members/PrimaryMembers",
                    "Extension Members/ExtensionMembers", "Primary with Extension Members/PrimaryWithExtension",
                    "-/mnuSeparator3", "Inactive Members/INactiveMembers" }));
    }

    void statusBarShowsDateAndTime()
    {
        // With the clock fixed before the window is built, the status bar's first reading is known
        // exactly.
        Clock::setFixed(QDateTime(QDate(2026, 7, 4), QTime(14, 5)));
        frmMain w(openers);
        QCOMPARE(w.statusBar()->objectName(), QStringLiteral("StatusBar1"));
        QCOMPARE(w.findChild<QLabel*>("Panels(1)")->text(), QString());
        QCOMPARE(w.findChild<QLabel*>("Panels(2)")->text(), QStringLiteral("07/04/2026"));
        // Panel 2 shows month/day/year with zero padding. Panel 3 uses a twelve-hour clock without
        // a leading zero, so 14:05 is shown as "2:05 PM".
        QCOMPARE(w.findChild<QLabel*>("Panels(3)")->text(), QStringLiteral("2:05 PM"));
        Clock::setFixed(QDateTime(QDate(2026, 7, 5), QTime(0, 1)));
        // Nothing in the test tells the window the clock moved to the next day. The date panel
        // must therefore refresh by itself while the window is open.
        QTRY_COMPARE(w.findChild<QLabel*>("Panels(2)")->text(), QStringLiteral("07/05/2026"));
    }

    void entriesOpenTheirWindows()
    {
        QStringList opened;
        // The openers capture locals by reference. This holds because w is destroyed in this same
        // scope, before those locals.
        openers.masterSearch = [&](QWidget*, const MasterSearchRequest& r) { searches << r; };
        openers.confinementInfo = [&](QWidget*) { opened << "confinementInfo"; };
        openers.report = [&](QWidget*, const QString& name) { opened << name; };
        frmMain w(openers);
        w.show();
        // mnuGenerateCard is triggered twice, so two searches are expected. mnuRegisteredPatient
        // and mnublocking are disabled, and a disabled QAction ignores trigger(), so neither adds
        // anything.
        for (const char* name : { "mnuGenerateCard", "mnuGenerateCard", "mnuConfinementInfo", "mnuReportAllQualified",
                 "mnuReportPrimaryMembers", "mnuReportPrimaryWithExtension", "mnuReportExtensionMembers",
                 "mnuReportInactiveMembers", "mnuPatientCard", "mnuRegisteredPatient", "mnublocking" })
            action(w, name)->trigger();
        QCOMPARE(searches.size(), 2);
        for (const MasterSearchRequest& r : searches) {
            // Both searches use the card road: return column 3, no picker, and a card-number rule
            // set.
            QCOMPARE(r.returnColumn, 3);
            QVERIFY(!r.picker);
            QVERIFY(r.cardNumberRule); // the card road gives a card number
        }
        // The report opener receives the menu entry's object name as the report key. Confinement
        // Info goes through its own opener.
        QCOMPARE(opened,
            QStringList({ "confinementInfo", "mnuReportAllQualified", "mnuReportPrimaryMembers",
                "mnuReportPrimaryWithExtension", "mnuReportExtensionMembers", "mnuReportInactiveMembers",
                "mnuPatientCard" }));
        // Every entry triggered above either had an opener set or was disabled, so no "not
        // available" box may appear.
        QVERIFY(MessageBox::history().isEmpty());
    }

    void windowNotBuiltYetSaysSo()
    {
        // No openers are set here, so each entry shows the "not available" box instead of opening
        // a window.
        frmMain w(openers);
        action(w, "mnuConfinementInfo")->trigger();
        action(w, "mnuNewRegistration")->trigger();
        QCOMPARE(MessageBox::history().size(), 2);
        QCOMPARE(MessageBox::history().first().text, QStringLiteral("This window is not available yet."));
    }

    void toolbarClicks()
    {
        frmMain w(openers);
        // The opener is assigned after the window is built and is still used when the button is
        // clicked. frmMain must therefore read the openers through a reference, not a copy taken
        // when it was constructed.
        openers.masterSearch = [&](QWidget*, const MasterSearchRequest& r) { searches << r; };
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        // The first toolbar button opens the same card search as Generate Card in the Application
        // menu.
        QTest::mouseClick(w.findChild<QToolButton*>("tlbarMain.Buttons(1)"), Qt::LeftButton);
        QCOMPARE(searches.size(), 1);
        QCOMPARE(searches.first().returnColumn, 3);

        // The face of "Reports" does nothing; the entries of its list run the Report menu's reports.
        QStringList reportsRun;
        openers.report = [&](QWidget*, const QString& menuName) { reportsRun << menuName; };
        auto* reports = w.findChild<QToolButton*>("tlbarMain.Buttons(2)");
        // The click lands 5 pixels from the left edge, on the button's face rather than its arrow,
        // so no report runs.
        QTest::mouseClick(reports, Qt::LeftButton, {}, QPoint(5, reports->height() / 2));
        QVERIFY(reportsRun.isEmpty());
        // All seven list actions are triggered, separators included. The separators must run
        // nothing, which leaves five reports in list order, each under its Report menu key.
        for (QAction* a : reports->menu()->actions())
            a->trigger();
        QCOMPARE(reportsRun,
            QStringList({ "mnuReportAllQualified", "mnuReportPrimaryMembers", "mnuReportExtensionMembers",
                "mnuReportPrimaryWithExtension", "mnuReportInactiveMembers" }));
        // Running the reports from the list must not open another search.
        QCOMPARE(searches.size(), 1);
        QVERIFY(MessageBox::history().isEmpty());
        QVERIFY(w.isVisible());

        // The third button is Exit: it hides the main window.
        QTest::mouseClick(w.findChild<QToolButton*>("tlbarMain.Buttons(3)"), Qt::LeftButton);
        QVERIFY(!w.isVisible());
    }

    // The toolbar drops an error of the search window; the same error from the menu reaches
    // the program's error rule.
    void toolbarIgnoresErrorsTheMenuDoesNot()
    {
        openers.masterSearch = [](QWidget*, const MasterSearchRequest&) {
            throw DbError(err::NoCurrentRecord, QStringLiteral("Either BOF or EOF is True."));
        };
        frmMain w(openers);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The toolbar path swallows the search window's error. Nothing reaches the handler and the
        // window stays visible.
        QTest::mouseClick(w.findChild<QToolButton*>("tlbarMain.Buttons(1)"), Qt::LeftButton);
        QVERIFY(errors.isEmpty());
        QVERIFY(w.isVisible());

        // The trigger is queued through a zero timer. The exception then leaves a call made by the
        // event loop, the path the error rule covers, instead of unwinding into this test
        // function.
        QTimer::singleShot(0, action(w, "mnuGenerateCard"), &QAction::trigger);
        QTRY_COMPARE(errors.size(), 1);
        QCOMPARE(errors.first().number, err::NoCurrentRecord);
    }

    void exitLeavesReportWindowsOpen()
    {
        frmMain w(openers);
        // The report window is a separate top-level window. Exit hides only the main window, so
        // this one must stay visible.
        QWidget report; // a report window is a top-level window of its own
        w.show();
        report.show();
        action(w, "mnuExit")->trigger();
        QVERIFY(!w.isVisible());
        QVERIFY(report.isVisible());
    }

    void applicationOperationsSetMemberTypeAndMode()
    {
        QStringList shown;
        // The opener records MemberType and ApplicationMode at the moment the application window
        // would open.
        openers.application
            = [&](QWidget*) { shown << modRuvendo::MemberType + QLatin1Char('/') + modRuvendo::ApplicationMode; };
        frmMain w(openers);
        // The mode is set to "U" before each opening. The expected "P/" and "E/" therefore show
        // that each opening sets the member type and clears the mode.
        modRuvendo::ApplicationMode = QStringLiteral("U");
        w.OpenPrimaryApplication();
        modRuvendo::ApplicationMode = QStringLiteral("U");
        action(w, "mnuExtensionApplication")->trigger();
        QCOMPARE(shown, QStringList({ "P/", "E/" }));
    }

    void updateReadsTheMembershipType_data()
    {
        QTest::addColumn<QString>("picked");
        QTest::addColumn<bool>("hasRow");
        QTest::addColumn<QStringList>("expected"); // statements sent, then what the application window saw
        QTest::newRow("member found") << "000123" << true
                                      << QStringList { "PATIENT_DATA..sp_Card_SearchMembershipType '000123'", "E/U" };
        QTest::newRow("no membership row")
            << "000124" << false
            << QStringList { "PATIENT_DATA..sp_Card_SearchMembershipType '000124'",
                   "PATIENT_DATA..sp_Card_PatientName '000124'", "box:SANTOS, ANA is not a registered member." };
        // An empty pick sends no statement and opens nothing, so both lists stay empty.
        QTest::newRow("nothing picked") << "" << true << QStringList {};
    }
    void updateReadsTheMembershipType()
    {
        QFETCH(QString, picked);
        QFETCH(bool, hasRow);
        QFETCH(QStringList, expected);
        QStringList seen;
        // The search opener records the shared values as the search opens, then writes the pick
        // into SelectedHospNum the way a clerk's choice would.
        openers.masterSearch = [&](QWidget*, const MasterSearchRequest& r) {
            searches << r;
            // The opener cleared these before the search opened.
            seen << QStringLiteral("search:%1/%2/%3")
                        .arg(modRuvendo::SelectedHospNum, modRuvendo::MemberType, modRuvendo::ApplicationMode);
            modRuvendo::SelectedHospNum = picked;
        };
        openers.application
            = [&](QWidget*) { seen << modRuvendo::MemberType + QLatin1Char('/') + modRuvendo::ApplicationMode; };
        // The name procedure answers with one patient row. Any other statement answers with one
        // MembershipType row of "E", or with no rows when hasRow is false.
        connection.answer = [hasRow](const Statement& s) {
            if (s.name() == QLatin1String("sp_Card_PatientName"))
                return Recordset({ "PatientName", "HospNum" }, { { "SANTOS, ANA", "000124" } });
            return hasRow ? Recordset({ "MembershipType" }, { { "E" } }) : Recordset({ "MembershipType" }, {});
        };
        MessageBox::clearHistory();
        modRuvendo::SelectedHospNum = QStringLiteral("999999");
        modRuvendo::MemberType = QStringLiteral("P");
        frmMain w(openers);
        action(w, "mnuApplicationUpdate")->trigger();

        QCOMPARE(searches.size(), 1);
        QCOMPARE(searches.first().returnColumn, 3);
        QVERIFY(searches.first().lastName.isEmpty() && searches.first().firstName.isEmpty()
            && searches.first().middleName.isEmpty() && searches.first().hospNumber.isEmpty());
        // takeFirst removes the search entry, so what is left holds only the window's or the box's
        // line.
        QCOMPARE(seen.takeFirst(), QStringLiteral("search://U"));
        // A non-member's window does not open: the clerk is told instead.
        for (const MessageBox::Shown& box : MessageBox::history()) {
            QCOMPARE(box.icon, MessageBox::Icon::Information);
            QCOMPARE(box.title, QStringLiteral("Kinmora"));
            seen << QStringLiteral("box:") + box.text;
        }
        // The statements sent come first, then what followed. A member's type "E" opens the window
        // in update mode. With no membership row, the patient's name is fetched and an information
        // box names the patient.
        QCOMPARE(connection.sent + seen, expected);
    }
};

KINMORA_APP_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
