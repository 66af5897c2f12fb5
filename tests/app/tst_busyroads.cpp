// Another workstation holds the write lock: each of the clerk's roads waits under the progress
// window, whose Cancel (or the time-out) brings the busy message and leaves the window open with
// what the clerk typed and nothing written; once the lock is let go the same action goes through.
// A look-up under the held lock answers at once.
#include "application/ApplicationWorkflow.h"
#include "application/frmApplication.h"
#include "common/MessageTexts.h"
#include "data/AuditTrail.h"
#include "data/AuditedConnection.h"
#include "data/EmbeddedOpener.h"
#include "data/Users.h"
#include "history/frmConfinementInfo.h"
#include "maintenance/MaintenanceFixture.h"
#include "maintenance/frmRegisteredMembers.h"
#include "maintenance/frmUpdateStatus.h"
#include "maintenance/frmUpgradeMembership.h"
#include "registration/frmNewRegistration.h"
#include "reports/ReportOpening.h"
#include "reports/ReportViewer.h"
#include "reports/frmReportViewer.h"
#include "search/frmCardViewer.h"
#include "search/frmMasterSearch.h"
#include "security/frmAccountDialog.h"
#include "security/frmAuditTrail.h"
#include "security/frmUserAccounts.h"
#include "ui/BusyWait.h"
#include "ui/MessageBox.h"
#include "ui/RecordsetModel.h"
#include "ui/StatementProgressDialog.h"
#include "ui/WindowOpeners.h"
#include "ui/entry/MaskedDateBox.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#define QTEST_QPA_MOUSE_HANDLING
#include <QtTest>

using namespace kinmora;
using namespace kinmora::test;

namespace {

// The hospital with members, its shared connection audited as the program's is.
struct Desk : MemberHospital
{
    Desk()
    {
        auto inner = EmbeddedOpener::openFile(path);
        // Read before the move on the next line, since inner is empty after it; trail then points
        // at the embedded connection that the audited one wraps, and the tests use it to set the
        // busy time-out and to feed frmAuditTrail.
        trail = inner.get();
        // The window code reaches the database through user->connection, so every statement a road
        // runs goes through this audited wrapper as clerk CLERK1 at DESK-3.
        shared = std::make_unique<AuditedConnection>(
            std::move(inner), trail, AuditedConnection::Identity { "CLERK1", "E-017", "DESK-3" });
        user->connection = shared.get();
    }
    // Points the user back at recording before the Desk's members, shared among them, are
    // destroyed, so the connection is not left aimed at a freed object.
    ~Desk() { user->connection = recording.get(); }
    // Returns the first field of the first row as an int, which for the COUNT(*) queries used here
    // is the number of matching rows.
    int count(const QString& sql) { return db->query(sql).field(0).toInt(); }

    // Owned by shared; only borrowed here.
    EmbeddedConnection* trail = nullptr;
    std::unique_ptr<AuditedConnection> shared;
};

// One road: its window opened and filled, the action, whether the window still holds what was
// typed, and whether the action's data is in the database.
struct Road
{
    // Builds the window and fills what the clerk would type; the test shows it and owns it
    // afterwards.
    std::function<QWidget*(Desk&)> open;
    // Runs once while the lock is held and again after it is let go, so anything it queues (such
    // as a Yes answer) is queued each time.
    std::function<void(QWidget*)> act;
    std::function<bool(QWidget*)> valuesKept;
    // Must be false after the blocked attempt and true after the second, so a check that counts
    // rows also catches a doubled write.
    std::function<bool(Desk&)> written;
    QString auditObject; // the write's row, with its values
    QString auditValues;
    // Left at Write for every road but the account road, which records an Account event.
    QString auditEvent = audit::event::Write;
};

// The report windows open now.
QList<frmReportViewer*> reportWindows()
{
    // Hidden report windows are skipped, so a closed but not yet deleted viewer is not counted.
    QList<frmReportViewer*> list;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<frmReportViewer*>(w); v && v->isVisible())
            list.append(v);
    return list;
}

// The source text is 33 characters, so left(30) keeps "VILLANUEVA-MACARAEG DE LOS SAN"; the same
// shortened value is typed, searched for and expected in the audit details, so all three compare
// equal.
const QString kLongName = QStringLiteral("VILLANUEVA-MACARAEG DE LOS SANTOS").left(30);

