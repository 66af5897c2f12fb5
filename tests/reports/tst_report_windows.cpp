// The report windows and the Report menu entries, driven headless: which file each entry opens
// with which values, the date range window, several report windows side by side, printing.
#include "ReportFixture.h"
#include "common/SharedState.h"

#include "app/WindowWiring.h"
#include "data/Clock.h"
#include "data/DbError.h"
#include "data/modRuvendo.h"
#include "reports/ReportOpening.h"
#include "reports/ReportViewer.h"
#include "reports/engine/Report.h"
#include "reports/engine/ReportLayout.h"
#include "reports/frmReportDate.h"
#include "reports/frmReportViewer.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <sqlite3.h>
#include <sys/stat.h>

using namespace kinmora;
using kinmora::test::ReportHospital;

namespace {

// Gathers every top-level report viewer that is currently visible. A window that was closed but
// not yet deleted is left out, so counts taken right after close() already exclude it.
QList<frmReportViewer*> reportWindows()
{
    QList<frmReportViewer*> list;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* v = qobject_cast<frmReportViewer*>(w); v && v->isVisible())
            list.append(v);
    }
    return list;
}

QStringList parameterValues(report::Report& r)
{
    QStringList values;
    for (report::ParameterField* f : r.parameterFields())
        values.append(f->hasCurrentValue() ? f->value() : QStringLiteral("<none>"));
    return values;
}

// Answers the date range window when it shows: pressing a button, or closing it with its close box.
void answerDates(const QDate& start, const QDate& end, const QString& button)
{
    // The answer is queued with a zero timer, so it only runs once an event loop spins, which is
    // the modal loop of the date window. It must therefore be queued before the call that shows
    // that window. A QVERIFY failing here returns only from the lambda and leaves the window
    // waiting.
    QTimer::singleShot(0, [=] {
        // The date window must be the active modal widget; if any other modal window is on top,
        // the cast yields null and the check fails.
        auto* w = qobject_cast<frmReportDate*>(QApplication::activeModalWidget());
        QVERIFY(w);
        w->findChild<QDateEdit*>(QStringLiteral("dtStartDate"))->setDate(start);
        w->findChild<QDateEdit*>(QStringLiteral("dtEndDate"))->setDate(end);
        // An empty button name means the close box, "Esc" means the Escape key, and anything else
        // is taken as the object name of a push button inside the date window.
        if (button.isEmpty())
            w->close();
        else if (button == QLatin1String("Esc"))
            QTest::keyClick(w, Qt::Key_Escape);
        else
            w->findChild<QPushButton*>(button)->click();
    });
}

} // namespace

// Qt Test runs init before and cleanup after each private slot, and runs each slot once for every
// row its _data slot adds.
class tst_report_windows : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void reportEntriesOpenTheirFilesWithTheirValues_data();
    void reportEntriesOpenTheirFilesWithTheirValues();
    void twoReportWindowsLiveSideBySide();
    void theViewerFillsTheWindow();
    void patientCardCancelOpensNoReport();
    void patientCardWindowClosedKeepsThePreviousRange();
    void shortDatesCarryFourDigitYears_data();
    void shortDatesCarryFourDigitYears();
    void dateRangeReachesTheReportOnEveryWorkstation_data();
    void dateRangeReachesTheReportOnEveryWorkstation();
    void ledgerDaysInEveryFormAreFoundByTheirRange_data();
    void ledgerDaysInEveryFormAreFoundByTheirRange();
    void dateRangeOpensTodayAndTakesTypedDates_data();
    void dateRangeOpensTodayAndTakesTypedDates();
    void extraValuesAreIgnoredAndAMissingOneIsAskedFor();
    void aTableLocationWithoutADotIsAnError();
    void printTellsWhetherAnythingWasPrinted();
    void navigationZoomAndSearch();
    void findMarksAndStepsThroughEveryMatch();
    void printAndExportOfferTheDocumentsFolder();
    void modalAndDirectPrintWindows();
    void aLongReportShowsItsFirstPageWhileReading();

private:
    // A fresh fixture for each test, built in init and destroyed in cleanup after the report
    // windows are gone.
    std::unique_ptr<ReportHospital> m_hospital;
};

