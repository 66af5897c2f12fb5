// Another workstation holds the write lock: each of the clerk's roads waits under the progress
// window, whose Cancel (or the time-out) brings the busy message and leaves the window open with
// what the clerk typed and nothing written; once the lock is let go the same action goes through.
// A look-up under the held lock answers at once.
#include "common/MessageTexts.h"
#include "data/AuditTrail.h"
#include "data/AuditedConnection.h"
#include "maintenance/MaintenanceFixture.h"
#include "maintenance/frmUpdateStatus.h"
#include "maintenance/frmUpgradeMembership.h"
#include "registration/frmNewRegistration.h"
#include "reports/ReportViewer.h"
#include "search/frmCardViewer.h"
#include "ui/BusyWait.h"
#include "ui/MessageBox.h"
#include "ui/StatementProgressDialog.h"
#include "ui/entry/MaskedDateBox.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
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
        auto inner = EmbeddedConnection::openFile(path);
        trail = inner.get();
        shared = std::make_unique<AuditedConnection>(
            std::move(inner), trail, AuditedConnection::Identity { "CLERK1", "E-017", "DESK-3" });
        user->connection = shared.get();
    }
    ~Desk()
    {
        user->connection = recording.get();
    }
    int count(const QString& sql) { return db->query(sql).field(0).toInt(); }

    EmbeddedConnection* trail = nullptr;
    std::unique_ptr<AuditedConnection> shared;
};

// One road: its window opened and filled, the action, whether the window still holds what was
// typed, and whether the action's data is in the database.
struct Road
{
    std::function<QWidget*(Desk&)> open;
    std::function<void(QWidget*)> act;
    std::function<bool(QWidget*)> valuesKept;
    std::function<bool(Desk&)> written;
    QString auditObject; // the write's row, with its values
    QString auditValues;
};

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
    r.act = [](QWidget* w) { static_cast<frmNewRegistration*>(w)->cmdRegister_Click(); };
    r.valuesKept = [](QWidget* w) {
        auto* f = static_cast<frmNewRegistration*>(w);
        return f->isVisible() && f->txtPatientName(0)->text() == kLongName
            && f->txtPatientName(1)->text() == QLatin1String("ANA")
            && f->txtBirthDate()->displayText() == QLatin1String("03/04/1990") && f->cboCivilStatus()->currentIndex() == 1;
    };
    r.written = [](Desk& d) {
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
        w->cmdOption(0)->click();
        w->gridMembers_Click(1);
        w->optStatus(1)->click();
        return w;
    };
    r.act = [](QWidget* w) { static_cast<frmUpdateStatus*>(w)->cmdOption(2)->click(); };
    r.valuesKept = [](QWidget* w) {
        auto* f = static_cast<frmUpdateStatus*>(w);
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
        if (!QTest::qWaitForWindowExposed(w))
            return w;
        w->txtName(1)->setText(QStringLiteral("-"));
        w->txtName(1)->clear();
        QTest::mouseClick(w->cmdOption(0), Qt::LeftButton);
        const QRect cell = w->gridMembers()->visualRect(w->gridMembers()->model()->index(1, 1));
        QTest::mouseClick(w->gridMembers()->viewport(), Qt::LeftButton, {}, cell.center());
        return w;
    };
    r.act = [](QWidget* w) {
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
        modRuvendo::CardHospNum = QStringLiteral("100001");
        const QString pdf = d.dir.filePath(QStringLiteral("card.pdf"));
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
    r.valuesKept = [](QWidget* w) { return w->isVisible(); };
    r.written = [](Desk& d) {
        return d.count(QStringLiteral("SELECT COUNT(*) FROM inventory.tbStockCard WHERE HospNum = '100001'")) == 1
            && QFile::exists(d.dir.filePath(QStringLiteral("card.pdf")));
    };
    r.auditObject = QStringLiteral("Inventory.dbo.Drug_AddStockCard");
    r.auditValues = QStringLiteral("@HospNum='100001'");
    return r;
}

} // namespace

Q_DECLARE_METATYPE(Road)