Road registrationRoad()
{
    Road r;
    r.open = [](Desk&) -> QWidget* {
        auto* w = new frmNewRegistration;
        w->txtPatientName(0)->setText(kLongName);
        w->txtPatientName(1)->setText(QStringLiteral("ANA"));
        w->txtBirthDate()->setMaskedText(QStringLiteral("03/04/1990"));
        w->cboCivilStatus()->setCurrentIndex(1);
        w->txtZipcode()->setText(QStringLiteral("1600"));
        w->txtNationality()->setText(QStringLiteral("FIL"));
        w->txtReligion()->setText(QStringLiteral("RC"));
        return w;
    };
    // Calls the handler directly rather than clicking a button.
    r.act = [](QWidget* w) { static_cast<frmNewRegistration*>(w)->cmdRegister_Click(); };
    r.valuesKept = [](QWidget* w) {
        auto* f = static_cast<frmNewRegistration*>(w);
        return f->isVisible() && f->txtPatientName(0)->text() == kLongName
            && f->txtPatientName(1)->text() == QLatin1String("ANA")
            && f->txtBirthDate()->displayText() == QLatin1String("03/04/1990")
            && f->cboCivilStatus()->currentIndex() == 1;
    };
    r.written = [](Desk& d) {
        // Exactly one row: none after the blocked attempt, one after the retry.
        return d.count(QStringLiteral("SELECT COUNT(*) FROM tbMaster WHERE LastName = '%1'").arg(kLongName)) == 1;
    };
    r.auditObject = QStringLiteral("PATIENT_DATA..sp_Card_RegisterNewHospNum");
    r.auditValues = QStringLiteral("@LastName='%1', @FirstName='ANA'").arg(kLongName);
    return r;
}

Road updateStatusRoad()
{
    Road r;
    r.open = [](Desk&) -> QWidget* {
        auto* w = new frmUpdateStatus;
        w->show();
        w->txtName(0)->setText(QStringLiteral("DELA CRUZ"));
        // Searches for DELA CRUZ, then picks the second result row; valuesKept expects that row to
        // be 100002.
        w->cmdOption(0)->click();
        w->gridMembers_Click(1);
        w->optStatus(1)->click();
        return w;
    };
    r.act = [](QWidget* w) { static_cast<frmUpdateStatus*>(w)->cmdOption(2)->click(); };
    r.valuesKept = [](QWidget* w) {
        auto* f = static_cast<frmUpdateStatus*>(w);
        // The picked member and the chosen status must survive the failed update.
        return f->isVisible() && f->txtuHospNum()->text() == QLatin1String("100002") && f->optStatus(1)->isChecked();
    };
    r.written = [](Desk& d) { return d.active(QStringLiteral("100002")) == 0; };
    r.auditObject = QStringLiteral("PATIENT_DATA..sp_Card_UpdateStatus");
    r.auditValues = QStringLiteral("@HospNum='100002', @Status='0'");
    return r;
}

Road upgradeRoad()
{
    Road r;
    r.open = [](Desk&) -> QWidget* {
        auto* w = new frmUpgradeMembership;
        w->show();
        // The clicks below go to screen positions of grid cells, which only exist once the window
        // is laid out; an unexposed window comes back unfilled and fails the test's own exposure
        // check.
        if (!QTest::qWaitForWindowExposed(w))
            return w;
        w->txtName(1)->setText(QStringLiteral("-"));
        w->txtName(1)->clear();
        QTest::mouseClick(w->cmdOption(0), Qt::LeftButton);
        // Row 1 is selected by a real mouse click on the centre of its cell, so the grid's
        // selection model holds it, which valuesKept then checks.
        const QRect cell = w->gridMembers()->visualRect(w->gridMembers()->model()->index(1, 1));
        QTest::mouseClick(w->gridMembers()->viewport(), Qt::LeftButton, {}, cell.center());
        return w;
    };
    r.act = [](QWidget* w) {
        // Queued before the click so the confirmation question the upgrade asks is answered Yes by
        // the scripted message box.
        MessageBox::queueAnswer(MessageBox::Answer::Yes);
        static_cast<frmUpgradeMembership*>(w)->cmdOption(2)->click();
    };
    r.valuesKept = [](QWidget* w) {
        auto* f = static_cast<frmUpgradeMembership*>(w);
        return f->isVisible() && f->gridMembers()->selectionModel()->isRowSelected(1, {});
    };
    r.written = [](Desk& d) { return d.membershipType(QStringLiteral("100004")) == QLatin1String("P"); };
    r.auditObject = QStringLiteral("PATIENT_DATA..sp_Card_UpgradeMembership");
    r.auditValues = QStringLiteral("@HospNum='100004'");
    return r;
}

