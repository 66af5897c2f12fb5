#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QPushButton;
class QTableView;

namespace kinmora {

struct GridFormat;
class RecordsetModel;
class WindowKeyRule;

// Registered Members: lists the members of the chosen category (all, primary or extension
// members, active or not) with their membership, status, date registered and, for an extension
// member, his primary member. A double-click opens the member's application for update.
class frmRegisteredMembers : public QDialog
{
    Q_OBJECT
public:
    explicit frmRegisteredMembers(QWidget* parent = nullptr);

    // The window opener: a fresh window, shown modally.
    static void open(QWidget* parent);
    static GridFormat membersGrid();
    // The procedure's category for a position of cboViewCategory: "A", "P", "E"; empty for
    // "- Please Select -".
    static QString categoryCode(int listIndex);

    QComboBox* cboViewCategory() const { return m_cboViewCategory; }
    QPushButton* cmdView() const { return m_cmdView; }
    QTableView* gridQualifiedMember() const { return m_grid; }
    RecordsetModel* membersModel() const { return m_model; }
    QPushButton* cmdCancel() const { return m_cmdCancel; }

    void Form_Load();
    void cmdView_Click();
    void gridQualifiedMember_DblClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox* m_cboViewCategory = nullptr;
    QPushButton* m_cmdView = nullptr;
    QTableView* m_grid = nullptr;
    RecordsetModel* m_model = nullptr;
    QPushButton* m_cmdCancel = nullptr;
    WindowKeyRule* m_keyRule = nullptr;
};

} // namespace kinmora
