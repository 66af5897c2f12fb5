#pragma once

#include "ui/PatientSearchWindow.h"

class QTableView;

namespace kinmora {

class RecordsetModel;

// Upgrade Membership: finds registered extension members by name or hospital number and makes the
// one chosen in the list a primary member of his own. The member to upgrade is always the row
// highlighted in the list on screen; every search starts without one.
class frmUpgradeMembership : public PatientSearchWindow
{
    Q_OBJECT
public:
    explicit frmUpgradeMembership(QWidget* parent = nullptr);

    // The window opener: a fresh window, shown modally.
    static void open(QWidget* parent);

    // The controls, by their names.
    QTableView* gridMembers() const { return m_panel->grid(); }
    RecordsetModel* membersModel() const { return m_panel->model(); }

    // The hospital number of the member chosen for the upgrade; empty when none is.
    QString selectedHospNum() const;

private:
    void buildControls();
    void Form_Load();
    void search();
    void newSearch();
    void upgrade();
};

} // namespace kinmora
