// The administrator's windows: user accounts and the audit trail, on a real embedded database
// behind the audited shared connection.
#include "common/SharedState.h"
#include "data/AuditTrail.h"
#include "data/AuditedConnection.h"
#include "data/DbError.h"
#include "data/EmbeddedOpener.h"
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
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace kinmora;

class TestSecurityWindows : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        test::resetSharedState();
        holder = std::make_unique<QTemporaryDir>();
        QVERIFY(holder->isValid());
        auto db = EmbeddedOpener::createFile(holder->filePath("hospital.db"));
        users::addUser(*db, { "BOSS", "ANA REYES", "E-001", true }, "chief of staff 1");
        users::addUser(*db, { "CLERK", "BEN CRUZ", "E-002", false }, "front desk key 2");
        EmbeddedConnection* trail = db.get();
        shared = std::make_unique<AuditedConnection>(
            std::move(db), trail, AuditedConnection::Identity { "BOSS", "E-001", "DESK-1" });
    }
    void cleanup()
    {
        shared.reset();
        test::resetSharedState();
    }

    void accountsAreAddedDisabledAndResetUnderTheAdministratorsName()
    {
        frmUserAccounts w(*shared, "BOSS");
        w.show();
        auto* grid = w.findChild<QTableView*>("gridAccounts");
        auto* model = qobject_cast<RecordsetModel*>(grid->model());
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(w.findChild<QLabel*>("lblCount")->text(), QString("2 accounts"));

        // Disable the clerk: asked first, then he cannot sign on.
        grid->selectRow(1);
        QCOMPARE(model->text(1, 0), QString("CLERK"));
        MessageBox::queueAnswer(MessageBox::Answer::Yes);
        w.findChild<QPushButton*>("cmdDisable")->click();
        QVERIFY(model->text(1, 4).startsWith("Disabled"));
        QCOMPARE(w.findChild<QPushButton*>("cmdDisable")->text(), QString("&Enable"));
        EmbeddedConnection& db = *AuditedConnection::embeddedDatabase(shared.get());
        int refused = 0;
        try {
            users::checkUser(db, "CLERK", "front desk key 2");
        } catch (const DbError& e) {
            refused = e.number();
        }
        QCOMPARE(refused, err::AccountDisabled);

        // His own account the administrator cannot disable.
        grid->selectRow(0);
        w.findChild<QPushButton*>("cmdDisable")->click();
        QCOMPARE(MessageBox::history().last().text, QString("You cannot disable your own account."));
        QVERIFY(model->text(0, 4).startsWith("Active"));

        // Add through the dialog; a short password is refused in the dialog itself.
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<frmAccountDialog*>(QApplication::activeModalWidget());
            QVERIFY(d);
            d->findChild<QLineEdit*>("txtUserID")->setText("DORA");
            d->findChild<QLineEdit*>("txtName")->setText("DORA LIM");
            d->findChild<QLineEdit*>("txtEmployeeCode")->setText("E-003");
            d->findChild<QLineEdit*>("txtPassword")->setText("short");
            d->findChild<QLineEdit*>("txtPasswordAgain")->setText("short");
            d->findChild<QPushButton*>("cmdOK")->click();
            QVERIFY(d->isVisible());
            QVERIFY(d->findChild<QLabel*>("lblMessage")->text().contains("at least 10"));
            // A password with the user ID in it: refused with the rule's words.
            d->findChild<QLineEdit*>("txtPassword")->setText("dora password");
            d->findChild<QLineEdit*>("txtPasswordAgain")->setText("dora password");
            d->findChild<QPushButton*>("cmdOK")->click();
            QVERIFY(d->isVisible());
            QVERIFY(d->findChild<QLabel*>("lblMessage")->text().contains("it contains the user ID"));
            d->findChild<QLineEdit*>("txtPassword")->setText("lime tree 42x");
            d->findChild<QLineEdit*>("txtPasswordAgain")->setText("lime tree 42x");
            d->findChild<QPushButton*>("cmdOK")->click();
            ran = true;
        });
        w.findChild<QPushButton*>("cmdAdd")->click();
        QVERIFY(ran);
        QCOMPARE(model->rowCount(), 3);
        QVERIFY(users::checkUser(db, "DORA", "lime tree 42x").has_value());

        // A taken employee code is refused with the rule's words and adds nothing.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<frmAccountDialog*>(QApplication::activeModalWidget());
            d->findChild<QLineEdit*>("txtUserID")->setText("EVE");
            d->findChild<QLineEdit*>("txtName")->setText("EVE");
            d->findChild<QLineEdit*>("txtEmployeeCode")->setText("e-003");
            d->findChild<QLineEdit*>("txtPassword")->setText("harbor lights 9");
            d->findChild<QLineEdit*>("txtPasswordAgain")->setText("harbor lights 9");
            d->findChild<QPushButton*>("cmdOK")->click();
        });
        w.findChild<QPushButton*>("cmdAdd")->click();
        QVERIFY(MessageBox::history().last().text.contains("already belongs to the user DORA"));
        QCOMPARE(model->rowCount(), 3);

        const QList<AuditRecord> rows = audit::read(db, { {}, {}, {}, "BOSS", {} });
        QStringList changes;
        for (const AuditRecord& r : rows)
            changes << r.object;
        QCOMPARE(changes, QStringList({ "disable CLERK", "add DORA" }));

        // A reset password is confirmed, so the administrator knows it can be handed on.
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->text(r, 0) == QLatin1String("DORA"))
                grid->selectRow(r);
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
        QCOMPARE(MessageBox::history().last().icon, MessageBox::Icon::Information);
        QVERIFY(users::checkUser(db, "DORA", "quiet harbor 27").has_value());
    }

    void theTrailIsShownFilteredExportedAndABreakIsNamed()
    {
        shared->execute(Statement::giveCardNumber("0001"));
        shared->recordEvent(audit::event::Print, "Patient card", "0001");
        shared->recordEvent(audit::event::Report, "rptRegisteredMembers.rpt", "");
        shared->recordEvent(audit::event::Print, "Patient card", "0002");
        EmbeddedConnection* db = AuditedConnection::embeddedDatabase(shared.get());
        frmAuditTrail w(db);
        w.show();
        auto* model = qobject_cast<RecordsetModel*>(w.findChild<QTableView*>("gridAudit")->model());
        QCOMPARE(model->rowCount(), 4);
        QVERIFY(w.findChild<QLabel*>("lblChain")->text().contains("intact (4 rows checked)"));
        QCOMPARE(model->text(0, 10), QString("'0001'")); // the values the write was given

        // By kind, and by patient.
        auto* kind = w.findChild<QComboBox*>("cboKind");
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
        const QStringList lines = QString::fromUtf8(f.readAll()).remove(QChar(0xFEFF)).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[1].contains(",BOSS,E-001,DESK-1,print,Patient card,0002,ok,0,"));
        f.close();
        // Never over the database.
        FileDialog::setAnswerer([&](const FileDialog::Request&) { return holder->filePath("hospital.db"); });
        w.findChild<QPushButton*>("cmdExport")->click();
        QVERIFY(MessageBox::history().last().text.contains("a file of the open hospital database"));

        db->runScript("DROP TRIGGER trAuditTrailNoUpdate; UPDATE tbAuditTrail SET HospNum = '0009' WHERE AuditID = 1");
        w.findChild<QLineEdit*>("txtHospNum")->clear();
        w.findChild<QPushButton*>("cmdShow")->click();
        QVERIFY(w.findChild<QLabel*>("lblChain")->text().contains("BROKEN at row 1"));
    }

    // Rows taken off the end leave a chain that is whole as far as it goes: the window still says
    // the trail is broken, from the row this workstation saw written last.
    void aTrailCutShortIsNamedBroken()
    {
        for (const char* hospNum : { "0001", "0002", "0003" })
            shared->recordEvent(audit::event::Print, "Patient card", hospNum);
        EmbeddedConnection* db = AuditedConnection::embeddedDatabase(shared.get());
        db->runScript("DROP TRIGGER trAuditTrailNoDelete; DELETE FROM tbAuditTrail WHERE AuditID > 1");
        frmAuditTrail w(db);
        w.show();
        const QString label = w.findChild<QLabel*>("lblChain")->text();
        QVERIFY2(label.contains("BROKEN at row") && label.contains("cut short"), qPrintable(label));
    }

private:
    std::unique_ptr<QTemporaryDir> holder; // a fresh folder for each test
    std::unique_ptr<AuditedConnection> shared;
};

QTEST_MAIN(TestSecurityWindows)
#include "tst_security_windows.moc"
