#pragma once

#include <QList>
#include <QString>
#include <array>

namespace kinmora::application {

// One row of the family list, its cells as the grid holds them (birth date "mm/dd/yyyy" or "/  /").
struct FamilyMember
{
    QString lastName, firstName, middleName, birthDate, address, relationship, gender, age;

    bool operator==(const FamilyMember&) const = default;
};

// What the hospital's master file says about the applicant: shown in red, never saved by the window.
struct Applicant
{
    QString hospNum;
    QString lastName, firstName, middleName;
    QString birthDate; // mm/dd/yyyy, or empty
    QString sex; // "F" female, anything else male
    QString birthPlace, civilStatus, homeStreet, homeBarangay, homeTownProvince, homeZipCode;
    QString religionId, religion, homePhone, occupation, company;
    QString contactName, contactAddress, contactPhone;

    bool operator==(const Applicant&) const = default;
};

// The values of one membership application, as the application window holds them and as the
// save sends them. Choices are kept as the codes the database stores: list entries as position
// plus one, option groups as "0"/"1" or "1" to "5".
struct ApplicationRecord
{
    Applicant applicant;
    QString memberType = QStringLiteral("P"); // "P" primary, "E" extension
    QString primaryHospNum; // extension applicants: the primary member
    QString primaryName;

    QString cellphone, email;
    QString educAttain = QStringLiteral("1"); // "1" is "- Please Select -"
    QString monthlyIncome = QStringLiteral("1");
    QString healthCare = QStringLiteral("1"); // "1" self-pay cash ... "5" insurance
    QString accountCode, accountName; // the 3rd party paying
    QString coverageThirdParty = QStringLiteral("1"); // "0" including dependents, "1" excluding
    QString otherDoctor = QStringLiteral("0"); // "0" yes, "1" no
    QString utilization = QStringLiteral("1"); // "1" more than once a month ... "5" once a year

    // Work address.
    QString officePhone, workStreet, workBarangay, fax, workZipCode, workTownProvince;

    // Illness k (1 to 7) is medicalHistory[k - 1]; 7 is "Other cancer" with its text.
    std::array<bool, 7> medicalHistory {};
    QString otherMedHistory;
    // Reason k (1 to 13) is reasons[k - 1]; 5, 6 and 7 carry a text.
    std::array<bool, 13> reasons {};
    QString specificFacility, specialService, otherReasons;

    QList<FamilyMember> family;

    bool operator==(const ApplicationRecord&) const = default;
};

// The list position (0-based) a stored code selects in a list of `entries` entries: code minus one;
// -1 when the code is no whole number or falls outside the list.
int listPosition(const QString& code, int entries);

} // namespace kinmora::application