Road cardPrintRoad()
{
    Road r;
    r.open = [](Desk& d) -> QWidget* {
        // The card window reads the hospital number from this global, not from a field.
        modRuvendo::CardHospNum = QStringLiteral("100001");
        const QString pdf = d.dir.filePath(QStringLiteral("card.pdf"));
        // Replaces the print dialog: the printer writes a PDF into the test directory and the hook
        // returns true as if the clerk accepted; cleanup removes the hook.
        ReportViewer::setPrintDialogHook([pdf](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
        auto* w = new frmCardViewer;
        w->show();
        return w;
    };
    r.act = [](QWidget* w) { static_cast<frmCardViewer*>(w)->cmdPrint()->click(); };
    // Nothing is typed in the card window, so only staying open is checked.
    r.valuesKept = [](QWidget* w) { return w->isVisible(); };
    r.written = [](Desk& d) {
        // Both the stock card row and the PDF must exist, so a print without its record, or the
        // reverse, fails.
        return d.count(QStringLiteral("SELECT COUNT(*) FROM inventory.tbStockCard WHERE HospNum = '100001'")) == 1
            && QFile::exists(d.dir.filePath(QStringLiteral("card.pdf")));
    };
    r.auditObject = QStringLiteral("Inventory.dbo.Drug_AddStockCard");
    r.auditValues = QStringLiteral("@HospNum='100001'");
    return r;
}

// What an application needs besides the applicant, and his cell number.
void fillApplication(frmApplication* w, const QString& cellNumber)
{
    w->txtPersonal(2)->setText(cellNumber);
    w->cboEducAttain()->setCurrentIndex(5);
    w->cboMonthlyIncome()->setCurrentIndex(4);
    // Options and ticks go through setOption and setTicked rather than clicks.
    w->setOption(w->OptHealthCare(3));
    w->txtHealthCareID()->setText(QStringLiteral("HMO-002"));
    w->txtHealthCare()->setText(QStringLiteral("MAHARLIKA CARE HMO"));
    w->setOption(w->optUtilization(2));
    w->setOption(w->optPersonalDoc(1));
    w->setTicked(w->chkMedHistory(0), true);
    w->setTicked(w->chkReasonforChoosing(0), true);
}

// A new primary member's application: the applicant picked through the master search, one value typed.
Road applicationSaveRoad()
{
    Road r;
    r.open = [](Desk& d) -> QWidget* {
        // A new patient with no membership, given the address fields the application needs.
        d.addPatient(QStringLiteral("100006"), QStringLiteral("SANTOS"), QStringLiteral("MARIA"),
            QStringLiteral("CRUZ"), QStringLiteral("1980-05-02"));
        d.db->exec(
            QStringLiteral("UPDATE tbMaster SET Gender = 'F', HouseStreet = '12 RIZAL ST.', Barangay = 'BRGY. SAN "
                           "ROQUE', ZipCode = '1600' WHERE HospNum = '100006'"));
        modRuvendo::MemberType = QStringLiteral("P");
        // An empty mode with MemberType P opens the window for a new primary member; the update
        // road sets "U" instead.
        modRuvendo::ApplicationMode.clear();
        modRuvendo::SelectedHospNum.clear();
        // Stands in for the search window: the click on cmdMainSearch below makes 100006 the
        // selected patient at once; cleanup clears it.
        windowOpeners().masterSearch
            = [](QWidget*, const MasterSearchRequest&) { modRuvendo::SelectedHospNum = QStringLiteral("100006"); };
        auto* w = new frmApplication(nullptr, std::make_unique<ApplicationWorkflow>());
        w->show();
        // A disabled button ignores click(), so it is enabled first.
        w->cmdMainSearch()->setEnabled(true);
        w->cmdMainSearch()->click();
        fillApplication(w, QStringLiteral("0917-555-0100"));
        return w;
    };
    r.act = [](QWidget* w) { static_cast<frmApplication*>(w)->cmdSave()->click(); };
    r.valuesKept = [](QWidget* w) {
        auto* f = static_cast<frmApplication*>(w);
        return f->isVisible() && f->txtPersonal(2)->text() == QLatin1String("0917-555-0100")
            && f->txtPatientName(0)->text() == QLatin1String("SANTOS");
    };
    // Only becomes P once the save goes through.
    r.written = [](Desk& d) { return d.membershipType(QStringLiteral("100006")) == QLatin1String("P"); };
    r.auditObject = QStringLiteral("PATIENT_DATA..sp_Card_InsertUpdateMaster");
    r.auditValues = QStringLiteral("'100006'");
    return r;
}

// The update of a primary member's application: his cell number changed.
Road applicationUpdateRoad()
{
    Road r;
    r.open = [](Desk&) -> QWidget* {
        modRuvendo::MemberType = QStringLiteral("P");
        // Opens the existing member 100001 for update, whose cell number is then changed by
        // fillApplication.
        modRuvendo::ApplicationMode = QStringLiteral("U");
        modRuvendo::SelectedHospNum = QStringLiteral("100001");
        auto* w = new frmApplication(nullptr, std::make_unique<ApplicationWorkflow>());
        w->show();
        fillApplication(w, QStringLiteral("0917-555-0111"));
        return w;
    };
    r.act = [](QWidget* w) { static_cast<frmApplication*>(w)->cmdSave()->click(); };
    r.valuesKept = [](QWidget* w) {
        auto* f = static_cast<frmApplication*>(w);
        return f->isVisible() && f->txtPersonal(2)->text() == QLatin1String("0917-555-0111");
    };
    r.written = [](Desk& d) {
        return d.count(QStringLiteral("SELECT COUNT(*) FROM tbMembers WHERE HospNum = '100001' AND CellNum = "
                                      "'0917-555-0111'"))
            == 1;
    };
    r.auditObject = QStringLiteral("PATIENT_DATA..sp_Card_InsertUpdateMaster");
    r.auditValues = QStringLiteral("'0917-555-0111'");
    return r;
}

// The administrator disables a clerk's account.
Road accountRoad()
{
    Road r;
    r.open = [](Desk& d) -> QWidget* {
        // A second, enabled account that the administrator can disable.
        users::addUser(*d.db, { QStringLiteral("CLERK2"), QStringLiteral("BEN CRUZ"), QStringLiteral("E-018"), false },
            QStringLiteral("front desk key 2"));
        auto* w = new frmUserAccounts(*d.shared, QStringLiteral("CLERK1"));
        w->show();
        return w;
    };
    // Finds CLERK2 by the user ID in column 0 each time, returning -1 when it is not in the grid.
    const auto clerkRow = [](QWidget* w) {
        auto* model = qobject_cast<RecordsetModel*>(w->findChild<QTableView*>(QStringLiteral("gridAccounts"))->model());
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->text(row, 0) == QLatin1String("CLERK2"))
                return row;
        return -1;
    };
    r.act = [clerkRow](QWidget* w) {
        // The row must be selected before Disable, and a Yes is queued for the confirmation the
        // click raises.
        w->findChild<QTableView*>(QStringLiteral("gridAccounts"))->selectRow(clerkRow(w));
        MessageBox::queueAnswer(MessageBox::Answer::Yes);
        w->findChild<QPushButton*>(QStringLiteral("cmdDisable"))->click();
    };
    r.valuesKept = [clerkRow](QWidget* w) {
        auto* grid = w->findChild<QTableView*>(QStringLiteral("gridAccounts"));
        auto* model = qobject_cast<RecordsetModel*>(grid->model());
        const int row = clerkRow(w);
        // row is checked first because isRowSelected(-1) would be meaningless; column 4 must still
        // read Active after the failed disable.
        return w->isVisible() && row >= 0 && grid->selectionModel()->isRowSelected(row, {})
            && model->text(row, 4).startsWith(QLatin1String("Active"));
    };
    r.written = [](Desk& d) {
        return d.count(
                   QStringLiteral("SELECT COUNT(*) FROM tbKinmoraUserState WHERE UserID = 'CLERK2' AND Disabled = 1"))
            == 1;
    };
    // auditValues stays empty here, and QString::contains of an empty string is true, so only
    // event, outcome and object decide the match.
    r.auditEvent = audit::event::Account;
    r.auditObject = QStringLiteral("disable CLERK2");
    return r;
}

// A road that only reads: its window, the look-up, and whether the answer is on the screen.
struct LookUp
{
    std::function<QWidget*(Desk&)> open;
    std::function<void(QWidget*)> act;
    // Checked after the look-up returns, under the held lock.
    std::function<bool(QWidget*)> answered;
};

LookUp confinementLookUp()
{
    LookUp l;
    l.open = [](Desk&) -> QWidget* {
        // The search window is bypassed: the click selects patient 100001, whose name must then
        // appear in txtPatient(1).
        windowOpeners().masterSearch
            = [](QWidget*, const MasterSearchRequest&) { modRuvendo::SelectedHospNum = QStringLiteral("100001"); };
        return new frmConfinementInfo;
    };
    l.act = [](QWidget* w) { static_cast<frmConfinementInfo*>(w)->cmdMainSearch()->click(); };
    l.answered = [](QWidget* w) {
        return static_cast<frmConfinementInfo*>(w)->txtPatient(1)->text().contains(QLatin1String("DELA CRUZ"));
    };
    return l;
}

LookUp masterSearchLookUp()
{
    LookUp l;
    l.open = [](Desk&) -> QWidget* { return new frmMasterSearch; };
    l.act = [](QWidget* w) {
        auto* f = static_cast<frmMasterSearch*>(w);
        f->txtName(0)->setText(QStringLiteral("DELA CRUZ"));
        f->cmdOption(0)->click();
    };
    // The fixture is expected to hold at least three DELA CRUZ patients; fewer means the search
    // did not answer.
    l.answered = [](QWidget* w) { return static_cast<frmMasterSearch*>(w)->patientsModel()->rowCount() >= 3; };
    return l;
}

// The search panel of the maintenance windows (Update Status and Upgrade Membership share it).
LookUp memberSearchLookUp()
{
    LookUp l;
    l.open = [](Desk&) -> QWidget* { return new frmUpdateStatus; };
    l.act = [](QWidget* w) {
        auto* f = static_cast<frmUpdateStatus*>(w);
        f->txtName(0)->setText(QStringLiteral("DELA CRUZ"));
        f->cmdOption(0)->click();
    };
    // The same DELA CRUZ search through the member grid, which needs at least two rows.
    l.answered = [](QWidget* w) { return static_cast<frmUpdateStatus*>(w)->membersModel()->rowCount() >= 2; };
    return l;
}

LookUp registeredMembersLookUp()
{
    LookUp l;
    l.open = [](Desk&) -> QWidget* { return new frmRegisteredMembers; };
    l.act = [](QWidget* w) {
        auto* f = static_cast<frmRegisteredMembers*>(w);
        f->cboViewCategory()->setCurrentIndex(1);
        f->cmdView()->click();
    };
    l.answered = [](QWidget* w) { return static_cast<frmRegisteredMembers*>(w)->membersModel()->rowCount() >= 3; };
    return l;
}

// A report of the Report menu; the All Qualified list is kept current as patients are written, so
// its refresh only reads too.
LookUp reportLookUp(const QString& menu)
{
    LookUp l;
    // An empty window only serves as the parent for openReportEntry.
    l.open = [](Desk&) -> QWidget* { return new QWidget; };
    l.act = [menu](QWidget* w) { reports::openReportEntry(w, menu); };
    l.answered = [](QWidget*) {
        const QList<frmReportViewer*> open = reportWindows();
        // Exactly one visible viewer with at least one page; cleanup closes it before the next
        // row.
        return open.size() == 1 && open.first()->CRViewer1()->pageCount() >= 1;
    };
    return l;
}

LookUp auditTrailLookUp()
{
    LookUp l;
    l.open = [](Desk& d) -> QWidget* {
        // Written first so the trail has at least one row to show and a chain to verify.
        d.shared->recordEvent(audit::event::Report, QStringLiteral("rptRegisteredMembers.rpt"), QString());
        return new frmAuditTrail(d.trail);
    };
    l.act = [](QWidget* w) { w->findChild<QPushButton*>(QStringLiteral("cmdShow"))->click(); };
    l.answered = [](QWidget* w) {
        return w->findChild<QTableView*>(QStringLiteral("gridAudit"))->model()->rowCount() >= 1
            && w->findChild<QLabel*>(QStringLiteral("lblChain"))->text().contains(QLatin1String("intact"));
    };
    return l;
}

} // namespace

