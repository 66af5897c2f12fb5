// The data entry rules on a small window: key rules, pasted text, the masked date box, and the
// birth-date, age and look-up checks run through the focus-leaving validation.
#include "common/SharedState.h"
#include "common/TestDoubles.h"
#include "data/Clock.h"
#include "data/modRuvendo.h"
#include "ui/MessageBox.h"
#include "ui/entry/EntryChecks.h"
#include "ui/entry/FocusValidation.h"
#include "ui/entry/KeyRules.h"
#include "ui/entry/MaskedDateBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
// Mouse clicks travel through the window, as a clerk's do.
#define QTEST_QPA_MOUSE_HANDLING
#include <QtTest>

using namespace kinmora;

namespace {

// A small personal-data window: the fields the three data entry windows have.
struct EntryWindow : QWidget
{
    // The constructor adds the widgets in a fixed order, and the tests expect focus to follow it:
    // Enter on the last name reaches the first name, and Tab on txtAge reaches cboCivilStatus.
    EntryWindow()
    {
        auto* layout = new QVBoxLayout(this);
        // Each widget gets its object name and is added to the layout, which makes the window its
        // parent and owner; the lambda returns the same pointer with its concrete type, so the
        // fields below need no casts.
        auto add = [&](auto* w, const char* name) {
            w->setObjectName(QLatin1String(name));
            layout->addWidget(w);
            return w;
        };
        txtLastName = add(new QLineEdit, "txtPatientName(0)");
        txtFirstName = add(new QLineEdit, "txtPatientName(1)");
        cmdSave = add(new QPushButton(QStringLiteral("Save")), "cmdSave");
        txtBirthDate = add(new MaskedDateBox, "txtBirthDate");
        txtAge = add(new QLineEdit, "txtAge");
        cboCivilStatus = add(new QComboBox, "cboCivilStatus");
        // The combo box starts on "Single"; typedAgeCheck expects an age of 0 to switch it to
        // "Child", and a rejected age to leave "Married" as the test set it.
        cboCivilStatus->addItems({ QStringLiteral("Single"), QStringLiteral("Married"), QStringLiteral("Child") });
        txtZipcode = add(new QLineEdit, "txtZipcode");
        txtTown = add(new QLineEdit, "txtPersonal(4)");
        txtHealthCareID = add(new QLineEdit, "txtHealthCareID");
        txtHealthCare = add(new QLineEdit, "txtHealthCare");
        chkActive = add(new QCheckBox(QStringLiteral("Active")), "chkActive");
        cmdSearch = add(new QPushButton(QStringLiteral("...")), "cmdSearch(0)");
        txtOtherMedHistory = add(new QPlainTextEdit, "txtOtherMedHistory");

        // The window rule sees keys for every field, but only the two name fields and the history
        // field also get a field rule, so those fields show whether a key seen by both rules is
        // converted or acted on just once.
        keyRule = new WindowKeyRule(this);
        FieldKeyRule::install(txtLastName);
        FieldKeyRule::install(txtFirstName);
        FieldKeyRule::install(txtOtherMedHistory);

        // A check runs when its field loses focus; the birthDateCheck rows expect a rejected check
        // to keep the focus in the field.
        validation = new FocusValidation(this);
        // The check gets the masked text, blanks and slashes included, plus txtAge, which it fills
        // or disables as the birthDateCheck rows expect.
        validation->add(
            txtBirthDate, [this] { return checkBirthDate(txtBirthDate, txtBirthDate->maskedText(), txtAge); });
        validation->add(txtAge, [this] { return checkTypedAge(txtAge, cboCivilStatus); });
        // zip and account are members because the lambdas capture this and read them at
        // focus-leave time, long after the constructor returns.
        zip = LookupField { txtZipcode, txtTown, LookupField::Describe::Address, false };
        account = LookupField { txtHealthCareID, txtHealthCare, LookupField::Describe::Company, true };
        validation->add(txtZipcode, [this] { return checkLookup(zip); });
        validation->add(txtHealthCareID, [this] { return checkLookup(account); });
        // cmdSearch does not trigger validation, so a click on it does not run the zip check
        // first; browsedLookupCancelledKeepsEverything expects the focus back in txtZipcode
        // afterwards.
        validation->setCausesValidation(cmdSearch, false);
        QObject::connect(cmdSearch, &QPushButton::clicked, this, [this] { browseLookup(txtZipcode); });
    }

