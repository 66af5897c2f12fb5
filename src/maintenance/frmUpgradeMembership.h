#pragma once

#include "ui/PatientSearchPanel.h"

#include <QDialog>
#include <array>

class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace kinmora {

class RecordsetModel;
class WindowKeyRule;

// Upgrade Membership: finds registered extension members by name or hospital number and makes the
// one chosen in the list a primary member of his own. The member to upgrade is always the row
// highlighted in the list on screen; every search starts without one.
class frmUpgradeMembership : public QDialog, public PatientSearchFields
{
    Q_OBJECT
public:
    explicit frmUpgradeMembership(QWidget* parent = nullptr);

    // The window opener: a fresh window, shown modally.
    static void open(QWidget* parent);

    void setSearchText(const QString& text);

    // The controls, by their names.
    QPushButton* cmdOption(int index) const { return m_cmdOption.at(index); }
    QTableView* gridMembers() const;
    RecordsetModel* membersModel() const;

    // The hospital number of the member chosen for the upgrade; empty when none is.
    QString selectedHospNum() const;

    void cmdOption_Click(int index);
    void reject() override;

protected:
    // The clerk starts typing at once: the focus waits in the last name.
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void Form_Load();
    void search();
    void newSearch();
    void upgrade();

    std::array<QPushButton*, 4> m_cmdOption {};
    WindowKeyRule* m_keyRule = nullptr;
};

} // namespace kinmora
