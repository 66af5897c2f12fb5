// The family member list of the application window: the grid and its empty insertion row, the
// relation preset, Add with its refusals, Edit and Delete with their questions, and loading.
#include "ApplicationFixture.h"

#include "common/SharedState.h"

#include "application/FamilyMemberList.h"
#include "ui/Twips.h"
#include "ui/entry/MaskedDateBox.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#define QTEST_QPA_MOUSE_HANDLING
#include <QtTest>

using namespace kinmora;
using kinmora::test::ApplicationFixture;

namespace {

// The values double as indices into the relation combo box: PleaseSelect is index 0, shown as "-
// Please Select -", and each test reaches a relation by moving down from there.
enum Relation { PleaseSelect, Spouse, SonDaughter, Father, Mother };

} // namespace

// Each test function gets a fresh fixture and window from init() and loses them in cleanup(), so
// rows, message history and focus never carry over from one test to the next.
class TestFamilyList : public QObject
{
    Q_OBJECT

    std::unique_ptr<ApplicationFixture> f;
    // Points into the window owned by f; it is valid only between init() and cleanup().
    frmApplication* w = nullptr;

    FamilyMemberList& list() { return w->familyList(); }

    // Fills the editor as a clerk would and presses Add.
    void add(const QString& last, Relation relation, const QString& birth = QString(), int gender = -1,
        const QString& age = QString())
    {
        // Outcomes are not checked here: callers read shown() for refusals and the grid for rows
        // added.
        w->txtExLastname()->setText(last);
        w->txtExFirstName()->setText(QStringLiteral("ANA"));
        w->txtExMidName()->setText(QStringLiteral("CRUZ"));
        // An empty birth argument leaves the masked box untouched, which is how the tests get the
        // "/  /" birth date cell.
        if (!birth.isEmpty())
            w->txtExBirthdate()->setMaskedText(birth);
        w->txtExAddress()->setText(QStringLiteral("12 MABINI ST."));
        // Always written, even when empty, so an age left over from an earlier call cannot leak
        // into this member.
        w->txtExage()->setText(age);
        // The relation goes in before the gender because choosing a relation presets the gender
        // radio; an explicit gender set afterwards wins, while -1 keeps the preset.
        w->familyList().selectRelation(relation);
        if (gender >= 0)
            w->optExtensionSex(gender)->setChecked(true);
        w->cmdAdd()->click();
    }
    // Reads one grid row cell by cell in column order, so whole rows compare against a literal
    // list.
    QStringList row(int r)
    {
        QStringList cells;
        for (int c = 0; c < FamilyMemberList::ColumnCount; ++c)
            cells << list().text(r, c);
        return cells;
    }
    // The message box texts the tests compare against; MessageBox::clearHistory() lets a test
    // start a fresh sequence.
    QStringList shown() const { return kinmora::test::shownTexts(); }

private slots:
    void init()
    {
        // Cleared before the fixture is built so values such as modRuvendo::SelectedHospNum set by
        // an earlier test cannot reach the new window.
        kinmora::test::resetSharedState();
        f = std::make_unique<ApplicationFixture>();
        w = f->window.get();
        w->show();
        // Focus checks (QTRY_VERIFY on hasFocus) and key clicks need an active window, so the
        // tests wait for it here.
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->ApplicationTab();
        w->tabApplication()->setCurrentIndex(2);
    }
    void cleanup()
    {
        // Destroys the window with the fixture, so the next init() starts from nothing.
        f.reset();
        w = nullptr;
    }

    void newListIsOneEmptyRow()
    {
        // The list always ends with the empty insertion row, so rowCount() is the number of
        // members plus one.
        QCOMPARE(list().rowCount(), 1);
        QCOMPARE(list().model()->columnCount(), 8);
        QStringList titles;
        for (int c = 0; c < 8; ++c)
            titles << list().model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles,
            QStringList(
                { "Lastname", "Firstname", "Middlename", "Birthdate", "Address", "Relationship", "Gender", "Age" }));
        // The address takes the room the other columns leave.
        QCOMPARE(w->gridExtensionList()->horizontalHeader()->sectionResizeMode(4), QHeaderView::Stretch);

