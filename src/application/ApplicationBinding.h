#pragma once

#include "application/ApplicationRecord.h"

#include <QString>

namespace kinmora {
class ApplicationOptions;
class ControlSet;
class FamilyMemberList;
} // namespace kinmora

namespace kinmora::application {

// The application window's controls as the binding reaches them: by their object names in the
// window's control tables ("txtPersonal", 7). Options are chosen and boxes ticked through the
// window's option rules, as a clerk's click does, so their handlers run.
class ApplicationFields
{
public:
    ApplicationFields(const ControlSet& controls, ApplicationOptions& options, const FamilyMemberList& family);

    QString text(const char* name, int index = -1) const;
    // A filled box shows the beginning of its text, however long.
    void put(const char* name, int index, const QString& text) const;
    // A long text shows from its start, and whole when the mouse rests on it.
    void putWithTip(const char* name, int index, const QString& text) const;
    // The text as typed (the cursor after it).
    void setText(const char* name, int index, const QString& text) const;
    void enable(const char* name) const;
    bool ticked(const char* name, int index) const;
    void tick(const char* name, int index) const;
    bool chosen(const char* name, int index) const;
    void choose(const char* name, int index) const;
    // Chooses the option of a group of `count` whose codes run from `first` ("0" or "1"); a code
    // outside the group leaves it as it is.
    void chooseByCode(const char* name, int count, const QString& code, int first) const;
    // A list's code: its position counted from 1. A code with no entry leaves the list as it was.
    QString listCode(const char* name) const;
    void selectListEntry(const char* name, const QString& code) const;
    const FamilyMemberList& family() const { return m_family; }

private:
    const ControlSet& m_controls;
    ApplicationOptions& m_options;
    const FamilyMemberList& m_family;
};

// Between the application window's controls and the values of one application. The writers fill
// the controls in a fixed order and select options and tick boxes as a clerk would, so every
// option handler runs and the shared option codes follow what the window shows.

// What LoadPersonalInfo shows of the master file: the header (hospital number, names, birth date,
// gender, age as of today), home address and phone, civil status, occupation, religion, employer
// and the emergency contact. Nothing else changes.
void showApplicant(const ApplicationFields& fields, const Applicant& applicant);
// The values only the master file holds (occupation, emergency contact): shown for a new and an
// updated application alike; the member's record does not carry them.
void showMasterFileOnly(const ApplicationFields& fields, const Applicant& a);

// What LoadMemberInformation shows of a stored application, control by control: the header, the
// personal and work tabs with the fax, the options, the age as of today, the primary member.
// A code with no list entry or option leaves that control as it was.
void showMember(const ApplicationFields& fields, const ApplicationRecord& record);

// The stored illnesses and reasons (LoadOtherInformation): each stored item ticked, then its text.
void showOtherInformation(const ApplicationFields& fields, const ApplicationRecord& record);

// The application as the window holds it now, as the save sends it: the codes from the lists and
// from modRuvendo's option codes, the family list row by row.
ApplicationRecord readWindow(const ApplicationFields& fields);

} // namespace kinmora::application
