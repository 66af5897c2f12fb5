// The new patient registration window: its controls and tab order, the key and entry rules it
// applies, the "Validations" box, the warning of possible duplicates, the refusal of an exact
// duplicate, a registration and what it reports.
#include "history/HistoryFixture.h"

#include "common/MessageTexts.h"

#include "registration/frmNewRegistration.h"
#include "registration/frmPossibleDuplicates.h"
#include "ui/Controls.h"
#include "ui/RecordsetModel.h"
#include "ui/Twips.h"
#include "ui/entry/MaskedDateBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using namespace kinmora;
using kinmora::test::shownTexts;

namespace {

// Counts the tbMaster rows with the given last name by a query bound to ?1; it reads the single
// COUNT value from the first column of the first row.
int patientCount(test::HistoryHospital& h, const QString& last)
{
    return h.db->query(QStringLiteral("SELECT COUNT(*) FROM tbMaster WHERE LastName = ?1"), { last })
        .rows()
        .first()
        .first()
        .toInt();
}

} // namespace

// Each test starts from a fresh fixture, a code look-up double and a new registration window, all
// built in init.
class TestNewRegistration : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The look-up double is set to choose and to answer FIL / FILIPINO for a nationality; it
        // is installed in modRuvendo::CodeLookup before the window is built.
        hospital = std::make_unique<test::HistoryHospital>();
        lookup = std::make_shared<test::CodeLookupDouble>();
        lookup->choose = true;
        lookup->nationality.ResultCode = QStringLiteral("FIL");
        lookup->nationality.Nationality = QStringLiteral("FILIPINO");
        modRuvendo::CodeLookup = lookup;
        window = std::make_unique<frmNewRegistration>();
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // Clearing the recording after the window opens leaves only the statements sent by each
        // test's own actions.
        hospital->recording->texts.clear();
    }
    void cleanup()
    {
        window.reset();
        hospital.reset();
    }

    // Every control of the table stands where the table says, with its caption and length.
    void controlsFromTheTable()
    {
        QCOMPARE(window->windowTitle(), QStringLiteral("New Registration"));
        // The table gives sizes and positions in twips; twipsToPixels and twipsRect turn them into
        // the pixels the widgets use.
        QCOMPARE(window->size(), QSize(twipsToPixels(8265), twipsToPixels(6030)));
        for (const ControlDef& def : frmNewRegistration::controlTable()) {
            // The indexed name is what the control is looked up by and what its objectName must
            // equal.
            const QString name = indexed(def.name, def.index);
            QWidget* w = window->controls().find(name);
            QVERIFY2(w, qPrintable(name));
            QCOMPARE(w->objectName(), name);
            QCOMPARE(w->pos(), twipsRect(def.left, def.top, def.width, def.height).topLeft());
            // The length is compared only for line edits whose table entry gives a positive limit.
            if (auto* edit = qobject_cast<QLineEdit*>(w); edit && def.maxLength > 0)
                QCOMPARE(edit->maxLength(), def.maxLength);
            if (auto* label = qobject_cast<QLabel*>(w))
                QCOMPARE(label->text(), QString::fromUtf8(def.caption));
            if (auto* button = qobject_cast<QPushButton*>(w))
                QCOMPARE(button->text(), QString::fromUtf8(def.caption));
            if (auto* frame = qobject_cast<QGroupBox*>(w))
                QCOMPARE(frame->title(), QString::fromUtf8(def.caption));
        }
        // The opening state: hospital number "NEW" and read-only, the first sex option checked, no
        // civil status among the six entries, and an empty birth-date mask.
        QCOMPARE(window->txtHospNum()->text(), QStringLiteral("NEW"));
        QVERIFY(window->txtHospNum()->isReadOnly());
        QVERIFY(window->optSex(0)->isChecked());
        QCOMPARE(window->cboCivilStatus()->currentIndex(), -1);
        QCOMPARE(window->cboCivilStatus()->count(), 6);
        QCOMPARE(window->txtBirthDate()->maskedText(), QStringLiteral("  /  /    "));
        // Personal boxes 4, 6 and 7 are disabled and read-only; box 6 gets its text from a
        // look-up, as lookupButton shows.
        for (int i : { 4, 6, 7 }) {
            QVERIFY(!window->txtPersonal(i)->isEnabled());
            QVERIFY(window->txtPersonal(i)->isReadOnly());
        }
    }

    // The window as the clerk reads it, written from its description rather than from its table:
    // each label by its field (same frame, to its left or just above it), each field's length, and
    // every caption the window shows. A table entry with a wrong caption, index, frame or length
    // fails here.
    void labelsByTheirFields()
    {
        const struct
        {
            const char* label;
            const char* caption;
            const char* field;
            int maxLength; // 0: not a typed box with a limit
        } rows[] = {
            { "lblPatientName(0)", "Last Name", "txtPatientName(0)", 30 },
            { "lblPatientName(1)", "First Name", "txtPatientName(1)", 30 },
            { "lblPatientName(2)", "Middle Name", "txtPatientName(2)", 30 },
            { "lblBirthDate", "Birth ", "txtBirthDate", 0 },
            { "lblAge", "Age", "txtAge", 4 },
            { "lblSex", "Sex", "optSex(0)", 0 },
            { "lblHospNum", "Hospital #", "txtHospNum", 0 },
            { "lblPersonal(0)", "Birth Place", "txtPersonal(0)", 30 },
            { "lblCivilStatus", "Civil Status", "cboCivilStatus", 0 },
            { "lblPersonal(2)", "Tel.#", "txtPersonal(2)", 15 },
            { "lblPersonal(1)", "House/St.#", "txtPersonal(1)", 30 },
            { "lblPersonal(3)", "Barangay", "txtPersonal(3)", 30 },
            { "lblPersonal(4)", "Town/Prov.", "txtZipcode", 0 },
            { "lblPersonal(5)", "Occupation", "txtPersonal(5)", 30 },
            { "lblPersonal(6)", "Nationality", "txtNationality", 0 },
            { "lblPersonal(7)", "Religion", "txtReligion", 0 },
            { "lblNotify(0)", "Name", "txtNotify(0)", 50 },
            { "lblNotify(1)", "Address", "txtNotify(1)", 50 },
            { "lblNotify(3)", "Rel.to Px", "txtNotify(3)", 30 },
            { "lblNotify(2)", "Tel. #", "txtNotify(2)", 15 },
        };
        // Collects the name of each control whose caption has been checked, so the sweep at the
        // end can fail on any other captioned widget.
        QStringList captioned;
        for (const auto& r : rows) {
            auto* label = qobject_cast<QLabel*>(window->controls().find(QLatin1String(r.label)));
            QWidget* field = window->controls().find(QLatin1String(r.field));
            QVERIFY2(label && field, r.label);
            QCOMPARE(label->text(), QLatin1String(r.caption));
            // Label and field must share the same parent, that is, the same frame.
            QVERIFY2(label->parentWidget() == field->parentWidget(), r.label);
            // Beside it on its row, or just above it (the names).
            const QRect l = label->geometry(), f = field->geometry();
            // Beside: the label's vertical centre lies within the field's top and bottom and its
            // right edge is left of the field; for example, a label from y 10 to 24 (centre 17)
            // next to a field from 8 to 28 passes.
            const bool beside = l.center().y() >= f.top() && l.center().y() <= f.bottom() && l.right() < f.left();
            // Above: the label's left edge lies within the field's width, the label ends above the
            // field, and the gap is less than one field height; for example, a label ending at 30
            // over a 21-pixel field starting at 40 leaves a gap of 10 and passes.
            const bool above = l.left() >= f.left() && l.left() < f.right() && l.bottom() < f.top()
                && f.top() - l.bottom() < f.height();
            QVERIFY2(beside || above, r.label);
            if (r.maxLength > 0)
                QVERIFY2(qobject_cast<QLineEdit*>(field)->maxLength() == r.maxLength, r.field);
            captioned << QLatin1String(r.label);
        }
        // The other captions: the frames, the options and the buttons.
        const struct
        {
            const char* name;
            const char* caption;
        } others[] = {
            { "Frame7", "Patient's Information" },
            { "Frame5(0)", "Whom To Notify In Case Of Emergency" },
            { "optSex(0)", "M" },
            { "optSex(1)", "F" },
            { "cmdSearch(0)", "..." },
            { "cmdSearch(1)", "..." },
            { "cmdSearch(2)", "..." },
            { "cmdRegister", "&Register" },
            { "cmdCancel", "&Cancel" },
        };
        for (const auto& o : others) {
            QWidget* w = window->controls().find(QLatin1String(o.name));
            QVERIFY2(w, o.name);
            // Any control in this list that is not a group box is read as a button.
            const QString caption = qobject_cast<QGroupBox*>(w) ? static_cast<QGroupBox*>(w)->title()
                                                                : static_cast<QAbstractButton*>(w)->text();
            QVERIFY2(caption == QLatin1String(o.caption), o.name);
            captioned << QLatin1String(o.name);
        }
        // Nothing else on the window carries a caption.
        for (const QWidget* w : window->findChildren<QWidget*>()) {
            QString caption;
            if (auto* label = qobject_cast<const QLabel*>(w))
                caption = label->text();
            else if (auto* button = qobject_cast<const QAbstractButton*>(w))
                caption = button->text();
            else if (auto* frame = qobject_cast<const QGroupBox*>(w))
                caption = frame->title();
            if (!caption.isEmpty())
                QVERIFY2(
                    captioned.contains(w->objectName()), qPrintable(w->objectName() + QLatin1String(": ") + caption));
        }
        // The list order matters: index 1 is Single and 2 Married, as fill and birthDateAndAge use
        // them, and Child is what an age of 0 selects.
        QStringList civil;
        for (int i = 0; i < window->cboCivilStatus()->count(); ++i)
            civil << window->cboCivilStatus()->itemText(i);
        QCOMPARE(civil, QStringList({ "Child", "Single", "Married", "Widow", "Separated", "Divorced" }));
    }

    void tabOrder()
    {
        // The expected focus order, ending with the age box after Cancel.
        const QList<QWidget*> expected {
            window->txtPatientName(0),
            window->txtPatientName(1),
            window->txtPatientName(2),
            window->txtBirthDate(),
            window->optSex(0),
            window->txtPersonal(0),
            window->cboCivilStatus(),
            window->txtPersonal(2),
            window->txtPersonal(1),
            window->txtPersonal(3),
            window->txtZipcode(),
            window->cmdSearch(0),
            window->txtPersonal(5),
            window->txtNationality(),
            window->cmdSearch(1),
            window->txtReligion(),
            window->cmdSearch(2),
            window->txtNotify(0),
            window->txtNotify(1),
            window->txtNotify(3),
            window->txtNotify(2),
            window->cmdRegister(),
            window->cmdCancel(),
            window->txtAge(),
        };
        // The age box is disabled until an empty birth date passes its check; enable it to walk the order.
        window->txtAge()->setEnabled(true);
        // Starting at the last name, each Tab sent to whatever widget has the focus must land on
        // the next entry; QTRY_COMPARE waits for the focus to move.
        window->txtPatientName(0)->setFocus();
        QTRY_VERIFY(window->txtPatientName(0)->hasFocus());
        for (int i = 1; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTRY_COMPARE(QApplication::focusWidget(), expected.at(i));
        }
    }

    // The names: capitals as typed, no apostrophes, Enter moves on; Esc leaves the window open.
    void keysAndEsc()
    {
        window->txtPatientName(0)->setFocus();
        QTRY_VERIFY(window->txtPatientName(0)->hasFocus());
        // The apostrophe is dropped and the letters are upper-cased.
        QTest::keyClicks(window->txtPatientName(0), QStringLiteral("o'brien"));
        QCOMPARE(window->txtPatientName(0)->text(), QStringLiteral("OBRIEN"));
        QTest::keyClick(window->txtPatientName(0), Qt::Key_Return);
        QTRY_VERIFY(window->txtPatientName(1)->hasFocus());
        // Escape in a name box leaves the window open and keeps what was typed.
        QTest::keyClick(window->txtPatientName(1), Qt::Key_Escape);
        QVERIFY(window->isVisible());
        QCOMPARE(window->txtPatientName(0)->text(), QStringLiteral("OBRIEN"));
    }

    // Enter in the birth date goes to the birth place and computes the age; an empty birth date
    // opens the age box, where 0 means a child and an empty box changes nothing.
    void birthDateAndAge()
    {
        window->txtBirthDate()->setFocus();
        QTRY_VERIFY(window->txtBirthDate()->hasFocus());
        // Moving to the start of the mask lets the eight digits fill it as 12/14/1980.
        window->txtBirthDate()->home(false);
        QTest::keyClicks(window->txtBirthDate(), QStringLiteral("12141980"));
        QTest::keyClick(window->txtBirthDate(), Qt::Key_Return);
        QTRY_VERIFY(window->txtPersonal(0)->hasFocus());
        QCOMPARE(window->txtAge()->text(), QStringLiteral("45")); // 46 only on the birthday, tomorrow
        QVERIFY(!window->txtAge()->isEnabled());

        // Puts the mask back to empty, so Enter tests the case with no birth date.
        window->txtBirthDate()->setMaskedText(QStringLiteral("  /  /    "));
        window->txtBirthDate()->setFocus();
        QTRY_VERIFY(window->txtBirthDate()->hasFocus());
        QTest::keyClick(window->txtBirthDate(), Qt::Key_Return);
        QTRY_VERIFY(window->txtAge()->isEnabled());

        // An empty age box must leave the chosen civil status, here index 2 (Married), unchanged.
        window->cboCivilStatus()->setCurrentIndex(2); // Married
        window->txtAge()->clear();
        window->txtAge()->setFocus();
        QTRY_VERIFY(window->txtAge()->hasFocus());
        QTest::keyClick(window->txtAge(), Qt::Key_Tab);
        QTRY_VERIFY(!window->txtAge()->hasFocus());
        QCOMPARE(window->cboCivilStatus()->currentText(), QStringLiteral("Married"));

        window->txtAge()->setFocus();
        QTRY_VERIFY(window->txtAge()->hasFocus());
        // An age of 0 switches the civil status to Child without showing any message.
        QTest::keyClicks(window->txtAge(), QStringLiteral("0"));
        QTest::keyClick(window->txtAge(), Qt::Key_Tab);
        QTRY_VERIFY(!window->txtAge()->hasFocus());
        QCOMPARE(window->cboCivilStatus()->currentText(), QStringLiteral("Child"));
        QVERIFY(MessageBox::history().isEmpty());
    }

    void lookupButton()
    {
        // The look-up double chooses at once: the nationality code box gets FIL and personal box 6
        // the description FILIPINO, after exactly one recorded call with an empty string and 7;
        // BrowseLookup stays unset.
        window->cmdSearch(1)->click();
        QTRY_COMPARE(window->txtPersonal(6)->text(), QStringLiteral("FILIPINO"));
        QCOMPARE(window->txtNationality()->text(), QStringLiteral("FIL"));
        QCOMPARE(lookup->calls, (QList<QPair<QString, int>> { { QString(), 7 } }));
        QVERIFY(!modRuvendo::BrowseLookup);
    }

    void validations_data()
    {
        QTest::addColumn<bool>("civilStatusOnly");
        QTest::addColumn<QString>("message");
        // The messages are joined by CR LF in this order: name, zip code, nationality, religion,
        // civil status.
        QTest::newRow("all empty") << false
                                   << "Patient Name is invalid.\r\nZip Code is required.\r\nNationality is "
                                      "required.\r\nReligion is required.\r\nCivil Status is required.";
        QTest::newRow("only civil status") << true << "Civil Status is required.";
    }
    void validations()
    {
        QFETCH(bool, civilStatusOnly);
        QFETCH(QString, message);
        // With -1 as the civil index, fill makes every other required field valid, so only the
        // civil status is reported.
        if (civilStatusOnly)
            fill("CRUZ", "ANA", "", "  /  /    ", -1);
        window->cmdRegister()->click();
        QCOMPARE(MessageBox::history().size(), 1);
        const MessageBox::Shown& box = MessageBox::history().first();
        QCOMPARE(box.text, message);
        QCOMPARE(box.title, QStringLiteral("Validations"));
        QCOMPARE(box.icon, MessageBox::Icon::None);
        // A failed validation sends no statement and keeps the window open.
        QVERIFY(hospital->recording->texts.isEmpty());
        QVERIFY(window->isVisible());
    }

    // A new patient: the check, the registration, the number it returned, and the window closes.
    void registersAndReportsTheNumber()
    {
        // Civil index 1 (Single); the empty middle name and empty birth date pass validation.
        fill("SANTOS", "ANA", "", "  /  /    ", 1);
        window->txtNotify(0)->setText(QStringLiteral("SANTOS, PEDRO"));
        window->optSex(1)->setChecked(true);
        window->cmdRegister()->click();
        // The sequence is the existence check, the near-duplicate search, the existence check
        // again, and then the registration, whose arguments carry what was typed, among them 1600,
        // F, FIL, RC and the name to notify.
        QCOMPARE(hospital->recording->texts,
            (QStringList {
                "PATIENT_DATA..sp_Card_CheckExistHospNum 'SANTOS', 'ANA', '', '  /  /    '",
                "PATIENT_DATA..sp_Card_SearchNearDuplicates 'SANTOS', 'ANA', '', '  /  /    '",
                "PATIENT_DATA..sp_Card_CheckExistHospNum 'SANTOS', 'ANA', '', '  /  /    '",
                "PATIENT_DATA..sp_Card_RegisterNewHospNum '', 'SANTOS', 'ANA', '', '', '', '1600', 'F', "
                "'  /  /    ', '1', '', '', '', '', 'FIL', 'RC', 'SANTOS, PEDRO', '', '', ''",
            }));
        // With an empty middle name the message has two spaces before the returned number:
        // "SANTOS, ANA  (1000001)".
        QCOMPARE(shownTexts(), QStringList { "SANTOS, ANA  (1000001) registered successfully." });
        QCOMPARE(MessageBox::history().first().icon, MessageBox::Icon::Information);
        // A successful registration closes the dialog as Accepted.
        QCOMPARE(window->result(), int(QDialog::Accepted));
        QVERIFY(!window->isVisible());
        QCOMPARE(patientCount(*hospital, "SANTOS"), 1);
    }

    // The same names and birth date: said at once, without first offering "Register anyway" in
    // the near-match window (which would only be refused); everything typed stays.
    void exactDuplicateIsRefused()
    {
        // The fixture already holds DELA CRUZ, JUAN SANTOS, born 05/17/1980, as 100001, as the
        // message below shows.
        fill("DELA CRUZ", "JUAN", "SANTOS", "05/17/1980", 2);
        bool warned = false;
        // If the near-match window opens, the timer records it and cancels it so that the click
        // can return; warned must stay false.
        QTimer::singleShot(0, this, [&] {
            if (auto* warning = qobject_cast<frmPossibleDuplicates*>(QApplication::activeModalWidget())) {
                warned = true;
                warning->cmdCancel()->click();
            }
        });
        window->cmdRegister()->click();
        QVERIFY(!warned);
        // Only the existence check is sent; the refusal comes before any near-duplicate search.
        QCOMPARE(hospital->recording->texts,
            QStringList { "PATIENT_DATA..sp_Card_CheckExistHospNum 'DELA CRUZ', 'JUAN', 'SANTOS', '05/17/1980'" });
        QCOMPARE(shownTexts(),
            QStringList { "DELA CRUZ, JUAN SANTOS (05/17/1980) with Hospital Number 100001 is "
                          "already registered." });
        QVERIFY(window->isVisible());
        QCOMPARE(window->txtPatientName(0)->text(), QStringLiteral("DELA CRUZ"));
        // The count stays at the one patient already registered.
        QCOMPARE(patientCount(*hospital, "DELA CRUZ"), 1);
    }

    // A spelling variant of a registered name with his birth date: the warning shows the patient
    // already registered; Cancel registers nothing and keeps what was typed, Register anyway registers.
    void nearDuplicateWarning()
    {
        fill("DELACRUZ", "JUAN", "", "05/17/1980", 1);
        QStringList shown;
        // Schedules a timer that, once the warning window is modal, copies its single row into
        // shown and clicks Cancel or Register anyway; it is single-shot, so it must be scheduled
        // again before each Register click.
        const auto answer = [&](bool registerAnyway) {
            QTimer::singleShot(0, this, [&, registerAnyway] {
                auto* warning = qobject_cast<frmPossibleDuplicates*>(QApplication::activeModalWidget());
                QVERIFY(warning);
                QAbstractItemModel* m = warning->gridMatches()->model();
                QCOMPARE(m->rowCount(), 1);
                for (int c = 0; c < m->columnCount(); ++c)
                    shown << m->index(0, c).data().toString();
                (registerAnyway ? warning->cmdRegisterAnyway() : warning->cmdCancel())->click();
            });
        };
        answer(false);
        window->cmdRegister()->click();
        // The row's columns hold last, first and middle name, birth date, hospital number and an
        // empty address.
        QCOMPARE(shown, (QStringList { "DELA CRUZ", "JUAN", "SANTOS", "05/17/1980", "100001", "" }));
        // Cancel shows no message and registers nothing.
        QVERIFY(MessageBox::history().isEmpty());
        QVERIFY(window->isVisible());
        QCOMPARE(window->txtPatientName(0)->text(), QStringLiteral("DELACRUZ"));
        QCOMPARE(patientCount(*hospital, "DELACRUZ"), 0);

        // The second round answers Register anyway, and exactly one DELACRUZ row is registered.
        answer(true);
        window->cmdRegister()->click();
        QCOMPARE(shownTexts(), QStringList { "DELACRUZ, JUAN  (1000001) registered successfully." });
        QCOMPARE(patientCount(*hospital, "DELACRUZ"), 1);
    }

    // Thirty-character names are compared letter by letter: no column cuts them.
    void nearMatchesShowLongNamesWhole()
    {
        // Each name is 30 characters long, the length limit of the name boxes.
        const QString last = QStringLiteral("MONTEMAYOR-VILLANUEVA DELOSSAN");
        const QString first = QStringLiteral("MARIA CONCEPCION DEL ROSARIO X");
        const QString middle = QStringLiteral("DIMACULANGAN-MACAPAGAL-ARROYOS");
        const Recordset matches({ "HospNum", "LastName", "FirstName", "MiddleName", "BirthDate", "Address" },
            { { "1000001", last, first, middle, "05/17/1980", "12 RIZAL ST." } });
        frmPossibleDuplicates warning(matches);
        warning.show();
        QTableView* grid = warning.gridMatches();
        const QStringList names { last, first, middle };
        // Grid columns 0 to 2 hold the last, first and middle names; each column must be strictly
        // wider than its name's pixel advance in the grid's font.
        for (int c = 0; c < 3; ++c) {
            const int needed = grid->fontMetrics().horizontalAdvance(names[c]);
            QVERIFY2(grid->columnWidth(c) > needed, qPrintable(names[c]));
        }
    }

    void cancelCloses()
    {
        // Cancel hides the window and closes it as Rejected.
        window->cmdCancel()->click();
        QVERIFY(!window->isVisible());
        QCOMPARE(window->result(), int(QDialog::Rejected));
    }

private:
    // The names, the birth date and the civil status (its list index, -1 for none); the code fields
    // are filled as a look-up would leave them.
    void fill(const char* last, const char* first, const char* middle, const char* birth, int civil)
    {
        window->txtPatientName(0)->setText(QLatin1String(last));
        window->txtPatientName(1)->setText(QLatin1String(first));
        window->txtPatientName(2)->setText(QLatin1String(middle));
        // The birth date is given in its masked form, "  /  /    " for none.
        window->txtBirthDate()->setMaskedText(QLatin1String(birth));
        window->cboCivilStatus()->setCurrentIndex(civil);
        window->txtZipcode()->setText(QStringLiteral("1600"));
        window->txtNationality()->setText(QStringLiteral("FIL"));
        window->txtReligion()->setText(QStringLiteral("RC"));
    }

    std::unique_ptr<test::HistoryHospital> hospital;
    // Shared, because init also installs the same double in modRuvendo::CodeLookup, and the tests
    // read its recorded calls.
    std::shared_ptr<test::CodeLookupDouble> lookup;
    std::unique_ptr<frmNewRegistration> window;
};

QTEST_MAIN(TestNewRegistration)
#include "tst_newregistration.moc"
