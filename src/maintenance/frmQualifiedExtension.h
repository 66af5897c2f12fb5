#pragma once

#include <QDialog>
#include <QString>

class QPushButton;
class QTableView;

namespace kinmora {

class RecordsetModel;

// Qualified Extension/s: the patients the database offers as extension members of one primary
// member (those on his family list who are no members yet). A double-click hands the patient's
// hospital number back in SelectedHospNum and closes the window; Cancel leaves it as it was.
class frmQualifiedExtension : public QDialog
{
    Q_OBJECT
public:
    explicit frmQualifiedExtension(QWidget* parent = nullptr);

    // The window opener: the list of the primary member's qualified extensions, shown modally.
    static void open(QWidget* parent, const QString& primaryHospNum, const QString& healthCare, int returnColumn);

    // Properties the opener sets before showing the window; the list is read when it is shown.
    void setHospNumber(const QString& v) { m_hospNumber = v; }
    void setHealthCare(const QString& v) { m_healthCare = v; }
    void setReturnColumn(int column) { m_returnColumn = column; }

    QTableView* gridQualifiedMember() const { return m_grid; }
    RecordsetModel* membersModel() const { return m_model; }
    QPushButton* cmdCancel() const { return m_cmdCancel; }

    // The statement for the properties as set.
    QString statementText() const;

    void Form_Load();
    void gridQualifiedMember_DblClick();

private:
    QTableView* m_grid = nullptr;
    RecordsetModel* m_model = nullptr;
    QPushButton* m_cmdCancel = nullptr;
    QString m_hospNumber;
    QString m_healthCare;
    int m_returnColumn = 0;
};

} // namespace kinmora
