#pragma once

#include "application/ApplicationActions.h"
#include "application/ApplicationBinding.h"
#include "ui/Controls.h"
#include "ui/entry/MaskedDateBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QTabWidget>
#include <QTableView>
#include <memory>

namespace kinmora {

class ApplicationOptions;
class FamilyMemberList;
class FocusValidation;
class ServiceHistoryGrids;
class WindowKeyRule;

// Application: the window in which a clerk takes the membership application of one patient, a
// primary member or an extension member of a primary member, or updates a member's stored
// application. The applicant's identity in the header, the application on four tabs ("Personal
// Information", "Other Information", "Family Members", "Confinements"), and three buttons.
//
// The window reads MemberType and ApplicationMode of modRuvendo when it opens (Form_Load, on first
// show). Finding the applicant, loading and saving are ApplicationActions; everything else a clerk
// does before saving is the window's own.
class frmApplication : public QDialog
{
    Q_OBJECT
public:
    // The actions do the window's work with the database (the program's: makeApplicationActions).
    frmApplication(QWidget* parent, std::unique_ptr<ApplicationActions> actions);
    ~frmApplication() override;

    // Every control by its object name ("txtPersonal(7)", "tabApplication.Tab(2)").
    const ControlSet& controls() const { return m_controls; }
    ApplicationOptions& options() const { return *m_options; }
    FamilyMemberList& familyList() const { return *m_family; }
    ServiceHistoryGrids& history() const { return *m_history; }
    // The controls as the binding reaches them, by name.
    application::ApplicationFields fields() const { return { m_controls, *m_options, *m_family }; }

    // The healthcare code of the primary member the primary search found ("" until then); handed
    // to the extension qualification check.
    const QString& PrimaryHealthCare() const { return m_primaryHealthCare; }
    void setPrimaryHealthCare(const QString& code);

    // Procedures of the window.
    void Form_Load();
    void Initialize_Grid();
    void ApplicationTab();
    bool CheckRequiredSelections();
    void cmdCancel_Click();
    void Form_Unload();
    // Every field of the four tabs back to how a new window opens (lists at "- Please Select -",
    // default options with their rules, boxes clear, the family list and the history grids empty).
    void resetTabs();

    // Finding and qualifying the applicant.
    void cmdMainSearch_Click();
    void cmdSearchPrimary_Click();
    // Enter in either primary box starts the primary search when that box holds something.
    void txtPrimary_KeyDown(int index, int keyCode);
    void txtPatientName_Change(int index);
    // A new primary member: the applicant is searched and qualified again before a save.
    void searchApplicantAgain();
    // "Family List..." (a new extension application only): the applicant picked from the primary
    // member's family list.
    void cmdFamilyList_Click();
    static constexpr const char* FamilyListButton = "cmdFamilyList";
    void cmdSave_Click();

    // The family member list and the service history grids of SelectedHospNum.
    void FamilyMembersGrid();
    void ConfinementGrid();
    void OutPatientServicesGrid();

    // A choice made by the program runs the same handler as the clerk's click, also when the option
    // was selected already.
    void setOption(QRadioButton* option);
    void setTicked(QCheckBox* box, bool ticked);

