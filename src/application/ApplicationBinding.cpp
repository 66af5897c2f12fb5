/*
 * Moves one application between the application window's controls and an ApplicationRecord.
 * ApplicationFields reaches each control by object name and array index through the ControlSet,
 * and routes option choices and box ticks through ApplicationOptions so the window's handlers run
 * as on a click. The show functions write a master-file Applicant or a stored record into the
 * controls in a fixed order. readWindow gathers the editable boxes, the list positions,
 * modRuvendo's option codes and the family list back into a record. Lists and option groups map to
 * stored codes by position.
 */
#include "application/ApplicationBinding.h"

#include "application/ApplicationOptions.h"
#include "application/FamilyMemberList.h"
#include "data/Clock.h"
#include "data/modRuvendo.h"
#include "data/rules/DataEntryRules.h"
#include "ui/Controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace kinmora::application {

ApplicationFields::ApplicationFields(
    const ControlSet& controls, ApplicationOptions& options, const FamilyMemberList& family)
    : m_controls(controls)
    , m_options(options)
    , m_family(family)
{
}

QString ApplicationFields::text(const char* name, int index) const
{
    return m_controls.get<QLineEdit>(name, index)->text();
}

void ApplicationFields::put(const char* name, int index, const QString& text) const
{
    QLineEdit* box = m_controls.get<QLineEdit>(name, index);
    box->setText(text);
    // setText leaves the cursor at the end, so a box narrower than its text would show only the
    // tail; moving it to 0 shows the start.
    box->setCursorPosition(0);
}

void ApplicationFields::putWithTip(const char* name, int index, const QString& text) const
{
    put(name, index, text);
    m_controls.get<QLineEdit>(name, index)->setToolTip(text);
}

void ApplicationFields::setText(const char* name, int index, const QString& text) const
{
    m_controls.get<QLineEdit>(name, index)->setText(text);
}

void ApplicationFields::enable(const char* name) const
{
    // Takes no index, so only single boxes are opened this way: those laid out disabled until they
    // hold stored text.
    m_controls.get<QLineEdit>(name)->setEnabled(true);
}

bool ApplicationFields::ticked(const char* name, int index) const
{
    return m_controls.get<QCheckBox>(name, index)->isChecked();
}

void ApplicationFields::tick(const char* name, int index) const
{
    // Goes through ApplicationOptions, not setChecked on the box, so the tick runs the box's
    // handler like a clerk's click.
    m_options.setTicked(m_controls.get<QCheckBox>(name, index), true);
}

bool ApplicationFields::chosen(const char* name, int index) const
{
    return m_controls.get<QRadioButton>(name, index)->isChecked();
}

void ApplicationFields::choose(const char* name, int index) const
{
    m_options.select(m_controls.get<QRadioButton>(name, index));
}

QString ApplicationFields::listCode(const char* name) const
{
    // The code is the position counted from 1: the first entry gives "1", and a list with no
    // current entry (index -1) gives "0".
    return QString::number(m_controls.get<QComboBox>(name)->currentIndex() + 1);
}

void ApplicationFields::selectListEntry(const char* name, const QString& code) const
{
    QComboBox* list = m_controls.get<QComboBox>(name);
    // Any negative position from listPosition leaves the list's current entry untouched.
    const int position = listPosition(code, list->count());
    if (position >= 0)
        list->setCurrentIndex(position);
}

void ApplicationFields::chooseByCode(const char* name, int count, const QString& code, int first) const
{
    bool ok = false;
    // Example: code " 3" with first 1 trims to 3 and gives position 2, which with count 5 chooses
    // option 2. Code "0" with first 1 gives -1, and "" fails toInt, so neither changes the group.
    const int position = code.trimmed().toInt(&ok) - first;
    if (ok && position >= 0 && position < count)
        choose(name, position);
}

