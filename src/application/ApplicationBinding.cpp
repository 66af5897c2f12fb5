#include "application/ApplicationBinding.h"

#include "application/FamilyMemberList.h"
#include "application/frmApplication.h"
#include "data/Clock.h"
#include "data/modRuvendo.h"
#include "data/rules/DataEntryRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace kinmora::application {

namespace {

QString ageToday(const QString& birthDate)
{
    return QString::number(modRuvendo::ComputeAge(birthDate, Clock::today().toString(QStringLiteral("MM/dd/yyyy"))));
}

void selectListEntry(QComboBox* list, const QString& code)
{
    const int position = listPosition(code, list->count());
    if (position >= 0)
        list->setCurrentIndex(position);
}

// Selects the option of a group whose codes run from `first` ("0" or "1"); a code outside the
// group leaves it as it is.
template <typename Option>
void selectOption(frmApplication& w, Option option, int count, const QString& code, int first)
{
    bool ok = false;
    const int position = code.trimmed().toInt(&ok) - first;
    if (ok && position >= 0 && position < count)
        w.setOption((w.*option)(position));
}

} // namespace

void showApplicant(frmApplication& w, const Applicant& a)
{
    w.txtHospNum()->setText(modRuvendo::SelectedHospNum);
    w.txtPatientName(0)->setText(a.lastName);
    w.txtPatientName(1)->setText(a.firstName);
    w.txtPatientName(2)->setText(a.middleName);
    w.txtBirthDate()->setText(a.birthDate);
    w.setOption(w.optSex(a.sex == QLatin1String("F") ? 1 : 0));
    w.txtPersonal(6)->setText(a.homePhone);
    w.txtPersonal(8)->setText(a.homeStreet);
    w.txtPersonal(3)->setText(a.homeBarangay);
    w.txtPersonal(0)->setText(a.homeTownProvince);
    w.txtZipcode(0)->setText(a.homeZipCode);
    w.txtPersonal(10)->setText(a.civilStatus);
    w.txtPersonal(5)->setText(a.occupation);
    w.txtReligion()->setText(a.religionId);
    w.txtPersonal(7)->setText(a.religion);
    w.txtEmployer(0)->setText(a.company);
    w.txtAge()->setText(ageToday(w.txtBirthDate()->text()));
    w.txtContact(0)->setText(a.contactName);
    w.txtContact(1)->setText(a.contactAddress);
    w.txtContact(2)->setText(a.contactPhone);
}

void showMember(frmApplication& w, const ApplicationRecord& r)
{
    const Applicant& a = r.applicant;
    w.txtHospNum()->setText(a.hospNum);
    w.txtPatientName(0)->setText(a.lastName);
    w.txtPatientName(1)->setText(a.firstName);
    w.txtPatientName(2)->setText(a.middleName);
    w.txtBirthDate()->setText(a.birthDate);
    w.setOption(w.optSex(a.sex == QLatin1String("F") ? 1 : 0));
    w.txtPersonal(10)->setText(a.civilStatus);
    w.txtPersonal(2)->setText(r.cellphone);
    w.txtPersonal(9)->setText(r.email);
    selectListEntry(w.cboEducAttain(), r.educAttain);
    selectListEntry(w.cboMonthlyIncome(), r.monthlyIncome);
    // A self-pay choice empties the account boxes: they are filled after the healthcare option.
    selectOption(w, &frmApplication::OptHealthCare, 5, r.healthCare, 1);
    w.txtHealthCareID()->setText(r.accountCode);
    w.txtHealthCare()->setText(r.accountName);
    selectOption(w, &frmApplication::OptThirdParty, 2, r.coverageThirdParty, 0);
    selectOption(w, &frmApplication::optPersonalDoc, 2, r.otherDoctor, 0);
    selectOption(w, &frmApplication::optUtilization, 5, r.utilization, 1);
    w.txtPersonal(4)->setText(a.birthPlace);
    w.txtReligion()->setText(a.religionId);
    w.txtPersonal(7)->setText(a.religion);
    w.txtPersonal(8)->setText(a.homeStreet);
    w.txtPersonal(3)->setText(a.homeBarangay);
    w.txtZipcode(0)->setText(a.homeZipCode);
    w.txtPersonal(0)->setText(a.homeTownProvince);
    w.txtPersonal(6)->setText(a.homePhone);
    w.txtEmployer(0)->setText(a.company);
    w.txtEmployer(2)->setText(r.workStreet);
    w.txtEmployer(3)->setText(r.workBarangay);
    w.txtZipcode(1)->setText(r.workZipCode);
    w.txtPersonal(1)->setText(r.workTownProvince);
    w.txtEmployer(1)->setText(r.officePhone);
    // The save sends the fax box back: loading it keeps an update from wiping the stored fax.
    w.txtEmployer(4)->setText(r.fax);
    w.txtAge()->setText(ageToday(w.txtBirthDate()->text()));
    w.txtPrimary(0)->setText(r.primaryHospNum);
    w.txtPrimary(1)->setText(r.primaryName);
}

