#pragma once

#include "data/Components.h"
#include "data/hospital/HospitalSetup.h"

#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace kinmora {

class EmbeddedConnection;
class PostgresConnection;
struct PostgresLogon;

// Where the hospital database is. Remembered between runs (never a password).
struct SignOnSettings
{
    enum class Backend { Embedded, Server, Postgres };
    static constexpr int DefaultPgPort = 5432;
    Backend backend = Backend::Embedded;
    QString databaseFile; // the embedded database
    QString server; // SQL Server
    QString database = QStringLiteral("PATIENT_DATA");
    // A PostgreSQL server: its host (a name, an address, or the folder of its unix socket), port
    // and database. TLS is used whenever the server offers it; with a CA file (PgCaFile in the
    // settings file, no box in the window) the connection is refused unless the server's
    // certificate is signed by that CA and names the host (verify-full).
    QString pgHost;
    int pgPort = DefaultPgPort;
    QString pgDatabase = QStringLiteral("hospital");
    QString pgCaFile;
    // The passfile through which the desk reports failed sign-ons to the server (PgPassFile in the
    // settings file; empty: libpq's own, ~/.pgpass). It holds the password of the server's
    // kinmora_signon role, never a user's.
    QString pgPassFile;

    // The settings file of the program ($XDG_CONFIG_HOME/Kinmora/Kinmora.ini on Linux) unless a path is given.
    static SignOnSettings load(const QString& settingsFile = {});
    void save(const QString& settingsFile = {}) const;
    // hospital.db in the user's application data folder.
    static QString defaultDatabaseFile();
};

// The first account of a new embedded database.
struct FirstAccount
{
    QString userId;
    QString name;
    QString employeeCode;
    QString password;
    QString passwordAgain;
};

// What the sign-on does, below its windows: the connection settings, the sign-on attempts, a new
// embedded database with its first account, and the shared connection once signed on. The sign-on
// window (frmSignOn) and the first-run window (frmNewDatabase) drive it; clsCurrentUser opens them.
// The password lives in memory only; it is never logged, shown or written.
class SignOnSession : public ICurrentUser
{
public:
    static constexpr int MaximumAttempts = 3;

    // settingsFile: where the connection settings are kept (empty: the program's settings file).
    explicit SignOnSession(QString settingsFile = {});
    ~SignOnSession() override;
    bool Connected() const override { return m_connection != nullptr; }
    Connection* sqlconnection() override { return m_connection.get(); }
    QString EmployeeCode() const override { return m_employeeCode; }
    QString ServerName() const override { return m_serverName; }
    QString userid() const override { return m_userId; }
    QString serverpassword() const override { return m_serverPassword; }
    QString LastError() const override { return m_lastError; }
    bool isAdministrator() const override { return m_admin; }

    // The steps of the dialog, without widgets.
    SignOnSettings settings() const { return m_settings; }
    void setSettings(const SignOnSettings& settings);
    // One sign-on attempt. False with the reason in LastError() when it failed, and the error's
    // number in lastErrorNumber() (0 when it carries none: a wrong password is 18456).
    bool signOn(const QString& userId, const QString& password);
    int lastErrorNumber() const { return m_lastErrorNumber; }
    // Asked while a sign-on's statement runs or waits for another workstation's write (a progress
    // window; false cancels the statement). Empty: nobody is asked.
    void setStatementWatch(std::function<bool()> watch) { m_statementWatch = std::move(watch); }
    // Creates a new embedded database at settings().databaseFile for the hospital of that name and
    // address, with its first account, and signs that account on. False with the reason in
    // LastError(); a half-made database is removed.
    bool createDatabase(const FirstAccount& account, bool trainingData, const HospitalIdentity& hospital);
    // Adds the first account to an existing embedded database that has none, and signs it on.
    bool addFirstAccount(const FirstAccount& account);
    // Whether the embedded database file exists / holds any account.
    bool embeddedDatabaseExists() const;
    bool embeddedDatabaseHasUsers() const;
    // A sign-on given up (Cancel or too many failures): the error stays for the start-up message.
    void giveUp(const QString& lastError);

    // Checks a first account's fields; empty when they will do.
    static QString checkFirstAccount(const FirstAccount& account);
    // The text shown when an existing database has no account: only the administrator adds one.
    static QString noAccountsMessage(const QString& databaseFile);

    // Whether the signed-on user administers the accounts (the embedded database's flag).
    bool isAdmin() const { return m_admin; }

private:
    // Adds the first user account to a database that has none and signs that user on.
    void signOnFirstAccount(std::unique_ptr<EmbeddedConnection> db, const FirstAccount& account);
    bool signOnEmbedded(const QString& userId, const QString& password);
    bool signOnServer(const QString& userId, const QString& password);
    bool signOnPostgres(const QString& userId, const QString& password);
    // The connection through which the server counts this desk's failed sign-ons.
    std::unique_ptr<PostgresConnection> openSignOnCheck(const PostgresLogon& user) const;
    // recordSignOn: false when the database recorded the sign-on itself (a PostgreSQL server).
    void signedOn(std::unique_ptr<Connection> connection, const QString& userId, const QString& employeeCode,
        const QString& serverName, const QString& serverPassword, bool recordSignOn = true);
    void forgetPassword();
    void recordFailedSignOn(EmbeddedConnection& db, const QString& userId, int errorNumber);

    QString m_settingsFile;
    SignOnSettings m_settings;
    std::unique_ptr<Connection> m_connection;
    QString m_employeeCode;
    QString m_serverName;
    QString m_userId;
    QString m_serverPassword;
    QString m_lastError;
    int m_lastErrorNumber = 0;
    std::function<bool()> m_statementWatch;
    bool m_admin = false;
    QString m_createdThisRun; // the database file this run of the program created, if any
};

} // namespace kinmora