    // These raw pointers are to the window's own children and stay valid while the EntryWindow
    // lives.
    QLineEdit* txtLastName;
    QLineEdit* txtFirstName;
    QPushButton* cmdSave;
    MaskedDateBox* txtBirthDate;
    QLineEdit* txtAge;
    QComboBox* cboCivilStatus;
    QLineEdit* txtZipcode;
    QLineEdit* txtTown;
    QLineEdit* txtHealthCareID;
    QLineEdit* txtHealthCare;
    QCheckBox* chkActive;
    QPushButton* cmdSearch;
    QPlainTextEdit* txtOtherMedHistory;
    WindowKeyRule* keyRule;
    FocusValidation* validation;
    LookupField zip;
    LookupField account;
};

// Gathers the text of every recorded message box in order, so a test compares all messages at
// once; an empty list means none was shown.
QStringList shownTexts()
{
    QStringList texts;
    for (const MessageBox::Shown& s : MessageBox::history())
        texts << s.text;
    return texts;
}

} // namespace

class TestEntry : public QObject
{
    Q_OBJECT

private slots:
    // The clock is fixed so the "today", "tomorrow" and age rows have known answers, and the fresh
    // look-up double is installed before the window is built; waiting for an active window matters
    // because the focus and key tests need real focus.
    void init()
    {
        test::resetSharedState();
        Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(9, 0)));
        lookup = std::make_shared<test::CodeLookupDouble>();
        modRuvendo::CodeLookup = lookup;
        window = std::make_unique<EntryWindow>();
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    // The window is destroyed first, then the shared state is reset, so the next init starts with
    // no window and a clean state.
    void cleanup()
    {
        window.reset();
        test::resetSharedState();
    }

    // The apostrophe is sent as a key too: "o'brien" becoming "OBRIEN" shows it is swallowed and
    // each letter upper-cased once, and "b'4" in txtZipcode becomes "B4".
    void typedKeysAreConvertedOnce()
    {
        window->txtLastName->setFocus();
        QTRY_VERIFY(window->txtLastName->hasFocus());
        QTest::keyClicks(window->txtLastName, QStringLiteral("o'brien"));
        QCOMPARE(window->txtLastName->text(), QStringLiteral("OBRIEN"));
        // A field without its own rule gets the window rule alone.
        window->txtZipcode->setFocus();
        QTest::keyClicks(window->txtZipcode, QStringLiteral("b'4"));
        QCOMPARE(window->txtZipcode->text(), QStringLiteral("B4"));
    }

    void enterMovesOneControlExceptOnAButton()
    {
        window->txtLastName->setFocus();
        QTRY_VERIFY(window->txtLastName->hasFocus());
        // Both the window rule and the field rule see this key: it must move one control, not two.
        QTest::keyClick(window->txtLastName, Qt::Key_Return);
        QTRY_VERIFY(window->txtFirstName->hasFocus());

        int clicks = 0;
        connect(window->cmdSave, &QPushButton::clicked, this, [&] { ++clicks; });
        window->cmdSave->setFocus();
        // On a button, Return clicks it once and leaves the focus where it was, unlike in a text
        // field.
        QTest::keyClick(window->cmdSave, Qt::Key_Return);
        QCOMPARE(clicks, 1);
        QVERIFY(window->cmdSave->hasFocus());
    }

    // The cursor sits between A and B; "d'angelo " converts to the 8 characters "DANGELO ", which
    // land at position 1, giving "ADANGELO B" with the cursor at 1 + 8 = 9.
    void pastedTextFollowsTheTypingRule()
    {
        window->txtLastName->setFocus();
        QTest::keyClicks(window->txtLastName, QStringLiteral("AB"));
        window->txtLastName->setCursorPosition(1);
        QApplication::clipboard()->setText(QStringLiteral("d'angelo "));
        window->txtLastName->paste();
        QCOMPARE(window->txtLastName->text(), QStringLiteral("ADANGELO B"));
        QCOMPARE(window->txtLastName->cursorPosition(), 9);
        // Pasted into a field that only the window rule covers.
        window->txtTown->setFocus();
        QTRY_VERIFY(window->txtTown->hasFocus());
        // The clipboard still holds "d'angelo ", and the trailing blank survives, so pasting
        // converts but does not trim.
        window->txtTown->paste();
        QCOMPARE(window->txtTown->text(), QStringLiteral("DANGELO "));
        // A multi-line field: only what arrives is converted, where it lands.
        window->txtOtherMedHistory->setFocus();
        // The typed part is already "ASTHMA" through the field rule; the pasted part is converted
        // where it lands, and its line break is kept.
        QTest::keyClicks(window->txtOtherMedHistory, QStringLiteral("asthma"));
        QApplication::clipboard()->setText(QStringLiteral(", hay fever\nmother's side"));
        window->txtOtherMedHistory->paste();
        QCOMPARE(window->txtOtherMedHistory->toPlainText(), QStringLiteral("ASTHMA, HAY FEVER\nMOTHERS SIDE"));
    }

    void untouchedDateBoxKeepsItsBlanks()
    {
        // An untouched box reports its whole mask of blanks and slashes, not an empty string;
        // eight digits fill it with the mask's slashes, and setting the blank mask makes it blank
        // again.
        QCOMPARE(window->txtBirthDate->maskedText(), QStringLiteral("  /  /    "));
        QVERIFY(window->txtBirthDate->isBlank());
        window->txtBirthDate->setFocus();
        QTest::keyClicks(window->txtBirthDate, QStringLiteral("01021980"));
        QCOMPARE(window->txtBirthDate->maskedText(), QStringLiteral("01/02/1980"));
        window->txtBirthDate->setMaskedText(QStringLiteral("  /  /    "));
        QCOMPARE(window->txtBirthDate->maskedText(), QStringLiteral("  /  /    "));
    }

    // Each row gives the typed digits, whether the focus leaves, the expected message, whether
    // txtAge stays enabled, and its text; against the fixed clock 2000 gives 26, while 1880 gives
    // 146, which is over 140, so the age is shown but the focus stays.
    void birthDateCheck_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("leaves");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("ageEnabled");
        QTest::addColumn<QString>("age");
        QTest::newRow("untouched") << QString() << true << QString() << true << QString();
        QTest::newRow("no such date") << "02301980" << false << "Invalid date..." << false << QString();
        QTest::newRow("tomorrow") << "12142026" << false << "Invalid date..." << false << QString();
        QTest::newRow("today") << "12132026" << true << QString() << false << "0";
        QTest::newRow("born 2000") << "01012000" << true << QString() << false << "26";
        QTest::newRow("older than 140") << "01011880" << false << "Invalid age..." << false << "146";
    }
    void birthDateCheck()
    {
        QFETCH(QString, typed);
        QFETCH(bool, leaves);
        QFETCH(QString, message);
        QFETCH(bool, ageEnabled);
        QFETCH(QString, age);
        window->txtBirthDate->setFocus();
        QTRY_VERIFY(window->txtBirthDate->hasFocus());
        QTest::keyClicks(window->txtBirthDate, typed);
        // Enter moves on and the check runs on the way out.
        QTest::keyClick(window->txtBirthDate, Qt::Key_Return);
        // QTRY is needed because the focus moves only after events are processed.
        QTRY_COMPARE(window->txtBirthDate->hasFocus(), !leaves);
        QCOMPARE(shownTexts(), message.isEmpty() ? QStringList() : QStringList { message });
        if (!message.isEmpty())
            QCOMPARE(MessageBox::history().first().icon, MessageBox::Icon::Exclamation);
        QCOMPARE(window->txtAge->isEnabled(), ageEnabled);
        QCOMPARE(window->txtAge->text(), age);
    }

    // Age 0 followed by Tab picks "Child"; 141 is rejected with "Invalid Age..." and no icon,
    // unlike the birth-date messages, keeps the focus and leaves the combo box on "Married".
    void typedAgeCheck()
    {
        window->txtAge->setFocus();
        QTRY_VERIFY(window->txtAge->hasFocus());
        window->txtAge->setText(QStringLiteral("0"));
        QTest::keyClick(window->txtAge, Qt::Key_Tab);
        QCOMPARE(window->cboCivilStatus->currentText(), QStringLiteral("Child"));

        window->cboCivilStatus->setCurrentIndex(1);
        window->txtAge->setFocus();
        window->txtAge->setText(QStringLiteral("141"));
        QTest::keyClick(window->txtAge, Qt::Key_Tab);
        QTRY_VERIFY(window->txtAge->hasFocus());
        QCOMPARE(shownTexts(), QStringList { QStringLiteral("Invalid Age...") });
        QCOMPARE(MessageBox::history().first().icon, MessageBox::Icon::None);
        QCOMPARE(window->cboCivilStatus->currentText(), QStringLiteral("Married"));
    }

    // The double records each query as text and number: typed "sta" reaches it upper-cased as
    // "STA"; the chosen code replaces the typed text, and the town is trimmed, joined to the
    // province with ", " and upper-cased.
    void lookupWritesTheChosenCode()
    {
        lookup->choose = true;
        lookup->address = { QStringLiteral("4026"), QStringLiteral("  Sta. Rosa "), QStringLiteral("Laguna") };
        window->txtZipcode->setFocus();
        QTest::keyClicks(window->txtZipcode, QStringLiteral("sta"));
        QTest::keyClick(window->txtZipcode, Qt::Key_Tab);
        QCOMPARE(lookup->calls, (QList<QPair<QString, int>> { { QStringLiteral("STA"), 0 } }));
        QCOMPARE(window->txtZipcode->text(), QStringLiteral("4026"));
        QCOMPARE(window->txtTown->text(), QStringLiteral("STA. ROSA, LAGUNA"));

        // Emptied and left: the description goes, the component is not asked.
        window->txtZipcode->setFocus();
        window->txtZipcode->clear();
        QTest::keyClick(window->txtZipcode, Qt::Key_Tab);
        QCOMPARE(lookup->calls.size(), 1);
        QCOMPARE(window->txtTown->text(), QString());
    }

    void browsedLookupCancelledKeepsEverything()
    {
        window->txtZipcode->setText(QStringLiteral("4026"));
        window->txtTown->setText(QStringLiteral("STA. ROSA, LAGUNA"));
        lookup->choose = false;
        // A browse asks the double with empty text; a cancelled choice keeps both fields, returns
        // the focus to txtZipcode, leaves modRuvendo::BrowseLookup unset and shows no message.
        QTest::mouseClick(window->cmdSearch, Qt::LeftButton);
        QCOMPARE(lookup->calls, (QList<QPair<QString, int>> { { QString(), 0 } }));
        QTRY_VERIFY(window->txtZipcode->hasFocus());
        QCOMPARE(window->txtZipcode->text(), QStringLiteral("4026"));
        QCOMPARE(window->txtTown->text(), QStringLiteral("STA. ROSA, LAGUNA"));
        QVERIFY(!modRuvendo::BrowseLookup);
        QVERIFY(MessageBox::history().isEmpty());
    }

    void unknownAccountSaysSoAndCancelsTheClick()
    {
        lookup->choose = false;
        window->txtHealthCareID->setFocus();
        QTRY_VERIFY(window->txtHealthCareID->hasFocus());
        QTest::keyClicks(window->txtHealthCareID, QStringLiteral("X9"));
        // Leaving by a mouse click: a cancelled check cancels the click too.
        const QPoint onTheBox(6, window->chkActive->height() / 2);
        // The failed check swallows the click, so the box stays unchecked, the focus stays in the
        // account field, and the message is Critical.
        QTest::mouseClick(window->chkActive, Qt::LeftButton, {}, onTheBox);
        QVERIFY(!window->chkActive->isChecked());
        QVERIFY(window->txtHealthCareID->hasFocus());
        QCOMPARE(shownTexts(), QStringList { QStringLiteral("Account Code does not exist...") });
        QCOMPARE(MessageBox::history().first().icon, MessageBox::Icon::Critical);

        lookup->choose = true;
        lookup->company = { QStringLiteral("A-100"), QStringLiteral("Acme Health") };
        // With a match the same click now passes, toggles the box and writes the upper-cased
        // company name.
        QTest::mouseClick(window->chkActive, Qt::LeftButton, {}, onTheBox);
        QVERIFY(window->chkActive->isChecked());
        QCOMPARE(window->txtHealthCare->text(), QStringLiteral("ACME HEALTH"));
    }

private:
    // Shared with modRuvendo::CodeLookup, so a test can set the double's answers and read its
    // calls after the window used it.
    std::shared_ptr<test::CodeLookupDouble> lookup;
    std::unique_ptr<EntryWindow> window;
};

QTEST_MAIN(TestEntry)
#include "tst_entry.moc"