namespace {

QString ageToday(const QString& birthDate)
{
    return QString::number(modRuvendo::ComputeAge(birthDate, Clock::today().toString(QStringLiteral("MM/dd/yyyy"))));
}

// The applicant's identity in the window's header: hospital number, names, birth date, gender.
void showHeader(const ApplicationFields& f, const QString& hospNum, const Applicant& a)
{
    f.put("txtHospNum", -1, hospNum);
    f.put("txtPatientName", 0, a.lastName);
    f.put("txtPatientName", 1, a.firstName);
    f.put("txtPatientName", 2, a.middleName);
    f.put("txtBirthDate", -1, a.birthDate);
    // Any value other than "F", an empty one included, chooses option 0, labelled M in the layout.
    f.choose("optSex", a.sex == QLatin1String("F") ? 1 : 0);
}

} // namespace

void showApplicant(const ApplicationFields& f, const Applicant& a)
{
    // Takes the hospital number from modRuvendo::SelectedHospNum, not from the applicant, whereas
    // showMember uses the record's own number.
    showHeader(f, modRuvendo::SelectedHospNum, a);
    f.put("txtPersonal", 6, a.homePhone);
    f.put("txtPersonal", 8, a.homeStreet);
    f.put("txtPersonal", 3, a.homeBarangay);
    f.put("txtPersonal", 0, a.homeTownProvince);
    f.put("txtZipcode", 0, a.homeZipCode);
    f.put("txtPersonal", 10, a.civilStatus);
    f.put("txtReligion", -1, a.religionId);
    f.put("txtPersonal", 7, a.religion);
    f.put("txtEmployer", 0, a.company);
    // The age is computed from the birth date box that showHeader just filled, so it follows what
    // the header shows.
    f.put("txtAge", -1, ageToday(f.text("txtBirthDate")));
    showMasterFileOnly(f, a);
}

void showMasterFileOnly(const ApplicationFields& f, const Applicant& a)
{
    f.put("txtPersonal", 5, a.occupation);
    f.put("txtContact", 0, a.contactName);
    f.put("txtContact", 1, a.contactAddress);
    f.put("txtContact", 2, a.contactPhone);
}

void showMember(const ApplicationFields& f, const ApplicationRecord& r)
{
    const Applicant& a = r.applicant;
    showHeader(f, a.hospNum, a);
    f.put("txtPersonal", 10, a.civilStatus);
    f.put("txtPersonal", 2, r.cellphone);
    f.put("txtPersonal", 9, r.email);
    f.selectListEntry("cboEducAttain", r.educAttain);
    f.selectListEntry("cboMonthlyIncome", r.monthlyIncome);
    // A self-pay choice empties the account boxes: they are filled after the healthcare option.
    f.chooseByCode("OptHealthCare", 5, r.healthCare, 1);
    f.put("txtHealthCareID", -1, r.accountCode);
    f.put("txtHealthCare", -1, r.accountName);
    // Third-party and doctor codes count from 0, healthcare and utilization from 1: code "1" picks
    // OptHealthCare(0) but OptThirdParty(1).
    f.chooseByCode("OptThirdParty", 2, r.coverageThirdParty, 0);
    f.chooseByCode("optPersonalDoc", 2, r.otherDoctor, 0);
    f.chooseByCode("optUtilization", 5, r.utilization, 1);
    f.put("txtPersonal", 4, a.birthPlace);
    f.put("txtReligion", -1, a.religionId);
    f.put("txtPersonal", 7, a.religion);
    f.put("txtPersonal", 8, a.homeStreet);
    f.put("txtPersonal", 3, a.homeBarangay);
    f.put("txtZipcode", 0, a.homeZipCode);
    f.put("txtPersonal", 0, a.homeTownProvince);
    f.put("txtPersonal", 6, a.homePhone);
    f.put("txtEmployer", 0, a.company);
    f.put("txtEmployer", 2, r.workStreet);
    f.put("txtEmployer", 3, r.workBarangay);
    f.put("txtZipcode", 1, r.workZipCode);
    f.put("txtPersonal", 1, r.workTownProvince);
    f.put("txtEmployer", 1, r.officePhone);
    // The save sends the fax box back: loading it keeps an update from wiping the stored fax.
    f.put("txtEmployer", 4, r.fax);
    f.put("txtAge", -1, ageToday(f.text("txtBirthDate")));
    // The primary member's number and name go into the header's primary boxes, which the layout
    // marks hidden.
    f.put("txtPrimary", 0, r.primaryHospNum);
    f.put("txtPrimary", 1, r.primaryName);
}

