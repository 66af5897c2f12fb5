#pragma once

#include "application/ApplicationRecord.h"

namespace kinmora {
class frmApplication;
}

namespace kinmora::application {

// Between the application window's controls and the values of one application. The writers fill
// the controls in a fixed order and select options and tick boxes as a clerk would, so every
// option handler runs and the shared option codes follow what the window shows.

// What LoadPersonalInfo shows of the master file: the header (hospital number, names, birth date,
// gender, age as of today), home address and phone, civil status, occupation, religion, employer
// and the emergency contact. Nothing else changes.
void showApplicant(frmApplication& window, const Applicant& applicant);
// The values only the master file holds (occupation, emergency contact): shown for a new and an
// updated application alike; the member's record does not carry them.
void showMasterFileOnly(frmApplication& w, const Applicant& a);

// What LoadMemberInformation shows of a stored application, control by control: the header, the
// personal and work tabs with the fax, the options, the age as of today, the primary member.
// A code with no list entry or option leaves that control as it was.
void showMember(frmApplication& window, const ApplicationRecord& record);

// The stored illnesses and reasons (LoadOtherInformation): each stored item ticked, then its text.
void showOtherInformation(frmApplication& window, const ApplicationRecord& record);

// The application as the window holds it now, as the save sends it: the codes from the lists and
// from modRuvendo's option codes, the family list row by row.
ApplicationRecord readWindow(const frmApplication& window);

} // namespace kinmora::application
