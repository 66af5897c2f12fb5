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

// A filled box shows the beginning of its text, however long.
void put(QLineEdit* box, const QString& text)
{
    box->setText(text);
    box->setCursorPosition(0);
}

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
    put(w.txtHospNum(), modRuvendo::SelectedHospNum);
    put(w.txtPatientName(0), a.lastName);
    put(w.txtPatientName(1), a.firstName);
    put(w.txtPatientName(2), a.middleName);
    put(w.txtBirthDate(), a.birthDate);
    w.setOption(w.optSex(a.sex == QLatin1String("F") ? 1 : 0));
    put(w.txtPersonal(6), a.homePhone);
    put(w.txtPersonal(8), a.homeStreet);
    put(w.txtPersonal(3), a.homeBarangay);
    put(w.txtPersonal(0), a.homeTownProvince);
    put(w.txtZipcode(0), a.homeZipCode);
    put(w.txtPersonal(10), a.civilStatus);
    put(w.txtReligion(), a.religionId);
    put(w.txtPersonal(7), a.religion);
    put(w.txtEmployer(0), a.company);
    put(w.txtAge(), ageToday(w.txtBirthDate()->text()));
    showMasterFileOnly(w, a);
}

void showMasterFileOnly(frmApplication& w, const Applicant& a)
{
    put(w.txtPersonal(5), a.occupation);
    put(w.txtContact(0), a.contactName);
    put(w.txtContact(1), a.contactAddress);
    put(w.txtContact(2), a.contactPhone);
}

void showMember(frmApplication& w, const ApplicationRecord& r)
{
    const Applicant& a = r.applicant;
    put(w.txtHospNum(), a.hospNum);
    put(w.txtPatientName(0), a.lastName);
    put(w.txtPatientName(1), a.firstName);
    put(w.txtPatientName(2), a.middleName);
    put(w.txtBirthDate(), a.birthDate);
    w.setOption(w.optSex(a.sex == QLatin1String("F") ? 1 : 0));
    put(w.txtPersonal(10), a.civilStatus);
    put(w.txtPersonal(2), r.cellphone);
    put(w.txtPersonal(9), r.email);
    selectListEntry(w.cboEducAttain(), r.educAttain);
    selectListEntry(w.cboMonthlyIncome(), r.monthlyIncome);
    // A self-pay choice empties the account boxes: they are filled after the healthcare option.
    selectOption(w, &frmApplication::OptHealthCare, 5, r.healthCare, 1);
    put(w.txtHealthCareID(), r.accountCode);
    put(w.txtHealthCare(), r.accountName);
    selectOption(w, &frmApplication::OptThirdParty, 2, r.coverageThirdParty, 0);
    selectOption(w, &frmApplication::optPersonalDoc, 2, r.otherDoctor, 0);
    selectOption(w, &frmApplication::optUtilization, 5, r.utilization, 1);
    put(w.txtPersonal(4), a.birthPlace);
    put(w.txtReligion(), a.religionId);
    put(w.txtPersonal(7), a.religion);
    put(w.txtPersonal(8), a.homeStreet);
    put(w.txtPersonal(3), a.homeBarangay);
    put(w.txtZipcode(0), a.homeZipCode);
    put(w.txtPersonal(0), a.homeTownProvince);
    put(w.txtPersonal(6), a.homePhone);
    put(w.txtEmployer(0), a.company);
    put(w.txtEmployer(2), r.workStreet);
    put(w.txtEmployer(3), r.workBarangay);
    put(w.txtZipcode(1), r.workZipCode);
    put(w.txtPersonal(1), r.workTownProvince);
    put(w.txtEmployer(1), r.officePhone);
    // The save sends the fax box back: loading it keeps an update from wiping the stored fax.
    put(w.txtEmployer(4), r.fax);
    put(w.txtAge(), ageToday(w.txtBirthDate()->text()));
    put(w.txtPrimary(0), r.primaryHospNum);
    put(w.txtPrimary(1), r.primaryName);
}

void showOtherInformation(frmApplication& w, const ApplicationRecord& r)
{
    for (int n = 1; n <= 7; ++n)
        if (r.medicalHistory[std::size_t(n - 1)])
            w.setTicked(w.chkMedHistory(n - 1), true);
    if (!r.otherMedHistory.isEmpty()) {
        w.txtOtherMedHistory()->setEnabled(true);
        put(w.txtOtherMedHistory(), r.otherMedHistory);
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