    // The controls, by name.
    QLineEdit* txtPatientName(int index) const { return m_controls.get<QLineEdit>("txtPatientName", index); }
    QLineEdit* txtBirthDate() const { return m_controls.get<QLineEdit>("txtBirthDate"); }
    QLineEdit* txtAge() const { return m_controls.get<QLineEdit>("txtAge"); }
    QRadioButton* optSex(int index) const { return m_controls.get<QRadioButton>("optSex", index); }
    QLineEdit* txtHospNum() const { return m_controls.get<QLineEdit>("txtHospNum"); }
    QLineEdit* txtPrimary(int index) const { return m_controls.get<QLineEdit>("txtPrimary", index); }
    QPushButton* cmdSearchPrimary() const { return m_controls.get<QPushButton>("cmdSearchPrimary"); }
    QPushButton* cmdMainSearch() const { return m_controls.get<QPushButton>("cmdMainSearch"); }
    QPushButton* cmdSave() const { return m_controls.get<QPushButton>("cmdSave"); }
    QPushButton* cmdCancel() const { return m_controls.get<QPushButton>("cmdCancel"); }
    QTabWidget* tabApplication() const { return m_tabs; }
    QLineEdit* txtPersonal(int index) const { return m_controls.get<QLineEdit>("txtPersonal", index); }
    QLineEdit* txtZipcode(int index) const { return m_controls.get<QLineEdit>("txtZipcode", index); }
    QLineEdit* txtReligion() const { return m_controls.get<QLineEdit>("txtReligion"); }
    QPushButton* cmdSearch(int index) const { return m_controls.get<QPushButton>("cmdSearch", index); }
    QComboBox* cboEducAttain() const { return m_controls.get<QComboBox>("cboEducAttain"); }
    QComboBox* cboMonthlyIncome() const { return m_controls.get<QComboBox>("cboMonthlyIncome"); }
    QLineEdit* txtEmployer(int index) const { return m_controls.get<QLineEdit>("txtEmployer", index); }
    QRadioButton* OptHealthCare(int index) const { return m_controls.get<QRadioButton>("OptHealthCare", index); }
    QLineEdit* txtHealthCareID() const { return m_controls.get<QLineEdit>("txtHealthCareID"); }
    QLineEdit* txtHealthCare() const { return m_controls.get<QLineEdit>("txtHealthCare"); }
    QGroupBox* fraThirdParty() const { return m_controls.get<QGroupBox>("fraThirdParty"); }
    QRadioButton* OptThirdParty(int index) const { return m_controls.get<QRadioButton>("OptThirdParty", index); }
    QLineEdit* txtContact(int index) const { return m_controls.get<QLineEdit>("txtContact", index); }
    QCheckBox* chkReasonforChoosing(int index) const
    {
        return m_controls.get<QCheckBox>("chkReasonforChoosing", index);
    }
    QLineEdit* txtSpecificFacility() const { return m_controls.get<QLineEdit>("txtSpecificFacility"); }
    QLineEdit* txtSpecialService() const { return m_controls.get<QLineEdit>("txtSpecialService"); }
    QLineEdit* txtOtherReasons() const { return m_controls.get<QLineEdit>("txtOtherReasons"); }
    QRadioButton* optUtilization(int index) const { return m_controls.get<QRadioButton>("optUtilization", index); }
    QRadioButton* optPersonalDoc(int index) const { return m_controls.get<QRadioButton>("optPersonalDoc", index); }
    QCheckBox* chkMedHistory(int index) const { return m_controls.get<QCheckBox>("chkMedHistory", index); }
    QLineEdit* txtOtherMedHistory() const { return m_controls.get<QLineEdit>("txtOtherMedHistory"); }
    QLineEdit* txtExLastname() const { return m_controls.get<QLineEdit>("txtExLastname"); }
    QLineEdit* txtExFirstName() const { return m_controls.get<QLineEdit>("txtExFirstName"); }
    QLineEdit* txtExMidName() const { return m_controls.get<QLineEdit>("txtExMidName"); }
    MaskedDateBox* txtExBirthdate() const { return m_controls.get<MaskedDateBox>("txtExBirthdate"); }
    QLineEdit* txtExAddress() const { return m_controls.get<QLineEdit>("txtExAddress"); }
    QComboBox* cboRelation() const { return m_controls.get<QComboBox>("cboRelation"); }
    QRadioButton* optExtensionSex(int index) const { return m_controls.get<QRadioButton>("optExtensionSex", index); }
    QLineEdit* txtExage() const { return m_controls.get<QLineEdit>("txtExage"); }
    QPushButton* cmdAdd() const { return m_controls.get<QPushButton>("cmdAdd"); }
    QPushButton* cmdEdit() const { return m_controls.get<QPushButton>("cmdEdit"); }
    QPushButton* cmdDelete() const { return m_controls.get<QPushButton>("cmdDelete"); }
    QTableView* gridExtensionList() const { return m_controls.get<QTableView>("gridExtensionList"); }
    QTableView* gridConfinement() const { return m_controls.get<QTableView>("gridConfinement"); }
    QTableView* gridOutPatient() const { return m_controls.get<QTableView>("gridOutPatient"); }
    QLineEdit* txtTotalAmt() const { return m_controls.get<QLineEdit>("txtTotalAmt"); }

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void setFonts();
    void applyTabOrder();
    void connectHandlers();
    void layOutExtension();
    void layOutUpdate();
    // The button in the place kept free beside the applicant search (ApplicationLayout.h).
    void addFamilyListButton();
    // The Family List button is usable while the applicant can be searched and the primary
    // member's healthcare code is known.
    void updateFamilyListButton();

    ControlSet m_controls;
    QTabWidget* m_tabs = nullptr;
    std::unique_ptr<ApplicationActions> m_actions;
    FocusValidation* m_validation = nullptr;
    WindowKeyRule* m_keyRule = nullptr;
    ApplicationOptions* m_options = nullptr;
    FamilyMemberList* m_family = nullptr;
    ServiceHistoryGrids* m_history = nullptr;
    QString m_primaryHealthCare;
    QPushButton* m_familyList = nullptr;
    bool m_unloaded = false;
};

} // namespace kinmora
