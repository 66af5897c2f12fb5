#pragma once

#include <QString>
#include <optional>

namespace kinmora {
class Connection;
}

namespace kinmora::application {

// The primary member's name (sp_Card_PrimaryMember, the number sent as typed); nothing when the
// number is not a primary member's.
std::optional<QString> primaryMemberName(Connection& connection, const QString& primaryHospNum);
// The member's healthcare code "1" to "5" (sp_Card_SearchHealthCare); nothing for a non-member.
std::optional<QString> memberHealthCare(Connection& connection, const QString& hospNum);

// Whether the chosen patient may apply, and if not, what the clerk is told.
struct Qualification
{
    enum class Outcome {
        Qualified,
        NotQualified, // "NAME (NUMBER) is not qualified to apply Kinmora."
        NoPrimaryMember, // an extension applicant before a primary member with a healthcare code is known
    };
    Outcome outcome = Outcome::NotQualified;
    QString message;

    bool qualified() const { return outcome == Outcome::Qualified; }
};

inline constexpr const char* kSearchPrimaryFirst = "Please search the Primary Member first.";

// Asks the database whether `hospNum` qualifies: as a primary member when memberType is "P",
// otherwise as an extension of the primary member `primaryHospNum` (sent trimmed) whose healthcare
// code is `primaryHealthCare`. An extension check without that code is refused before anything is
// sent. A patient the check does not know is named through sp_Card_PatientName, or by his number
// alone when that finds no row either.
Qualification checkQualification(Connection& connection, const QString& memberType, const QString& hospNum,
    const QString& primaryHealthCare, const QString& primaryHospNum);

// Update Application of a patient who is no member: the name for "NAME is not a registered member.",
// read through sp_Card_PatientName (the number alone when the patient is unknown).
QString notAMemberMessage(Connection& connection, const QString& hospNum);

} // namespace kinmora::application
