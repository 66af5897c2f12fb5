/*
 * Reads a patient's master-file data and a member's stored application through the PATIENT_DATA
 * stored procedures, each called with the hospital number as its first text argument.
 * readMemberInformation fills the main record, readOtherInformation adds the illness and reason
 * ticks to that same record, and readFamilyList returns the extension list on its own.
 * readOpenedMember keeps a snapshot of the record and its last-change stamp when the window opens.
 * Before a save, changedSince compares a fresh read against that snapshot, and overwriteQuestion
 * words the prompt.
 */
#include "application/ApplicationLoad.h"

#include "data/Connection.h"

#include <QDateTime>

namespace kinmora::application {

namespace {

// Binds the hospital number as the first text argument; callers may chain more arguments, as
// readOtherInformation does with the item number.
Statement call(const char* name, const QString& hospNum)
{
    return Statement::call(QStringLiteral("PATIENT_DATA..") + QLatin1String(name)).text(hospNum);
}

} // namespace

std::optional<Applicant> readPersonalInfo(Connection& connection, const QString& hospNum)
{
    // No first row means the hospital number is not in the master file.
    Recordset rs = connection.open(call("sp_Card_SearchInformation", hospNum));
    if (rs.eof())
        return std::nullopt;
    // Every column is trimmed here; readMemberInformation trims only the account code and name and
    // keeps the other texts as stored.
    const auto t = [&](const char* column) { return rs.text(QLatin1String(column)).trimmed(); };
    Applicant a;
    a.hospNum = hospNum;
    a.lastName = t("LastName");
    a.firstName = t("FirstName");
    a.middleName = t("MiddleName");
    a.birthDate = t("BirthDate");
    a.sex = t("Gender");
    a.homePhone = t("HomeTelNum");
    a.homeStreet = t("HouseStreet");
    a.homeBarangay = t("Barangay");
    // Town and province become one text, e.g. "Town" and "Province" give "Town, Province"; both
    // empty still give ", ".
    a.homeTownProvince = t("Town") + QStringLiteral(", ") + t("Province");
    a.homeZipCode = t("ZipCode");
    a.civilStatus = t("CivilStatus");
    a.occupation = t("Occupation");
    a.religionId = t("ReligionID");
    a.religion = t("Religion");
    a.company = t("Employer");
    a.contactName = t("ContactName");
    a.contactAddress = t("ContactAddress");
    a.contactPhone = t("ContactTelNum");
    rs.close();
    return a;
}

LastChange readLastChange(Connection& connection, const QString& hospNum)
{
    // This runs the same procedure as readMemberInformation; the column checks make a result
    // without the change columns read as both empty instead of failing.
    Recordset rs = connection.open(call("sp_Card_SearchMember", hospNum));
    if (rs.eof() || !rs.columns().contains(QStringLiteral("LastChanged"))
        || !rs.columns().contains(QStringLiteral("LastChangedBy")))
        return {};
    // Braces follow the struct's field order: clerk code first, then the time stamp.
    return { rs.text(QStringLiteral("LastChangedBy")).trimmed(), rs.text(QStringLiteral("LastChanged")).trimmed() };
}

OpenedMember readOpenedMember(Connection& connection, const QString& hospNum)
{
    // The record and the stamp are kept together so that changedSince can compare both of them.
    return { hospNum, readMemberInformation(connection, hospNum), readLastChange(connection, hospNum) };
}

std::optional<LastChange> changedSince(Connection& connection, const OpenedMember& opened)
{
    const LastChange now = readLastChange(connection, opened.hospNum);
    // The time stamp counts minutes only: the stored values tell a second save within the minute.
    if (now == opened.change && readMemberInformation(connection, opened.hospNum) == opened.record)
        return std::nullopt;
    // A record that was absent when opened but exists now also fails the comparison and lands
    // here.
    return now;
}

QString overwriteQuestion(const LastChange& change, const QDate& today)
{
    // An empty stamp or one in another format gives an invalid QDateTime, so no time is shown.
    const QDateTime at = QDateTime::fromString(change.at, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QString when;
    // A change made today shows only "HH:mm"; an earlier one adds the date as "MM/dd/yyyy HH:mm".
    if (at.isValid())
        when = at.date() == today ? at.toString(QStringLiteral("HH:mm"))
                                  : at.toString(QStringLiteral("MM/dd/yyyy HH:mm"));
    // The generic question is used when either the clerk code or a usable time is missing.
    if (change.by.isEmpty() || when.isEmpty())
        return QStringLiteral(
            "This member's record was changed at another workstation after you opened it; overwrite?");
    return QStringLiteral("This member's record was changed by %1 at %2; overwrite?").arg(change.by, when);
}

std::optional<ApplicationRecord> readMemberInformation(Connection& connection, const QString& hospNum)
{
    Recordset rs = connection.open(call("sp_Card_SearchMember", hospNum));
    // No row means the patient has no membership application.
    if (rs.eof())
        return std::nullopt;
    // Texts keep their stored padding; only the account code and name below are trimmed.
    const auto t = [&](const char* column) { return rs.text(QLatin1String(column)); };
    ApplicationRecord r;
    Applicant& a = r.applicant;
    a.hospNum = t("HospitalNumber");
    a.lastName = t("LastName");
    a.firstName = t("FirstName");
    a.middleName = t("MiddleName");
    a.birthDate = t("BirthDate");
    a.sex = t("Sex");
    a.civilStatus = t("CivilStatus");
    a.birthPlace = t("BirthPlace");
    a.religionId = t("ReligionID");
    a.religion = t("Religion");
    a.homeStreet = t("HomeStreet");
    a.homeBarangay = t("HomeBarangay");
    a.homeZipCode = t("HomeZipCode");
    a.homeTownProvince = t("HomeTown") + QStringLiteral(", ") + t("HomeProvince");
    a.homePhone = t("HomeTelNum");
    a.company = t("Company");

    r.memberType = t("MembershipType");
    r.cellphone = t("CellNum");
    r.email = t("EmailAddr");
    r.educAttain = t("EducAttain");
    r.monthlyIncome = t("MonthlyIncome");
    r.healthCare = t("HealthCare");
    r.accountCode = t("CompanyID").trimmed();
    r.accountName = t("ThirdPartyCompany").trimmed();
    r.coverageThirdParty = t("CoverageThirdParty");
    r.otherDoctor = t("OtherDoctor");
    r.utilization = t("UtilizationOutPatient");
    r.workStreet = t("CompanyStreet");
    r.workBarangay = t("CompanyBarangay");
    r.workZipCode = t("CompanyZipCode");
    r.workTownProvince = t("CompanyTown") + QStringLiteral(", ") + t("CompanyProvince");
    r.officePhone = t("CompanyTelNum");
    // The save sends the fax box back; reading it here keeps an update from wiping the stored fax.
    r.fax = t("CompanyFax");
    r.primaryHospNum = t("PrimaryID");
    r.primaryName = t("PrimaryName");
    rs.close();
    return r;
}

void readOtherInformation(Connection& connection, const QString& hospNum, ApplicationRecord& record)
{
    // Illness items 1 to 7, one call per item with the item number as the second argument; only
    // item 7 keeps an Others text.
    for (int n = 1; n <= 7; ++n) {
        Recordset rs = connection.open(call("sp_Card_GetMedicalHistory", hospNum).text(QString::number(n)));
        if (!rs.eof()) {
            // Item n goes to slot n - 1; a MedicalHistoryID of 0 unticks the item and any other
            // value ticks it.
            record.medicalHistory[std::size_t(n - 1)] = rs.field(QStringLiteral("MedicalHistoryID")).toInt() != 0;
            const QString others = rs.text(QStringLiteral("Others"));
            // An empty Others leaves the existing specify text as it was.
            if (n == 7 && !others.isEmpty())
                record.otherMedHistory = others;
        }
        // Each item's recordset is closed before the next item's call opens another one.
        rs.close();
    }
    // Reasons 1 to 13 work the same way; an Others text on any item other than 5, 6 or 7 is
    // ignored.
    for (int n = 1; n <= 13; ++n) {
        Recordset rs = connection.open(call("sp_Card_GetReasons", hospNum).text(QString::number(n)));
        if (!rs.eof()) {
            record.reasons[std::size_t(n - 1)] = rs.field(QStringLiteral("ReasonID")).toInt() != 0;
            const QString others = rs.text(QStringLiteral("Others"));
            if (!others.isEmpty()) {
                if (n == 5)
                    record.specificFacility = others;
                else if (n == 6)
                    record.specialService = others;
                else if (n == 7)
                    record.otherReasons = others;
            }
        }
        rs.close();
    }
}

QList<FamilyMember> readFamilyList(Connection& connection, const QString& hospNum)
{
    Recordset rs = connection.open(call("sp_Card_GetExtensionList", hospNum));
    QList<FamilyMember> out;
    // The columns are read by position: only their order is fixed.
    for (; !rs.eof(); rs.moveNext()) {
        // Columns 0 to 7 fill FamilyMember's eight fields in declaration order, each converted to
        // a string.
        const auto c = [&](int column) { return rs.field(column).toString(); };
        out << FamilyMember { c(0), c(1), c(2), c(3), c(4), c(5), c(6), c(7) };
    }
    rs.close();
    return out;
}

} // namespace kinmora::application