void tst_report_windows::init()
{
    // Shared state is reset first so nothing left by an earlier test reaches the new fixture or
    // the window openers.
    test::resetSharedState();
    m_hospital = std::make_unique<ReportHospital>();
    m_hospital->signOn();
    for (int i = 0; i < 45; ++i) {
        // Hospital numbers are "30" plus four zero-padded digits: i = 7 gives "300007", and i = 44
        // gives "300044".
        const QString h = QStringLiteral("30%1").arg(i, 4, 10, QLatin1Char('0'));
        m_hospital->addPatient(h, QStringLiteral("PATIENT%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("LUZ"));
        // With i % 3 == 0 the member is an extension member, which gives 15 of them (0, 3, … 42);
        // the other 30 are primary. Only i = 44, a primary, is inactive, which leaves 29 active
        // primaries, the number the export test counts.
        m_hospital->addMember(h, i % 3 == 0 ? QStringLiteral("E") : QStringLiteral("P"), i == 44 ? 0 : 1);
    }
    // The menu openers are wired only after the data exists, since the tests drive every entry
    // through windowOpeners().
    wireWindows(windowOpeners());
}

void tst_report_windows::cleanup()
{
    // Report windows are closed before the fixture goes away, and the deferred deletes are then
    // flushed so the windows are actually destroyed while the database still exists.
    for (frmReportViewer* w : reportWindows())
        w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_hospital.reset();
    test::resetSharedState();
}

// Each row holds a menu entry's object name, the report file it must open, the exact statement
// text it must run, the window title, and the parameter values the report must hold.
void tst_report_windows::reportEntriesOpenTheirFilesWithTheirValues_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("values");

    QTest::newRow("all qualified") << "mnuReportAllQualified"
                                   << "rptAllQualifiedPatient.rpt"
                                   << "Patient_Data.dbo.sp_Card_RptAllQualified"
                                   << "All Qualified Patient" << QStringList {};
    QTest::newRow("primary") << "mnuReportPrimaryMembers"
                             << "rptRegisteredMembers.rpt"
                             << "Patient_Data.dbo.sp_Card_RptMembers 'P', '1', 'ALL REGISTERED PRIMARY MEMBERS'"
                             << "Primary Members" << QStringList { "P", "1", "ALL REGISTERED PRIMARY MEMBERS" };
    QTest::newRow("extension") << "mnuReportExtensionMembers"
                               << "rptRegisteredMembers.rpt"
                               << "Patient_Data.dbo.sp_Card_RptMembers 'E', '1', 'ALL REGISTERED EXTENSION MEMBERS'"
                               << "Extension Members" << QStringList { "E", "1", "ALL REGISTERED EXTENSION MEMBERS" };
    QTest::newRow("inactive") << "mnuReportInactiveMembers"
                              << "rptRegisteredMembers.rpt"
                              << "Patient_Data.dbo.sp_Card_RptMembers 'P', '0', 'ALL INACTIVE MEMBERS'"
                              << "Inactive Members" << QStringList { "P", "0", "ALL INACTIVE MEMBERS" };
    QTest::newRow("families")
        << "mnuReportPrimaryWithExtension"
        << "rptPrimaryWithExtension.rpt"
        << "Patient_Data.dbo.sp_Card_RptPrimaryWithExtension 'P', '1', 'PRIMARY MEMBERS WITH REGISTERED EXTENSION'"
        << "Primary Members with Registered Extension"
        << QStringList { "P", "1", "PRIMARY MEMBERS WITH REGISTERED EXTENSION" };
}

void tst_report_windows::reportEntriesOpenTheirFilesWithTheirValues()
{
    QFETCH(QString, menu);
    QFETCH(QString, file);
    QFETCH(QString, statement);
    QFETCH(QString, caption);
    QFETCH(QStringList, values);

    // The entry is opened by its menu object name with no parent, just as the menu would open it.
    windowOpeners().report(nullptr, menu);
    const QList<frmReportViewer*> windows = reportWindows();
    QCOMPARE(windows.size(), 1);
    frmReportViewer* w = windows.first();
    QCOMPARE(w->windowTitle(), caption);
    // Menu reports open as maximized, non-modal, top-level windows with no parent.
    QVERIFY(w->isMaximized());
    QVERIFY(!w->isModal());
    QVERIFY(!w->parentWidget());
    const auto& report = w->CRViewer1()->reportSource();
    QVERIFY(report);
    // The file is found by joining a backslash-separated relative path onto the program's folder
    // through programPath.
    QCOMPARE(report->filePath(), reports::programPath(QStringLiteral("\\Reports\\") + file));
    QCOMPARE(report->ReportTitle(), QStringLiteral("SAINT ARLEN MEDICAL CENTER"));
    QCOMPARE(parameterValues(*report), values);
    // The first table of the report must carry the server and user from the logon, which shows the
    // logon reached the table.
    QCOMPARE(report->Tables(1).logOnInfo().server, QStringLiteral("HOSPSRV01"));
    QCOMPARE(report->Tables(1).logOnInfo().user, QStringLiteral("frontdesk"));
    // The recorded statement texts must contain the call exactly as built, with every value quoted
    // and in order.
    QVERIFY(m_hospital->recording->texts.contains(statement));
    QVERIFY(w->CRViewer1()->pageCount() >= 1);
    // Menu reports keep the group tree hidden; direct printing through ShowReport is the case that
    // shows it.
    QVERIFY(!w->CRViewer1()->displayGroupTree());
    // The window took the report at load; CurrentReport is what the opener left until it unloads.
    w->close();
    QVERIFY(!modRuvendo::CurrentReport);
    // Only the all-qualified entry refreshes its data first; the refresh call must be recorded
    // before the report's own statement.
    if (menu == QLatin1String("mnuReportAllQualified")) {
        const int refresh
            = m_hospital->recording->texts.indexOf(QStringLiteral("PATIENT_DATA..sp_Card_InsertAllQualified"));
        QVERIFY(refresh >= 0);
        QVERIFY(refresh < m_hospital->recording->texts.indexOf(statement));
    }
}

void tst_report_windows::twoReportWindowsLiveSideBySide()
{
    windowOpeners().report(nullptr, QStringLiteral("mnuReportPrimaryMembers"));
    windowOpeners().report(nullptr, QStringLiteral("mnuReportExtensionMembers"));
    windowOpeners().report(nullptr, QStringLiteral("mnuReportInactiveMembers"));
    QList<frmReportViewer*> windows = reportWindows();
    QCOMPARE(windows.size(), 3);
    // QPointer turns null once its window is deleted, which lets the test check that closing
    // really destroyed the window.
    QPointer<frmReportViewer> first;
    QPointer<frmReportViewer> second;
    for (frmReportViewer* w : windows) {
        if (w->windowTitle() == QLatin1String("Primary Members"))
            first = w;
        if (w->windowTitle() == QLatin1String("Extension Members"))
            second = w;
    }
    QVERIFY(first && second);
    // The second window's first page is captured before the first window closes, so the later
    // comparison shows that closing did not change it.
    const QImage before = second->CRViewer1()->currentPageImage();
    QVERIFY(!before.isNull());

    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first); // deleted on close
    // Closing any viewer clears CurrentReport, yet the other windows keep showing, because each
    // one holds its own report.
    QVERIFY(!modRuvendo::CurrentReport);
    QVERIFY(second->isVisible());
    QVERIFY(second->CRViewer1()->reportSource());
    QCOMPARE(parameterValues(*second->CRViewer1()->reportSource()).value(0), QStringLiteral("E"));
    // Going to the last page and back re-renders the first page. An identical image means the
    // second window still renders from its own report.
    second->CRViewer1()->ShowLastPage();
    second->CRViewer1()->ShowFirstPage();
    QCOMPARE(second->CRViewer1()->currentPageImage(), before);
    QVERIFY(second->CRViewer1()->reportSource()->layout().page(0).text().contains(
        QStringLiteral("ALL REGISTERED EXTENSION MEMBERS")));
}

