// Update Status: the status grid, the update panel filled by choosing a member, the status options
// and value, Update with its message and refusal, the refresh and the panel reset.
#include "MaintenanceFixture.h"

#include "maintenance/frmUpdateStatus.h"
#include "ui/GridFormat.h"
#include "ui/RecordsetModel.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#define QTEST_QPA_MOUSE_HANDLING
#include <QtTest>

using namespace kinmora;
using namespace kinmora::test;

namespace {

// This is the refusal shown when Update is pressed with an empty panel.
const QString PleaseSelect = QStringLiteral("Please select from the registered Extension List.");

// Clicks the centre of the row's cell in column 1 as a clerk would, so the window's own selection
// handling fills the panel.
void clickRow(QTableView* grid, int row)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

} // namespace

class TestUpdateStatus : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        hospital = std::make_unique<MemberHospital>();
        window = std::make_unique<frmUpdateStatus>();
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    void cleanup()
    {
        window.reset();
        hospital.reset();
    }

    // At opening, Search (option 0) and Update (option 2) are disabled, Active (option 0) is
    // checked with value "1", and the name tab is current.
    void opensWithItsOwnGridAndActiveSelected()
    {
        QCOMPARE(window->windowTitle(), QStringLiteral("Update Status"));
        QCOMPARE(window->tabSearch()->tabText(0), QStringLiteral("Name"));
        QCOMPARE(window->tabSearch()->tabText(1), QStringLiteral("Hospital No. and Status"));
        QCOMPARE(window->tabSearch()->currentIndex(), 0);
        // The static statusGrid layout and the model's header must agree on "Status" for column 6.
        QCOMPARE(frmUpdateStatus::statusGrid().captions().value(6), QStringLiteral("Status"));
        QCOMPARE(window->membersModel()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("Status"));
        QCOMPARE(window->membersModel()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Age"));
        QCOMPARE(window->membersModel()->headerData(7, Qt::Horizontal).toString(), QStringLiteral("Membership"));
        // Headings and the words under them are shown whole.
        for (int c : { 6, 7 }) {
            const QString heading = window->membersModel()->headerData(c, Qt::Horizontal).toString();
            QVERIFY2(window->gridMembers()->columnWidth(c)
                    > window->gridMembers()->horizontalHeader()->fontMetrics().horizontalAdvance(heading) + 6,
                qPrintable(heading));
            for (const char* word : { "Inactive", "Extension" })
                QVERIFY(window->gridMembers()->columnWidth(c)
                    > window->gridMembers()->fontMetrics().horizontalAdvance(QLatin1String(word)) + 6);
        }
        QCOMPARE(window->gridMembers()->columnWidth(0), 133);
        QVERIFY(window->optStatus(0)->isChecked());
        QCOMPARE(window->optStatus(1)->text(), QStringLiteral("Inactive"));
        QCOMPARE(window->statusValue(), QStringLiteral("1"));
        QVERIFY(!window->cmdOption(0)->isEnabled());
        QVERIFY(!window->cmdOption(2)->isEnabled());
        QCOMPARE(window->cmdOption(2)->text(), QStringLiteral("&Update"));
        // The update panel's hospital number lives inside fraSearcher(0).
        QVERIFY(window->findChild<QWidget*>(QStringLiteral("fraSearcher(0)"))->isAncestorOf(window->txtuHospNum()));
        // Filled by choosing a member, never typed.
        QVERIFY(window->txtuHospNum()->isReadOnly());
        QVERIFY(window->txtuFullName()->isReadOnly());
    }

    void statusOfTheChosenRow_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<bool>("inactive");
        // Only the text "0" reads as inactive; "1", an empty cell and any other text all read as
        // active.
        QTest::newRow("0 is inactive") << "0" << true;
        QTest::newRow("1 is active") << "1" << false;
        QTest::newRow("empty is active") << "" << false;
        QTest::newRow("other is active") << "X" << false;
    }
    void statusOfTheChosenRow()
    {
        QFETCH(QString, cell);
        QFETCH(bool, inactive);
        // A status procedure of another server may send anything in column 6.
        hospital->db->exec(QStringLiteral("CREATE TABLE tbStatusCell (v TEXT)"));
        hospital->db->exec(QStringLiteral("INSERT INTO tbStatusCell VALUES (?1)"), { cell });
        Recordset rows = hospital->db->query(
            QStringLiteral("SELECT 'MASRI' AS LastName, 'OMAR' AS FirstName, '' AS MiddleName, '100003' AS HospNum, "
                           "'' AS BirthDate, '' AS Age, v AS Status FROM tbStatusCell"));
        // The option is preset to the opposite of what the row should give, so the check after the
        // click proves the click set it.
        window->optStatus(inactive ? 0 : 1)->setChecked(true);
        // The recordset is bound straight into the model, skipping the search statement.
        window->membersModel()->setRecordset(rows);
        // The focus leaves the empty last name for a button, as after a click on Search.
        window->cmdOption(1)->setFocus();
        clickRow(window->gridMembers(), 0);
        QCOMPARE(window->txtuHospNum()->text(), QStringLiteral("100003"));
        // The name is built as last, comma, first, space, middle, so an empty middle name leaves a
        // trailing space.
        QCOMPARE(window->txtuFullName()->text(), QStringLiteral("MASRI, OMAR "));
        QCOMPARE(window->optStatus(1)->isChecked(), inactive);
        QCOMPARE(window->statusValue(), inactive ? QStringLiteral("0") : QStringLiteral("1"));
    }

    void updateSetsTheStatusThenResetsThePanel()
    {
        window->txtName(0)->setText(QStringLiteral(" DELA CRUZ "));
        window->cmdOption(0)->click();
        // The padded last name is trimmed, and the other three search fields go as empty strings.
        QCOMPARE(hospital->recording->texts,
            QStringList { "PATIENT_DATA..sp_Card_MasterSearchAllMembers 'DELA CRUZ','','',''" });
        QCOMPARE(window->membersModel()->rowCount(), 2);
        // The model text keeps the code "1", while the display role below shows the word.
        QCOMPARE(window->membersModel()->text(0, 6), QStringLiteral("1"));
        // The clerk reads words, not the codes the list holds.
        const auto shown
            = [this](int row, int column) { return window->membersModel()->index(row, column).data().toString(); };
        QCOMPARE(
            QStringList({ shown(0, 6), shown(0, 7), shown(1, 7) }), QStringList({ "Active", "Primary", "Extension" }));
        // A search that returns rows enables Update.
        QVERIFY(window->cmdOption(2)->isEnabled());

        // Choosing with the arrow keys fills the panel as a click does.
        clickRow(window->gridMembers(), 0);
        QCOMPARE(window->txtuHospNum()->text(), QStringLiteral("100001"));
        QTest::keyClick(window->gridMembers(), Qt::Key_Down);
        // The Down key moves to row 1 and fills the panel with MARIA, who is active.
        QCOMPARE(window->txtuHospNum()->text(), QStringLiteral("100002"));
        QCOMPARE(window->txtuFullName()->text(), QStringLiteral("DELA CRUZ, MARIA REYES"));
        QVERIFY(window->optStatus(0)->isChecked());

        window->optStatus(1)->click();
        // Choosing Inactive sets the status value to "0".
        QCOMPARE(window->statusValue(), QStringLiteral("0"));
        hospital->recording->texts.clear();
        window->cmdOption(2)->click();
        // Update sends the panel's number and status, both quoted, then reruns the last search.
        // That gives two statements in this order.
        QCOMPARE(hospital->recording->texts,
            QStringList({ "PATIENT_DATA..sp_Card_UpdateStatus '100002', '0'",
                "PATIENT_DATA..sp_Card_MasterSearchAllMembers 'DELA CRUZ','','',''" }));
        // The message uses the full name from the panel.
        QCOMPARE(shownTexts(), QStringList { "DELA CRUZ, MARIA REYES updated successfully." });
        QCOMPARE(hospital->active("100002"), 0);
        // The refreshed list shows the new status; the panel is empty and Active selected again.
        QCOMPARE(window->membersModel()->text(1, 6), QStringLiteral("0"));
        QCOMPARE(window->txtuHospNum()->text(), QString());
        QCOMPARE(window->txtuFullName()->text(), QString());
        QVERIFY(window->optStatus(0)->isChecked());
        QCOMPARE(window->statusValue(), QStringLiteral("1"));

        // An empty panel is refused without a statement.
        MessageBox::clearHistory();
        hospital->recording->texts.clear();
        // With the panel emptied by the update, Update refuses with a message and sends nothing.
        window->cmdOption(2)->click();
        QCOMPARE(shownTexts(), QStringList { PleaseSelect });
        QVERIFY(hospital->recording->texts.isEmpty());

        // Clicking the inactive member shows Inactive; setting him active again.
        clickRow(window->gridMembers(), 1);
        QVERIFY(window->optStatus(1)->isChecked());
        window->optStatus(0)->click();
        window->cmdOption(2)->click();
        QCOMPARE(
            hospital->recording->texts.value(0), QStringLiteral("PATIENT_DATA..sp_Card_UpdateStatus '100002', '1'"));
        QCOMPARE(hospital->active("100002"), 1);
    }

    void newSearchKeepsThePanelAndDisablesUpdate()
    {
        // A search by hospital number on the second tab finds OMAR, and clicking him checks
        // Inactive.
        window->txtHospNum()->setText(QStringLiteral("100003"));
        QTest::mouseClick(window->cmdOption(0), Qt::LeftButton);
        clickRow(window->gridMembers(), 0);
        QVERIFY(window->optStatus(1)->isChecked());
        // The second option button empties the search field but keeps the panel as it was. It
        // disables Update and leaves Search enabled.
        window->cmdOption(1)->click();
        QCOMPARE(window->txtHospNum()->text(), QString());
        QCOMPARE(window->txtuHospNum()->text(), QStringLiteral("100003"));
        QCOMPARE(window->txtuFullName()->text(), QStringLiteral("MASRI, OMAR "));
        QVERIFY(window->optStatus(1)->isChecked());
        QVERIFY(!window->cmdOption(2)->isEnabled());
        QVERIFY(window->cmdOption(0)->isEnabled());
    }

    void keyRuleAppliesToTheSearchFields()
    {
        // The window opens with the focus in the last name; Enter moves on without searching.
        QTRY_VERIFY(window->txtName(0)->hasFocus());
        // Enter in the last name moves the focus to the first name instead of searching.
        QTest::keyClicks(window->txtName(0), QStringLiteral("dela cruz"));
        QTest::keyClick(window->txtName(0), Qt::Key_Return);
        QTRY_VERIFY(window->txtName(1)->hasFocus());
        QTest::keyClicks(window->txtName(1), QStringLiteral("o'neil"));
        // Typing uppercases and drops the apostrophe, so "o'neil" becomes ONEIL.
        QCOMPARE(window->txtName(1)->text(), QStringLiteral("ONEIL"));
        QTest::keyClick(window->txtName(1), Qt::Key_Return);
        QVERIFY(!window->txtName(1)->hasFocus());
        // Joining the recorded texts lets one contains check cover every statement. No search may
        // have run from either Enter.
        QVERIFY(!hospital->recording->texts.join(QLatin1Char('|')).contains(QStringLiteral("sp_Card_MasterSearch")));
        // Escape closes the window.
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QVERIFY(!window->isVisible());
    }

private:
    std::unique_ptr<MemberHospital> hospital;
    // Declared after hospital, but cleanup resets the window first.
    std::unique_ptr<frmUpdateStatus> window;
};

QTEST_MAIN(TestUpdateStatus)
#include "tst_updatestatus.moc"
