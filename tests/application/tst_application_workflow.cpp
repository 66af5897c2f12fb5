// The application window at work on a small embedded hospital: finding the primary member and the
// applicant, qualification, loading, saving and the update of a saved application.

#include "common/SharedState.h"
#include "common/SmallHospital.h"

#include "application/ApplicationBinding.h"
#include "application/ApplicationWorkflow.h"
#include "application/FamilyMemberList.h"
#include "application/frmApplication.h"
#include "data/Clock.h"
#include "data/EmbeddedConnection.h"
#include "data/modRuvendo.h"
#include "ui/MessageBox.h"
#include "ui/WindowOpeners.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>

using namespace kinmora;
using namespace kinmora::application;
using namespace kinmora::test;

namespace {

// The small hospital, signed on; 1000001 MARIA SANTOS (female) is a primary member paid by an HMO,
// the others are patients: her husband JOSE, the young PEDRO LIM, and a woman with long names.
struct Hospital : SmallHospital
{
    // State shared by earlier tests is cleared first. The clock is fixed at 13 Dec 2026, 14:05, so
    // ages and the save stamp are known: 1978-03-09 gives 48, 1990-12-01 gives 36, and the stamp
    // reads 12/13/2026 02:05 PM.
    Hospital()
    {
        resetSharedState();
        signOn();
        Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(14, 5)));
        add("1000001", "SANTOS", "MARIA", "CRUZ", "1980-05-02", "F");
        add("1000002", "SANTOS", "JOSE", "REYES", "1978-03-09", "M");
        add("1000003", "LIM", "PEDRO", "GO", "2001-01-20", "M");
        add("1000004", "VILLANUEVA-MACARAEG", "MARIA CLARA", "DIMACULANGAN", "1990-12-01", "F");
        // No WHERE clause, so every patient gets the same phone, employer, occupation, religion,
        // civil status and contact.
        db->exec("UPDATE tbMaster SET HomeTelNum = '8123-4567', Employer = 'MAKILING FOODS INC.', Occupation = "
                 "'TEACHER', ReligionCode = 'RC', CivilStatus = '2', ContactName = 'CRUZ, ROSA'");
        // 1000001 becomes a primary member with code 4 and account HMO-002, stamped 01/02/2020
        // 09:00 AM by clerk E1. The overwrite test reuses that stamp and clerk.
        db->execute(QStringLiteral("PATIENT_DATA..sp_Card_InsertUpdateMaster '1000001', '0917', '', '6', '3', '4', "
                                   "'HMO-002', 0, 'P', 0, '1',1, '01/02/2020 09:00 AM', 'E1'"));
    }
    void add(
        const char* hosp, const char* last, const char* first, const char* middle, const char* birth, const char* sex)
    {
        addPatient(hosp, last, first, middle, QString::fromLatin1(birth));
        // ?1 and ?2 are bound from the list by position: the hospital number, then the sex.
        db->exec("UPDATE tbMaster SET Gender = ?2, HouseStreet = '12 RIZAL ST.', Barangay = 'BRGY. SAN ROQUE', "
                 "ZipCode = '1600' WHERE HospNum = ?1",
            { hosp, sex });
    }
};

} // namespace

class TestApplicationWorkflow : public QObject
{
    Q_OBJECT

    std::unique_ptr<Hospital> h;
    // Replacing w destroys the previous window, so each open() leaves only one window.
    std::unique_ptr<frmApplication> w;
    // Every request that the fake master search receives, in order.
    QList<MasterSearchRequest> searches;
    QString pick; // what the master search "chooses"

