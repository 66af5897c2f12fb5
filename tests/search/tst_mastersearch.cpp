// The master patient search: the search statement, the grid, the name checks, the key rule, choosing
// a row with the card-number rule, and the one window that Generate Card shows.
#include "SearchFixture.h"
#include "common/MessageTexts.h"

#include "app/WindowWiring.h"
#include "search/CardIssue.h"
#include "search/frmCardViewer.h"
#include "search/frmMasterSearch.h"
#include "ui/NameChecks.h"
#include "ui/RecordsetModel.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
// Mouse clicks travel through the window, as a clerk's do.
#define QTEST_QPA_MOUSE_HANDLING
#include <QtTest>

using namespace kinmora;
using kinmora::test::Hospital;
using kinmora::test::shownTexts;

namespace {

// The refusal shown for a last name that carries a suffix label. The JR, III and "IV at start"
// rows expect it.
const QString SuffixMessage
    = QStringLiteral("Please enter labels like Jr, Sr, II, VI or the like in the patient's firstname...");

} // namespace

// Tests the master search window. Each test gets a fresh Hospital and a shown, active
// frmMasterSearch that returns column 3, the "Hospital #" column.
class TestMasterSearch : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        hospital = std::make_unique<Hospital>();
        window = std::make_unique<frmMasterSearch>();
        // After a choice, the grid's current column moves to this column, as
        // enterInTheGridChoosesTheCurrentRow checks.
        window->setReturnColumn(3);
        window->show();
        // Key and focus tests only work once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    void cleanup()
    {
        // The window goes first, while the hospital it searches still exists.
        window.reset();
        hospital.reset();
    }

    void opensEmptyWithSearchDisabled()
    {
        QCOMPARE(window->windowTitle(), QStringLiteral("Master Patient Search"));
        QCOMPARE(window->tabSearch()->tabText(0), QStringLiteral("Name"));
        QCOMPARE(window->tabSearch()->tabText(1), QStringLiteral("Hospital No."));
        QCOMPARE(window->tabSearch()->currentIndex(), 0);
        QVERIFY(window->optPrintOption(0)->isChecked());
        QCOMPARE(window->optPrintOption(1)->text(), QStringLiteral(" Reprint Health Card"));
        // Search (cmdOption(0)) stays disabled until a search field has text. New Search
        // (cmdOption(1)) is enabled from the start.
        QVERIFY(!window->cmdOption(0)->isEnabled());
        QVERIFY(window->cmdOption(1)->isEnabled());
        QCOMPARE(window->patientsModel()->rowCount(), 0);
        QCOMPARE(window->patientsModel()->columnCount(), 8);
        QCOMPARE(window->patientsModel()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Hospital #"));
        // Object names carry the control's index, as in "txtName(2)".
        QVERIFY(window->findChild<QLineEdit*>(QStringLiteral("txtName(2)")));
        QVERIFY(window->findChild<QPushButton*>(QStringLiteral("cmdOption(2)")));
    }

    // The statement's arguments are last, first, middle, hospital number and a print flag: '0' for
    // a new card, '1' for a reprint. Last name and hospital number are trimmed: "  DELA CRUZ "
    // becomes 'DELA CRUZ' and " 100001 " becomes '100001'.
    void searchStatement_data()
    {
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("hosp");
        QTest::addColumn<bool>("reprint");
        QTest::addColumn<QString>("expected");
        QTest::newRow("new card, trimmed")
            << "  DELA CRUZ "
            << "" << false << "PATIENT_DATA..sp_Card_MasterSearch 'DELA CRUZ','JUAN','','', '0'";
        QTest::newRow("reprint") << "DELA CRUZ"
                                 << " 100001 " << true
                                 << "PATIENT_DATA..sp_Card_MasterSearch 'DELA CRUZ','JUAN','','100001', '1'";
    }
    void searchStatement()
    {
        QFETCH(QString, last);
        QFETCH(QString, hosp);
        QFETCH(bool, reprint);
        QFETCH(QString, expected);
        window->txtName(0)->setText(last);
        window->txtName(1)->setText(QStringLiteral("JUAN"));
        window->txtHospNum()->setText(hosp);
        window->optPrintOption(reprint ? 1 : 0)->click();
        QVERIFY(window->cmdOption(0)->isEnabled());
        window->cmdOption(0)->click();
        // One click sends exactly one statement.
        QCOMPARE(hospital->patientClass->texts, QStringList { expected });
        // Search is disabled again after it runs, until New Search is clicked or a field is
        // edited.
        QVERIFY(!window->cmdOption(0)->isEnabled());
    }

    // The pasted "o'neil" is upper-cased and loses its apostrophe. Typing "'s" adds only the S, so
    // the statement's quoted values never hold a quote.
    void pastedApostropheNeverReachesTheStatement()
    {
        window->txtName(0)->setFocus();
        QTRY_VERIFY(window->txtName(0)->hasFocus());
        QApplication::clipboard()->setText(QStringLiteral("o'neil"));
        window->txtName(0)->paste();
        QCOMPARE(window->txtName(0)->text(), QStringLiteral("ONEIL"));
        QTest::keyClicks(window->txtName(0), QStringLiteral("'s"));
        QCOMPARE(window->txtName(0)->text(), QStringLiteral("ONEILS"));
        // Clicking a button runs no spelling check, so no answer needs to be queued for ONEILS.
        window->cmdOption(0)->click();
        QCOMPARE(hospital->patientClass->texts.value(0),
            QStringLiteral("PATIENT_DATA..sp_Card_MasterSearch 'ONEILS','','','', '0'"));
    }

    void rowsFillTheGridAndTakeTheFocus()
    {
        // DELA CRUZ matches two fixture patients, 100001 and 100002.
        window->txtName(0)->setText(QStringLiteral("DELA CRUZ"));
        window->cmdOption(0)->click();
        QTableView* grid = window->gridPatients();
        QCOMPARE(window->patientsModel()->rowCount(), 2);
        QVERIFY(grid->isEnabled());
        QTRY_VERIFY(grid->hasFocus());
        QCOMPARE(window->patientsModel()->text(0, 3), QStringLiteral("100001"));
        QCOMPARE(window->patientsModel()->text(0, 4), QStringLiteral("05/17/1980"));
        QCOMPARE(window->patientsModel()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("Address"));
        // Widths in twips: 2000, 900, 4000 at 1440 twips to 96 pixels.
        QCOMPARE(grid->columnWidth(0), 133);
        // 900 twips × 96/1440 = 60 pixels.
        QCOMPARE(grid->columnWidth(3), 60);
        // 4000 × 96/1440 = 266.7, which becomes 267, so the widths are rounded, not truncated.
        QCOMPARE(grid->columnWidth(6), 267);

        // New Search empties the fields, keeps the rows, and allows a search again.
        window->cmdOption(1)->click();
        QCOMPARE(window->txtName(0)->text(), QString());
        QCOMPARE(window->patientsModel()->rowCount(), 2);
        QVERIFY(window->cmdOption(0)->isEnabled());

        // No match: only the header, and nothing can be chosen.
        window->txtName(0)->setText(QStringLiteral("ZZZ"));
        window->cmdOption(0)->click();
        // A search with no match empties the grid and disables it, and shows no message.
        QCOMPARE(window->patientsModel()->rowCount(), 0);
        QVERIFY(!grid->isEnabled());
        QVERIFY(MessageBox::history().isEmpty());
    }

    // Enter in a search field searches even while Search is disabled. The second Enter repeats the
    // same statement, making two equal texts.
    void enterSearchesAgainWhileSearchIsDisabled()
    {
        window->tabSearch()->setCurrentIndex(1);
        window->txtHospNum()->setFocus();
        QTRY_VERIFY(window->txtHospNum()->hasFocus());
        QTest::keyClicks(window->txtHospNum(), QStringLiteral("100003"));
        QTest::keyClick(window->txtHospNum(), Qt::Key_Return);
        QTRY_VERIFY(window->gridPatients()->hasFocus());
        QVERIFY(!window->cmdOption(0)->isEnabled());
        window->txtHospNum()->setFocus();
        QTRY_VERIFY(window->txtHospNum()->hasFocus());
        QTest::keyClick(window->txtHospNum(), Qt::Key_Return);
        QCOMPARE(hospital->patientClass->texts.size(), 2);
        QCOMPARE(hospital->patientClass->texts.at(0), hospital->patientClass->texts.at(1));
        // Enter on an option button searches too; Esc closes without a choice.
        window->optPrintOption(1)->setFocus();
        QTRY_VERIFY(window->optPrintOption(1)->hasFocus());
        // Enter on an option button makes a third search.
        QTest::keyClick(window->optPrintOption(1), Qt::Key_Return);
        QCOMPARE(hospital->patientClass->texts.size(), 3);
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QVERIFY(!window->isVisible());
        // Esc rejects the dialog and leaves SelectedHospNum empty.
        QCOMPARE(window->result(), int(QDialog::Rejected));
        QVERIFY(modRuvendo::SelectedHospNum.isEmpty());
    }

    // Each row gives the name, whether it is a last name, an answer to queue (-1 for none),
    // whether the name stands, the message expected, and whether the database is asked.
    void nameSpelling_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("lastName");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("stands");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("asksDatabase");
        const int none = -1;
        const int yes = int(MessageBox::Answer::Yes);
        const int no = int(MessageBox::Answer::No);
        QTest::newRow("JR") << "DELA CRUZ JR" << true << none << false << SuffixMessage << false;
        QTest::newRow("III") << "SANTOS III" << true << none << false << SuffixMessage << false;
        QTest::newRow("IV at start") << "IVANOV" << true << none << false << SuffixMessage << false;
        // JRUIZ and MASRI are last names of fixture patients 100004 and 100003. REYES is patient
        // 100002's middle name.
        QTest::newRow("JRUIZ known") << "JRUIZ" << true << none << true << QString() << true;
        QTest::newRow("MASRI known") << " MASRI " << true << none << true << QString() << true;
        QTest::newRow("known as middle") << "REYES" << false << none << true << QString() << true;
        // An empty last name fails silently, with no database call. An empty middle name passes.
        QTest::newRow("empty last") << "  " << true << none << false << QString() << false;
        QTest::newRow("empty middle") << "" << false << none << true << QString() << false;
        QTest::newRow("unknown, yes") << "DELACRUS" << true << yes << true
                                      << "The last name 'DELACRUS' may not be spelled correctly. Select the 'Yes' "
                                         "botton if correct or 'No' botton if not..."
                                      << true;
        QTest::newRow("unknown middle, no") << "XAVIERR " << false << no << false
                                            << "The middle name 'XAVIERR' may not be spelled correctly. Select the "
                                               "'Yes' botton if correct or 'No' botton if not..."
                                            << true;
    }
    void nameSpelling()
    {
        QFETCH(QString, name);
        QFETCH(bool, lastName);
        QFETCH(int, answer);
        QFETCH(bool, stands);
        QFETCH(QString, message);
        QFETCH(bool, asksDatabase);
        // An answer is queued only when a question is expected.
        if (answer >= 0)
            MessageBox::queueAnswer(MessageBox::Answer(answer));
        // A copy is passed, so name keeps its untrimmed form for building the expected statement
        // below.
        QString copy = name;
        // The two flags passed are the negation and the value of lastName.
        QCOMPARE(modRuvendo::CheckNameSpelling(copy, !lastName, lastName), stands);
        QCOMPARE(shownTexts(), message.isEmpty() ? QStringList() : QStringList { message });
        if (!message.isEmpty()) {
            QCOMPARE(MessageBox::history().first().icon, MessageBox::Icon::Critical);
            QCOMPARE(MessageBox::history().first().title, QStringLiteral("Kinmora"));
        }
        // Middle names are also checked through sp_Adm_ValidateLastName. The name sent is trimmed,
        // so " MASRI " is sent as 'MASRI'.
        const QStringList expected { QStringLiteral("Patient_Data..sp_Adm_ValidateLastName '%1'").arg(name.trimmed()) };
        QCOMPARE(hospital->patientClass->texts, asksDatabase ? expected : QStringList());
    }

    void tabAndEnterGoLastFirstMiddle_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Tab") << int(Qt::Key_Tab);
        QTest::newRow("Enter") << int(Qt::Key_Return);
    }

    // A first name typed after Tab from the last name lands in First Name.
    void tabAndEnterGoLastFirstMiddle()
    {
        QFETCH(int, key);
        window->txtName(0)->setFocus();
        QTRY_VERIFY(window->txtName(0)->hasFocus());
        // A name nobody has (Enter searches first, and rows found would take the focus): the
        // clerk confirms its spelling.
        QTest::keyClicks(window->txtName(0), QStringLiteral("zamora"));
        // Enter searches first, and ZAMORA matches no one, so the spelling question appears. Yes
        // lets the focus move on.
        MessageBox::queueAnswer(MessageBox::Answer::Yes);
        QTest::keyClick(window->txtName(0), Qt::Key(key));
        QTRY_VERIFY(window->txtName(1)->hasFocus());
        // Typed into whatever has the focus. If the focus had not moved, JUAN would end up outside
        // First Name and the final check fails.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("juan"));
        QTest::keyClick(window->txtName(1), Qt::Key(key));
        QTRY_VERIFY(window->txtName(2)->hasFocus());
        QCOMPARE(window->txtName(1)->text(), QStringLiteral("JUAN"));
    }

    void nameCheckKeepsTheFocusButNotForButtons()
    {
        window->txtName(0)->setFocus();
        QTRY_VERIFY(window->txtName(0)->hasFocus());
        QTest::keyClicks(window->txtName(0), QStringLiteral("o'neil"));
        QCOMPARE(window->txtName(0)->text(), QStringLiteral("ONEIL"));
        // Unknown name, the clerk says No: the focus stays.
        MessageBox::queueAnswer(MessageBox::Answer::No);
        QTest::keyClick(window->txtName(0), Qt::Key_Tab);
        // With No, the focus stays in Last Name.
        QTRY_VERIFY(window->txtName(0)->hasFocus());
        QCOMPARE(MessageBox::history().size(), 1);
        // The buttons take the focus without a check.
        QTest::mouseClick(window->cmdOption(1), Qt::LeftButton);
        QCOMPARE(MessageBox::history().size(), 1);
        QCOMPARE(window->txtName(0)->text(), QString());
        // An empty last name keeps the focus without a word.
        window->txtName(0)->setFocus();
        QTRY_VERIFY(window->txtName(0)->hasFocus());
        // With Last Name empty, the click on the option is refused without a message. The focus
        // stays and option 0 remains checked.
        QTest::mouseClick(window->optPrintOption(1), Qt::LeftButton);
        QVERIFY(window->txtName(0)->hasFocus());
        QVERIFY(window->optPrintOption(0)->isChecked());
        QCOMPARE(MessageBox::history().size(), 1);
    }

    // Patients with a NULL or empty card number get their hospital number as card number. C-77
    // stays. 999999 is in no row, so cardNumber gives a null QVariant. In picker mode nothing is
    // read or written.
    void cardNumberRule_data()
    {
        QTest::addColumn<QString>("hospNum");
        QTest::addColumn<bool>("picker");
        QTest::addColumn<QVariant>("cardAfter");
        QTest::addColumn<bool>("updates");
        QTest::newRow("NULL card number") << "100001" << false << QVariant(QStringLiteral("100001")) << true;
        QTest::newRow("empty card number") << "100002" << false << QVariant(QStringLiteral("100002")) << true;
        QTest::newRow("already has one") << "100003" << false << QVariant(QStringLiteral("C-77")) << false;
        QTest::newRow("not in the master file") << "999999" << false << QVariant() << false;
        // A patient picked for the application or an update may yet be refused: no card, no number.
        QTest::newRow("picker, NULL card number") << "100001" << true << QVariant() << false;
        QTest::newRow("picker, empty card number") << "100002" << true << QVariant(QString("")) << false;
    }
    void cardNumberRule()
    {
        QFETCH(QString, hospNum);
        QFETCH(bool, picker);
        QFETCH(QVariant, cardAfter);
        QFETCH(bool, updates);
        // A search result that names the patient (the unknown one as a result from elsewhere).
        window->setPicker(picker);
        // Outside picker mode a choice opens the card window modally. This timer fires inside its
        // event loop and closes it, so the choice can return.
        if (!picker)
            QTimer::singleShot(0, this, [] {
                if (auto* card = qobject_cast<frmCardViewer*>(QApplication::activeModalWidget()))
                    card->close();
            });
        // Rows are given straight to the model, so the test runs without a search statement.
        window->patientsModel()->setRecordset(Recordset({ QStringLiteral("LastName"), QStringLiteral("FirstName"),
                                                            QStringLiteral("MiddleName"), QStringLiteral("HospNum") },
            { { QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z"), hospNum } }));
        window->gridPatients()->setCurrentIndex(window->patientsModel()->index(0, 0));
        // Calls the double-click slot directly, with row 0 current.
        window->gridPatients_DblClick();
        QCOMPARE(hospital->cardNumber(hospNum), cardAfter);
        QStringList expected;
        if (!picker)
            expected << QStringLiteral(
                "Select ISNULL(CardNumber, '') AS CardNumber from PATIENT_DATA..tbMaster where HospNum = '%1'")
                            .arg(hospNum);
        // The update is sent only when the card number read was empty.
        if (updates)
            expected << QStringLiteral("UPDATE PATIENT_DATA..tbMaster SET CardNumber = HospNum WHERE HospNum = '%1'")
                            .arg(hospNum);
        // Only statements that mention CardNumber are compared.
        QStringList sent;
        for (const QString& t : hospital->recording->texts)
            if (t.contains(QLatin1String("CardNumber")))
                sent << t;
        // (The card window that follows reads the number once more.)
        if (picker)
            QVERIFY(sent.isEmpty());
        else
            QCOMPARE(sent.mid(0, expected.size()), expected);
        QCOMPARE(modRuvendo::SelectedHospNum, hospNum);
        QCOMPARE(window->result(), int(QDialog::Accepted));
        QVERIFY(!window->isVisible());
        // CardHospNum is set only while the card window is open and is empty again afterwards.
        QVERIFY(modRuvendo::CardHospNum.isEmpty());
    }

    void enterInTheGridChoosesTheCurrentRow()
    {
        window->setPicker(true);
        window->txtName(0)->setText(QStringLiteral("DELA CRUZ"));
        window->cmdOption(0)->click();
        QTRY_VERIFY(window->gridPatients()->hasFocus());
        // Down moves to the second row, patient 100002.
        QTest::keyClick(window->gridPatients(), Qt::Key_Down);
        QTest::keyClick(window->gridPatients(), Qt::Key_Return);
        QCOMPARE(modRuvendo::SelectedHospNum, QStringLiteral("100002"));
        QCOMPARE(window->gridPatients()->currentIndex().column(), 3);
        // A picker choice leaves the empty card number as it was.
        QCOMPARE(hospital->cardNumber(QStringLiteral("100002")), QVariant(QString("")));
        QVERIFY(!window->isVisible());
    }

    void choosingForACardShowsTheCardWindowThenCloses()
    {
        window->txtName(0)->setText(QStringLiteral("MASRI"));
        window->cmdOption(0)->click();
        QString shownFor;
        bool seen = false;
        // Runs inside the modal card window's loop. It records what the window was opened for,
        // then closes it.
        QTimer::singleShot(0, this, [&] {
            auto* card = qobject_cast<frmCardViewer*>(QApplication::activeModalWidget());
            seen = card != nullptr;
            shownFor = modRuvendo::CardHospNum;
            if (card)
                card->close();
        });
        window->gridPatients_DblClick();
        QVERIFY(seen);
        // MASRI has a single match, patient 100003.
        QCOMPARE(shownFor, QStringLiteral("100003"));
        QVERIFY(modRuvendo::CardHospNum.isEmpty());
        QCOMPARE(modRuvendo::SelectedHospNum, QStringLiteral("100003"));
        QVERIFY(!window->isVisible());
    }

    void generateCardShowsTheSameWindowEachTime()
    {
        // This test uses the window that wireWindows provides, not the one from init.
        window.reset();
        WindowOpeners openers;
        wireWindows(openers);
        QVERIFY(openers.masterSearch);
        QList<frmMasterSearch*> shown;
        QStringList lastNames;
        QList<int> tabs;
        QList<QWidget*> focused, expectedFocus;
        // Records each window that opens, with its last name, tab and focus, then types a name and
        // closes it through cmdOption(2). A null window is recorded as well, so the check on
        // shown[0] catches a failed opening.
        auto closeIt = [&] {
            auto* w = qobject_cast<frmMasterSearch*>(QApplication::activeModalWidget());
            shown << w;
            if (!w)
                return;
            lastNames << w->txtName(0)->text();
            tabs << w->tabSearch()->currentIndex();
            focused << w->focusWidget();
            expectedFocus << (w->tabSearch()->currentIndex() == 1 ? static_cast<QWidget*>(w->txtHospNum())
                                                                  : w->txtName(0));
            w->txtName(0)->setText(QStringLiteral("LEFT BEHIND"));
            w->cmdOption(2)->click();
        };
        QTimer::singleShot(0, this, closeIt);
        // The opener shows the window modally. It returns only after closeIt has closed it.
        openers.masterSearch(nullptr, MasterSearchRequest {});
        // A picker opener hands in the hospital number: its tab comes to the front, ready to search.
        QTimer::singleShot(0, this, [&] {
            auto* w = qobject_cast<frmMasterSearch*>(QApplication::activeModalWidget());
            QVERIFY(w && w->cmdOption(0)->isEnabled() && w->picker());
            QCOMPARE(w->txtHospNum()->text(), QStringLiteral("100003"));
            closeIt();
        });
        MasterSearchRequest picker;
        picker.picker = true;
        picker.hospNumber = QStringLiteral("100003");
        // The opener is given a hospital number, so tab 1 and txtHospNum are expected this time.
        openers.masterSearch(nullptr, picker);
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown[0]);
        // Both openings show the same window object.
        QCOMPARE(shown[0], shown[1]);
        // Both openings show an empty last name, so the "LEFT BEHIND" typed before closing is
        // cleared on the next opening.
        QCOMPARE(lastNames, (QStringList { QString(), QString() }));
        QCOMPARE(tabs, (QList<int> { 0, 1 }));
        // Each opening puts the focus in the first field of the tab in front.
        QCOMPARE(focused, expectedFocus);
        QVERIFY(modRuvendo::SelectedHospNum.isEmpty());
    }

    void aThousandRowsFillTheGrid()
    {
        {
            TransactionGuard tx(*hospital->db);
            // Hospital numbers are "2" plus five zero-padded digits, and first names are "P" plus
            // four. For i = 7 that gives 200007 and P0007.
            for (int i = 1; i <= 1500; ++i)
                hospital->addPatient(QStringLiteral("2%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("GARCIA"),
                    QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')), QString());
            // All 1500 patients are added in one transaction and committed together.
            tx.commit();
        }
        window->txtName(0)->setText(QStringLiteral("GARCIA"));
        window->cmdOption(0)->click();
        // Only 1000 of the 1500 GARCIA rows reach the grid.
        QCOMPARE(window->patientsModel()->rowCount(), 1000);
    }

private:
    std::unique_ptr<Hospital> hospital;
    // Reset before the hospital in cleanup, since the window searches it.
    std::unique_ptr<frmMasterSearch> window;
};

// Creates the application and runs every private slot as a test.
QTEST_MAIN(TestMasterSearch)
#include "tst_mastersearch.moc"