void showOtherInformation(const ApplicationFields& f, const ApplicationRecord& r)
{
    // Stored flags 1..7 map to boxes 0..6. A false flag leaves its box as it is, so this only adds
    // ticks and never clears one.
    for (int n = 1; n <= 7; ++n)
        if (r.medicalHistory[std::size_t(n - 1)])
            f.tick("chkMedHistory", n - 1);
    // An empty stored text leaves the box disabled, as laid out; otherwise the box is opened
    // before it is filled.
    if (!r.otherMedHistory.isEmpty()) {
        f.enable("txtOtherMedHistory");
        f.put("txtOtherMedHistory", -1, r.otherMedHistory);
    }
    for (int n = 1; n <= 13; ++n)
        if (r.reasons[std::size_t(n - 1)])
            f.tick("chkReasonforChoosing", n - 1);
    // Each specify box is paired with its stored text. These use setText, so the cursor ends after
    // the text, unlike put.
    const std::pair<const char*, const QString*> specify[] = { { "txtSpecificFacility", &r.specificFacility },
        { "txtSpecialService", &r.specialService }, { "txtOtherReasons", &r.otherReasons } };
    for (const auto& [box, text] : specify)
        if (!text->isEmpty()) {
            f.enable(box);
            f.setText(box, -1, *text);
        }
}

ApplicationRecord readWindow(const ApplicationFields& f)
{
    ApplicationRecord r;
    // Of the applicant only the hospital number is read; the names, birth date and read-only
    // master-file boxes are not sent back.
    r.applicant.hospNum = f.text("txtHospNum");
    r.memberType = modRuvendo::MemberType;
    r.primaryHospNum = f.text("txtPrimary", 0);
    r.cellphone = f.text("txtPersonal", 2);
    r.email = f.text("txtPersonal", 9);
    r.educAttain = f.listCode("cboEducAttain");
    r.monthlyIncome = f.listCode("cboMonthlyIncome");
    // Option codes come from modRuvendo, which the option handlers keep, not from the radio
    // buttons themselves.
    r.healthCare = modRuvendo::HealthCareCode;
    r.accountCode = f.text("txtHealthCareID");
    r.coverageThirdParty = modRuvendo::CoverageThirdPartyCode;
    r.otherDoctor = modRuvendo::OtherDoctorCode;
    r.utilization = modRuvendo::UtilizationCode;
    r.officePhone = f.text("txtEmployer", 1);
    r.workStreet = f.text("txtEmployer", 2);
    r.workBarangay = f.text("txtEmployer", 3);
    r.fax = f.text("txtEmployer", 4);
    r.workZipCode = f.text("txtZipcode", 1);
    for (int i = 0; i < 7; ++i)
        r.medicalHistory[std::size_t(i)] = f.ticked("chkMedHistory", i);
    r.otherMedHistory = f.text("txtOtherMedHistory");
    for (int i = 0; i < 13; ++i)
        r.reasons[std::size_t(i)] = f.ticked("chkReasonforChoosing", i);
    r.specificFacility = f.text("txtSpecificFacility");
    r.specialService = f.text("txtSpecialService");
    r.otherReasons = f.text("txtOtherReasons");
    // Each grid row becomes one FamilyMember, its columns taken in the struct's field order; an
    // empty list gives no family entries.
    const FamilyMemberList& family = f.family();
    for (int row = 0; row < family.rowCount(); ++row) {
        const auto c = [&](FamilyMemberList::Column column) { return family.text(row, column); };
        r.family << FamilyMember { c(FamilyMemberList::LastName), c(FamilyMemberList::FirstName),
            c(FamilyMemberList::MiddleName), c(FamilyMemberList::BirthDate), c(FamilyMemberList::Address),
            c(FamilyMemberList::Relationship), c(FamilyMemberList::Gender), c(FamilyMemberList::Age) };
    }
    return r;
}

} // namespace kinmora::application
