#pragma once

#include "application/ApplicationActions.h"
#include "application/ApplicationLoad.h"

#include <memory>
#include <optional>

namespace kinmora {

class Connection;

// The application window's work with the hospital database: the primary member search of an
// extension application, the applicant search and qualification (also of a patient picked from the
// primary member's family list), loading a new applicant's master-file data or a member's stored
// application, and the save.
class ApplicationWorkflow : public ApplicationActions
{
public:
    ApplicationWorkflow();

    void mainSearch(frmApplication& window) override;
    void searchPrimary(frmApplication& window) override;
    void save(frmApplication& window) override;
    void loadMemberInformation(frmApplication& window) override;

    // The qualification of SelectedHospNum (steps 4 onwards of the applicant search): refused or
    // not qualified, the clerk is told and the window stays as it was; qualified, a different
    // applicant first resets the tabs, then his master-file data are loaded and the tabs unlocked.
    void qualify(frmApplication& window);
    // LoadPersonalInfo: the master-file data and the service history of SelectedHospNum.
    void LoadPersonalInfo(frmApplication& window);
    // "Family List...": picks the applicant from the primary member's family list.
    void pickFromFamilyList(frmApplication& window) override;

private:
    // The member's application as loaded, to ask before a save overwrites another clerk's.
    std::optional<application::OpenedMember> m_opened;
};

// The actions the program's application window uses.
std::unique_ptr<ApplicationActions> makeApplicationActions();

} // namespace kinmora