        // On the insertion row alone both buttons refuse, and the history keeps the two messages
        // in click order.
        w->cmdEdit()->click();
        w->cmdDelete()->click();
        QCOMPARE(shown(), QStringList({ "No item to edit.", "No item to delete." }));
        QCOMPARE(MessageBox::history().at(0).icon, MessageBox::Icon::Exclamation);
        QCOMPARE(list().rowCount(), 1);
    }

    // Sex index 0 is male and 1 is female, as the M and F cells elsewhere show: a spouse gets the
    // opposite of the applicant, a father M, a mother F, and a child keeps whatever was checked
    // before.
    void relationPresetsGender_data()
    {
        QTest::addColumn<int>("applicantSex");
        QTest::addColumn<int>("relation");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("expected");
        QTest::newRow("spouse of a man") << 0 << int(Spouse) << 0 << 1;
        QTest::newRow("spouse of a woman") << 1 << int(Spouse) << 1 << 0;
        QTest::newRow("father") << 1 << int(Father) << 1 << 0;
        QTest::newRow("mother") << 0 << int(Mother) << 0 << 1;
        QTest::newRow("child keeps the choice") << 0 << int(SonDaughter) << 1 << 1;
    }
    void relationPresetsGender()
    {
        QFETCH(int, applicantSex);
        QFETCH(int, relation);
        QFETCH(int, before);
        QFETCH(int, expected);
        w->optSex(applicantSex)->setChecked(true);
        w->optExtensionSex(before)->setChecked(true);
        // Chosen from the list as a clerk does.
        QComboBox* combo = w->cboRelation();
        combo->setFocus();
        QTRY_VERIFY(combo->hasFocus());
        // Starting from index 0, Down is pressed relation times; Mother (4) takes four presses to
        // reach index 4.
        for (int i = 0; i < relation; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(combo->currentIndex(), relation);
        QVERIFY(w->optExtensionSex(expected)->isChecked());
    }

    // A missing relation is refused without an icon; a father marked F or a mother marked M is
    // refused with an exclamation.
    void addRefusals_data()
    {
        QTest::addColumn<int>("relation");
        QTest::addColumn<int>("gender");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("icon");
        QTest::newRow("no relation") << int(PleaseSelect) << 0 << "Please select from the Relation List"
                                     << int(MessageBox::Icon::None);
        QTest::newRow("female father") << int(Father) << 1
                                       << "Please check the Relation or Gender of the Family Member you want to add."
                                       << int(MessageBox::Icon::Exclamation);
        QTest::newRow("male mother") << int(Mother) << 0
                                     << "Please check the Relation or Gender of the Family Member you want to add."
                                     << int(MessageBox::Icon::Exclamation);
    }
    void addRefusals()
    {
        QFETCH(int, relation);
        QFETCH(int, gender);
        QFETCH(QString, message);
        QFETCH(int, icon);
        // No birth date is given, so the only reasons left for refusal are the relation and the
        // gender.
        add(QStringLiteral("REYES"), Relation(relation), QString(), gender);
        QCOMPARE(shown(), QStringList { message });
        QCOMPARE(int(MessageBox::history().last().icon), icon);
        // Refusals carry the application title, while the Edit and Delete questions below use
        // "Message".
        QCOMPARE(MessageBox::history().last().title, QStringLiteral("Kinmora"));
        QCOMPARE(list().rowCount(), 1);
        // A refused Add leaves the editor as it was, so the clerk can correct it and press Add
        // again.
        QCOMPARE(w->txtExLastname()->text(), QStringLiteral("REYES"));
        QCOMPARE(w->cboRelation()->currentIndex(), relation);
    }

    // A spouse and two children: one spouse only, children as many as there are.
    void spouseAndTwoChildren()
    {
        // Gender -1 keeps the preset, so the spouse of the default applicant comes out F; the age
        // " 16 " on the next line is stored trimmed as "16".
        add(QStringLiteral("DELA CRUZ"), Spouse, QStringLiteral("03/14/1982"), -1, QStringLiteral("44"));
        add(QStringLiteral("DELA CRUZ"), SonDaughter, QStringLiteral("07/01/2010"), 0, QStringLiteral(" 16 "));
        add(QStringLiteral("DELA CRUZ"), SonDaughter, QString(), 1);
        QVERIFY(shown().isEmpty());
        QCOMPARE(list().rowCount(), 4);
        QCOMPARE(
            row(0), QStringList({ "DELA CRUZ", "ANA", "CRUZ", "03/14/1982", "12 MABINI ST.", "Spouse", "F", "44" }));
        QCOMPARE(row(1).mid(3, 5), QStringList({ "07/01/2010", "12 MABINI ST.", "Son/Daughter", "M", "16" }));
        // An untouched birth date is kept as the trimmed empty mask.
        QCOMPARE(row(2).mid(3, 5), QStringList({ "/  /", "12 MABINI ST.", "Son/Daughter", "F", "" }));
        // The insertion row stays last and empty after each Add, and the current row moves to the
        // member just added (row 2).
        QCOMPARE(row(3), QStringList(8, QString()));
        QCOMPARE(list().currentRow(), 2);

        // A second spouse is refused whatever its name or gender, and no row is added.
        add(QStringLiteral("SANTOS"), Spouse, QString(), 0);
        QCOMPARE(shown(),
            QStringList { "Spouse already exist in the list. Please check the Relation and try to add again." });
        QCOMPARE(list().rowCount(), 4);
    }

    // After a successful Add every editor field is emptied, the relation goes back to index 0, and
    // the gender goes back to M even though the added mother is stored as F.
    void addClearsTheEditor()
    {
        add(QStringLiteral("REYES"), Mother, QStringLiteral("01/20/1950"), -1, QStringLiteral("76"));
        QVERIFY(w->txtExLastname()->text().isEmpty());
        QVERIFY(w->txtExFirstName()->text().isEmpty());
        QVERIFY(w->txtExMidName()->text().isEmpty());
        QVERIFY(w->txtExAddress()->text().isEmpty());
        QVERIFY(w->txtExage()->text().isEmpty());
        QCOMPARE(w->txtExBirthdate()->maskedText(), QStringLiteral("  /  /    "));
        QCOMPARE(w->cboRelation()->currentText(), QStringLiteral("- Please Select -"));
        QVERIFY(w->optExtensionSex(0)->isChecked());
        QCOMPARE(list().text(0, FamilyMemberList::Gender), QStringLiteral("F"));
    }

    void typedIntoTheEditor()
    {
        w->txtExLastname()->setFocus();
        QTRY_VERIFY(w->txtExLastname()->hasFocus());
        // The box uppercases what is typed and drops the apostrophe, so "o'brien" becomes
        // "OBRIEN"; Return moves on to the first name.
        QTest::keyClicks(w->txtExLastname(), QStringLiteral("o'brien"));
        QTest::keyClick(w->txtExLastname(), Qt::Key_Return);
        QTRY_VERIFY(w->txtExFirstName()->hasFocus());
        QCOMPARE(w->txtExLastname()->text(), QStringLiteral("OBRIEN"));
        // A birth date typed and left with Enter: the age is computed and the box goes on.
        w->txtExBirthdate()->setFocus();
        QTRY_VERIFY(w->txtExBirthdate()->hasFocus());
        // Puts the cursor before the first mask slot, so the eight digits fill the whole date
        // "12/13/1996".
        w->txtExBirthdate()->home(false);
        QTest::keyClicks(w->txtExBirthdate(), QStringLiteral("12131996"));
        QTest::keyClick(w->txtExBirthdate(), Qt::Key_Return);
        QTRY_VERIFY(w->txtExAddress()->hasFocus());
        QCOMPARE(w->txtExage()->text(), QStringLiteral("30"));
        // The age is computed from the birth date, and the box stays disabled so the two cannot
        // disagree.
        QVERIFY(!w->txtExage()->isEnabled());
        // After Add the next member may be given an age again.
        w->familyList().selectRelation(SonDaughter);
        // Only the age box is checked here; the click re-enables it for the next member.
        w->cmdAdd()->click();
        QVERIFY(w->txtExage()->isEnabled());
    }

    // A 31-character name could never match its patient: the names stop at the master file's 30.
    void namesStopAtThirtyCharacters()
    {
        // Thirty-one letters typed in lower case come back uppercased and cut to the first 30.
        const QString thirtyOne = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE");
        for (QLineEdit* box : { w->txtExLastname(), w->txtExFirstName(), w->txtExMidName() }) {
            box->setFocus();
            QTRY_VERIFY(box->hasFocus());
            QTest::keyClicks(box, thirtyOne.toLower());
            QCOMPARE(box->text(), thirtyOne.left(30));
        }
    }

    // Relationship, Gender and Age are in view without scrolling: the grid fits its window.
    void gridFitsItsWindow()
    {
        QTableView* grid = w->gridExtensionList();
        QTRY_VERIFY(grid->isVisible());
        // Twelve members plus the insertion row overflow the grid's height; the vertical bar then
        // takes width, and the columns must still fit.
        for (int i = 0; i < 12; ++i) // enough rows for the vertical scroll bar
            add(QStringLiteral("SANTOS"), SonDaughter, QStringLiteral("01/02/2010"));
        QHeaderView* header = grid->horizontalHeader();
        const int last = grid->model()->columnCount() - 1;
        // Retried because header sections are resized after the rows arrive: the right edge of the
        // last column (Age) must lie inside the viewport.
        QTRY_VERIFY(header->sectionViewportPosition(last) + header->sectionSize(last) <= grid->viewport()->width());
        QVERIFY(!grid->horizontalScrollBar()->isVisible());
        QVERIFY(header->sectionSize(4) > 60); // the address keeps a useful width
    }

    void editTakesTheRowOut()
    {
        add(QStringLiteral("DELA CRUZ"), Spouse, QStringLiteral("03/14/1982"), -1, QStringLiteral("44"));
        add(QStringLiteral("DELA CRUZ"), SonDaughter, QStringLiteral("07/01/2010"), 0);
        list().setCurrentRow(0);

        // The answer is queued before the click, so the question box returns it instead of waiting
        // for a user.
        MessageBox::queueAnswer(MessageBox::Answer::No);
        w->cmdEdit()->click();
        // The question names the row as "LASTNAME, FIRSTNAME MIDDLENAME".
        QCOMPARE(shown(), QStringList { "Do you want to edit item DELA CRUZ, ANA CRUZ?" });
        QCOMPARE(MessageBox::history().last().title, QStringLiteral("Message"));
        QCOMPARE(MessageBox::history().last().buttons, MessageBox::Buttons::YesNo);
        QCOMPARE(MessageBox::history().last().icon, MessageBox::Icon::Question);
        // Answering No keeps the row and gives the focus back to Edit.
        QCOMPARE(list().rowCount(), 3);
        QTRY_VERIFY(w->cmdEdit()->hasFocus());

        // The applicant is a woman now: the relation preset would say M, the row's F wins.
        w->optSex(1)->setChecked(true);
        MessageBox::queueAnswer(MessageBox::Answer::Yes);
        w->cmdEdit()->click();
        // Answering Yes takes the row out of the grid and loads its cells into the editor; the son
        // moves up to row 0.
        QCOMPARE(list().rowCount(), 2);
        QCOMPARE(list().text(0, FamilyMemberList::Relationship), QStringLiteral("Son/Daughter"));
        QCOMPARE(w->txtExLastname()->text(), QStringLiteral("DELA CRUZ"));
        QCOMPARE(w->txtExFirstName()->text(), QStringLiteral("ANA"));
        QCOMPARE(w->txtExBirthdate()->maskedText(), QStringLiteral("03/14/1982"));
        QCOMPARE(w->cboRelation()->currentText(), QStringLiteral("Spouse"));
        QVERIFY(w->optExtensionSex(1)->isChecked());
        QCOMPARE(w->txtExage()->text(), QStringLiteral("44"));

        // A second Edit before Add would lose the first member: refused, the focus on Add.
        MessageBox::clearHistory();
        list().setCurrentRow(0);
        w->cmdEdit()->click();
        // While an edited member sits in the editor, Edit refuses before asking its question, so
        // no row is taken out.
        QCOMPARE(shown(), QStringList { FamilyMemberList::addMemberFirstMessage() });
        QCOMPARE(list().rowCount(), 2);
        QTRY_VERIFY(w->cmdAdd()->hasFocus());
        QCOMPARE(w->txtExLastname()->text(), QStringLiteral("DELA CRUZ"));

        // Added back, checked again, at the end of the list.
        w->cmdAdd()->click();
        QCOMPARE(list().rowCount(), 3);
        QCOMPARE(list().text(1, FamilyMemberList::Relationship), QStringLiteral("Spouse"));
    }

    void doubleClickEdits()
    {
        add(QStringLiteral("REYES"), Father);
        QTableView* grid = w->gridExtensionList();
        const QRect cell = grid->visualRect(list().model()->index(0, 0));
        MessageBox::queueAnswer(MessageBox::Answer::Yes);
        // A double click on a member cell runs the same path as Edit, question included; the Yes
        // was queued first.
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        // Retried because the double click is processed through the event loop.
        QTRY_COMPARE(list().rowCount(), 1);
        QCOMPARE(w->txtExLastname()->text(), QStringLiteral("REYES"));
        // The birth date cell "/  /" leaves the box empty.
        QCOMPARE(w->txtExBirthdate()->maskedText(), QStringLiteral("  /  /    "));
    }

    void deleteAsksFirst()
    {
        add(QStringLiteral("REYES"), Father);
        add(QStringLiteral("SANTOS"), Mother);
        list().setCurrentRow(1);
        MessageBox::queueAnswer(MessageBox::Answer::No);
        w->cmdDelete()->click();
        // The delete question names the row by its last name only.
        QCOMPARE(shown(), QStringList { "Do you want to delete item SANTOS?" });
        QCOMPARE(MessageBox::history().last().title, QStringLiteral("Message"));
        QCOMPARE(list().rowCount(), 3);
        QTRY_VERIFY(w->cmdDelete()->hasFocus());
        MessageBox::queueAnswer(MessageBox::Answer::Yes);
        w->cmdDelete()->click();
        QCOMPARE(list().rowCount(), 2);
        QCOMPARE(list().text(0, FamilyMemberList::LastName), QStringLiteral("REYES"));
        // Row 1 is now the insertion row, which is not a member.
        QVERIFY(!list().isMember(1));
    }

    // The stored list of SelectedHospNum; a relation the list does not know comes back as
    // "- Please Select -", so Add asks for one.
    void loadsTheStoredList()
    {
        // Two stored members of patient 100001: the second has a NULL birth date and a relation
        // ("Cousin") that the combo box does not list.
        f->hospital.db->exec(QStringLiteral(
            "INSERT INTO tbMemberFamily (HospNum, LastName, FirstName, MiddleName, BirthDate, Address, Age, Gender, "
            "Relationship) VALUES ('100001', 'DELA CRUZ', 'MARIA', 'REYES', '1985-11-02', 'CALAMBA', '41', 'F', "
            "'Spouse'), ('100001', 'DELA CRUZ', 'PEDRO', '', NULL, 'CALAMBA', '12', 'M', 'Cousin')"));
        // A member added first shows that loading replaces the list rather than appending to it.
        add(QStringLiteral("LEFTOVER"), SonDaughter);
        modRuvendo::SelectedHospNum = QStringLiteral("100001");
        // Cleared so that only the load's own query is compared next.
        f->hospital.recording->texts.clear();
        w->FamilyMembersGrid();
        QCOMPARE(f->hospital.recording->texts, QStringList { "PATIENT_DATA..sp_Card_GetExtensionList '100001'" });
        QCOMPARE(list().rowCount(), 3);
        // The stored ISO date '1985-11-02' is shown as "11/02/1985".
        QCOMPARE(row(0), QStringList({ "DELA CRUZ", "MARIA", "REYES", "11/02/1985", "CALAMBA", "Spouse", "F", "41" }));
        // A NULL birth date is shown empty, not as the "/  /" that an untouched mask leaves.
        QCOMPARE(list().text(1, FamilyMemberList::BirthDate), QString());
        QCOMPARE(list().model()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Relationship"));
        QVERIFY(!list().isMember(2));

        list().setCurrentRow(1);
        MessageBox::queueAnswer(MessageBox::Answer::Yes);
        w->cmdEdit()->click();
        // The unknown relation maps to index 0, and the row's M sets radio 0.
        QCOMPARE(w->cboRelation()->currentIndex(), 0);
        QCOMPARE(w->txtExFirstName()->text(), QStringLiteral("PEDRO"));
        QVERIFY(w->optExtensionSex(0)->isChecked());
        MessageBox::clearHistory();
        w->cmdAdd()->click();
        QCOMPARE(shown(), QStringList { "Please select from the Relation List" });
        // The refused Add leaves PEDRO out of the grid: he was taken out by Edit and not put back.
        QCOMPARE(list().rowCount(), 2);

        // A member without family members: the empty row alone.
        modRuvendo::SelectedHospNum = QStringLiteral("100003");
        w->FamilyMembersGrid();
        QCOMPARE(list().rowCount(), 1);
    }
};

QTEST_MAIN(TestFamilyList)
#include "tst_familylist.moc"
