#pragma once

#include <QDialog>

class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace kinmora {

class SignOnSession;

// The sign-on dialog of clsCurrentUser, driving its SignOnSession: user ID, password and where the
// hospital database is (an embedded file, a SQL Server, or a PostgreSQL server). Three failed
// attempts end the sign-on.
class frmSignOn : public QDialog
{
    Q_OBJECT
public:
    explicit frmSignOn(SignOnSession& user, QWidget* parent = nullptr);

    int failedAttempts() const { return m_failed; }
    // Esc, the close box and Cancel: the sign-on is over without a user.
    void reject() override;

protected:
    // Enter in the user ID with no password yet moves on to the password rather than signing on
    // with an empty one (which would use up one of the three attempts).
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdBrowse_Click();
    // Creates a new embedded database with its first account (or the first account of an existing
    // database that has none).
    void cmdCreate_Click();

private:
    // The steps that build the window, in order.
    QFormLayout* createSignOnFields();
    QGroupBox* createDatabaseFrame();
    QWidget* createEmbeddedBox(QWidget* parent);
    QWidget* createSqlServerBox(QWidget* parent);
    QWidget* createPostgresBox(QWidget* parent);
    void arrangeWindow(QFormLayout* fields, QGroupBox* database);
    void setTabOrders();
    void connectControls();
    void showSettings();

    void optDatabase_Click();
    void showMissingDatabase();
    void readSettings();
    void failed(const QString& reason);
    bool offerFirstRun();

    SignOnSession& m_user;
    QLineEdit* m_txtUserID;
    QLineEdit* m_txtPassword;
    QRadioButton* m_optEmbedded;
    QRadioButton* m_optServer;
    QRadioButton* m_optPostgres;
    QWidget* m_embeddedBox;
    QWidget* m_serverBox;
    QWidget* m_postgresBox;
    QLineEdit* m_txtDatabaseFile;
    QLineEdit* m_txtServer;
    QLineEdit* m_txtDatabaseName;
    QLineEdit* m_txtPgHost;
    QLineEdit* m_txtPgPort;
    QLineEdit* m_txtPgDatabase;
    QLabel* m_lblMessage;
    QPushButton* m_cmdOK;
    QPushButton* m_cmdCancel;
    QPushButton* m_cmdBrowse;
    QPushButton* m_cmdCreate;
    int m_failed = 0;
    QString m_lastFailure;
};

} // namespace kinmora
