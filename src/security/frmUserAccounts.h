#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QTableView;

namespace kinmora {

class Connection;
class EmbeddedConnection;
class PostgresConnection;
class RecordsetModel;

// Security > User Accounts, for administrators: the accounts of the hospital database (on a
// PostgreSQL server, its login roles), with Add, Disable/Enable, Reset Password and Remove. Every
// change goes into the audit trail under the administrator's name. A disabled user cannot sign
// on; what he did keeps his name.
class frmUserAccounts : public QDialog
{
    Q_OBJECT
public:
    // `shared` is the signed-on connection (its audit records the changes); `me` the signed-on
    // administrator, who cannot disable his own account.
    frmUserAccounts(Connection& shared, const QString& me, QWidget* parent = nullptr);

    void refresh();

private:
    void cmdAdd_Click();
    void cmdDisable_Click();
    void cmdReset_Click();
    void cmdRemove_Click();
    void updateButtons();
    QString selectedUser() const;
    bool selectedDisabled() const;
    bool canChange() const { return m_db || m_server; }
    // Runs one change; a refused one is shown to the administrator and changes nothing. The
    // server's trail also keeps `details` (an added account's name and code).
    bool change(
        const QString& what, const QString& userId, const std::function<void()>& action, const QString& details = {});

    Connection& m_shared;
    EmbeddedConnection* m_db;
    PostgresConnection* m_server;
    QString m_me;
    QTableView* m_grid = nullptr;
    RecordsetModel* m_model = nullptr;
    QPushButton* m_cmdAdd = nullptr;
    QPushButton* m_cmdDisable = nullptr;
    QPushButton* m_cmdReset = nullptr;
    QPushButton* m_cmdRemove = nullptr;
    QPushButton* m_cmdClose = nullptr;
    QLabel* m_lblCount = nullptr;
};

} // namespace kinmora