void showOtherInformation(frmApplication& w, const ApplicationRecord& r)
{
    for (int n = 1; n <= 7; ++n)
        if (r.medicalHistory[std::size_t(n - 1)])
            w.setTicked(w.chkMedHistory(n - 1), true);
    if (!r.otherMedHistory.isEmpty()) {
        w.txtOtherMedHistory()->setEnabled(true);
        w.txtOtherMedHistory()->setText(r.otherMedHistory);
    }
    for (int n = 1; n <= 13; ++n)
        if (r.reasons[std::size_t(n - 1)])
            w.setTicked(w.chkReasonforChoosing(n - 1), true);
    const std::pair<QLineEdit*, const QString*> specify[] = { { w.txtSpecificFacility(), &r.specificFacility },
        { w.txtSpecialService(), &r.specialService }, { w.txtOtherReasons(), &r.otherReasons } };
    for (const auto& [box, text] : specify)
        if (!text->isEmpty()) {
            box->setEnabled(true);
            box->setText(*text);
        }
}

ApplicationRecord readWindow(const frmApplication& w)
{
    ApplicationRecord r;
    r.applicant.hospNum = w.txtHospNum()->text();
    r.memberType = modRuvendo::MemberType;
    r.primaryHospNum = w.txtPrimary(0)->text();
    r.cellphone = w.txtPersonal(2)->text();
    r.email = w.txtPersonal(9)->text();
    r.educAttain = QString::number(w.cboEducAttain()->currentIndex() + 1);
    r.monthlyIncome = QString::number(w.cboMonthlyIncome()->currentIndex() + 1);
    r.healthCare = modRuvendo::HealthCareCode;
    r.accountCode = w.txtHealthCareID()->text();
    r.coverageThirdParty = modRuvendo::CoverageThirdPartyCode;
    r.otherDoctor = modRuvendo::OtherDoctorCode;
    r.utilization = modRuvendo::UtilizationCode;
    r.officePhone = w.txtEmployer(1)->text();
    r.workStreet = w.txtEmployer(2)->text();
    r.workBarangay = w.txtEmployer(3)->text();
    r.fax = w.txtEmployer(4)->text();
    r.workZipCode = w.txtZipcode(1)->text();
    for (int i = 0; i < 7; ++i)
        r.medicalHistory[std::size_t(i)] = w.chkMedHistory(i)->isChecked();
    r.otherMedHistory = w.txtOtherMedHistory()->text();
    for (int i = 0; i < 13; ++i)
        r.reasons[std::size_t(i)] = w.chkReasonforChoosing(i)->isChecked();
    r.specificFacility = w.txtSpecificFacility()->text();
    r.specialService = w.txtSpecialService()->text();
    r.otherReasons = w.txtOtherReasons()->text();
    const FamilyMemberList& f = w.familyList();
    for (int row = 0; row < f.rowCount(); ++row) {
        const auto c = [&](FamilyMemberList::Column column) { return f.text(row, column); };
        r.family << FamilyMember { c(FamilyMemberList::LastName), c(FamilyMemberList::FirstName),
            c(FamilyMemberList::MiddleName), c(FamilyMemberList::BirthDate), c(FamilyMemberList::Address),
            c(FamilyMemberList::Relationship), c(FamilyMemberList::Gender), c(FamilyMemberList::Age) };
    }
    return r;
}

} // namespace kinmora::application