void tst_report_windows::theViewerFillsTheWindow()
{
    windowOpeners().report(nullptr, QStringLiteral("mnuReportPrimaryMembers"));
    frmReportViewer* w = reportWindows().value(0);
    QVERIFY(w);
    QCOMPARE(w->CRViewer1()->objectName(), QStringLiteral("CRViewer1"));
    // The window leaves the maximized state so that resize() sets its size; the viewer must then
    // cover the whole client area at each new size.
    w->showNormal();
    w->resize(700, 500);
    QCOMPARE(w->CRViewer1()->geometry(), QRect(0, 0, 700, 500));
    w->resize(640, 420);
    QCOMPARE(w->CRViewer1()->geometry(), QRect(0, 0, 640, 420));
}

void tst_report_windows::patientCardCancelOpensNoReport()
{
    // The date window is a single shared instance, so the range it keeps carries over from one
    // Patient Card opening to the next.
    frmReportDate& dates = frmReportDate::instance();
    answerDates(QDate(2026, 3, 1), QDate(2026, 3, 15), QStringLiteral("cmdOk"));
    windowOpeners().report(nullptr, QStringLiteral("mnuPatientCard"));
    QCOMPARE(reportWindows().size(), 1);
    reportWindows().first()->close();

    // cmdExit cancels: no window opens, both range texts are emptied, and not one statement is
    // run.
    answerDates(QDate(2026, 4, 1), QDate(2026, 4, 30), QStringLiteral("cmdExit"));
    // Statements are counted before the entry runs, so any statement the cancelled entry ran would
    // show as a larger count.
    const int statements = m_hospital->recording->texts.size();
    windowOpeners().report(nullptr, QStringLiteral("mnuPatientCard"));
    QVERIFY(reportWindows().isEmpty());
    QVERIFY(dates.startDate().isEmpty());
    QVERIFY(dates.endDate().isEmpty());
    QCOMPARE(m_hospital->recording->texts.size(), statements);
}

void tst_report_windows::patientCardWindowClosedKeepsThePreviousRange()
{
    frmReportDate& dates = frmReportDate::instance();
    // After a Cancel (Esc presses it) both texts are empty: closing the window then opens nothing.
    answerDates(QDate(2026, 1, 1), QDate(2026, 1, 2), QStringLiteral("Esc"));
    windowOpeners().report(nullptr, QStringLiteral("mnuPatientCard"));
    // Cancel leaves the start text empty. Closing with the close box on the next opening then has
    // no earlier range to fall back on, so no report opens.
    QVERIFY(dates.startDate().isEmpty());
    answerDates(QDate(2026, 5, 5), QDate(2026, 5, 6), QString());
    windowOpeners().report(nullptr, QStringLiteral("mnuPatientCard"));
    QVERIFY(reportWindows().isEmpty());

    // Ok with the start after the end: the report opens with those dates as they are.
    answerDates(QDate(2026, 3, 15), QDate(2026, 3, 1), QStringLiteral("cmdOk"));
    windowOpeners().report(nullptr, QStringLiteral("mnuPatientCard"));
    // The values are the signed-on employee code, then the start and end as yyyy-mm-dd. They are
    // passed as typed, so a start after the end is not swapped.
    const QStringList expected { QStringLiteral("EMP042"), QStringLiteral("2026-03-15"), QStringLiteral("2026-03-01") };
    QCOMPARE(reportWindows().size(), 1);
    QCOMPARE(parameterValues(*reportWindows().first()->CRViewer1()->reportSource()), expected);
    QCOMPARE(reportWindows().first()->windowTitle(), QStringLiteral("Patient Card Report"));
    reportWindows().first()->close();

    // Closed with its close box: the previous range stays and the report opens with it.
    m_hospital->user->employeeCode = QStringLiteral("EMP077"); // read when the entry runs
    answerDates(QDate(2027, 1, 1), QDate(2027, 1, 31), QString());
    windowOpeners().report(nullptr, QStringLiteral("mnuPatientCard"));
    // The close box kept the March range from the previous opening, not the 2027 dates that had
    // been set in the edits.
    QCOMPARE(dates.startDate(), expected[1]);
    QCOMPARE(reportWindows().size(), 1);
    // The employee code is read again on this opening, so the new code appears together with the
    // old range.
    QCOMPARE(parameterValues(*reportWindows().first()->CRViewer1()->reportSource()),
        (QStringList { QStringLiteral("EMP077"), expected[1], expected[2] }));
}

// Each row gives a locale and the text that 5 March 2026 must produce in that locale's short form,
// always with four year digits.
void tst_report_windows::shortDatesCarryFourDigitYears_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::newRow("en_US") << "en_US"
                           << "03/05/2026";
    QTest::newRow("en_GB") << "en_GB"
                           << "05/03/2026";
    QTest::newRow("de_DE") << "de_DE"
                           << "05.03.2026";
    QTest::newRow("ja_JP") << "ja_JP"
                           << "2026/03/05";
}

