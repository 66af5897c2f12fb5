#pragma once

#include "ui/PatientSearchWindow.h"

#include <QString>
#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableView;

namespace kinmora {

struct GridFormat;
class RecordsetModel;

// Update Status: finds registered members by name or hospital number; choosing one in the list
// copies his number, name and status into the update panel, where the clerk sets him active or
// inactive.
class frmUpdateStatus : public PatientSearchWindow
{
    Q_OBJECT
public:
    explicit frmUpdateStatus(QWidget* parent = nullptr);

    // The window opener: a fresh window, shown modally.
    static void open(QWidget* parent);
    // The status grid's header: the patient grid with the status, a narrow column 6.
    static GridFormat statusGrid();

    // The controls, by their names.
    QTableView* gridMembers() const { return m_panel->grid(); }
    RecordsetModel* membersModel() const { return m_panel->model(); }
    QLineEdit* txtuHospNum() const { return m_txtuHospNum; }
    QLineEdit* txtuFullName() const { return m_txtuFullName; }
    QRadioButton* optStatus(int index) const { return m_optStatus.at(index); }

    // "1" active, "0" inactive: always the selected status option.
    const QString& statusValue() const { return m_status; }

    void gridMembers_Click(int row);

private:
    void buildControls();
    void Form_Load();
    void search();
    void newSearch();
    void update();
    void optStatus_Click(int index);

    QGroupBox* m_fraUpdate = nullptr;
    QLabel* m_lbluHospNum = nullptr;
    QLabel* m_lbluFullName = nullptr;
    QLabel* m_lblStatus = nullptr;
    QLineEdit* m_txtuHospNum = nullptr;
    QLineEdit* m_txtuFullName = nullptr;
    std::array<QRadioButton*, 2> m_optStatus {};
    QString m_status = QStringLiteral("1");
};

} // namespace kinmora
