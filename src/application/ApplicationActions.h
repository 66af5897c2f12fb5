#pragma once

namespace kinmora {

class frmApplication;

// What the application window does with the database: finding and qualifying the applicant (and
// the primary member of an extension), loading a stored application and saving. The window's
// buttons call these; everything the clerk does inside the window before saving is the window's own.
class ApplicationActions
{
public:
    virtual ~ApplicationActions() = default;

    // cmdMainSearch_Click: finds the applicant through the master patient search and qualifies him.
    virtual void mainSearch(frmApplication& window) = 0;
    // cmdSearchPrimary_Click: finds the primary member of an extension application.
    virtual void searchPrimary(frmApplication& window) = 0;
    // cmdSave_Click: stores the application and closes the window.
    virtual void save(frmApplication& window) = 0;
    // LoadMemberInformation: fills every tab from the stored application of SelectedHospNum (update).
    virtual void loadMemberInformation(frmApplication& window) = 0;
    // cmdFamilyList_Click ("Family List..." of a new extension application): picks the applicant
    // from the primary member's family list and qualifies him.
    virtual void pickFromFamilyList(frmApplication& window) = 0;
};

} // namespace kinmora
