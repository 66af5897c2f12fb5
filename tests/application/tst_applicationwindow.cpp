// The application window: its controls as the clerks know them, the three ways it opens, unlocking
// the tabs, the two required lists, closing, the option groups with their codes and rules, and the
// look-up fields.
#include "ApplicationFixture.h"

#include "common/SharedState.h"

#include "app/WindowWiring.h"
#include "app/frmMain.h"
#include "application/ApplicationLayout.h"
#include "application/ApplicationOptions.h"
#include "application/ApplicationWorkflow.h"
#include "application/FamilyMemberList.h"
#include "ui/Twips.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#define QTEST_QPA_MOUSE_HANDLING
#include <QtTest>

using namespace kinmora;
using kinmora::test::ApplicationFixture;

namespace {

// Returns the text a clerk sees on a widget: a label's text, a button's text, a group box's title,
// or a combo box's items joined by '|' (items "- Please Select -" and "Spouse" give "- Please
// Select -|Spouse"). The four classes do not inherit one another, so the order of the casts does
// not change the result.
QString captionOf(const QWidget* w)
{
    if (auto* label = qobject_cast<const QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text();
    if (auto* frame = qobject_cast<const QGroupBox*>(w))
        return frame->title();
    if (auto* list = qobject_cast<const QComboBox*>(w)) {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        return items.join(QLatin1Char('|'));
    }
    // Line edits, tables and plain widgets have no caption here, and the reverse check in
    // namesAndCaptions skips any widget whose caption is empty.
    return {};
}

// Only an exact match with Qt::red in the WindowText role counts as red; a darker or lighter red
// reads as not red.
bool isRed(const QWidget* w)
{
    return w->palette().color(QPalette::WindowText) == QColor(Qt::red);
}

// Gives the Qt class name that QObject::inherits checks for each ControlDef kind. TextBox and
// MaskedDate both become QLineEdit, and Panel becomes QWidget, which every widget inherits, so the
// kind check always passes for panels.
const char* className(ControlDef::Kind kind)
{
    switch (kind) {
    case ControlDef::Label:
        return "QLabel";
    case ControlDef::TextBox:
    case ControlDef::MaskedDate:
        return "QLineEdit";
    case ControlDef::ComboBox:
        return "QComboBox";
    case ControlDef::CheckBox:
        return "QCheckBox";
    case ControlDef::Option:
        return "QRadioButton";
    case ControlDef::Button:
        return "QPushButton";
    case ControlDef::Frame:
        return "QGroupBox";
    case ControlDef::Grid:
        return "QTableView";
    case ControlDef::Panel:
        return "QWidget";
    }
    // Reached only for a kind value outside the listed cases.
    return "";
}

} // namespace

// Each private slot is a separate test. init resets the shared state before each one, and cleanup
// destroys the fixture and its window after each one, so no test sees the window or the codes
// another test left behind.
class TestApplicationWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<ApplicationFixture> f;

    // Builds a fresh fixture for the given member type and mode, shows its window and waits until
    // it is active. It returns null if activation never comes, which is why every caller wraps it
    // in QVERIFY. The defaults give the primary application with an empty mode, the state
    // primaryApplicationOpensEmpty checks.
    frmApplication* open(const QString& memberType = QStringLiteral("P"), const QString& mode = QString())
    {
        f = std::make_unique<ApplicationFixture>(memberType, mode);
        f->window->show();
        if (!QTest::qWaitForWindowActive(f->window.get()))
            return nullptr;
        return f->window.get();
    }
    // Looks a control up in the window's own control registry rather than with findChild, using
    // indexed names such as "txtPrimary(0)". It needs f to hold a fixture.
    QWidget* control(const char* objectName) const { return f->window->controls().find(QLatin1String(objectName)); }

private slots:
    // The option tests read the modRuvendo codes and the update test writes
    // modRuvendo::SelectedHospNum, so every test relies on starting from this reset.
    void init() { kinmora::test::resetSharedState(); }
    // Runs even after a failed QVERIFY has returned early from a test, so a window left open by a
    // failure is still destroyed.
    void cleanup() { f.reset(); }