// Needed so QTest::addColumn and QFETCH can carry these types in the data tables.
Q_DECLARE_METATYPE(Road)
Q_DECLARE_METATYPE(LookUp)

class TestBusyRoads : public QObject
{
    Q_OBJECT

private slots:
    // A fixed locale keeps locale-dependent text, such as the masked date "03/04/1990", the same
    // on any machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void init()
    {
        // Message boxes are scripted, so texts are read back from history() and questions take
        // answers queued with queueAnswer.
        MessageBox::setScripted(true);
        MessageBox::clearHistory();
    }
    void cleanup()
    {
        ReportViewer::setPrintDialogHook({});
        windowOpeners().masterSearch = {};
        for (frmReportViewer* w : reportWindows())
            w->close();
        // Deletes widgets scheduled with deleteLater now rather than in a later row's event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void aHeldLockWaitsUnderTheProgressWindowAndLosesNothing_data()
    {
        QTest::addColumn<Road>("road");
        // Cancel rows get a 20 s time-out so only Cancel can end the wait in time; time-out rows
        // get 1.5 s and press nothing.
        QTest::addColumn<bool>("cancel"); // false: the time-out ends the wait
        QTest::newRow("registration, Cancel") << registrationRoad() << true;
        QTest::newRow("registration, time-out") << registrationRoad() << false;
        QTest::newRow("update status, Cancel") << updateStatusRoad() << true;
        QTest::newRow("upgrade, Cancel") << upgradeRoad() << true;
        QTest::newRow("card print, Cancel") << cardPrintRoad() << true;
        QTest::newRow("application save, Cancel") << applicationSaveRoad() << true;
        QTest::newRow("application update, Cancel") << applicationUpdateRoad() << true;
        QTest::newRow("application update, time-out") << applicationUpdateRoad() << false;
        QTest::newRow("user accounts, Cancel") << accountRoad() << true;
    }
    void aHeldLockWaitsUnderTheProgressWindowAndLosesNothing()
    {
        QFETCH(Road, road);
        QFETCH(bool, cancel);
        Desk desk;
        // The time the embedded connection waits for the lock before giving up as busy.
        desk.trail->setBusyTimeout(cancel ? 20000 : 1500);
        std::unique_ptr<QWidget> window(road.open(desk));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Only audit rows added after this point are examined below.
        const int rowsBefore = int(audit::read(*desk.db).size());

        // Another workstation holds the write lock of both files.
        auto other = EmbeddedOpener::openFile(desk.path);
        // BEGIN IMMEDIATE takes the write lock, and the insert keeps a write pending inside the
        // open transaction; the ROLLBACK further down releases the lock and drops the HELD row.
        other->runScript(
            QStringLiteral("BEGIN IMMEDIATE; INSERT INTO tbSequences (Name, LastValue) VALUES ('HELD', 1);"));
        QString shownText;
        qint64 shownAfter = -1;
        QElapsedTimer clock;
        QTimer look;
        look.setInterval(20);
        // act only returns after the wait, so this timer can only fire while a wait that runs an
        // event loop is in progress; it records the first visible progress window's time and
        // label, then presses its button on Cancel rows.
        connect(&look, &QTimer::timeout, this, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* progress = qobject_cast<QProgressDialog*>(top);
                // Once shownAfter is set, later ticks change nothing, so a reappearing progress
                // window does not overwrite the first reading.
                if (!progress || !progress->isVisible() || shownAfter >= 0)
                    continue;
                shownAfter = clock.elapsed();
                shownText = progress->labelText();
                if (cancel)
                    progress->findChild<QPushButton*>()->click();
            }
        });
        look.start();
        // Cleared just before the action so messages from opening the window are not counted.
        MessageBox::clearHistory();
        clock.start();
        road.act(window.get());
        look.stop();