    // The globals are set before the window is built, since an update-mode window is loaded from
    // the SelectedHospNum set here. Returns null if the window never shows, and every caller wraps
    // the call in QVERIFY.
    frmApplication* open(const QString& memberType, const QString& mode = QString(), const QString& hosp = QString())
    {
        modRuvendo::MemberType = memberType;
        modRuvendo::ApplicationMode = mode;
        modRuvendo::SelectedHospNum = hosp;
        w = std::make_unique<frmApplication>(nullptr, std::make_unique<ApplicationWorkflow>());
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get()))
            return nullptr;
        return w.get();
    }
    // The applicant search, choosing `hosp` (empty: no choice).
    void search(const QString& hosp)
    {
        pick = hosp;
        // The button is enabled first because the window disables it once an applicant qualifies.
        // Without this the click would do nothing, and an empty hosp stands for a cancelled
        // search.
        w->cmdMainSearch()->setEnabled(true);
        w->cmdMainSearch()->click();
    }
    // The primary search after typing `typed` and Enter.
    void searchPrimary(const QString& typed, const QString& hosp)
    {
        pick = hosp;
        w->txtPrimary(0)->setText(typed);
        // Waits until the field really holds focus before Enter is pressed.
        w->txtPrimary(0)->setFocus();
        QTRY_VERIFY(w->txtPrimary(0)->hasFocus());
        QTest::keyClick(w->txtPrimary(0), Qt::Key_Return);
    }
    // The texts recorded by the hospital's recording connection; tests clear them to look only at
    // what follows.
    QStringList sent() const { return h->recording->texts; }
    QStringList boxes() const
    {
        QStringList out;
        for (const MessageBox::Shown& s : MessageBox::history())
            out << s.text;
        return out;
    }
    QPushButton* familyListButton() const
    {
        // Found by object name; null when the window does not create the button.
        return w->findChild<QPushButton*>(QLatin1String(frmApplication::FamilyListButton));
    }
    // The application the clerk takes in the tests: spouse and two children, two illnesses,
    // three reasons, an HMO, the work address with its fax.
    void fillTypicalApplication()
    {
        w->txtPersonal(2)->setText("0917-111-2222");
        w->txtPersonal(9)->setText("MARIA@EXAMPLE.PH");
        // Combo and option indexes are one below the codes saved: education index 5 is '6', income
        // index 4 is '5', health care option 3 is '4', and utilization option 2 is '3', as the
        // expected master text in takeSaveAndUpdate shows.
        w->cboEducAttain()->setCurrentIndex(5);
        w->cboMonthlyIncome()->setCurrentIndex(4);
        w->setOption(w->OptHealthCare(3));
        w->txtHealthCareID()->setText("HMO-002");
        w->txtHealthCare()->setText("MAHARLIKA CARE HMO");
        w->setOption(w->optUtilization(2));
        w->setOption(w->optPersonalDoc(1));
        w->txtEmployer(1)->setText("8631-0000");
        w->txtEmployer(2)->setText("5 ORTIGAS AVE.");
        w->txtEmployer(3)->setText("UGONG");
        w->txtEmployer(4)->setText("8631-0001");
        w->txtZipcode(1)->setText("1600");
        w->setTicked(w->chkMedHistory(0), true);
        w->setTicked(w->chkMedHistory(6), true);
        w->txtOtherMedHistory()->setText("THYROID CANCER");
        w->setTicked(w->chkReasonforChoosing(0), true);
        w->setTicked(w->chkReasonforChoosing(4), true);
        w->txtSpecificFacility()->setText("DIALYSIS CENTER");
        w->setTicked(w->chkReasonforChoosing(10), true);
        const struct
        {
            const char *last, *first, *birth;
            int relation;
            int sex;
        } family[] = { { "SANTOS", "JOSE", "03091978", 1, 0 }, { "SANTOS", "ANA", "07152008", 2, 1 },
            { "SANTOS", "PAOLO", "01302012", 2, 0 } };
        FamilyMemberList& list = w->familyList();
        for (const auto& m : family) {
            w->txtExLastname()->setText(m.last);
            w->txtExFirstName()->setText(m.first);
            w->txtExMidName()->setText("REYES");
            // The birth digits are split into MM/DD/YYYY, so "03091978" becomes "03/09/1978".
            w->txtExBirthdate()->setText(QString::fromLatin1(m.birth).left(2) + '/'
                + QString::fromLatin1(m.birth).mid(2, 2) + '/' + QString::fromLatin1(m.birth).mid(4));
            w->txtExAddress()->setText("12 RIZAL ST.");
            list.selectRelation(m.relation);
            w->setOption(w->optExtensionSex(m.sex));
            // Adds the member in the editor to the list; the list keeps an empty row after the
            // members.
            list.cmdAdd_Click();
        }
    }