    // The names, captions and red labels the clerks (and the rest of the program) rely on.
    void namesAndCaptions()
    {
        QVERIFY(open());
        // One row per captioned control: its object name, its exact caption, and whether its text
        // is drawn in red.
        const struct
        {
            const char* name;
            const char* caption;
            bool red;
        } rows[] = {
            { "lblPatientName(0)", "Last Name", true },
            { "lblPatientName(1)", "First Name", true },
            { "lblPatientName(2)", "Middle Name", true },
            { "lblBirthDate", "Birth Date", true },
            { "lblAge", "Age", true },
            { "lblSex", "Gender", true },
            { "optSex(0)", "M", false },
            { "optSex(1)", "F", false },
            { "lblHospNum", "Hospital #", false },
            { "lblPrimary(0)", "Primary Hospital #", false },
            { "lblPrimary(1)", "Primary Name", true },
            { "cmdSearchPrimary", "...", false },
            { "cmdMainSearch", "S&earch", false },
            { "cmdSave", "&Save", false },
            { "cmdCancel", "&Cancel", false },
            { "Label1", "Text in           color can only be edited by the Medical Records", false },
            { "Label2", "RED", true },
            { "lblPersonal(4)", "Birth Place", true },
            { "lblPersonal(10)", "Civil Status", true },
            { "lblPersonal(8)", "House/St.#", true },
            { "lblPersonal(3)", "Barangay", true },
            { "lblPersonal(0)", "Town/Prov.", true },
            { "cmdSearch(0)", "...", false },
            { "lblPersonal(7)", "Religion", true },
            { "cmdSearch(2)", "...", false },
            { "lblEducAttain", "Highest Educational Attainment", false },
            { "cboEducAttain",
                "- Please Select -|Not Applicable|Elementary|High School|Vocational|College|Doctorate|Masteral",
                false },
            { "lblMonthlyIncome", "Monthly Income Bracket", false },
            { "cboMonthlyIncome",
                "- Please Select -|Not Applicable|Less than P 6,000|P 6,001 to P 10,000|P 10,001 to P 20,000|"
                "P 20,001 to P 40,000|P 40,001 to P 60,000|P 60,001 to P 80,000|P 80,001 to P 100,000|"
                "More than P 100,001",
                false },
            { "lblPersonal(6)", "Home Phone #", true },
            { "lblPersonal(2)", "Cellphone #", false },
            { "lblPersonal(9)", "Email Address", false },
            { "frmWorkInfo(2)", "Work/School Information", false },
            { "lblPersonal(5)", "Occupation", true },
            { "lblEmployer(0)", "Company Name", true },
            { "lblEmployer(1)", "Office Phone #", false },
            { "lblEmployer(4)", "Fax #", false },
            { "lblEmployer(2)", "Building/St.#", false },
            { "lblEmployer(3)", "Barangay", false },
            { "lblPersonal(1)", "Town/Prov.", false },
            { "cmdSearch(1)", "...", false },
            { "fraHealthcareRelatedInfo", "Healthcare Related Information", false },
            { "OptHealthCare(0)", "Self-Pay (Cash)", false },
            { "OptHealthCare(1)", "Self-Pay (Credit Card)", false },
            { "OptHealthCare(2)", "3rd Party (Company/Employer)", false },
            { "OptHealthCare(3)", "3rd Party (HMO)", false },
            { "OptHealthCare(4)", "3rd Party (Insurance)", false },
            { "cmdSearch(3)", "...", false },
            { "fraThirdParty", "Coverage by 3rd party (if applicable)", false },
            { "OptThirdParty(0)", "Including dependents", false },
            { "OptThirdParty(1)", "Excluding dependents", false },
            { "Frame1", "In case of emergency, please contact", false },
            { "lblContact(0)", "Name", true },
            { "lblContact(1)", "Address", true },
            { "lblContact(2)", "Contact #", true },
            { "fraReason", "Reason for Choosing Lumerra", false },
            { "chkReasonforChoosing(0)", "Caring Services", false },
            { "chkReasonforChoosing(1)", "Price / Affordability", false },
            { "chkReasonforChoosing(2)", "ISO Certified", false },
            { "chkReasonforChoosing(3)", "Accurate Service", false },
            { "chkReasonforChoosing(4)", "Specific Facility available", false },
            { "chkReasonforChoosing(5)", "Special Service being offered, pls. specify", false },
            { "chkReasonforChoosing(6)", "Others, pls. specify", false },
            { "chkReasonforChoosing(7)", "Location is near home", false },
            { "chkReasonforChoosing(8)", "Location is near work", false },
            { "chkReasonforChoosing(9)", "Fast Service", false },
            { "chkReasonforChoosing(10)", "Doctor's Recommendation", false },
            { "chkReasonforChoosing(11)", "Relative's Recommendation", false },
            { "chkReasonforChoosing(12)", "Good Ancillary Facilities", false },
            { "fraService", "Utilization of Outpatient Services", false },
            { "optUtilization(0)", "More than once a month", false },
            { "optUtilization(1)", "Every Month", false },
            { "optUtilization(2)", "Every 3 Months", false },
            { "optUtilization(3)", "Every 6 Months", false },
            { "optUtilization(4)", "Once a Year", false },
            { "FraPersonalDoctor", "Another Personal Doctor", false },
            { "optPersonalDoc(0)", "Yes", false },
            { "optPersonalDoc(1)", "No", false },
            { "fraMEdHistory", "Medical History", false },
            { "chkMedHistory(0)", "Asthma", false },
            { "chkMedHistory(1)", "Breast Cancer", false },
            { "chkMedHistory(2)", "Diabetes", false },
            { "chkMedHistory(3)", "Hypertension", false },
            { "chkMedHistory(4)", "Heart attack", false },
            { "chkMedHistory(5)", "Stroke", false },
            { "chkMedHistory(6)", "Other cancer, pls. specify", false },
            { "Frame4", "Qualified Extension List", false },
            { "lblExLastname", "Last Name", false },
            { "lblExFirstName", "First Name", false },
            { "lblExMidName", "Middle Name", false },
            { "lblExBirthdate", "Birth Date", false },
            { "lblExAddress", "Addess", false },
            { "lblRelation", "Relation", false },
            { "cboRelation", "- Please Select -|Spouse|Son/Daughter|Father|Mother", false },
            { "lblExtensionSex", "Gender", false },
            { "optExtensionSex(0)", "M", false },
            { "optExtensionSex(1)", "F", false },
            { "lblExage", "Age", false },
            { "fraOptions", "Options", false },
            { "cmdAdd", "Add", false },
            { "cmdEdit", "Edit", false },
            { "cmdDelete", "Delete", false },
            { "Frame6(0)", "Complaint / Illness during confinement", false },
            { "Frame6(1)", "Complaint / Illness during confinement", false },
            { "lblTotalAmt", "Total Amount", false },
        };
        // Each control is found by object name with findChild, not through the registry. It must
        // show exactly the listed caption and be red exactly when the row says so, and the failure
        // message names the control.
        for (const auto& r : rows) {
            QWidget* w = f->window->findChild<QWidget*>(QLatin1String(r.name));
            QVERIFY2(w, r.name);
            QVERIFY2(captionOf(w) == QLatin1String(r.caption), r.name);
            QVERIFY2(isRed(w) == r.red, r.name);
        }
        // The list is the whole window: a caption the window shows and the list does not (a table
        // entry given to the wrong control, or a caption added by mistake) fails too.
        QSet<QString> listed;
        // Names of every listed control, for the reverse check below.
        for (const auto& r : rows)
            listed.insert(QLatin1String(r.name));
        // Every descendant that is named, is not one of Qt's internal "qt_" children and has a
        // non-empty caption must appear in rows. An extra or misplaced caption therefore fails,
        // even though the forward loop passed.
        for (const QWidget* w : f->window->findChildren<QWidget*>()) {
            const QString name = w->objectName();
            if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || captionOf(w).isEmpty())
                continue;
            // The failure message pairs the unlisted name with its caption, for example "Label9:
            // Something", so the stray control can be found.
            QVERIFY2(listed.contains(name), qPrintable(name + QLatin1String(": ") + captionOf(w)));
        }
        // Tab captions are checked by position, from 0 to 3.
        const QStringList tabs { "Personal Information", "Other Information", "Family Members", "Confinements" };
        for (int i = 0; i < tabs.size(); ++i)
            QCOMPARE(f->window->tabApplication()->tabText(i), tabs[i]);
    }

    // The state a clerk finds at opening, written from the window's description rather than read
    // from its tables: a wrong flag in a table fails here. (The typed boxes' lengths are checked
    // below; the read-only boxes take whatever the master file holds.)
    void statesAtOpening()
    {
        QVERIFY(open());
        // Gives null when the name is missing from the registry or is not a QLineEdit, so the
        // first QVERIFY2 in each loop catches both cases before isReadOnly is called.
        const auto box = [this](const char* name) { return qobject_cast<QLineEdit*>(control(name)); };
        // Boxes filled only by look-ups or by loading a member must refuse typing.
        for (const char* name : { "txtBirthDate", "txtAge", "txtHospNum", "txtPrimary(1)", "txtPersonal(4)",
                 "txtPersonal(10)", "txtPersonal(8)", "txtPersonal(3)", "txtPersonal(0)", "txtPersonal(7)",
                 "txtPersonal(6)", "txtPersonal(5)", "txtEmployer(0)", "txtPersonal(1)", "txtHealthCare", "txtTotalAmt",
                 // The emergency contact comes from the master file, as its red labels say; the save
                 // never sends it, so the boxes take no typing that would be lost.
                 "txtContact(0)", "txtContact(1)", "txtContact(2)" }) {
            // Checked before the read-only test so that a missing box fails with its name instead
            // of crashing on a null pointer.
            QVERIFY2(box(name), name);
            QVERIFY2(box(name)->isReadOnly(), name);
        }
        // Boxes the clerk types into must stay editable.
        for (const char* name :
            { "txtPatientName(0)", "txtPatientName(1)", "txtPatientName(2)", "txtPrimary(0)", "txtPersonal(2)",
                "txtPersonal(9)", "txtEmployer(1)", "txtEmployer(2)", "txtEmployer(3)", "txtEmployer(4)",
                "txtZipcode(1)", "txtExLastname", "txtExFirstName", "txtExMidName", "txtExAddress" }) {
            QVERIFY2(box(name), name);
            QVERIFY2(!box(name)->isReadOnly(), name);
        }
        // These are hidden for the default primary application; the primary fields appear only for
        // an extension.
        for (const char* name : { "txtPrimary(0)", "txtPrimary(1)", "lblPrimary(0)", "lblPrimary(1)",
                 "cmdSearchPrimary", "txtZipcode(0)", "cmdSearch(0)", "txtReligion", "cmdSearch(2)" })
            QVERIFY2(control(name)->isHidden(), name);
        // isEnabledTo(parentWidget) checks the control's own disabled flag. A plain isEnabled()
        // would be false for everything inside the locked tab widget and would prove nothing.
        for (const char* name : { "txtHealthCareID", "cmdSearch(3)", "txtSpecificFacility", "txtSpecialService",
                 "txtOtherReasons", "txtOtherMedHistory" })
            QVERIFY2(!control(name)->isEnabledTo(control(name)->parentWidget()), name);
        // The tabs stay locked until ApplicationTab runs.
        QVERIFY(!f->window->tabApplication()->isEnabled());
    }

    // Every control of the tables is built with its kind and its state at opening.
    void tablesAreBuilt()
    {
        // The window is built but never shown. isHidden therefore reflects only explicit hiding,
        // whereas isVisible would be false for every control.
        f = std::make_unique<ApplicationFixture>();
        // Walks every ControlDef in every layout table and compares the built widget with its
        // entry.
        for (std::span<const ControlDef> table : application::allTables()) {
            for (const ControlDef& def : table) {
                const QString name = indexed(def.name, def.index);
                QWidget* w = f->window->findChild<QWidget*>(name);
                QVERIFY2(w, qPrintable(name));
                // The widget's class must match its table kind, via className.
                QVERIFY2(w->inherits(className(def.kind)), qPrintable(name));
                QCOMPARE(captionOf(w), QString::fromUtf8(def.caption));
                // The Hidden and Disabled flags are compared with the widget's own state, not with
                // the state it inherits from its parents.
                QCOMPARE(w->isHidden(), bool(def.flags & ControlDef::Hidden));
                QCOMPARE(!w->isEnabledTo(w->parentWidget()), bool(def.flags & ControlDef::Disabled));
                // The ReadOnly flag and the maximum length apply only to line edits. A maxLength
                // of zero or less means the table sets none, so no check is made.
                if (auto* edit = qobject_cast<QLineEdit*>(w)) {
                    QCOMPARE(edit->isReadOnly(), bool(def.flags & ControlDef::ReadOnly));
                    if (def.maxLength > 0)
                        QCOMPARE(edit->maxLength(), def.maxLength);
                }
            }
        }
        // The maximum lengths of the boxes a clerk types into.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(f->window->txtPatientName(i)->maxLength(), 30);
        // Only employer boxes 1 to 4 are checked. Box 0, the company name, is read-only and filled
        // by look-up.
        for (int i = 1; i <= 4; ++i)
            QCOMPARE(f->window->txtEmployer(i)->maxLength(), 50);
        // A loaded town with its province is never cut short.
        f->window->txtPersonal(0)->setText(QStringLiteral("SAN PEDRO TUNASAN EAST, LAGUNA DEL NORTE"));
        // The loaded text is exactly 40 characters long. setText keeps all of it only if
        // txtPersonal(0) allows at least 40, so a smaller limit truncates it and this size check
        // fails.
        QCOMPARE(f->window->txtPersonal(0)->text().size(), 40);
    }

    // The main window's two new-application operations open the window for their kind of applicant.
    void mainWindowOpensIt()
    {
        // The fixture is built even though this test reaches the window only through frmMain's
        // actions.
        f = std::make_unique<ApplicationFixture>();
        // The openers are wired before frmMain is constructed, because the main window is given
        // them at construction.
        WindowOpeners openers;
        wireWindows(openers);
        frmMain main(openers);
        // Each menu action paired with the hospital-number caption its window must show: the label
        // reads "Ext. Hospital #" only for an extension.
        const struct
        {
            const char* action;
            const char* hospLabel;
        } cases[] = { { "mnuPrimaryApplication", "Hospital #" }, { "mnuExtensionApplication", "Ext. Hospital #" } };
        for (const auto& c : cases) {
            QString seen;
            // The zero-delay timer fires once an event loop runs. That happens inside the modal
            // window that trigger() opens, so the callback can read the label from
            // activeModalWidget and press Cancel, which lets trigger() return. If no
            // frmApplication is modal at that point, seen stays empty and the comparison fails.
            QTimer::singleShot(0, [&seen] {
                if (auto* w = qobject_cast<frmApplication*>(QApplication::activeModalWidget())) {
                    // The label is read through its "text" property, so no cast to QLabel is
                    // needed.
                    seen = w->controls().find(QStringLiteral("lblHospNum"))->property("text").toString();
                    w->cmdCancel()->click();
                }
            });
            main.findChild<QAction*>(QLatin1String(c.action))->trigger();
            QCOMPARE(seen, QLatin1String(c.hospLabel));
        }
        // Neither opening may raise a message box.
        QVERIFY(MessageBox::history().isEmpty());
    }

    // No control of a captioned frame sits on the frame's caption or border ("Caring Services" did).
    void framedControlsClearTheirCaption()
    {
        frmApplication* w = open();
        QVERIFY(w);
        // Each tab is made current in turn, because only the current tab's frames are visible and
        // hidden frames are skipped below.
        for (int tab = 0; tab < w->tabApplication()->count(); ++tab) {
            w->tabApplication()->setCurrentIndex(tab);
            for (QGroupBox* frame : w->findChildren<QGroupBox*>()) {
                // Frames without a title have no caption to keep clear.
                if (frame->title().isEmpty() || !frame->isVisible())
                    continue;
                // contentsRect().top() is the first row below the title and the top border, in the
                // frame's own coordinates. Direct children report y() in the same coordinates, so
                // the two values compare directly.
                const int top = frame->contentsRect().top();
                // Only direct, non-hidden children are checked. Controls nested in an inner frame
                // are measured against that inner frame when the loop reaches it.
                for (QWidget* c : frame->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                    if (!c->isHidden())
                        QVERIFY2(c->y() >= top, qPrintable(c->objectName() + QLatin1String(" in ") + frame->title()));
            }
        }
    }

    void primaryApplicationOpensEmpty()
    {
        frmApplication* w = open();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Application"));
        // The layout sizes are in twips, and twipsToPixels converts them to the pixel sizes Qt
        // uses.
        QCOMPARE(w->size(), QSize(twipsToPixels(11625), twipsToPixels(7725)));
        // With no primary rows to show, the hospital frame is 580 twips high; for an extension it
        // grows to 1245.
        QCOMPARE(w->controls().find(QStringLiteral("fraHosp"))->height(), twipsToPixels(580));
        for (const char* hidden : { "txtPrimary(0)", "txtPrimary(1)", "lblPrimary(0)", "lblPrimary(1)" })
            QVERIFY(control(hidden)->isHidden());
        QCOMPARE(control("lblHospNum")->property("text").toString(), QStringLiteral("Hospital #"));
        // A new primary application can search at once, but saving and the tabs wait for
        // ApplicationTab.
        QVERIFY(w->cmdMainSearch()->isEnabled());
        QVERIFY(!w->cmdSave()->isEnabled());
        QVERIFY(!w->tabApplication()->isEnabled());
        QCOMPARE(w->tabApplication()->count(), 4);
        QCOMPARE(w->tabApplication()->tabText(3), QStringLiteral("Confinements"));
        QCOMPARE(w->tabApplication()->currentIndex(), 0);
        // For a primary applicant the family tab can be chosen; for an extension it is disabled.
        QVERIFY(w->tabApplication()->isTabEnabled(2));
        QCOMPARE(w->txtHospNum()->font().pointSizeF(), 9.0);
        QVERIFY(w->txtHospNum()->font().bold());
        QCOMPARE(w->txtPersonal(2)->font().family(), QStringLiteral("Arial"));

        // Defaults, with the self-pay rule applied to "Self-Pay (Cash)".
        QVERIFY(w->OptHealthCare(0)->isChecked());
        // Cash self-pay is checked by default and its rule has already run: the third-party frame
        // is disabled and "Excluding dependents" is selected.
        QVERIFY(w->OptThirdParty(1)->isChecked());
        QVERIFY(!w->fraThirdParty()->isEnabled());
        QVERIFY(!w->txtHealthCareID()->isEnabledTo(w));
        QVERIFY(!w->cmdSearch(3)->isEnabledTo(w));
        QVERIFY(w->optUtilization(0)->isChecked());
        QVERIFY(w->optPersonalDoc(0)->isChecked());
        QVERIFY(w->optSex(0)->isChecked());
        QVERIFY(w->optExtensionSex(0)->isChecked());
        // The codes follow the checked options. Health-care option i gives code i+1 (cash gives
        // "1"), "Excluding dependents" gives coverage "1", "Yes" to another doctor gives "0", and
        // utilization option i gives i+1.
        QCOMPARE(modRuvendo::HealthCareCode, QStringLiteral("1"));
        QCOMPARE(modRuvendo::CoverageThirdPartyCode, QStringLiteral("1"));
        QCOMPARE(modRuvendo::OtherDoctorCode, QStringLiteral("0"));
        QCOMPARE(modRuvendo::UtilizationCode, QStringLiteral("1"));
        QCOMPARE(w->cboEducAttain()->currentIndex(), 0);
        QCOMPARE(w->cboRelation()->currentText(), QStringLiteral("- Please Select -"));
        for (QLineEdit* specify :
            { w->txtOtherMedHistory(), w->txtSpecificFacility(), w->txtSpecialService(), w->txtOtherReasons() })
            QVERIFY(!specify->isEnabledTo(w));
        // An empty mode opens a new application, so no member is loaded.
        QCOMPARE(f->calls->loadMember, 0);

        // The service history grids stand on the last tab with their own titles.
        QWidget* history = control("tabApplication.Tab(3)");
        // The casts give the initializer list a single element type.
        for (QWidget* grid : { static_cast<QWidget*>(w->gridConfinement()), static_cast<QWidget*>(w->gridOutPatient()),
                 static_cast<QWidget*>(w->txtTotalAmt()) })
            QVERIFY(history->isAncestorOf(grid));
        // Column 2 of the confinement grid carries its own title.
        QCOMPARE(w->gridConfinement()->model()->headerData(2, Qt::Horizontal).toString(),
            QStringLiteral("Complaint/Illnesses"));
        // The total starts at "0.00", read-only and bold.
        QCOMPARE(w->txtTotalAmt()->text(), QStringLiteral("0.00"));
        QVERIFY(w->txtTotalAmt()->isReadOnly());
        QVERIFY(w->txtTotalAmt()->font().bold());
    }

    void extensionApplicationPutsThePrimaryFirst()
    {
        // "E" opens an extension application, which needs the primary member first.
        frmApplication* w = open(QStringLiteral("E"));
        QVERIFY(w);
        // isVisible, not just !isHidden, because the window is shown and these must actually
        // appear.
        for (const char* shown : { "txtPrimary(0)", "txtPrimary(1)", "lblPrimary(0)", "lblPrimary(1)" })
            QVERIFY2(control(shown)->isVisible(), shown);
        // The primary search button stays hidden even here, with the registry's hidden flag kept.
        QVERIFY(control("cmdSearchPrimary")->isHidden());
        QCOMPARE(control("lblHospNum")->property("text").toString(), QStringLiteral("Ext. Hospital #"));
        // Expected top positions in twips. The primary rows at 240 and 555 push the hospital
        // number down to 885.
        const struct
        {
            const char* name;
            int top;
        } rows[] = { { "lblPrimary(0)", 240 }, { "txtPrimary(0)", 180 }, { "lblPrimary(1)", 555 },
            { "txtPrimary(1)", 510 }, { "lblHospNum", 885 }, { "txtHospNum", 840 } };
        for (const auto& r : rows)
            QCOMPARE(control(r.name)->y(), twipsToPixels(r.top));
        QCOMPARE(control("fraHosp")->x(), twipsToPixels(90));
        QCOMPARE(control("fraHosp")->height(), twipsToPixels(1245));
        QCOMPARE(control("fraMemberName")->x(), twipsToPixels(4080));
        // QTRY waits because focus may reach the primary box only after pending events run.
        QTRY_VERIFY(w->txtPrimary(0)->hasFocus());
        // An extension cannot search or save until a primary member is entered and the tabs are
        // unlocked.
        QVERIFY(!w->cmdMainSearch()->isEnabled());
        QVERIFY(!w->cmdSave()->isEnabled());

        // The family tab stays in sight, greyed, and cannot be chosen even once the tabs open.
        w->txtPrimary(0)->setText(QStringLiteral("100001"));
        w->ApplicationTab();
        QVERIFY(w->tabApplication()->isEnabled());
        QCOMPARE(w->tabApplication()->tabText(2), QStringLiteral("Family Members"));
        QVERIFY(!w->tabApplication()->isTabEnabled(2));
        QTabBar* bar = w->tabApplication()->tabBar();
        // A click on the disabled family tab leaves tab 0 current. The following click on tab 3
        // does switch tabs, which shows that the clicks reach the tab bar at all.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
        QCOMPARE(w->tabApplication()->currentIndex(), 0);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
        QCOMPARE(w->tabApplication()->currentIndex(), 3);
    }

    void updateLoadsTheMemberAndOffersUpdate()
    {
        // Set before opening, because update mode loads a member while the window opens
        // (loadMember becomes 1).
        modRuvendo::SelectedHospNum = QStringLiteral("100001");
        frmApplication* w = open(QStringLiteral("P"), QStringLiteral("U"));
        QVERIFY(w);
        QCOMPARE(f->calls->loadMember, 1);
        // Update mode hides the search, renames Save to "Update", enables it at once and moves it
        // and Cancel up to 240 and 600 twips.
        QVERIFY(w->cmdMainSearch()->isHidden());
        QCOMPARE(w->cmdSave()->text(), QStringLiteral("Update"));
        QVERIFY(w->cmdSave()->isEnabled());
        QCOMPARE(w->cmdSave()->y(), twipsToPixels(240));
        QCOMPARE(w->cmdCancel()->y(), twipsToPixels(600));
        QVERIFY(w->tabApplication()->isEnabled());
        // The member's primary stays his: no box to type another in, no family list to pick from.
        QVERIFY(w->txtPrimary(0)->isReadOnly());
        QVERIFY(!w->findChild<QPushButton*>(QLatin1String(frmApplication::FamilyListButton)));
    }

    // A primary applicant unlocks with no primary number. An extension whose primary holds only
    // spaces stays locked, so blank text counts as empty. An extension with a number unlocks.
    void applicationTabUnlocks_data()
    {
        QTest::addColumn<QString>("memberType");
        QTest::addColumn<QString>("primary");
        QTest::addColumn<bool>("unlocked");
        QTest::newRow("primary") << "P"
                                 << "" << true;
        QTest::newRow("extension without primary") << "E"
                                                   << "  " << false;
        QTest::newRow("extension with primary") << "E"
                                                << "100001" << true;
    }
    void applicationTabUnlocks()
    {
        QFETCH(QString, memberType);
        QFETCH(QString, primary);
        QFETCH(bool, unlocked);
        frmApplication* w = open(memberType);
        QVERIFY(w);
        w->txtPrimary(0)->setText(primary);
        // The search is enabled by hand so that every row can see ApplicationTab disable it.
        w->cmdMainSearch()->setEnabled(true);
        w->ApplicationTab();
        // ApplicationTab disables the search whether or not it unlocks anything.
        QVERIFY(!w->cmdMainSearch()->isEnabled());
        QCOMPARE(w->cmdSave()->isEnabled(), unlocked);
        QCOMPARE(w->tabApplication()->isEnabled(), unlocked);
        // A changed name allows a new search; the tabs stay as they are.
        QTest::keyClicks(w->txtPatientName(1), QStringLiteral("x"));
        QVERIFY(w->cmdMainSearch()->isEnabled());
        QCOMPARE(w->tabApplication()->isEnabled(), unlocked);
    }

    void requiredSelectionsOneAtATime()
    {
        frmApplication* w = open();
        QVERIFY(w);
        w->ApplicationTab();
        // Tab 1 holds the two combo boxes, so their focus can be checked.
        w->tabApplication()->setCurrentIndex(1);
        // Both combos start at index 0, "- Please Select -", which counts as no choice. Only the
        // first missing list is reported, one message per call.
        QVERIFY(!w->CheckRequiredSelections());
        QCOMPARE(kinmora::test::shownTexts(), QStringList { "Please select from Educational Attainment." });
        QCOMPARE(MessageBox::history().last().icon, MessageBox::Icon::Exclamation);
        QCOMPARE(MessageBox::history().last().title, QStringLiteral("Kinmora"));
        // The combo that failed receives the focus; QTRY waits for it after the message box.
        QTRY_VERIFY(w->cboEducAttain()->hasFocus());

        MessageBox::clearHistory();
        // Index 2 is a real choice, so the next call reports only the income list.
        w->cboEducAttain()->setCurrentIndex(2);
        QVERIFY(!w->CheckRequiredSelections());
        QCOMPARE(kinmora::test::shownTexts(), QStringList { "Please select from Monthly Income." });
        QTRY_VERIFY(w->cboMonthlyIncome()->hasFocus());

        MessageBox::clearHistory();
        // Index 1 is "Not Applicable", which still counts as a choice, so both lists pass and no
        // message appears.
        w->cboMonthlyIncome()->setCurrentIndex(1);
        QVERIFY(w->CheckRequiredSelections());
        QVERIFY(MessageBox::history().isEmpty());
    }

    // Esc is ignored; Cancel and the close box close without a question and without saving, and the
    // main window's toolbar is usable again.
    void closing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("close box") << "close";
    }
    void closing()
    {
        QFETCH(QString, how);
        // The window is not opened through open(). It is placed under a QMainWindow whose toolbar
        // is named tlbarMain and starts disabled, and closing is expected to enable that toolbar.
        f = std::make_unique<ApplicationFixture>();
        QMainWindow main;
        auto* toolbar = main.addToolBar(QStringLiteral("Toolbar"));
        toolbar->setObjectName(QStringLiteral("tlbarMain"));
        toolbar->setEnabled(false);
        main.show();
        frmApplication* w = f->window.get();
        // Passing the window's own flags keeps it a separate top-level window while it becomes a
        // child of main; setParent with no flags would embed it in main as a plain child widget.
        w->setParent(&main, w->windowFlags());
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->txtPatientName(0)->setFocus();
        // Esc is sent both to a text box and to the window itself. Neither closes the window or
        // touches the toolbar.
        QTest::keyClick(w->txtPatientName(0), Qt::Key_Escape);
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(w->isVisible());
        QVERIFY(!toolbar->isEnabled());

        if (how == QLatin1String("cancel"))
            w->cmdCancel()->click();
        else
            w->close();
        // Either way of closing hides the window, enables the toolbar, asks nothing and calls no
        // save.
        QVERIFY(!w->isVisible());
        QVERIFY(toolbar->isEnabled());
        QVERIFY(MessageBox::history().isEmpty());
        QCOMPARE(f->calls->save, 0);
        // The window is owned by the fixture's pointer (get() is called on it). Removing main as
        // its parent stops main's destructor, at the end of this scope, from deleting it as a
        // child.
        w->setParent(nullptr);
    }

    // The search, save and primary search buttons hand over to the actions; Enter in a primary box
    // starts the primary search only when the box holds something, then moves on.
    void buttonsCallTheActions()
    {
        frmApplication* w = open(QStringLiteral("E"));
        QVERIFY(w);
        w->txtPrimary(0)->setFocus();
        QTRY_VERIFY(w->txtPrimary(0)->hasFocus());
        // Three spaces followed by Return do not start the primary search, because blank text
        // counts as empty.
        QTest::keyClicks(w->txtPrimary(0), QStringLiteral("   "));
        QTest::keyClick(w->txtPrimary(0), Qt::Key_Return);
        QCOMPARE(f->calls->searchPrimary, 0);
        w->txtPrimary(0)->setText(QStringLiteral("100001"));
        w->txtPrimary(0)->setFocus();
        QTRY_VERIFY(w->txtPrimary(0)->hasFocus());
        // With a number in the box, Return starts the primary search once, then moves the focus
        // away; QTRY waits for that move.
        QTest::keyClick(w->txtPrimary(0), Qt::Key_Return);
        QCOMPARE(f->calls->searchPrimary, 1);
        QTRY_VERIFY(!w->txtPrimary(0)->hasFocus());

        // "Family List..." in the place kept beside the search: usable while the applicant can be
        // searched and the primary member's healthcare code is known.
        auto* family = w->findChild<QPushButton*>(QLatin1String(frmApplication::FamilyListButton));
        QVERIFY(family);
        QCOMPARE(family->text(), QStringLiteral("Family List..."));
        QCOMPARE(family->pos(), QPoint(twipsToPixels(10245), twipsToPixels(1410)));
        // A known health-care code alone does not enable the button; the search must also be
        // enabled.
        QVERIFY(!family->isEnabled());
        w->setPrimaryHealthCare(QStringLiteral("4"));
        QVERIFY(!family->isEnabled());
        // Enabling the search while the code is known enables the button, so its state follows the
        // search button's state.
        w->cmdMainSearch()->setEnabled(true);
        QVERIFY(family->isEnabled());
        family->click();
        QCOMPARE(f->calls->familyList, 1);
        // An empty code disables the button again, even though the search stays enabled.
        w->setPrimaryHealthCare(QString());
        QVERIFY(!family->isEnabled());

        // Each button calls its action exactly once, and saving leaves the window open.
        w->cmdMainSearch()->click();
        QCOMPARE(f->calls->mainSearch, 1);
        w->cmdSave()->setEnabled(true);
        w->cmdSave()->click();
        QCOMPARE(f->calls->save, 1);
        QVERIFY(w->isVisible());
    }

    // Without the database side in place the buttons say so and keep the window as it is.
    void actionsNotInPlaceSaySo()
    {
        f = std::make_unique<ApplicationFixture>();
        // The window is built with makeApplicationActions() instead of the fixture's actions, so
        // the buttons reach the default actions.
        frmApplication w(nullptr, makeApplicationActions());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.txtPatientName(0)->setText(QStringLiteral("DELA CRUZ"));
        w.cmdMainSearch()->click();
        w.cmdSave()->setEnabled(true);
        w.cmdSave()->click();
        // One message per click, two in all. Neither click closes the window or clears what was
        // typed.
        QCOMPARE(MessageBox::history().size(), 2);
        QVERIFY(MessageBox::history().at(0).text.endsWith(QLatin1String("is not available yet.")));
        QVERIFY(w.isVisible());
        QCOMPARE(w.txtPatientName(0)->text(), QStringLiteral("DELA CRUZ"));
    }

    // Each row names the option to click and the four codes expected afterwards. Health-care
    // option i gives code i+1. The company and insurance options select "Including dependents", so
    // coverage becomes "0". "No" to another doctor gives "1", and utilization option i gives i+1.
    void optionCodes_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("health");
        QTest::addColumn<QString>("coverage");
        QTest::addColumn<QString>("doctor");
        QTest::addColumn<QString>("utilization");
        QTest::newRow("credit card") << "OptHealthCare(1)"
                                     << "2"
                                     << "1"
                                     << "0"
                                     << "1";
        QTest::newRow("company") << "OptHealthCare(2)"
                                 << "3"
                                 << "0"
                                 << "0"
                                 << "1";
        QTest::newRow("insurance") << "OptHealthCare(4)"
                                   << "5"
                                   << "0"
                                   << "0"
                                   << "1";
        QTest::newRow("no other doctor") << "optPersonalDoc(1)"
                                         << "1"
                                         << "1"
                                         << "1"
                                         << "1";
        QTest::newRow("every 3 months") << "optUtilization(2)"
                                        << "1"
                                        << "1"
                                        << "0"
                                        << "3";
        QTest::newRow("once a year") << "optUtilization(4)"
                                     << "1"
                                     << "1"
                                     << "0"
                                     << "5";
    }
    void optionCodes()
    {
        QFETCH(QString, option);
        QFETCH(QString, health);
        QFETCH(QString, coverage);
        QFETCH(QString, doctor);
        QFETCH(QString, utilization);
        frmApplication* w = open();
        QVERIFY(w);
        w->ApplicationTab();
        // The option is found by object name among the window's radio buttons.
        auto* button = w->findChild<QRadioButton*>(option);
        // Health-care options live on tab 0 and the rest on tab 1; making that tab current puts
        // the button in sight for the click.
        w->tabApplication()->setCurrentIndex(option.startsWith(QLatin1String("OptHealth")) ? 0 : 1);
        // The click lands near the left edge at half height, which is inside the button whatever
        // the width of its caption.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
        QVERIFY(button->isChecked());
        QCOMPARE(modRuvendo::HealthCareCode, health);
        QCOMPARE(modRuvendo::CoverageThirdPartyCode, coverage);
        QCOMPARE(modRuvendo::OtherDoctorCode, doctor);
        QCOMPARE(modRuvendo::UtilizationCode, utilization);
    }

    // Moving between 3rd parties keeps the account; moving to self-pay drops it.
    void coverageRule()
    {
        frmApplication* w = open();
        QVERIFY(w);
        w->ApplicationTab();
        // Choosing HMO enables the account fields and the coverage frame and selects "Including
        // dependents". The account box starts empty.
        w->OptHealthCare(3)->click();
        QVERIFY(w->fraThirdParty()->isEnabled());
        QVERIFY(w->OptThirdParty(0)->isChecked());
        QVERIFY(w->txtHealthCareID()->isEnabled());
        QVERIFY(w->cmdSearch(3)->isEnabled());
        QVERIFY(w->txtHealthCareID()->text().isEmpty());
        w->txtHealthCareID()->setText(QStringLiteral("HMO-12"));
        w->txtHealthCare()->setText(QStringLiteral("VITACARE HEALTH PLANS"));

        // Choosing "Excluding dependents" sets coverage to "1".
        w->OptThirdParty(1)->click();
        QCOMPARE(modRuvendo::CoverageThirdPartyCode, QStringLiteral("1"));
        // Moving from HMO to insurance keeps the account and its name, selects "Including
        // dependents" again and sets code "5".
        w->OptHealthCare(4)->click();
        QCOMPARE(w->txtHealthCareID()->text(), QStringLiteral("HMO-12"));
        QCOMPARE(w->txtHealthCare()->text(), QStringLiteral("VITACARE HEALTH PLANS"));
        QVERIFY(w->OptThirdParty(0)->isChecked());
        QCOMPARE(modRuvendo::HealthCareCode, QStringLiteral("5"));

        // Moving to credit-card self-pay clears both account boxes, disables them and the frame,
        // and sets coverage back to "1" with code "2".
        w->OptHealthCare(1)->click();
        QVERIFY(w->txtHealthCareID()->text().isEmpty());
        QVERIFY(w->txtHealthCare()->text().isEmpty());
        QVERIFY(!w->txtHealthCareID()->isEnabled());
        QVERIFY(!w->cmdSearch(3)->isEnabled());
        QVERIFY(!w->fraThirdParty()->isEnabled());
        QVERIFY(w->OptThirdParty(1)->isChecked());
        QCOMPARE(modRuvendo::HealthCareCode, QStringLiteral("2"));
        QCOMPARE(modRuvendo::CoverageThirdPartyCode, QStringLiteral("1"));
    }

    // The program selecting an option that is selected already still runs its rule (a loader does).
    void programSelectionRunsTheHandler()
    {
        frmApplication* w = open();
        QVERIFY(w);
        w->ApplicationTab();
        w->OptHealthCare(3)->click();
        w->OptThirdParty(1)->click();
        w->txtHealthCareID()->setText(QStringLiteral("HMO-12"));
        // HMO is already checked, and Qt's setChecked(true) emits no toggled signal for a button
        // that is already checked. This passes only if setOption runs the rule itself: coverage
        // goes back to including ("0") and the account stays.
        w->setOption(w->OptHealthCare(3));
        QVERIFY(w->OptThirdParty(0)->isChecked());
        QCOMPARE(modRuvendo::CoverageThirdPartyCode, QStringLiteral("0"));
        QCOMPARE(w->txtHealthCareID()->text(), QStringLiteral("HMO-12"));

        w->setOption(w->OptHealthCare(0));
        w->txtHealthCareID()->setText(QStringLiteral("stale"));
        // The code is forced to "9" so that the second selection of cash must recompute it as "1"
        // and clear the stale account, rather than leave both untouched.
        modRuvendo::HealthCareCode = QStringLiteral("9");
        w->setOption(w->OptHealthCare(0));
        QVERIFY(w->txtHealthCareID()->text().isEmpty());
        QCOMPARE(modRuvendo::HealthCareCode, QStringLiteral("1"));

        // Utilization is cleared so that setOption on the already-checked first option must write
        // "1" again.
        modRuvendo::UtilizationCode.clear();
        w->setOption(w->optUtilization(0));
        QCOMPARE(modRuvendo::UtilizationCode, QStringLiteral("1"));
        // setTicked on a check box runs the same rule as a click and enables its "specify" box.
        w->setTicked(w->chkMedHistory(6), true);
        QVERIFY(w->txtOtherMedHistory()->isEnabled());
    }

    // A "specify" box opens with its check box and loses its text when the box is cleared; other
    // boxes leave it alone.
    void specifyBoxes_data()
    {
        // Each row pairs a check box with its "specify" box, plus an unrelated check box that must
        // not affect that box.
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("specify");
        QTest::addColumn<QString>("other");
        QTest::newRow("other cancer") << "chkMedHistory(6)"
                                      << "txtOtherMedHistory"
                                      << "chkMedHistory(1)";
        QTest::newRow("specific facility") << "chkReasonforChoosing(4)"
                                           << "txtSpecificFacility"
                                           << "chkReasonforChoosing(0)";
        QTest::newRow("special service") << "chkReasonforChoosing(5)"
                                         << "txtSpecialService"
                                         << "chkReasonforChoosing(12)";
        QTest::newRow("other reasons") << "chkReasonforChoosing(6)"
                                       << "txtOtherReasons"
                                       << "chkReasonforChoosing(4)";
    }
    void specifyBoxes()
    {
        QFETCH(QString, check);
        QFETCH(QString, specify);
        QFETCH(QString, other);
        frmApplication* w = open();
        QVERIFY(w);
        w->ApplicationTab();
        w->tabApplication()->setCurrentIndex(1);
        auto* box = w->findChild<QCheckBox*>(check);
        auto* text = w->findChild<QLineEdit*>(specify);
        auto* otherBox = w->findChild<QCheckBox*>(other);
        QVERIFY(!text->isEnabled());
        box->click();
        QVERIFY(text->isEnabled());
        text->setFocus();
        QTRY_VERIFY(text->hasFocus());
        // Typed text is upper-cased and its apostrophes are dropped: "o'neil's clinic" becomes
        // "ONEILS CLINIC".
        QTest::keyClicks(text, QStringLiteral("o'neil's clinic"));
        QCOMPARE(text->text(), QStringLiteral("ONEILS CLINIC"));
        // Ticking and unticking another box leaves this text and its enabled state alone.
        otherBox->click();
        otherBox->click();
        QCOMPARE(text->text(), QStringLiteral("ONEILS CLINIC"));
        QVERIFY(text->isEnabled());
        // Unticking clears and disables the box. Ticking again enables it but does not bring back
        // the old text.
        box->click();
        QVERIFY(text->text().isEmpty());
        QVERIFY(!text->isEnabled());
        box->click();
        QVERIFY(text->isEnabled());
        QVERIFY(text->text().isEmpty());
    }

    void accountLookup()
    {
        frmApplication* w = open();
        QVERIFY(w);
        w->ApplicationTab();
        // The company option enables the account box and its search button.
        w->OptHealthCare(2)->click();

        // Not offered: the critical box, the focus kept in the field, the name unchanged.
        f->lookup->choose = false;
        w->txtHealthCare()->setText(QStringLiteral("OLD NAME"));
        w->txtHealthCareID()->setFocus();
        QTRY_VERIFY(w->txtHealthCareID()->hasFocus());
        QTest::keyClicks(w->txtHealthCareID(), QStringLiteral("zz9"));
        QTest::keyClick(w->txtHealthCareID(), Qt::Key_Return);
        QCOMPARE(kinmora::test::shownTexts(), QStringList { "Account Code does not exist..." });
        QCOMPARE(MessageBox::history().last().icon, MessageBox::Icon::Critical);
        QTRY_VERIFY(w->txtHealthCareID()->hasFocus());
        QCOMPARE(w->txtHealthCare()->text(), QStringLiteral("OLD NAME"));
        // The typed "zz9" reaches the lookup upper-cased as "ZZ9", with the company kind.
        QCOMPARE(f->lookup->calls.last(), qMakePair(QStringLiteral("ZZ9"), int(ICodeLookup::Company)));

        // Browsed with its button: the whole list, then the chosen account and its name upper-cased.
        MessageBox::clearHistory();
        // Now the lookup offers an account. The button asks with an empty code, meaning the whole
        // list, and fills in the chosen account and its name.
        f->lookup->choose = true;
        w->cmdSearch(3)->click();
        QCOMPARE(f->lookup->calls.last(), qMakePair(QString(), int(ICodeLookup::Company)));
        QCOMPARE(w->txtHealthCareID()->text(), QStringLiteral("HMO-12"));
        QCOMPARE(w->txtHealthCare()->text(), QStringLiteral("VITACARE HEALTH PLANS"));
        // BrowseLookup is false after browsing and no message appears.
        QVERIFY(!modRuvendo::BrowseLookup);
        QVERIFY(MessageBox::history().isEmpty());
    }

    void workAddressLookup()
    {
        frmApplication* w = open();
        QVERIFY(w);
        w->ApplicationTab();
        // The work-address search asks the address lookup with an empty code and fills the zip
        // code and its description.
        w->cmdSearch(1)->click();
        QCOMPARE(f->lookup->calls.size(), 1);
        QCOMPARE(f->lookup->calls.last(), qMakePair(QString(), int(ICodeLookup::Address)));
        QCOMPARE(w->txtZipcode(1)->text(), QStringLiteral("4027"));
        QCOMPARE(w->txtPersonal(1)->text(), QStringLiteral("CALAMBA, LAGUNA"));
        // The cursor sits at 0 so that the start of a long description is what shows in the box.
        QCOMPARE(w->txtPersonal(1)->cursorPosition(), 0);

        // Emptied and left: the description goes, the component is not asked.
        w->txtZipcode(1)->setFocus();
        QTRY_VERIFY(w->txtZipcode(1)->hasFocus());
        w->txtZipcode(1)->clear();
        // Leaving an emptied zip code clears the description without another lookup; the call
        // count stays at 1.
        QTest::keyClick(w->txtZipcode(1), Qt::Key_Tab);
        QTRY_VERIFY(!w->txtZipcode(1)->hasFocus());
        QVERIFY(w->txtPersonal(1)->text().isEmpty());
        QCOMPARE(f->lookup->calls.size(), 1);
    }

    // Back to the opening state: what the clerk filled in goes, the defaults and their rules return.
    void resetTabs()
    {
        frmApplication* w = open();
        QVERIFY(w);
        w->ApplicationTab();
        w->txtPersonal(2)->setText(QStringLiteral("0917"));
        w->cboEducAttain()->setCurrentIndex(3);
        w->OptHealthCare(3)->click();
        w->txtHealthCareID()->setText(QStringLiteral("HMO-12"));
        w->optUtilization(3)->click();
        w->chkMedHistory(6)->click();
        w->txtOtherMedHistory()->setText(QStringLiteral("LEUKEMIA"));
        w->txtExLastname()->setText(QStringLiteral("REYES"));
        w->cboRelation()->setCurrentIndex(1);
        // The family list holds one row before anything is added; after Add it holds two.
        w->familyList().cmdAdd_Click();
        QCOMPARE(w->familyList().rowCount(), 2);

        // The reset empties typed boxes and returns the combos to index 0. It checks cash again
        // and reruns its rule, restores the first utilization option with code "1", unticks the
        // "specify" check box and disables its box, cuts the family list back to one row and sets
        // the total to "0.00".
        w->resetTabs();
        QVERIFY(w->txtPersonal(2)->text().isEmpty());
        QCOMPARE(w->cboEducAttain()->currentIndex(), 0);
        QVERIFY(w->OptHealthCare(0)->isChecked());
        QVERIFY(w->txtHealthCareID()->text().isEmpty());
        QVERIFY(!w->fraThirdParty()->isEnabled());
        QVERIFY(w->optUtilization(0)->isChecked());
        QCOMPARE(modRuvendo::UtilizationCode, QStringLiteral("1"));
        QVERIFY(!w->chkMedHistory(6)->isChecked());
        QVERIFY(w->txtOtherMedHistory()->text().isEmpty());
        QVERIFY(!w->txtOtherMedHistory()->isEnabled());
        QCOMPARE(w->familyList().rowCount(), 1);
        QCOMPARE(w->txtTotalAmt()->text(), QStringLiteral("0.00"));
    }
};

// QTEST_MAIN builds the QApplication and runs every private slot. The moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestApplicationWindow)
#include "tst_applicationwindow.moc"
