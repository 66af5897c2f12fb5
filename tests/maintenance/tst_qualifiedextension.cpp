// Qualified Extension/s: the statement read when the window is shown, the pick by double-click,
// Cancel, and the opener that the application window's Family List button uses.
#include "MaintenanceFixture.h"

#include "app/WindowWiring.h"
#include "maintenance/frmQualifiedExtension.h"
#include "ui/RecordsetModel.h"
#include "ui/WindowOpeners.h"

#include <QApplication>
#include <QPushButton>
#include <QTableView>
#define QTEST_QPA_MOUSE_HANDLING
#include <QtTest>

using namespace kinmora;
using namespace kinmora::test;

class TestQualifiedExtension : public QObject
{
    Q_OBJECT

private slots:
    // Each test gets a new MemberHospital, whose constructor clears the recording, so every
    // recorded statement comes from the test itself.
    void init() { hospital = std::make_unique<MemberHospital>(); }
    void cleanup() { hospital.reset(); }

    void statement_data()
    {
        // The hospital number goes in quoted and the healthcare value unquoted. An empty
        // healthcare leaves the statement ending in a comma and a space.
        QTest::addColumn<QString>("hospNum");
        QTest::addColumn<QString>("healthCare");
        QTest::addColumn<QString>("expected");
        QTest::newRow("number without quotes") << "H"
                                               << "1"
                                               << "PATIENT_DATA..sp_Card_MasterSearchExtension 'H', 1";
        QTest::newRow("empty healthcare") << "100001"
                                          << ""
                                          << "PATIENT_DATA..sp_Card_MasterSearchExtension '100001', ";
    }
    void statement()
    {
        QFETCH(QString, hospNum);
        QFETCH(QString, healthCare);
        QFETCH(QString, expected);
        frmQualifiedExtension window;
        window.setHospNumber(hospNum);
        window.setHealthCare(healthCare);
        // statementText only builds the text, so the recording stays empty until the window is
        // shown.
        QCOMPARE(window.statementText(), expected);
        // Nothing is read before the window is shown.
        QVERIFY(hospital->recording->texts.isEmpty());
    }

    void healthCareThatIsNoNumberNeverReachesTheDatabase()
    {
        frmQualifiedExtension window;
        window.setHospNumber(QStringLiteral("100001"));
        window.setHealthCare(QStringLiteral("1; DELETE FROM tbMembers"));
        // Form_Load throws DbError on a healthcare value that is not a number, and nothing is
        // recorded, so the text never reaches the connection.
        QVERIFY_THROWS_EXCEPTION(DbError, window.Form_Load());
        QVERIFY(hospital->recording->texts.isEmpty());
    }

    void loadsOnShowAndDoubleClickPicks()
    {
        // SelectedHospNum is shared global state. Clearing it makes sure the value checked later
        // comes from this double-click.
        modRuvendo::SelectedHospNum.clear();
        frmQualifiedExtension window;
        window.setHospNumber(QStringLiteral("100001"));
        window.setHealthCare(QStringLiteral("2"));
        window.setReturnColumn(3);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), QStringLiteral("Qualified Extension/s"));
        QCOMPARE(hospital->recording->texts, QStringList { "PATIENT_DATA..sp_Card_MasterSearchExtension '100001', 2" });
        QCOMPARE(window.membersModel()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("Address"));
        QCOMPARE(window.gridQualifiedMember()->columnWidth(6), 267);
        QCOMPARE(window.membersModel()->rowCount(), 1);
        QCOMPARE(window.membersModel()->text(0, 1), QStringLiteral("PEDRO"));

        QTableView* grid = window.gridQualifiedMember();
        const QPoint cell = grid->visualRect(window.membersModel()->index(0, 0)).center();
        // PEDRO is on JUAN's family list and in the master file, so the double-click stores his
        // number 100005, hides the dialog and accepts it.
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
        QCOMPARE(modRuvendo::SelectedHospNum, QStringLiteral("100005"));
        QCOMPARE(grid->currentIndex().column(), 3);
        QVERIFY(!window.isVisible());
        QCOMPARE(window.result(), int(QDialog::Accepted));
    }

    void cancelLeavesTheChoiceAsTheOpenerLeftIt()
    {
        WindowOpeners openers;
        wireWindows(openers);
        modRuvendo::SelectedHospNum.clear();
        int rows = -1;
        // The opener runs the dialog modally, so this zero-delay timer fires inside the modal
        // loop. If no frmQualifiedExtension is active, rows stays -1 and the compare below fails.
        QTimer::singleShot(0, [&] {
            auto* modal = qobject_cast<frmQualifiedExtension*>(QApplication::activeModalWidget());
            if (!modal)
                return;
            rows = modal->membersModel()->rowCount();
            modal->cmdCancel()->click();
        });
        // The arguments are parent, hospital number, healthcare and return column. Cancel must
        // leave SelectedHospNum as cleared above.
        openers.qualifiedExtension(nullptr, QStringLiteral("100001"), QStringLiteral("2"), 3);
        QCOMPARE(rows, 1);
        QCOMPARE(modRuvendo::SelectedHospNum, QString());

        // A primary member without a family list: only the header, nothing to pick.
        QTimer::singleShot(0, [&] {
            auto* modal = qobject_cast<frmQualifiedExtension*>(QApplication::activeModalWidget());
            if (!modal)
                return;
            rows = modal->membersModel()->rowCount();
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        // OMAR (100003) has no family list, so the grid has no rows, Escape closes the dialog and
        // nothing is picked.
        openers.qualifiedExtension(nullptr, QStringLiteral("100003"), QStringLiteral("2"), 3);
        QCOMPARE(rows, 0);
        QCOMPARE(modRuvendo::SelectedHospNum, QString());
    }

private:
    std::unique_ptr<MemberHospital> hospital;
};

QTEST_MAIN(TestQualifiedExtension)
#include "tst_qualifiedextension.moc"