void tst_report_windows::shortDatesCarryFourDigitYears()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    const QLocale l(locale);
    // The year must come out as 2026 and never as 26, whatever order the locale puts day and month
    // in: en_US gives "03/05/2026" and en_GB gives "05/03/2026".
    QCOMPARE(QDate(2026, 3, 5).toString(frmReportDate::shortDateFormat(l)), text);
    // And the system's form, which the window uses.
    QVERIFY(QDate(2026, 3, 5).toString(frmReportDate::shortDateFormat()).contains(QStringLiteral("2026")));
}

void tst_report_windows::dateRangeReachesTheReportOnEveryWorkstation_data()
{
    QTest::addColumn<QString>("locale");
    // One row for each locale name; the ledger test reuses these rows.
    for (const char* name : { "en_US", "en_GB", "de_DE", "ja_JP" })
        QTest::newRow(name) << name;
}

// Whatever the workstation's date form, the range the clerk picks is the range the report reads:
// a day after the 12th must not fail as a month, and the 1st of December must not become the 12th
// of January.
void tst_report_windows::dateRangeReachesTheReportOnEveryWorkstation()
{
    QFETCH(QString, locale);
    // Changing the default locale changes the form the date window works in. The guard restores
    // the system locale even when a check fails and the test returns early.
    QLocale::setDefault(QLocale(locale));
    auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
    // Two of the stored times fall outside the range on either side. 2026-01-12 is the day a
    // month/day swap of 1 December would land on. 13 December at 16:30 checks that the end day
    // counts until its very end.
    for (const char* stored : { "2026-11-30 17:00:00", "2026-12-01 08:00:00", "2026-12-13 16:30:00",
             "2026-12-14 08:00:00", "2026-01-12 09:00:00" })
        m_hospital->addPrintedCard(QStringLiteral("300001"), QStringLiteral("EMP001"), QString::fromLatin1(stored));

    // A local dialog, separate from the shared instance; exec runs the modal loop in which the
    // queued answer runs.
    frmReportDate dialog;
    answerDates(QDate(2026, 12, 1), QDate(2026, 12, 13), QStringLiteral("cmdOk"));
    dialog.exec();
    // The stored procedure is given the employee code and the dialog's start and end texts exactly
    // as the dialog produced them.
    Recordset rows = m_hospital->db->open(Statement::call(QStringLiteral("PATIENT_DATA..sp_Card_RptPrintHospitalCard"))
                                              .text(QStringLiteral("EMP042"))
                                              .text(dialog.startDate())
                                              .text(dialog.endDate()));
    QStringList printed;
    for (; !rows.eof(); rows.moveNext())
        printed << rows.text(QStringLiteral("Stored"));
    // Only 1 December at 08:00 and 13 December at 16:30 are found. That shows both ends of the
    // range are inclusive and that no swapped reading took place.
    QCOMPARE(printed, (QStringList { QStringLiteral("2026-12-01 08:00:00"), QStringLiteral("2026-12-13 16:30:00") }));

    // And from the menu: the report window opens on those two cards.
    answerDates(QDate(2026, 12, 1), QDate(2026, 12, 13), QStringLiteral("cmdOk"));
    windowOpeners().report(nullptr, QStringLiteral("mnuPatientCard"));
    QCOMPARE(reportWindows().size(), 1);
    // The Patient Card entry must produce the same two records as the direct call above.
    QCOMPARE(reportWindows().first()->CRViewer1()->reportSource()->records().recordCount(), 2);
}

// The ledger's day was once written in each workstation's own form; those rows stay where they
// were, beside the yyyy-mm-dd rows of today's card window: each is found by its own day.
void tst_report_windows::ledgerDaysInEveryFormAreFoundByTheirRange_data()
{
    dateRangeReachesTheReportOnEveryWorkstation_data();
}

void tst_report_windows::ledgerDaysInEveryFormAreFoundByTheirRange()
{
    QFETCH(QString, locale);
    QLocale::setDefault(QLocale(locale));
    auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
    // One day in each of four forms: US short, day-first, a spelled-out month, and ISO.
    const QList<std::pair<QDate, QString>> ledger { { QDate(2026, 12, 1), QStringLiteral("12/1/26") },
        { QDate(2026, 12, 2), QStringLiteral("02/12/2026") }, { QDate(2026, 12, 3), QStringLiteral("3 Dec 2026") },
        { QDate(2026, 12, 4), QStringLiteral("2026-12-04") } };
    // Each card is stored with an ISO time; the day written in the ledger's own form is passed as
    // the extra argument.
    for (const auto& [day, form] : ledger)
        m_hospital->addPrintedCard(QStringLiteral("300001"), QStringLiteral("EMP001"),
            day.toString(Qt::ISODate) + QStringLiteral(" 10:00:00"), form);
    // For each day a one-day range must find exactly that card. It must come back with its ledger
    // text unchanged and its day as ISO.
    for (const auto& [day, form] : ledger) {
        frmReportDate dialog;
        answerDates(day, day, QStringLiteral("cmdOk"));
        dialog.exec();
        Recordset rows
            = m_hospital->db->open(Statement::call(QStringLiteral("PATIENT_DATA..sp_Card_RptPrintHospitalCard"))
                                       .text(QStringLiteral("EMP042"))
                                       .text(dialog.startDate())
                                       .text(dialog.endDate()));
        QCOMPARE(rows.recordCount(), 1);
        QCOMPARE(rows.text(QStringLiteral("TransDate")), form);
        QCOMPARE(rows.text(QStringLiteral("PrintedOn")), day.toString(Qt::ISODate));
    }
}

