// Upgrade Membership: the search statement, the field-change rule, the member to upgrade being the
// row chosen in the list on screen, the question before the upgrade, the messages and the refresh.
#include "MaintenanceFixture.h"

#include "app/WindowWiring.h"
#include "maintenance/frmUpgradeMembership.h"
#include "ui/RecordsetModel.h"
#include "ui/WindowOpeners.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#define QTEST_QPA_MOUSE_HANDLING
#include <QtTest>

using namespace kinmora;
using namespace kinmora::test;

namespace {

// Message shown when Upgrade is clicked with no member chosen; several tests compare the whole
// list of shown messages against it alone.
const QString PleaseSelect = QStringLiteral("Please select from the registered Extension List.");
// The search statement sent when all four search boxes are empty; after a confirmed upgrade the
// window sends it again to refresh the list.
const QString SearchAll = QStringLiteral("PATIENT_DATA..sp_Card_MasterSearchExtensionMember '','','',''");

// Makes a real mouse click on the viewport at the centre of the cell in column 1 of the given row,
// so the window sees the choice the way a clerk's click makes it.
void clickRow(QTableView* grid, int row)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// Search clicked as a clerk clicks it: the button takes the focus (without the name checks).
void clickSearch(frmUpgradeMembership* window)
{
    // Setting and then clearing the first-name box counts as a field change, which enables Search,
    // yet leaves every box empty so the statement sent is SearchAll.
    window->txtName(1)->setText(QStringLiteral("-"));
    window->txtName(1)->clear();
    QTest::mouseClick(window->cmdOption(0), Qt::LeftButton);
}

} // namespace

