// The progress window of a long statement: it shows after half a second, Cancel stops the
// statement (nothing it wrote is kept), and the connection goes on as before.
#include "data/AuditedConnection.h"
#include "data/DbError.h"
#include "data/EmbeddedOpener.h"
#include "data/hospital/HospitalSetup.h"
#include "ui/StatementProgressDialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace kinmora;

namespace {

// Runs for minutes unless stopped, and writes a row before it starts counting.
const char* const kLongWrite = "INSERT INTO tbSequences (Name, LastValue) "
                               "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000000000) "
                               "SELECT 'Long', COUNT(*) FROM c";

} // namespace

class TestStatementProgress : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_db = EmbeddedOpener::createFile(m_dir->filePath(QStringLiteral("hospital.db")));
        initializeHospitalDatabase(*m_db, HospitalSetup {});
    }
    void cleanup()
    {
        m_db.reset();
        m_dir.reset();
    }

    void cancelStopsTheStatementAndKeepsNothing()
    {
        QWidget main;
        main.show();
        qint64 shownAfter = -1;
        QElapsedTimer clock;
        clock.start();
        // Waits for the window, then presses its Cancel.
        std::function<void()> lookForWindow = [&] {
            auto* dialog = main.findChild<QProgressDialog*>(QStringLiteral("StatementProgress"));
            if (dialog && dialog->isVisible()) {
                shownAfter = clock.elapsed();
                QCOMPARE(dialog->labelText(), QStringLiteral("Refreshing..."));
                QVERIFY(QApplication::activeModalWidget() == dialog);
                dialog->findChild<QPushButton*>()->click();
                return;
            }
            QTimer::singleShot(20, lookForWindow);
        };
        // The look-out runs from the events the progress window lets through while the statement runs.
        QTimer::singleShot(0, lookForWindow);
        int error = 0;
        {
            StatementProgressDialog progress(&main, *m_db, QStringLiteral("Refreshing..."));
            try {
                m_db->exec(QString::fromLatin1(kLongWrite));
            } catch (const DbError& e) {
                error = e.number();
            }
        }
        QCOMPARE(error, err::Cancelled);
        QVERIFY2(shownAfter >= StatementProgressDialog::kShowAfterMs && shownAfter < 5000,
            qPrintable(QString::number(shownAfter)));
        QVERIFY(clock.elapsed() < 10000);
        QVERIFY(!main.findChild<QProgressDialog*>()); // gone with its owner
        QCOMPARE(
            m_db->query(QStringLiteral("SELECT COUNT(*) FROM tbSequences WHERE Name = 'Long'")).field(0).toInt(), 0);
        // The connection is free again and asks nobody any more.
        QVERIFY(!m_db->statementProgress());
        m_db->exec(QStringLiteral("INSERT INTO tbSequences (Name, LastValue) VALUES ('After', 1)"));
        QCOMPARE(
            m_db->query(QStringLiteral("SELECT LastValue FROM tbSequences WHERE Name = 'After'")).field(0).toInt(), 1);
    }

    // Another workstation holds the write lock: the clerk's write waits for it under the same
    // window, whose Cancel ends the wait; through the audited connection the program uses.
    void aWaitForAnotherWritersLockShowsTheWindowAndCancelEndsIt()
    {
        const QString path = m_dir->filePath(QStringLiteral("hospital.db"));
        auto other = EmbeddedOpener::openFile(path);
        other->runScript(
            QStringLiteral("BEGIN IMMEDIATE; INSERT INTO tbSequences (Name, LastValue) VALUES ('Held', 1);"));
        auto inner = EmbeddedOpener::openFile(path);
        EmbeddedConnection* trail = inner.get();
        AuditedConnection audited(std::move(inner), trail, { QStringLiteral("CLERK1"), QStringLiteral("E-017"), {} });
        QWidget main;
        main.show();
        bool shown = false;
        std::function<void()> lookForWindow = [&] {
            auto* dialog = main.findChild<QProgressDialog*>(QStringLiteral("StatementProgress"));
            if (dialog && dialog->isVisible()) {
                shown = true;
                dialog->findChild<QPushButton*>()->click();
                return;
            }
            QTimer::singleShot(20, lookForWindow);
        };
        QTimer::singleShot(0, lookForWindow);
        QElapsedTimer clock;
        clock.start();
        int error = 0;
        {
            StatementProgressDialog progress(&main, audited, QStringLiteral("Refreshing..."));
            try {
                audited.execute(Statement::giveCardNumber(QStringLiteral("1000001")));
            } catch (const DbError& e) {
                error = e.number();
            }
        }
        QCOMPARE(error, err::Cancelled);
        QVERIFY(shown);
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        other->runScript(QStringLiteral("ROLLBACK"));
        // Nobody is asked any more, and the connection writes again.
        QVERIFY(!trail->statementProgress());
        audited.execute(Statement::giveCardNumber(QStringLiteral("1000001")));
    }

    void aShortStatementShowsNothing()
    {
        QWidget main;
        StatementProgressDialog progress(&main, *m_db, QStringLiteral("Refreshing..."));
        m_db->execute(QStringLiteral("PATIENT_DATA..sp_Card_InsertAllQualified"));
        QVERIFY(!main.findChild<QProgressDialog*>());
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<EmbeddedConnection> m_db;
};

QTEST_MAIN(TestStatementProgress)
#include "tst_statement_progress.moc"