void tst_report_windows::dateRangeOpensTodayAndTakesTypedDates_data()
{
    QTest::addColumn<QString>("locale");
    // The typed text is 1 December 2026 in each locale's field order.
    QTest::addColumn<QString>("typed");
    QTest::newRow("en_US") << "en_US"
                           << "12/01/2026";
    QTest::newRow("en_GB") << "en_GB"
                           << "01/12/2026";
    QTest::newRow("de_DE") << "de_DE"
                           << "01.12.2026";
    QTest::newRow("ja_JP") << "ja_JP"
                           << "2026/12/01";
}

void tst_report_windows::dateRangeOpensTodayAndTakesTypedDates()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QLocale::setDefault(QLocale(locale));
    auto restore = qScopeGuard([] {
        QLocale::setDefault(QLocale::system());
        // The guard also undoes the fixed clock, so later tests see the real time again.
        Clock::reset();
    });
    // With the clock fixed, "today" is known: both edits must open on 13 December 2026.
    Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    frmReportDate dialog;
    auto* start = dialog.findChild<QDateEdit*>(QStringLiteral("dtStartDate"));
    auto* end = dialog.findChild<QDateEdit*>(QStringLiteral("dtEndDate"));
    QCOMPARE(start->date(), QDate(2026, 12, 13));
    QCOMPARE(end->date(), QDate(2026, 12, 13));

    dialog.show();
    dialog.activateWindow();
    // The window must be active before keys are sent, or the key clicks would not reach the
    // focused edit.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    start->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(start->hasFocus());
    // Home moves to the first section of the edit, so the typed digits fill the sections from the
    // start in the locale's order.
    QTest::keyClick(start, Qt::Key_Home);
    QTest::keyClicks(start, typed);
    QCOMPARE(start->date(), QDate(2026, 12, 1));
    // Clicked into the middle of the field, then back to its start: the same.
    QTest::keyClick(start, Qt::Key_Tab);
    QTRY_VERIFY(end->hasFocus());
    // The click at x = 20 lands inside the field's text and puts the cursor partway into it; Home
    // must still bring the typing back to the start.
    QTest::mouseClick(end->findChild<QLineEdit*>(), Qt::LeftButton, {}, QPoint(20, end->height() / 2));
    QTest::keyClick(end, Qt::Key_Home);
    QTest::keyClicks(end, typed);
    QCOMPARE(end->date(), QDate(2026, 12, 1));
    dialog.findChild<QPushButton*>(QStringLiteral("cmdOk"))->click();
    // Whatever form was typed, the dialog hands the start over as yyyy-mm-dd.
    QCOMPARE(dialog.startDate(), QStringLiteral("2026-12-01"));
}

void tst_report_windows::extraValuesAreIgnoredAndAMissingOneIsAskedFor()
{
    using namespace modRuvendo;
    // Four values meet three parameter fields, so the fourth value is dropped.
    OpenReportWithLogon(reports::programPath(QStringLiteral("\\Reports\\rptRegisteredMembers.rpt")),
        { QStringLiteral("P"), QStringLiteral("1"), QStringLiteral("HEAD"), QStringLiteral("EXTRA") });
    QCOMPARE(parameterValues(*CurrentReport), (QStringList { "P", "1", "HEAD" }));

    // A forward-slash relative path opens the same file. Two values leave the third field without
    // any value.
    OpenReportWithLogon(reports::programPath(QStringLiteral("/Reports/rptRegisteredMembers.rpt")),
        { QStringLiteral("E"), QStringLiteral("1") });
    QCOMPARE(parameterValues(*CurrentReport), (QStringList { "E", "1", "<none>" }));
    bool asked = false;
    // The prompt for the missing value is answered from the queue. txtValue(0) is its first edit,
    // which here stands for the one field that has no value.
    QTimer::singleShot(0, [&] {
        QWidget* prompt = QApplication::activeModalWidget();
        QVERIFY(prompt);
        asked = true;
        prompt->findChild<QLineEdit*>(QStringLiteral("txtValue(0)"))->setText(QStringLiteral("TYPED HEADING"));
        QTest::keyClick(prompt, Qt::Key_Return);
    });
    // Showing the report must first ask for the missing value, and the typed heading must then
    // appear on the first page.
    ShowReport(false, QStringLiteral("Extension Members"), false, false);
    QVERIFY(asked);
    frmReportViewer* w = reportWindows().value(0);
    QVERIFY(w);
    QVERIFY(w->CRViewer1()->reportSource()->layout().page(0).text().contains(QStringLiteral("TYPED HEADING")));

    // No values at all: nothing is handed to the fields.
    OpenReportWithLogon(reports::programPath(QStringLiteral("\\Reports\\rptRegisteredMembers.rpt")), {});
    QCOMPARE(parameterValues(*CurrentReport), (QStringList { "<none>", "<none>", "<none>" }));
}

void tst_report_windows::aTableLocationWithoutADotIsAnError()
{
    // The temporary folder and the files written into it are removed when the test ends.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rptBroken.rpt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A minimal report whose only table has the location "tbMaster", which has no dot in it.
    file.write(
        R"({"format": "kinmora-report", "name": "Broken", "tables": [{"location": "tbMaster"}], "sections": []})");
    file.close();
    // Opening must throw a DbError carrying BadLocation; QFAIL runs only if no exception is
    // thrown.
    try {
        modRuvendo::OpenReportWithLogon(path, {});
        QFAIL("a location without a dot was accepted");
    } catch (const DbError& e) {
        QCOMPARE(e.number(), report::reporterr::BadLocation);
    }
    try {
        // A path to a file that does not exist must throw with FileNotFound rather than open an
        // empty report.
        modRuvendo::OpenReportWithLogon(dir.filePath(QStringLiteral("rptMissing.rpt")), {});
        QFAIL("a missing file was opened");
    } catch (const DbError& e) {
        QCOMPARE(e.number(), report::reporterr::FileNotFound);
    }
}

