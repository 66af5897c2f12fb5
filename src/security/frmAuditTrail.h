#pragma once

#include "data/AuditTrail.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace kinmora {

class Connection;
class EmbeddedConnection;
class PostgresConnection;
class RecordsetModel;

// Administration > Audit Trail, for administrators: one patient's or one user's trail, or the
// rows of a date range, with export to CSV. The chain of the whole trail is checked each time
// the rows are shown, and a break is named. The trail is the embedded database's, or the one the
// PostgreSQL server keeps (read through its administrators' function).
class frmAuditTrail : public QDialog
{
    Q_OBJECT
public:
    // `db`: the signed-on connection (through its audit, if it wraps one), or the database itself.
    explicit frmAuditTrail(Connection* db, QWidget* parent = nullptr);

    void cmdShow_Click();
    void cmdExport_Click();

private:
    void createFilterFields();
    void createButtons();
    QGridLayout* createFilterLayout();
    void createGrid();
    void layOut(QGridLayout* filters);
    audit::Filter filter() const;

    EmbeddedConnection* m_db;
    PostgresConnection* m_server;
    QList<AuditRecord> m_rows;
    QLineEdit* m_txtHospNum = nullptr;
    QLineEdit* m_txtUserID = nullptr;
    QComboBox* m_cboKind = nullptr;
    QCheckBox* m_chkDates = nullptr;
    QDateEdit* m_dtFrom = nullptr;
    QDateEdit* m_dtTo = nullptr;
    QPushButton* m_cmdShow = nullptr;
    QPushButton* m_cmdExport = nullptr;
    QPushButton* m_cmdClose = nullptr;
    QTableView* m_grid = nullptr;
    RecordsetModel* m_model = nullptr;
    QLabel* m_lblChain = nullptr;
};

} // namespace kinmora