class TestBusyRoads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void init()
    {
        MessageBox::setScripted(true);
        MessageBox::clearHistory();
    }
    void cleanup()
    {
        ReportViewer::setPrintDialogHook({});
    }

    void aHeldLockWaitsUnderTheProgressWindowAndLosesNothing_data()
    {
        QTest::addColumn<Road>("road");
        QTest::addColumn<bool>("cancel"); // false: the time-out ends the wait
        QTest::newRow("registration, Cancel") << registrationRoad() << true;
        QTest::newRow("registration, time-out") << registrationRoad() << false;
        QTest::newRow("update status, Cancel") << updateStatusRoad() << true;
        QTest::newRow("upgrade, Cancel") << upgradeRoad() << true;
        QTest::newRow("card print, Cancel") << cardPrintRoad() << true;
    }
    void aHeldLockWaitsUnderTheProgressWindowAndLosesNothing()
    {
        QFETCH(Road, road);
        QFETCH(bool, cancel);
        Desk desk;
        desk.trail->setBusyTimeout(cancel ? 20000 : 1500);
        std::unique_ptr<QWidget> window(road.open(desk));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const int rowsBefore = int(audit::read(*desk.db).size());

        // Another workstation holds the write lock of both files.
        auto other = EmbeddedConnection::openFile(desk.path);
        other->runScript(QStringLiteral("BEGIN IMMEDIATE; INSERT INTO tbSequences (Name, LastValue) VALUES ('HELD', 1);"));
        QString shownText;
        qint64 shownAfter = -1;
        QElapsedTimer clock;
        QTimer look;
        look.setInterval(20);
        connect(&look, &QTimer::timeout, this, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* progress = qobject_cast<QProgressDialog*>(top);
                if (!progress || !progress->isVisible() || shownAfter >= 0)
                    continue;
                shownAfter = clock.elapsed();
                shownText = progress->labelText();
                if (cancel)
                    progress->findChild<QPushButton*>()->click();
            }
        });
        look.start();
        MessageBox::clearHistory();
        clock.start();
        road.act(window.get());
        look.stop();

        QCOMPARE(shownText, busy::WaitingText);
        QVERIFY2(shownAfter >= StatementProgressDialog::kShowAfterMs && shownAfter < 1000,
            qPrintable(QString::number(shownAfter)));
        QVERIFY2(clock.elapsed() < (cancel ? 5000 : 8000), qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!MessageBox::history().isEmpty());
        QVERIFY2(MessageBox::history().last().text.contains(busy::message(err::Busy)),
            qPrintable(MessageBox::history().last().text));
        QVERIFY(road.valuesKept(window.get()));
        QVERIFY(!road.written(desk));

        // Let go: the same action goes through, and its row keeps its values.
        other->runScript(QStringLiteral("ROLLBACK"));
        MessageBox::clearHistory();
        road.act(window.get());
        QVERIFY(road.written(desk));
        const QList<AuditRecord> rows = audit::read(*desk.db);
        QVERIFY(rows.size() > rowsBefore);
        bool found = false;
        for (const AuditRecord& r : rows.mid(rowsBefore)) {
            if (r.event == audit::event::Write && r.outcome == audit::outcome::Ok && r.object == road.auditObject) {
                QVERIFY2(r.details.contains(road.auditValues), qPrintable(r.details));
                found = true;
            }
            // The wait that did not go through is recorded as failed, with its number.
            if (r.object == road.auditObject && r.outcome == audit::outcome::Failed)
                QVERIFY(r.errorNumber == err::Cancelled || r.errorNumber == err::Busy);
        }
        QVERIFY(found);
        QVERIFY(audit::verify(*desk.db).intact);
    }

    // Confinement Info's look-ups under the held lock: they answer at once, and their view rows go
    // into the trail, in order, once the lock is free.
    void aLookUpUnderTheHeldLockAnswersAtOnce()
    {
        Desk desk;
        auto other = EmbeddedConnection::openFile(desk.path);
        other->runScript(QStringLiteral("BEGIN IMMEDIATE; INSERT INTO tbSequences (Name, LastValue) VALUES ('HELD', 1);"));
        QElapsedTimer clock;
        clock.start();
        for (const char* procedure : { "sp_Card_SearchInformation", "sp_Card_Confinements", "sp_Card_OutPatientServices" })
            desk.shared->open(Statement::call(QStringLiteral("PATIENT_DATA..") + QLatin1String(procedure))
                    .text(QStringLiteral("100001")));
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(desk.shared->keptRows().size(), 3);
        QVERIFY(audit::read(*desk.db).isEmpty());

        other->runScript(QStringLiteral("ROLLBACK"));
        desk.shared->open(Statement::call(QStringLiteral("PATIENT_DATA..sp_Card_PatientName")).text(QStringLiteral("100001")));
        QVERIFY(desk.shared->keptRows().isEmpty());
        const QList<AuditRecord> rows = audit::read(*desk.db);
        QCOMPARE(rows.size(), 3);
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