void tst_report_windows::printTellsWhetherAnythingWasPrinted()
{
    windowOpeners().report(nullptr, QStringLiteral("mnuReportPrimaryMembers"));
    ReportViewer* viewer = reportWindows().value(0)->CRViewer1();
    QVERIFY(viewer);

    int dialogs = 0;
    // The hook stands in for the print dialog; returning false is a cancel, so PrintReport returns
    // false after asking exactly once.
    ReportViewer::setPrintDialogHook([&](QPrinter&) {
        ++dialogs;
        return false;
    });
    QVERIFY(!viewer->PrintReport());
    QCOMPARE(dialogs, 1);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
    // Returning true with PDF output set makes the report print into a file in the temporary
    // folder.
    ReportViewer::setPrintDialogHook([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    // Printed to a file, it holds patient data: its owner's only, whatever the umask.
    const mode_t umask = ::umask(0);
    const bool printed = viewer->PrintReport();
    ::umask(umask);
    QVERIFY(printed);
    // A size above 1000 bytes shows that real pages were written, not just an empty file.
    QVERIFY(QFileInfo(pdf).size() > 1000);
    struct stat st
    {
    };
    QCOMPARE(::stat(pdf.toUtf8().constData(), &st), 0);
    // Only the permission bits are compared: read and write for the owner and nothing for anyone
    // else.
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
}

void tst_report_windows::navigationZoomAndSearch()
{
    windowOpeners().report(nullptr, QStringLiteral("mnuReportPrimaryMembers"));
    ReportViewer* viewer = reportWindows().value(0)->CRViewer1();
    QCOMPARE(viewer->zoomLevel(), 1);
    // The 29 active primaries fit on a single page.
    QCOMPARE(viewer->pageCount(), 1);
    // The search ignores case: the lowercase "patient04" finds PATIENT04.
    QVERIFY(viewer->SearchForText(QStringLiteral("patient04")));
    QVERIFY(!viewer->SearchForText(QStringLiteral("NOBODY BY THIS NAME")));
    const int width = viewer->currentPageImage().width();
    viewer->Zoom(50);
    QCOMPARE(viewer->zoomLevel(), 50);
    QVERIFY(viewer->currentPageImage().width() < width);
    viewer->ShowNextPage(); // past the last page stays on it
    // Pages are numbered from 1 here, so ShowNextPage on a one-page report stays on page 1.
    QCOMPARE(viewer->currentPage(), 1);
    int printed = 0;
    ReportViewer::setPrintDialogHook([&](QPrinter&) { return ++printed, false; });
    viewer->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(viewer->window()));
    // Ctrl+P pressed on the page area must reach the print hook exactly once. The window has to be
    // active for the shortcut to fire.
    QTest::keyClick(viewer->findChild<QWidget*>(QStringLiteral("pageArea")), Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(printed, 1);

    QTemporaryDir dir;
    // The answerer returns a path instead of showing a file dialog. It is cleared right after, so
    // later tests get the real dialog back.
    FileDialog::setAnswerer([&](const FileDialog::Request&) { return dir.filePath(QStringLiteral("members.csv")); });
    viewer->ExportReport();
    FileDialog::setAnswerer({});
    QFile csv(dir.filePath(QStringLiteral("members.csv")));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // The expected line count is the 30 primaries minus the inactive PATIENT44, plus one heading
    // line.
    QCOMPARE(QString::fromUtf8(csv.readAll()).count(QLatin1Char('\n')), 1 + 29); // heading + the active primaries
}

void tst_report_windows::findMarksAndStepsThroughEveryMatch()
{
    windowOpeners().report(nullptr, QStringLiteral("mnuReportPrimaryMembers"));
    ReportViewer* viewer = reportWindows().value(0)->CRViewer1();
    viewer->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(viewer->window()));
    auto* box = viewer->findChild<QLineEdit*>(QStringLiteral("txtSearch"));
    const QImage unmarked = viewer->currentPageImage();
    box->setFocus();
    // Typing into the box and pressing Return starts the search at the first match.
    QTest::keyClicks(box, QStringLiteral("patient0"));
    QTest::keyClick(box, Qt::Key_Return);
    // PATIENT01, 02, 04, 05, 07 and 08 are the primary members among the first ten.
    QCOMPARE(viewer->matchesOnPage(), 6);
    // Matches are counted from 0. While matches remain, the status stays empty, and marking them
    // changes the page image.
    QCOMPARE(viewer->currentMatch(), 0);
    QVERIFY(viewer->findStatus().isEmpty());
    QVERIFY(viewer->currentPageImage() != unmarked);
    // F3 steps forward one match at a time, from match 1 to match 5.
    for (int i = 1; i < 6; ++i) {
        QTest::keyClick(box, Qt::Key_F3);
        QCOMPARE(viewer->currentMatch(), i);
    }
    // F3 past the last match stays on match 5 and says so in the window's label, never in a
    // message box.
    QTest::keyClick(box, Qt::Key_F3);
    QCOMPARE(viewer->currentMatch(), 5);
    QCOMPARE(viewer->findStatus(), QStringLiteral("No more matches for \"patient0\"."));
    QVERIFY(viewer->findChild<QLabel*>(QStringLiteral("lblFindStatus"))->isVisible());
    QVERIFY(MessageBox::history().isEmpty());
    QTest::keyClick(box, Qt::Key_F3); // from the start again
    QCOMPARE(viewer->currentMatch(), 0);
    QVERIFY(viewer->findStatus().isEmpty());
    // Shift+F3 at match 0 reports that no more matches remain before going further; the next press
    // wraps to the end.
    QTest::keyClick(box, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(viewer->findStatus(), QStringLiteral("No more matches for \"patient0\"."));
    QTest::keyClick(box, Qt::Key_F3, Qt::ShiftModifier); // from the end again
    QCOMPARE(viewer->currentMatch(), 5);
    // Enter steps forward like F3, so at the last match it also reports that no more matches
    // remain.
    QTest::keyClick(box, Qt::Key_Enter);
    QCOMPARE(viewer->findStatus(), QStringLiteral("No more matches for \"patient0\"."));
    QTest::keyClick(box, Qt::Key_F3, Qt::ShiftModifier); // back the other way goes on from there
    QCOMPARE(viewer->currentMatch(), 4);

    // A text that is nowhere: said in the window, nothing marked.
    QVERIFY(!viewer->SearchForText(QStringLiteral("NOBODY BY THIS NAME")));
    // A text found nowhere gets the same kind of status line, and again no message box is shown.
    QCOMPARE(viewer->findStatus(), QStringLiteral("No more matches for \"NOBODY BY THIS NAME\"."));
    QVERIFY(MessageBox::history().isEmpty());
}

void tst_report_windows::printAndExportOfferTheDocumentsFolder()
{
    // The fixed clock gives a known date for the names that are offered.
    Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    auto restore = qScopeGuard([] {
        Clock::reset();
        FileDialog::setAnswerer({});
    });
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString offered;
    QString printedAs;
    // Returning an empty path cancels the export once the suggested path has been recorded.
    FileDialog::setAnswerer(
        [&](const FileDialog::Request& request) { return offered = request.suggestedPath, QString(); });
    ReportViewer::setPrintDialogHook([&](QPrinter& printer) { return printedAs = printer.docName(), false; });

    windowOpeners().report(nullptr, QStringLiteral("mnuReportInactiveMembers"));
    ReportViewer* viewer = reportWindows().value(0)->CRViewer1();
    viewer->ExportReport();
    // The export offers the Documents folder, with the window title and today's date as the file
    // name.
    QCOMPARE(offered, QDir(documents).filePath(QStringLiteral("Inactive Members 2026-12-13.pdf")));
    viewer->PrintReport();
    // The print job is given the same name, without the extension.
    QCOMPARE(printedAs, QStringLiteral("Inactive Members 2026-12-13"));
    reportWindows().first()->close();

    answerDates(QDate(2026, 12, 1), QDate(2026, 12, 13), QStringLiteral("cmdOk"));
    windowOpeners().report(nullptr, QStringLiteral("mnuPatientCard"));
    reportWindows().value(0)->CRViewer1()->ExportReport();
    // The Patient Card report names its file by the chosen range instead of today's date.
    QCOMPARE(offered, QDir(documents).filePath(QStringLiteral("Patient Card Report 2026-12-01 to 2026-12-13.pdf")));
}

void tst_report_windows::modalAndDirectPrintWindows()
{
    using namespace modRuvendo;
    const QString file = reports::programPath(QStringLiteral("\\Reports\\rptRegisteredMembers.rpt"));

    // Modal: the second window definition, shown with exec; closing it ends the wait.
    OpenReportWithLogon(file, { QStringLiteral("P"), QStringLiteral("1"), QStringLiteral("MODAL") });
    bool seen = false;
    QTimer::singleShot(0, [&] {
        // The modal viewer is a separate class; an ordinary viewer would fail this cast.
        auto* w = qobject_cast<frmReportViewervbModal*>(QApplication::activeModalWidget());
        QVERIFY(w);
        seen = true;
        QCOMPARE(w->windowTitle(), QStringLiteral("Modal Members"));
        QVERIFY(w->CRViewer1()->pageCount() >= 1);
        // Closing the window ends its exec, which lets ShowReport return, and CurrentReport is
        // cleared afterwards.
        w->close();
    });
    ShowReport(false, QStringLiteral("Modal Members"), false, true);
    QVERIFY(seen);
    QVERIFY(!CurrentReport);

    // Direct print: the report goes to the printer as the window loads.
    QTemporaryDir dir;
    int printed = 0;
    // Every print call is counted, and each one writes to a PDF file in the temporary folder.
    ReportViewer::setPrintDialogHook([&](QPrinter& printer) {
        ++printed;
        printer.setOutputFileName(dir.filePath(QStringLiteral("direct.pdf")));
        return true;
    });
    OpenReportWithLogon(file, { QStringLiteral("P"), QStringLiteral("1"), QStringLiteral("DIRECT") });
    // The print hook runs exactly once while the window loads, and this window shows the group
    // tree with the tree enabled.
    ShowReport(true, QStringLiteral("Direct"), true, false);
    QCOMPARE(printed, 1);
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("direct.pdf"))));
    frmReportViewer* w = reportWindows().value(0);
    QVERIFY(w);
    QVERIFY(w->CRViewer1()->displayGroupTree());
    QVERIFY(w->CRViewer1()->enableGroupTree());
}