// Each test gets a fresh fixture and window from init, and cleanup destroys both again, so no
// recorded statement, choice or membership change carries over to the next test.
class TestUpgradeMembership : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The fixture is built before the window; its recording collects every statement the
        // window sends, and membershipType reads a member's type back.
        hospital = std::make_unique<MemberHospital>();
        window = std::make_unique<frmUpgradeMembership>();
        window->show();
        // Waiting for the window to be active lets the focus checks in the tests hold, starting
        // with the name box having the focus on open.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    void cleanup()
    {
        // The window goes first, the reverse of the order in which init created the two.
        window.reset();
        hospital.reset();
    }

    // The opening state: first tab current, last-name box focused, Search and Upgrade disabled,
    // the button at index 1 enabled, an eight-column list with Address at column 6, and nothing
    // chosen.
    void opensEmptyOnTheNameTab()
    {
        QCOMPARE(window->windowTitle(), QStringLiteral("Upgrade Membership"));
        QCOMPARE(window->tabSearch()->tabText(1), QStringLiteral("Hospital No."));
        QCOMPARE(window->tabSearch()->currentIndex(), 0);
        // QTRY_VERIFY keeps checking until a timeout, because the focus can arrive after the
        // window has become active.
        QTRY_VERIFY(window->txtName(0)->hasFocus());
        QVERIFY(!window->cmdOption(0)->isEnabled());
        QVERIFY(window->cmdOption(1)->isEnabled());
        QVERIFY(!window->cmdOption(2)->isEnabled());
        QCOMPARE(window->cmdOption(2)->text(), QStringLiteral("&Upgrade"));
        QCOMPARE(window->cmdOption(3)->text(), QStringLiteral("&Close"));
        QCOMPARE(window->gridMembers()->objectName(), QStringLiteral("gridMembers"));
        QCOMPARE(window->membersModel()->columnCount(), 8);
        QCOMPARE(window->membersModel()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("Address"));
        QCOMPARE(window->gridMembers()->columnWidth(6), 267);
        QCOMPARE(window->selectedHospNum(), QString());
    }

    void searchListsExtensionMembersAndFieldsDisableUpgrade()
    {
        // The values are trimmed before going into the statement: "  DELA CRUZ " becomes 'DELA
        // CRUZ' and " 100002" becomes '100002'; the name is the first argument and the hospital
        // number the last, and the two between stay empty.
        window->txtName(0)->setText(QStringLiteral("  DELA CRUZ "));
        window->txtHospNum()->setText(QStringLiteral(" 100002"));
        QVERIFY(window->cmdOption(0)->isEnabled());
        window->cmdOption(0)->click();
        QCOMPARE(hospital->recording->texts,
            QStringList { "PATIENT_DATA..sp_Card_MasterSearchExtensionMember 'DELA CRUZ','','','100002'" });
        // One row matches; column 3 of the list holds the hospital number.
        QCOMPARE(window->membersModel()->rowCount(), 1);
        QCOMPARE(window->membersModel()->text(0, 3), QStringLiteral("100002"));
        // Right after a search, Search stays disabled until some field changes, while Upgrade
        // becomes enabled.
        QVERIFY(!window->cmdOption(0)->isEnabled());
        QVERIFY(window->cmdOption(2)->isEnabled());
        // The grid is neither disabled when empty nor given the focus.
        QVERIFY(window->gridMembers()->isEnabled());
        QVERIFY(!window->gridMembers()->hasFocus());

        // A changed field needs a new list before an upgrade.
        clickRow(window->gridMembers(), 0);
        QCOMPARE(window->selectedHospNum(), QStringLiteral("100002"));
        // Typing in a search box after a row is chosen turns Search back on and Upgrade off, so a
        // stale list cannot be upgraded from.
        window->txtName(1)->setText(QStringLiteral("M"));
        QVERIFY(window->cmdOption(0)->isEnabled());
        QVERIFY(!window->cmdOption(2)->isEnabled());

        // No match: an empty list, still enabled, and Upgrade asks for a member.
        window->txtName(0)->setText(QStringLiteral("ZZZ"));
        window->cmdOption(0)->click();
        QCOMPARE(window->membersModel()->rowCount(), 0);
        QVERIFY(window->gridMembers()->isEnabled());
        window->cmdOption(2)->click();
        QCOMPARE(shownTexts(), QStringList { PleaseSelect });
    }

    void upgradeAsksFirstThenRefreshesTheList()
    {
        // The empty search lists both extension members of the fixture, 100002 in row 0 and 100004
        // in row 1.
        clickSearch(window.get());
        QCOMPARE(window->membersModel()->rowCount(), 2);
        QCOMPARE(window->membersModel()->text(1, 3), QStringLiteral("100004"));

        // Nothing chosen yet.
        window->cmdOption(2)->click();
        QCOMPARE(shownTexts(), QStringList { PleaseSelect });

        // The question names the member; No (also the default) sends nothing.
        clickRow(window->gridMembers(), 1);
        // Clearing the history first makes the question the only box shown.
        MessageBox::clearHistory();
        window->cmdOption(2)->click();
        QCOMPARE(MessageBox::history().size(), 1);
        const MessageBox::Shown question = MessageBox::history().first();
        QCOMPARE(question.text,
            QStringLiteral("Upgrade JRUIZ, ANA LOPEZ (Hospital No. 100004) from extension member to primary member?"));
        QCOMPARE(question.title, QStringLiteral("Message"));
        // With no answer queued, the scripted box returns the default, No, so no upgrade statement
        // is sent and the member stays type "E".
        QVERIFY(question.buttons == MessageBox::Buttons::YesNoDefaultNo);
        QVERIFY(question.answer == MessageBox::Answer::No);
        QCOMPARE(hospital->membershipType("100004"), QStringLiteral("E"));

        hospital->recording->texts.clear();
        MessageBox::clearHistory();
        // The queued Yes answers the next question; afterwards history holds the question at index
        // 0 and the success message at index 1.
        MessageBox::queueAnswer(MessageBox::Answer::Yes);
        window->cmdOption(2)->click();
        // The upgrade statement comes first and the refresh search (SearchAll) second, in that
        // order.
        QCOMPARE(
            hospital->recording->texts, QStringList({ "PATIENT_DATA..sp_Card_UpgradeMembership '100004'", SearchAll }));
        QCOMPARE(MessageBox::history().at(1).text, QStringLiteral("JRUIZ, ANA LOPEZ upgraded successfully."));
        QVERIFY(MessageBox::history().at(1).icon == MessageBox::Icon::Information);
        QCOMPARE(hospital->membershipType("100004"), QStringLiteral("P"));

        // The list shows the extension members left, with nothing chosen and Upgrade still enabled.
        QCOMPARE(window->membersModel()->rowCount(), 1);
        QCOMPARE(window->membersModel()->text(0, 3), QStringLiteral("100002"));
        QVERIFY(window->cmdOption(2)->isEnabled());
        MessageBox::clearHistory();
        hospital->recording->texts.clear();
        // With nothing chosen, the click shows only the message and sends no statement.
        window->cmdOption(2)->click();
        QCOMPARE(shownTexts(), QStringList { PleaseSelect });
        QVERIFY(hospital->recording->texts.isEmpty());
    }

    // With scripting off, a real QMessageBox opens; the single-shot timer runs inside its modal
    // loop, reads its default button and presses Return on it.
    void theRealQuestionAnswersNoOnEnter()
    {
        clickSearch(window.get());
        clickRow(window->gridMembers(), 0);
        MessageBox::setScripted(false);
        QString defaultButton;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // If no modal box is up, nothing is pressed, and defaultButton stays empty so the
            // comparison below fails.
            if (!box)
                return;
            defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            QTest::keyClick(box, Qt::Key_Return);
        });
        window->cmdOption(2)->click();
        // Scripting is switched back on before the checks, so a failing QCOMPARE, which returns
        // from the test, still leaves it on for the tests that follow.
        MessageBox::setScripted(true);
        QCOMPARE(defaultButton, QStringLiteral("&No"));
        // The history records the answer from the real box as well.
        QVERIFY(MessageBox::history().last().answer == MessageBox::Answer::No);
        QCOMPARE(hospital->membershipType("100002"), QStringLiteral("E"));
    }

    void theMemberIsTheRowChosenOnScreen()
    {
        clickSearch(window.get());
        QTableView* grid = window->gridMembers();

        // A new search forgets the row chosen in the old list.
        clickRow(grid, 0);
        QCOMPARE(window->selectedHospNum(), QStringLiteral("100002"));
        clickSearch(window.get());
        QCOMPARE(window->selectedHospNum(), QString());

        // The grid taking the focus makes a row current without choosing it.
        grid->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(grid->hasFocus());
        QCOMPARE(window->selectedHospNum(), QString());
        window->cmdOption(2)->click();
        QCOMPARE(shownTexts(), QStringList { PleaseSelect });

        // Chosen with the keys: the row moved onto is the one upgraded.
        grid->setFocus(Qt::TabFocusReason);
        // With only two rows, the Down presses cannot go past row 1, so the choice ends on 100004.
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(window->selectedHospNum(), QStringLiteral("100004"));
        // A row chosen by a click is replaced by the row a later Down key moves onto.
        clickRow(grid, 0);
        grid->setFocus(Qt::TabFocusReason);
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(window->selectedHospNum(), QStringLiteral("100004"));
        MessageBox::clearHistory();
        MessageBox::queueAnswer(MessageBox::Answer::Yes);
        window->cmdOption(2)->click();
        // The two searches sent by clickSearch come first in the recording, so the upgrade
        // statement is the third entry; value returns an empty string rather than failing if the
        // entry is missing.
        QCOMPARE(
            hospital->recording->texts.value(2), QStringLiteral("PATIENT_DATA..sp_Card_UpgradeMembership '100004'"));
        // 100002, clicked earlier but then moved off, is not upgraded.
        QCOMPARE(hospital->membershipType("100002"), QStringLiteral("E"));
    }

    // The button at index 1 empties the search boxes and the choice but keeps the listed rows;
    // Upgrade is disabled and Search enabled until a new search is made.
    void newSearchClearsFieldsAndChoiceAndKeepsTheRows()
    {
        window->txtName(0)->setText(QStringLiteral("DELA"));
        window->cmdOption(0)->click();
        clickRow(window->gridMembers(), 0);
        window->cmdOption(1)->click();
        QCOMPARE(window->txtName(0)->text(), QString());
        QCOMPARE(window->membersModel()->rowCount(), 1);
        QCOMPARE(window->selectedHospNum(), QString());
        QVERIFY(!window->cmdOption(2)->isEnabled());
        QVERIFY(window->cmdOption(0)->isEnabled());
    }

    void windowKeyRuleAndNameChecks()
    {
        // The hospital number takes no apostrophe and upper-cases; Enter moves on, it does not search.
        window->tabSearch()->setCurrentIndex(1);
        window->txtHospNum()->setFocus();
        QTRY_VERIFY(window->txtHospNum()->hasFocus());
        // The apostrophe is dropped and letters are upper-cased, so "h'12" reads "H12".
        QTest::keyClicks(window->txtHospNum(), QStringLiteral("h'12"));
        QCOMPARE(window->txtHospNum()->text(), QStringLiteral("H12"));
        // Return moves the focus on without sending any statement.
        QTest::keyClick(window->txtHospNum(), Qt::Key_Return);
        QVERIFY(!window->txtHospNum()->hasFocus());
        QVERIFY(hospital->recording->texts.isEmpty());

        // Leaving the last name runs the suffix check; the buttons take the focus without it.
        window->tabSearch()->setCurrentIndex(0);
        window->txtName(0)->setFocus();
        QTRY_VERIFY(window->txtName(0)->hasFocus());
        QTest::keyClicks(window->txtName(0), QStringLiteral("dela cruz jr"));
        QCOMPARE(window->txtName(0)->text(), QStringLiteral("DELA CRUZ JR"));
        // Moving the focus to the Close button skips the suffix check, so no message appears;
        // moving it to the first-name box runs the check, shows the message and sends the focus
        // back to the last name.
        window->cmdOption(3)->setFocus();
        QVERIFY(window->cmdOption(3)->hasFocus());
        QVERIFY(MessageBox::history().isEmpty());
        window->txtName(0)->setFocus();
        QTRY_VERIFY(window->txtName(0)->hasFocus());
        window->txtName(1)->setFocus();
        QCOMPARE(shownTexts(),
            QStringList { "Please enter labels like Jr, Sr, II, VI or the like in the patient's firstname..." });
        QTRY_VERIFY(window->txtName(0)->hasFocus());
    }

    void closeAndEscapeEndTheWindow()
    {
        // Escape hides the window; it is shown again so that the Close button can be tried too.
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QVERIFY(!window->isVisible());
        window->show();
        window->cmdOption(3)->click();
        QVERIFY(!window->isVisible());
    }

    // wireWindows fills the four openers; the upgrade opener shows a modal frmUpgradeMembership,
    // which the timer finds, waits up to 2000 ms for the name box to get focus, and then closes.
    void wiredOpenersOfTheMaintenanceWindows()
    {
        WindowOpeners openers;
        wireWindows(openers);
        QVERIFY(openers.upgradeMembership);
        QVERIFY(openers.updateStatus);
        QVERIFY(openers.registeredMembers);
        QVERIFY(openers.qualifiedExtension);
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* modal = qobject_cast<frmUpgradeMembership*>(QApplication::activeModalWidget());
            seen = modal && QTest::qWaitFor([modal] { return modal->txtName(0)->hasFocus(); }, 2000);
            // Clicking Close ends the modal window, so the opener call below can return.
            if (modal)
                modal->cmdOption(3)->click();
        });
        // The test's own window is passed to the opener; the call returns only once the timer's
        // Close click has ended the modal window.
        openers.upgradeMembership(window.get());
        QVERIFY(seen);
    }

private:
    std::unique_ptr<MemberHospital> hospital;
    std::unique_ptr<frmUpgradeMembership> window;
};

QTEST_MAIN(TestUpgradeMembership)
#include "tst_upgrademembership.moc"