        QCOMPARE(shownText, busy::WaitingText);
        // The progress window must not flash up before kShowAfterMs, yet must be up within a
        // second.
        QVERIFY2(shownAfter >= StatementProgressDialog::kShowAfterMs && shownAfter < 1000,
            qPrintable(QString::number(shownAfter)));
        // With a 20 s time-out, finishing under 5 s shows Cancel ended the wait; time-out rows
        // finish under 8 s, so a 1.5 s time-out was not retried for long.
        QVERIFY2(clock.elapsed() < (cancel ? 5000 : 8000), qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!MessageBox::history().isEmpty());
        // Both Cancel and time-out end with the busy message as the last box.
        QVERIFY2(MessageBox::history().last().text.contains(busy::message(err::Busy)),
            qPrintable(MessageBox::history().last().text));
        QVERIFY(road.valuesKept(window.get()));
        QVERIFY(!road.written(desk));

        // Let go: the same action goes through, and its row keeps its values.
        other->runScript(QStringLiteral("ROLLBACK"));
        MessageBox::clearHistory();
        // Same window, same values: nothing is typed again, so success shows the window really
        // kept them.
        road.act(window.get());
        QVERIFY(road.written(desk));
        const QList<AuditRecord> rows = audit::read(*desk.db);
        QVERIFY(rows.size() > rowsBefore);
        bool found = false;
        for (const AuditRecord& r : rows.mid(rowsBefore)) {
            // The successful write must carry the road's values in its details.
            if (r.event == road.auditEvent && r.outcome == audit::outcome::Ok && r.object == road.auditObject) {
                QVERIFY2(r.details.contains(road.auditValues), qPrintable(r.details));
                found = true;
            }
            // The wait that did not go through is recorded as failed, with its number.
            if (r.object == road.auditObject && r.outcome == audit::outcome::Failed)
                QVERIFY(r.errorNumber == err::Cancelled || r.errorNumber == err::Busy);
        }
        QVERIFY(found);
        // The trail's chain must still verify after both the failed and the successful rows.
        QVERIFY(audit::verify(*desk.db).intact);
    }

    // A busy database sends the administrator back to the account dialog with what he typed.
    void anAccountAddedUnderTheHeldLockKeepsTheDialogsValues()
    {
        Desk desk;
        // A short time-out, so the blocked add gives up as busy without any Cancel.
        desk.trail->setBusyTimeout(300);
        frmUserAccounts w(*desk.shared, QStringLiteral("CLERK1"));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto other = EmbeddedOpener::openFile(desk.path);
        other->runScript(
            QStringLiteral("BEGIN IMMEDIATE; INSERT INTO tbSequences (Name, LastValue) VALUES ('HELD', 1);"));
        QStringList typed; // the user ID the dialog held each time it showed
        // Polls every 20 ms for the account dialog; on its first showing it records the empty user
        // ID, fills the fields and presses OK, and when the dialog comes back after the busy
        // message it records what it still holds and rejects, ending the add.
        std::function<void()> answer = [&] {
            auto* d = qobject_cast<frmAccountDialog*>(QApplication::activeModalWidget());
            if (!d) {
                QTimer::singleShot(20, answer);
                return;
            }
            auto* id = d->findChild<QLineEdit*>(QStringLiteral("txtUserID"));
            typed << id->text();
            if (typed.size() > 1) {
                d->reject();
                return;
            }
            id->setText(QStringLiteral("DORA"));
            d->findChild<QLineEdit*>(QStringLiteral("txtName"))->setText(QStringLiteral("DORA LIM"));
            d->findChild<QLineEdit*>(QStringLiteral("txtEmployeeCode"))->setText(QStringLiteral("E-003"));
            d->findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(QStringLiteral("quiet harbor 27"));
            d->findChild<QLineEdit*>(QStringLiteral("txtPasswordAgain"))->setText(QStringLiteral("quiet harbor 27"));
            // Scheduled before the OK click, since the click runs the blocked save and the
            // dialog's return must still be caught while it waits.
            QTimer::singleShot(20, answer);
            d->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        };
        QTimer::singleShot(0, answer);
        MessageBox::clearHistory();
        w.findChild<QPushButton*>(QStringLiteral("cmdAdd"))->click();

        // The second showing still holds DORA, so the typed values came back with the dialog.
        QCOMPARE(typed, QStringList({ QString(), QStringLiteral("DORA") }));
        // Only the busy message is shown; the scripted boxes do not stop the dialog from
        // reopening.
        QCOMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history().first().text, busy::message(err::Busy));
        // Nothing was written while the lock was held.
        QCOMPARE(desk.count(QStringLiteral("SELECT COUNT(*) FROM tbKinmoraUsers WHERE UserID = 'DORA'")), 0);
        other->runScript(QStringLiteral("ROLLBACK"));
    }

    // The windows that only read, under the held lock: each answers in its normal time, without the
    // progress window and without a message.
    void lookUpsUnderTheHeldLockAnswerAtOnce_data()
    {
        QTest::addColumn<LookUp>("lookUp");
        QTest::newRow("Confinement Info") << confinementLookUp();
        QTest::newRow("master search") << masterSearchLookUp();
        QTest::newRow("member search of Update Status") << memberSearchLookUp();
        QTest::newRow("registered members") << registeredMembersLookUp();
        QTest::newRow("primary members report") << reportLookUp(QStringLiteral("mnuReportPrimaryMembers"));
        QTest::newRow("all qualified report") << reportLookUp(QStringLiteral("mnuReportAllQualified"));
        QTest::newRow("audit trail") << auditTrailLookUp();
    }
    void lookUpsUnderTheHeldLockAnswerAtOnce()
    {
        QFETCH(LookUp, lookUp);
        Desk desk;
        std::unique_ptr<QWidget> window(lookUp.open(desk));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The same held write lock as in the write roads; the look-ups here run with the default
        // time-out.
        auto other = EmbeddedOpener::openFile(desk.path);
        other->runScript(
            QStringLiteral("BEGIN IMMEDIATE; INSERT INTO tbSequences (Name, LastValue) VALUES ('HELD', 1);"));
        bool progressShown = false;
        QTimer look;
        look.setInterval(20);
        connect(&look, &QTimer::timeout, this, [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* progress = qobject_cast<QProgressDialog*>(top); progress && progress->isVisible())
                    progressShown = true;
        });
        look.start();
        MessageBox::clearHistory();
        QElapsedTimer clock;
        clock.start();
        // Under a second, with no progress window and no message, shows the read did not wait on
        // the lock.
        lookUp.act(window.get());
        const qint64 took = clock.elapsed();
        look.stop();
        QVERIFY2(took < 1000, qPrintable(QString::number(took)));
        QVERIFY(!progressShown);
        QVERIFY2(MessageBox::history().isEmpty(), qPrintable(MessageBox::history().value(0).text));
        QVERIFY(lookUp.answered(window.get()));
        other->runScript(QStringLiteral("ROLLBACK"));
    }

    // Confinement Info's look-ups under the held lock: they answer at once, and their view rows go
    // into the trail, in order, once the lock is free.
    void aLookUpUnderTheHeldLockAnswersAtOnce()
    {
        Desk desk;
        auto other = EmbeddedOpener::openFile(desk.path);
        other->runScript(
            QStringLiteral("BEGIN IMMEDIATE; INSERT INTO tbSequences (Name, LastValue) VALUES ('HELD', 1);"));
        QElapsedTimer clock;
        clock.start();
        // The three reads Confinement Info makes, run straight through the audited connection.
        for (const char* procedure :
            { "sp_Card_SearchInformation", "sp_Card_Confinements", "sp_Card_OutPatientServices" })
            desk.shared->open(Statement::call(QStringLiteral("PATIENT_DATA..") + QLatin1String(procedure))
                                  .text(QStringLiteral("100001")));
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        // The audit table cannot be written while the lock is held, so the three view rows are
        // kept in memory and the trail stays empty.
        QCOMPARE(desk.shared->keptRows().size(), 3);
        QVERIFY(audit::read(*desk.db).isEmpty());

        other->runScript(QStringLiteral("ROLLBACK"));
        // The next statement after the release writes the kept rows; the trail ends with exactly 3
        // rows, so this read itself adds none.
        desk.shared->open(
            Statement::call(QStringLiteral("PATIENT_DATA..sp_Card_PatientName")).text(QStringLiteral("100001")));
        QVERIFY(desk.shared->keptRows().isEmpty());
        const QList<AuditRecord> rows = audit::read(*desk.db);
        QCOMPARE(rows.size(), 3);
        // The kept rows go in as they were made: the first and last procedures land first and
        // last.
        QCOMPARE(rows[0].object, QStringLiteral("PATIENT_DATA..sp_Card_SearchInformation"));
        QCOMPARE(rows[2].object, QStringLiteral("PATIENT_DATA..sp_Card_OutPatientServices"));
        for (const AuditRecord& r : rows) {
            QCOMPARE(r.event, audit::event::Read);
            QCOMPARE(r.hospNum, QStringLiteral("100001"));
        }
        QVERIFY(audit::verify(*desk.db).intact);
    }
};

QTEST_MAIN(TestBusyRoads)
#include "tst_busyroads.moc"