void tst_report_windows::aLongReportShowsItsFirstPageWhileReading()
{
    // Numbers written with leading zeros, in each database's words.
    const bool server = m_hospital->db->server() != nullptr;
    // i = 1 gives "4000001". The same text fills both HospNum and CardNumber, because %1 appears
    // twice in the insert.
    const QString number
        = server ? QStringLiteral("lpad((4000000 + i)::text, 7, '0')") : QStringLiteral("printf('%07d', 4000000 + i)");
    // The last names run from ROWAN0001 to ROWAN0600.
    const QString suffix = server ? QStringLiteral("lpad(i::text, 4, '0')") : QStringLiteral("printf('%04d', i)");
    // The recursive query counts i from 1 to 600 and inserts one patient for each value.
    m_hospital->db->exec(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                       "INSERT INTO tbMaster (HospNum, LastName, FirstName, MiddleName, BirthDate, CardNumber, Gender) "
                       "SELECT %1, 'ROWAN' || %2, 'IVY', '', '1980-05-01', %1, 'F' FROM n")
            .arg(number, suffix));
    // Only the new numbers begin with 4, since the fixture's numbers begin with 30; all 600 become
    // active primaries.
    m_hospital->db->exec(QStringLiteral("INSERT INTO tbMembers (HospNum, MembershipType, Active, Registered, "
                                        "RegisteredBy) SELECT HospNum, 'P', 1, '2026-01-15 10:00:00', 'EMP001' "
                                        "FROM tbMaster WHERE HospNum LIKE '4%'"));
    // With these slices only the first 20 records are read before the page shows, as the record
    // count below confirms.
    ReportViewer::setReadSlices(20, 50);
    const auto open = [] {
        windowOpeners().report(nullptr, QStringLiteral("mnuReportPrimaryMembers"));
        return reportWindows().value(0);
    };
    const auto countLabel
        = [](ReportViewer* v) { return v->findChild<QLabel*>(QStringLiteral("lblPageCount"))->text(); };
    const auto reading = [](ReportViewer* v) { return v->findChild<QLabel*>(QStringLiteral("lblReading")); };

    // Page 1 shows after the first 20 records; the rest arrive from the event loop.
    frmReportViewer* w = open();
    ReportViewer* viewer = w->CRViewer1();
    QVERIFY(viewer->isReading());
    QCOMPARE(viewer->reportSource()->records().recordCount(), 20);
    QVERIFY(!viewer->currentPageImage().isNull());
    // While records are still arriving, the page count shows a trailing "+".
    QCOMPARE(countLabel(viewer), QStringLiteral(" of 1+ "));
    QVERIFY(reading(viewer)->isVisible());
    QCOMPARE(reading(viewer)->text(), QStringLiteral("Reading records... 20"));
    QTRY_VERIFY_WITH_TIMEOUT(!viewer->isReading(), 10000);
    // 629 records are the 600 added here plus the fixture's 29 active primaries.
    QCOMPARE(viewer->reportSource()->records().recordCount(), 629);
    const int pages = viewer->pageCount();
    QVERIFY(pages > 5);
    QCOMPARE(countLabel(viewer), QStringLiteral(" of %1 ").arg(pages));
    QVERIFY(!reading(viewer)->isVisible());
    // Once reading is finished, the footer on the first page carries the final page count.
    QVERIFY(viewer->reportSource()->layout().page(0).text().contains(QStringLiteral("Page 1 of %1").arg(pages)));
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Cancel: the report keeps what it read, says so, and will not print as if it were whole.
    w = open();
    viewer = w->CRViewer1();
    // A short wait lets some slices arrive before Cancel is pressed.
    QTest::qWait(1);
    viewer->findChild<QPushButton*>(QStringLiteral("cmdCancelReading"))->click();
    QVERIFY(!viewer->isReading());
    const int kept = viewer->reportSource()->records().recordCount();
    QVERIFY(kept < 629);
    QVERIFY(countLabel(viewer).endsWith(QStringLiteral("+ ")));
    QCOMPARE(reading(viewer)->text(),
        QStringLiteral("Stopped after %1 records: this report is incomplete. Open it again to see all of it.")
            .arg(kept));
    int dialogs = 0;
    ReportViewer::setPrintDialogHook([&](QPrinter&) { return ++dialogs, false; });
    // A stopped report refuses to print without ever showing the dialog, and explains why in a
    // message box.
    QVERIFY(!viewer->PrintReport());
    QCOMPARE(dialogs, 0);
    QVERIFY(MessageBox::history().last().text.contains(QStringLiteral("stopped after %1 records").arg(kept)));
    // After a wait the count stays the same, showing that the reading really stopped.
    QTest::qWait(20);
    QCOMPARE(viewer->reportSource()->records().recordCount(), kept);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Printing while reading reads the rest first, so every page goes to the printer.
    w = open();
    viewer = w->CRViewer1();
    QVERIFY(viewer->isReading());
    int range = 0;
    // The hook records the last page of the print range: it equals the full page count from the
    // first opening, so the rest of the records were read before the dialog appeared.
    ReportViewer::setPrintDialogHook([&](QPrinter& printer) { return range = printer.toPage(), false; });
    QVERIFY(!viewer->PrintReport());
    QCOMPARE(range, pages);
    QVERIFY(!viewer->isReading());
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Closed while reading: the reading stops with the window, and nothing is left holding the files.
    w = open();
    // A weak pointer shows whether anything still holds the report once the window is gone.
    std::weak_ptr<report::Report> shown = w->CRViewer1()->reportSource();
    QVERIFY(w->CRViewer1()->isReading());
    QPointer<frmReportViewer> closed(w);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(closed.isNull());
    QTest::qWait(20);
    QVERIFY(shown.expired());
    // With SQLite, a truncating checkpoint returns busy while a reader still holds the database,
    // so SQLITE_OK shows that the closed window left no read open.
    if (!m_hospital->db->server())
        QCOMPARE(
            sqlite3_wal_checkpoint_v2(m_hospital->db->handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr),
            SQLITE_OK);
}

// QTEST_MAIN creates the application object and runs every private slot of the class.
QTEST_MAIN(tst_report_windows)
#include "tst_report_windows.moc"