private slots:
    void init()
    {
        // Each test starts from a new hospital. The master search opener is replaced by a fake
        // that records the request and "chooses" pick by writing the global, with no dialog shown.
        h = std::make_unique<Hospital>();
        searches.clear();
        pick.clear();
        windowOpeners().masterSearch = [this](QWidget*, const MasterSearchRequest& r) {
            searches << r;
            modRuvendo::SelectedHospNum = pick;
        };
    }
    void cleanup()
    {
        w.reset();
        h.reset();
    }

    void qualification_data()
    {
        QTest::addColumn<QString>("hosp");
        QTest::addColumn<QString>("message"); // empty: qualified
        // An empty message means the applicant qualifies.
        QTest::newRow("not in the master file") << "9999999"
                                                << "(9999999) is not qualified to apply Kinmora.";
        QTest::newRow("already a member") << "1000001"
                                          << "SANTOS, MARIA CRUZ (1000001) is not qualified to apply Kinmora.";
        QTest::newRow("qualified") << "1000002"
                                   << "";
    }
    void qualification()
    {
        QFETCH(QString, hosp);
        QFETCH(QString, message);
        QVERIFY(open("P"));
        w->txtPatientName(0)->setText("SANT");
        search(hosp);
        // The request carries the typed last name, return column 3, a picker and no card-number
        // rule.
        QCOMPARE(searches.size(), 1);
        QCOMPARE(searches[0].lastName, QStringLiteral("SANT"));
        QCOMPARE(searches[0].returnColumn, 3);
        QVERIFY(searches[0].picker);
        QVERIFY(!searches[0].cardNumberRule);
        // On refusal the exclamation box is the only one shown, the typed name stays, and Save,
        // the tabs and the hospital number stay unset.
        if (!message.isEmpty()) {
            QCOMPARE(boxes(), QStringList { message });
            QCOMPARE(MessageBox::history()[0].icon, MessageBox::Icon::Exclamation);
            QCOMPARE(w->txtPatientName(0)->text(), QStringLiteral("SANT"));
            QVERIFY(!w->cmdSave()->isEnabled());
            QVERIFY(!w->tabApplication()->isEnabled());
            QVERIFY(w->txtHospNum()->text().isEmpty());
            return;
        }
        QVERIFY(boxes().isEmpty());
        // A qualified applicant is checked first and then loaded. The window shows the text for
        // civil status '2', the contact from the master, and the age 48 from the fixed clock.
        QCOMPARE(sent().mid(0, 2),
            QStringList({ "PATIENT_DATA..sp_Card_CheckQualifiedPrimary '1000002'",
                "PATIENT_DATA..sp_Card_SearchInformation '1000002'" }));
        QCOMPARE(w->txtHospNum()->text(), QStringLiteral("1000002"));
        QCOMPARE(w->txtPatientName(1)->text(), QStringLiteral("JOSE"));
        QCOMPARE(w->txtBirthDate()->text(), QStringLiteral("03/09/1978"));
        QCOMPARE(w->txtAge()->text(), QStringLiteral("48"));
        QVERIFY(w->optSex(0)->isChecked());
        QCOMPARE(w->txtPersonal(0)->text(), QStringLiteral("PASIG CITY, METRO MANILA"));
        QCOMPARE(w->txtPersonal(10)->text(), QStringLiteral("Married"));
        QCOMPARE(w->txtContact(0)->text(), QStringLiteral("CRUZ, ROSA"));
        QVERIFY(!w->cmdMainSearch()->isEnabled());
        QVERIFY(w->cmdSave()->isEnabled());
        QVERIFY(w->tabApplication()->isEnabled());
    }

    void cancelledApplicantSearchChangesNothing()
    {
        QVERIFY(open("P"));
        search("1000002");
        // After a cancelled search, nothing is sent and the applicant and typed values stay.
        h->recording->texts.clear();
        w->txtPersonal(2)->setText("0917");
        search("");
        QVERIFY(sent().isEmpty());
        QCOMPARE(w->txtHospNum()->text(), QStringLiteral("1000002"));
        QCOMPARE(w->txtPersonal(2)->text(), QStringLiteral("0917"));
        QVERIFY(w->cmdSave()->isEnabled());
    }

    void aDifferentApplicantStartsFromCleanTabsAndGender()
    {
        QVERIFY(open("P"));
        search("1000004");
        QVERIFY(w->optSex(1)->isChecked());
        w->txtPersonal(2)->setText("0917-000-0000");
        w->setTicked(w->chkMedHistory(2), true);
        w->familyList().selectRelation(1);
        w->txtExLastname()->setText("X");
        w->familyList().cmdAdd_Click();
        // The added member plus the empty row.
        QCOMPARE(w->familyList().rowCount(), 2);
        // A different applicant clears the tabs, switches the gender option to the new sex, and
        // leaves only the empty family row.
        search("1000002");
        QVERIFY(w->optSex(0)->isChecked());
        QCOMPARE(w->txtPatientName(0)->text(), QStringLiteral("SANTOS"));
        QVERIFY(w->txtPersonal(2)->text().isEmpty());
        QVERIFY(!w->chkMedHistory(2)->isChecked());
        QCOMPARE(w->familyList().rowCount(), 1);
        // The same applicant found again keeps what the clerk typed.
        w->txtPersonal(2)->setText("0917-000-0000");
        search("1000002");
        QCOMPARE(w->txtPersonal(2)->text(), QStringLiteral("0917-000-0000"));
    }

    void primarySearch()
    {
        QVERIFY(open("E"));
        // An extension window refuses the applicant search and the family list until a primary
        // member is found.
        QVERIFY(!w->cmdMainSearch()->isEnabled());
        QVERIFY(familyListButton() && !familyListButton()->isEnabled());
        searchPrimary("SANTOS", "");
        QCOMPARE(searches.size(), 1);
        QCOMPARE(searches[0].lastName, QStringLiteral("SANTOS"));
        QVERIFY(searches[0].hospNumber.isEmpty());
        QVERIFY(searches[0].picker);
        // Nothing chosen: nothing changes.
        QCOMPARE(w->txtPrimary(0)->text(), QStringLiteral("SANTOS"));
        QVERIFY(!w->cmdMainSearch()->isEnabled());
        QVERIFY(sent().isEmpty());

        // A number goes in hospNumber as typed, padding kept, and a name goes in lastName. The
        // found primary shows trimmed, with the name and code from the two statements below.
        searchPrimary(" 1000001", "1000001");
        QCOMPARE(searches[1].hospNumber, QStringLiteral(" 1000001"));
        QVERIFY(searches[1].lastName.isEmpty());
        QCOMPARE(w->txtPrimary(0)->text(), QStringLiteral("1000001"));
        QCOMPARE(w->txtPrimary(1)->text(), QStringLiteral("SANTOS, MARIA CRUZ"));
        QCOMPARE(w->PrimaryHealthCare(), QStringLiteral("4"));
        QVERIFY(w->cmdMainSearch()->isEnabled());
        QVERIFY(!w->cmdSave()->isEnabled());
        QVERIFY(familyListButton()->isEnabled());
        QCOMPARE(sent(),
            QStringList({ "PATIENT_DATA..sp_Card_PrimaryMember '1000001'",
                "PATIENT_DATA..sp_Card_SearchHealthCare '1000001'" }));

        // A cancelled second search keeps the primary found.
        searchPrimary("1000001", "");
        QCOMPARE(w->txtPrimary(1)->text(), QStringLiteral("SANTOS, MARIA CRUZ"));
        QCOMPARE(w->PrimaryHealthCare(), QStringLiteral("4"));

        // The applicant qualifies under him; Save comes with it, and goes with a new primary search.
        search("1000002");
        // The two primary statements come before it, so the check is third. It sends the primary's
        // code 4 unquoted.
        QCOMPARE(sent().at(2), QStringLiteral("PATIENT_DATA..sp_Card_CheckQualifiedExtension '1000002', 4, '1000001'"));
        QVERIFY(w->cmdSave()->isEnabled());
        QVERIFY(!familyListButton()->isEnabled());
        // A new primary search turns Save off again, even for the same primary.
        searchPrimary("1000001", "1000001");
        QVERIFY(!w->cmdSave()->isEnabled());

        // A patient who is no primary member: his number stands alone, with no name and no code,
        // and the applicant search is refused until a primary member is found.
        searchPrimary("1000003", "1000003");
        QCOMPARE(w->txtPrimary(0)->text(), QStringLiteral("1000003"));
        QVERIFY(w->txtPrimary(1)->text().isEmpty());
        QVERIFY(w->PrimaryHealthCare().isEmpty());
        QVERIFY(!familyListButton()->isEnabled());
        h->recording->texts.clear();
        search("1000004");
        QCOMPARE(boxes(), QStringList { "Please search the Primary Member first." });
        QCOMPARE(MessageBox::history()[0].icon, MessageBox::Icon::Exclamation);
        QVERIFY(sent().isEmpty());
        QCOMPARE(w->txtHospNum()->text(), QStringLiteral("1000002"));
    }

    void familyListPicksTheApplicant()
    {
        QVERIFY(open("E"));
        QStringList asked;
        // Records "primary/code/column" for each call; the first call chooses nothing and the
        // second picks 1000002.
        windowOpeners().qualifiedExtension = [&](QWidget*, const QString& primary, const QString& code, int column) {
            asked << QStringLiteral("%1/%2/%3").arg(primary, code).arg(column);
            modRuvendo::SelectedHospNum = asked.size() == 1 ? QString() : QStringLiteral("1000002");
        };
        searchPrimary("1000001", "1000001");
        familyListButton()->click();
        QVERIFY(w->txtHospNum()->text().isEmpty());
        familyListButton()->click();
        QCOMPARE(asked, QStringList({ "1000001/4/3", "1000001/4/3" }));
        QCOMPARE(w->txtHospNum()->text(), QStringLiteral("1000002"));
        QVERIFY(w->cmdSave()->isEnabled());
        QVERIFY(!familyListButton()->isEnabled());
        // Typing a name offers the search again, and the family list with it.
        w->txtPatientName(2)->setText("R");
        QVERIFY(familyListButton()->isEnabled());
    }

    void familyListOnlyForNewExtensionApplications()
    {
        QVERIFY(open("P"));
        // Only a new extension application has the button: a primary window and an extension
        // update both lack it.
        QVERIFY(!familyListButton());
        QVERIFY(open("E", "U", "1000001"));
        QVERIFY(!familyListButton());
    }

    void takeSaveAndUpdate()
    {
        QVERIFY(open("P"));
        search("1000004");
        fillTypicalApplication();
        const ApplicationRecord taken = readWindow(w->fields());
        // Three members and the empty row.
        QCOMPARE(taken.family.size(), 4); // three members and the empty row
        h->recording->texts.clear();
        w->cmdSave()->click();
        QCOMPARE(boxes(), QStringList { "Saved successfully." });
        QVERIFY(!w->isVisible());
        // The master, a history delete and two inserts, a reasons delete and three inserts, a
        // family delete and three inserts (the empty row is not sent), the company and the card
        // details. No extension link is sent for a primary.
        QCOMPARE(sent().size(), 1 + 1 + 2 + 1 + 3 + 1 + 3 + 1 + 1);
        QCOMPARE(sent().first(),
            QStringLiteral("PATIENT_DATA..sp_Card_InsertUpdateMaster '1000004', '0917-111-2222', 'MARIA@EXAMPLE.PH', "
                           "'6', '5', '4', 'HMO-002', 0, 'P', 1, '3',1, '12/13/2026 02:05 PM', 'E0417'"));

        // Update Application shows everything as it was saved, the fax included.
        MessageBox::clearHistory();
        // Update mode loads 1000004 into a new window; its fields must read back as the record
        // taken before the save.
        QVERIFY(open("P", "U", "1000004"));
        QCOMPARE(w->cmdSave()->text(), QStringLiteral("Update"));
        ApplicationRecord loaded = readWindow(w->fields());
        QCOMPARE(loaded, taken);
        QCOMPARE(w->txtHealthCare()->text(), QStringLiteral("MAHARLIKA CARE HMO"));
        QCOMPARE(w->txtPersonal(1)->text(), QStringLiteral("PASIG CITY, METRO MANILA"));
        QCOMPARE(w->txtEmployer(4)->text(), QStringLiteral("8631-0001"));
        QVERIFY(w->txtOtherMedHistory()->isEnabled());
        QVERIFY(w->fraThirdParty()->isEnabled());
        QVERIFY(w->optPersonalDoc(1)->isChecked());
        // 1990-12-01 to the fixed 2026-12-13 gives 36.
        QCOMPARE(w->txtAge()->text(), QStringLiteral("36"));
        QCOMPARE(w->txtPatientName(0)->text(), QStringLiteral("VILLANUEVA-MACARAEG"));
        QVERIFY(w->optSex(1)->isChecked());
        // What only the master file holds shows on an update as on a new application; the
        // emergency contact, which no statement saves, cannot be typed into.
        QCOMPARE(w->txtPersonal(5)->text(), QStringLiteral("TEACHER"));
        QCOMPARE(w->txtContact(0)->text(), QStringLiteral("CRUZ, ROSA"));
        // On an update the three contact fields are read-only.
        for (int i = 0; i < 3; ++i)
            QVERIFY(w->txtContact(i)->isReadOnly());

        w->cmdSave()->click();
        QCOMPARE(boxes(), QStringList { "Updated successfully." });
        Recordset company = db()->query("SELECT Fax FROM tbMemberCompany WHERE HospNum = '1000004'");
        QCOMPARE(company.text("Fax"), QStringLiteral("8631-0001"));
    }

    // Another clerk saved the member after this window loaded it: the update asks before it
    // overwrites, naming who and when; a second save within the same minute by the same clerk code
    // is told by the stored values.
    void anUpdateAsksBeforeOverwritingAnotherSave_data()
    {
        // stamp and clerk are what the other save writes; question is the expected box.
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<QString>("clerk");
        QTest::addColumn<QString>("question");
        // A stamp from today is shown as its time alone; one from another day also shows the date.
        QTest::newRow("another clerk, today") << "12/13/2026 10:41 AM"
                                              << "CLERK2"
                                              << "This member's record was changed by CLERK2 at 10:41; overwrite?";
        // The same stamp and clerk as the hospital's own save still draws the question, because
        // the stored cell number differs from what the window loaded.
        QTest::newRow("same clerk and minute") << "01/02/2020 09:00 AM"
                                               << "E1"
                                               << "This member's record was changed by E1 at 01/02/2020 09:00; "
                                                  "overwrite?";
    }
    void anUpdateAsksBeforeOverwritingAnotherSave()
    {
        QFETCH(QString, stamp);
        QFETCH(QString, clerk);
        QFETCH(QString, question);
        QVERIFY(open("P", "U", "1000001"));
        db()->execute(QStringLiteral("PATIENT_DATA..sp_Card_InsertUpdateMaster '1000001', '0918-OTHER', '', '6', '3', "
                                     "'4', 'HMO-002', 0, 'P', 0, '1',1, '%1', '%2'")
                          .arg(stamp, clerk));
        const auto cell
            = [this] { return db()->query("SELECT CellNum FROM tbMembers WHERE HospNum = '1000001'").text("CellNum"); };
        w->txtPersonal(2)->setText("0917-MINE");

        // Answering No keeps the window open and the other save in the database; Yes overwrites it
        // with the typed cell.
        MessageBox::queueAnswer(MessageBox::Answer::No);
        w->cmdSave()->click();
        QCOMPARE(boxes(), QStringList { question });
        QVERIFY(w->isVisible());
        QCOMPARE(cell(), QStringLiteral("0918-OTHER"));

        MessageBox::clearHistory();
        MessageBox::queueAnswer(MessageBox::Answer::Yes);
        w->cmdSave()->click();
        QCOMPARE(boxes(), (QStringList { question, "Updated successfully." }));
        QCOMPARE(cell(), QStringLiteral("0917-MINE"));
    }

    void extensionUpdateKeepsItsPrimary()
    {
        // 1000002 is stored as an extension of 1000001 before the window opens in update mode.
        db()->execute(QStringLiteral("PATIENT_DATA..sp_Card_InsertUpdateMaster '1000002', '', '', '2', '2', '4', "
                                     "'', 1, 'E', 0, '1',1, '01/02/2020 09:00 AM', 'E1'"));
        db()->execute(QStringLiteral("PATIENT_DATA..sp_Card_InsertUpdateExtension '1000002', '1000001', 1"));
        QVERIFY(open("E", "U", "1000002"));
        QCOMPARE(w->txtPrimary(0)->text(), QStringLiteral("1000001"));
        QCOMPARE(w->txtPrimary(1)->text(), QStringLiteral("SANTOS, MARIA CRUZ"));
        QVERIFY(w->txtPrimary(0)->isReadOnly());
        pick = "1000003";
        w->txtPrimary(0)->setFocus();
        QTRY_VERIFY(w->txtPrimary(0)->hasFocus());
        // The primary field is read-only, so the typed key and Enter change nothing and open no
        // search, even with pick set.
        QTest::keyClicks(w->txtPrimary(0), "9");
        QTest::keyClick(w->txtPrimary(0), Qt::Key_Return);
        QVERIFY(searches.isEmpty());
        QCOMPARE(w->txtPrimary(0)->text(), QStringLiteral("1000001"));
        QVERIFY(w->cmdSave()->isEnabled());
    }

    void saveWaitsForTheFamilyMemberInTheEditor()
    {
        QVERIFY(open("P"));
        search("1000002");
        w->cboEducAttain()->setCurrentIndex(1);
        w->cboMonthlyIncome()->setCurrentIndex(1);
        // A last name left in the family editor without Add blocks the save: only the family-list
        // message is shown, nothing is sent, and the window stays open.
        w->txtExLastname()->setText("SANTOS");
        h->recording->texts.clear();
        w->cmdSave()->click();
        QCOMPARE(boxes(), QStringList { FamilyMemberList::addMemberFirstMessage() });
        QVERIFY(sent().isEmpty());
        QVERIFY(w->isVisible());
    }

private:
    // The embedded database itself; queries through it are not recorded in sent().
    TestDatabase* db() { return h->db.get(); }
};

QTEST_MAIN(TestApplicationWorkflow)
#include "tst_application_workflow.moc"
