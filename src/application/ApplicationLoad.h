#pragma once

#include "application/ApplicationRecord.h"

#include <QDate>
#include <optional>

namespace kinmora {
class Connection;
}

namespace kinmora::application {

// What the master file knows about a patient (sp_Card_SearchInformation), every text trimmed;
// nothing when the patient is unknown.
std::optional<Applicant> readPersonalInfo(Connection& connection, const QString& hospNum);

// A member's stored application (sp_Card_SearchMember): the master-file data, the application's
// codes and texts, the work address with its fax, and the primary member; nothing for a
// non-member. A NULL reads as an empty text. Illnesses, reasons and family list are not read here.
std::optional<ApplicationRecord> readMemberInformation(Connection& connection, const QString& hospNum);

// Who saved a member's application last and when (its registration when never changed since):
// the clerk's employee code and "yyyy-MM-dd hh:mm:ss". Both empty for a non-member, or when the
// database does not tell.
struct LastChange
{
    QString by;
    QString at;
    bool operator==(const LastChange&) const = default;
};
LastChange readLastChange(Connection& connection, const QString& hospNum);

// A member's application as it was when the clerk opened it, to tell at the save whether someone
// else saved it in between.
struct OpenedMember
{
    QString hospNum;
    std::optional<ApplicationRecord> record;
    LastChange change;
};
OpenedMember readOpenedMember(Connection& connection, const QString& hospNum);
// The last change when the stored application is no longer what `opened` holds (another
// workstation saved it); nothing when it is unchanged.
std::optional<LastChange> changedSince(Connection& connection, const OpenedMember& opened);
// The question before such a save overwrites: "This member's record was changed by E-0042 at
// 10:41; overwrite?" (the date too when it was not today).
QString overwriteQuestion(const LastChange& change, const QDate& today);

// The stored illnesses and reasons: one sp_Card_GetMedicalHistory per item 1 to 7 and one
// sp_Card_GetReasons per item 1 to 13, always all twenty. A row ticks its item unless its value
// is 0; its Others text goes to the item's specify text (illness 7, reasons 5, 6 and 7).
// Items without a row are left as they are.
void readOtherInformation(Connection& connection, const QString& hospNum, ApplicationRecord& record);

// The stored family list (sp_Card_GetExtensionList), in its order.
QList<FamilyMember> readFamilyList(Connection& connection, const QString& hospNum);

} // namespace kinmora::application
