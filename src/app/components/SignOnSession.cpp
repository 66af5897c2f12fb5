#include "app/components/SignOnSession.h"

#include "app/components/UpgradeProgressWindow.h"
#include "data/AuditedConnection.h"
#include "data/DbError.h"
#include "data/EmbeddedOpener.h"
#include "data/FileCheck.h"
#include "data/OdbcConnection.h"
#include "data/PostgresAccounts.h"
#include "data/PostgresConnection.h"
#include "data/Users.h"
#include "data/hospital/HospitalSetup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>

namespace kinmora {

namespace {

// Runs one step of the sign-on; a failure leaves its description in lastError and gives false.
template <class Step> bool recordFailure(QString& lastError, Step&& step)
{
    try {
        step();
        return true;
    } catch (const DbError& e) {
        lastError = e.description();
    } catch (const std::exception& e) {
        lastError = QString::fromLocal8Bit(e.what());
    }
    return false;
}

std::unique_ptr<QSettings> openSettings(const QString& file)
{
    if (!file.isEmpty())
        return std::make_unique<QSettings>(file, QSettings::IniFormat);
    return std::make_unique<QSettings>(
        QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Kinmora"), QStringLiteral("Kinmora"));
}

QString noAccounts(const QString& file)
{
    return QStringLiteral("The hospital database %1 has no user accounts. The administrator adds one with "
                          "\"kinmora-admin --db FILE user add USERID --admin --name NAME --employee-code CODE\".")
        .arg(QDir::toNativeSeparators(file));
}

QString loginFailed(const QString& userId)
{
    return QStringLiteral("Login failed for user '%1'.").arg(userId.trimmed());
}

void removeDatabaseFiles(const QString& path)
{
    const QString inventory = EmbeddedConnection::inventoryPath(path);
    for (const QString& file : { path, inventory }) {
        QFile::remove(file);
        QFile::remove(file + QStringLiteral("-wal"));
        QFile::remove(file + QStringLiteral("-shm"));
    }
}

} // namespace

SignOnSettings SignOnSettings::load(const QString& settingsFile)
{
    auto s = openSettings(settingsFile);
    SignOnSettings result;
    s->beginGroup(QStringLiteral("SignOn"));
    const QString backend = s->value(QStringLiteral("Backend")).toString();
    result.backend = backend == QLatin1String("server") ? Backend::Server
        : backend == QLatin1String("postgresql")        ? Backend::Postgres
                                                        : Backend::Embedded;
    result.databaseFile = s->value(QStringLiteral("DatabaseFile"), defaultDatabaseFile()).toString();
    result.server = s->value(QStringLiteral("Server")).toString();
    result.database = s->value(QStringLiteral("Database"), QStringLiteral("PATIENT_DATA")).toString();
    result.pgHost = s->value(QStringLiteral("PgHost")).toString();
    const int port = s->value(QStringLiteral("PgPort"), DefaultPgPort).toInt();
    result.pgPort = port > 0 && port <= 65535 ? port : DefaultPgPort;
    result.pgDatabase = s->value(QStringLiteral("PgDatabase"), result.pgDatabase).toString();
    result.pgCaFile = s->value(QStringLiteral("PgCaFile")).toString();
    result.pgPassFile = s->value(QStringLiteral("PgPassFile")).toString();
    s->endGroup();
    return result;
}

void SignOnSettings::save(const QString& settingsFile) const
{
    auto s = openSettings(settingsFile);
    s->beginGroup(QStringLiteral("SignOn"));
    s->setValue(QStringLiteral("Backend"),
        backend == Backend::Server         ? QStringLiteral("server")
            : backend == Backend::Postgres ? QStringLiteral("postgresql")
                                           : QStringLiteral("embedded"));
    s->setValue(QStringLiteral("DatabaseFile"), databaseFile);
    s->setValue(QStringLiteral("Server"), server);
    s->setValue(QStringLiteral("Database"), database);
    s->setValue(QStringLiteral("PgHost"), pgHost);
    s->setValue(QStringLiteral("PgPort"), pgPort);
    s->setValue(QStringLiteral("PgDatabase"), pgDatabase);
    s->setValue(QStringLiteral("PgCaFile"), pgCaFile);
    s->setValue(QStringLiteral("PgPassFile"), pgPassFile);
    s->endGroup();
    s->sync();
    // Only this user reads where the hospital's database is kept, whatever the umask.
    QFile::setPermissions(s->fileName(), QFile::ReadOwner | QFile::WriteOwner);
}

QString SignOnSettings::defaultDatabaseFile()
{
    // The application data folder of "Kinmora" with no organisation: $XDG_DATA_HOME/Kinmora on Linux.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath();
    return QDir(base).filePath(QStringLiteral("Kinmora/hospital.db"));
}

SignOnSession::SignOnSession(QString settingsFile)
    : m_settingsFile(std::move(settingsFile))
    , m_settings(SignOnSettings::load(m_settingsFile))
{
}

SignOnSession::~SignOnSession()
{
    forgetPassword();
}

void SignOnSession::setSettings(const SignOnSettings& settings)
{
    m_settings = settings;
}

bool SignOnSession::embeddedDatabaseExists() const
{
    return QFileInfo::exists(m_settings.databaseFile);
}

bool SignOnSession::embeddedDatabaseHasUsers() const
{
    if (!embeddedDatabaseExists())
        return false;
    try {
        auto db = EmbeddedOpener::openFile(m_settings.databaseFile);
        return users::hasUsers(*db);
    } catch (const std::exception&) {
        // An unreadable file is reported by the sign-on attempt itself.
        return true;
    }
}

bool SignOnSession::signOn(const QString& userId, const QString& password)
{
    m_lastError.clear();
    m_lastErrorNumber = 0;
    try {
        if (userId.trimmed().isEmpty()) {
            m_lastError = QStringLiteral("Enter your user ID.");
            return false;
        }
        switch (m_settings.backend) {
        case SignOnSettings::Backend::Server:
            return signOnServer(userId, password);
        case SignOnSettings::Backend::Postgres:
            return signOnPostgres(userId, password);
        case SignOnSettings::Backend::Embedded:
            break;
        }
        return signOnEmbedded(userId, password);
    } catch (const DbError& e) {
        m_lastError = e.description();
        m_lastErrorNumber = e.number();
    } catch (const std::exception& e) {
        m_lastError = QString::fromLocal8Bit(e.what());
    }
    return false;
}

bool SignOnSession::signOnEmbedded(const QString& userId, const QString& password)
{
    if (m_settings.databaseFile.trimmed().isEmpty()) {
        m_lastError = QStringLiteral("Choose the hospital database file.");
        return false;
    }
    // A damaged file is not written to: the clerk is told, and nothing opens. The damage may show
    // already while the file is opened (its schema is read then), or in the sign-on's own check of
    // the headers and the accounts; the rest of the file is checked in the background.
    const auto damaged = [this](const QString& damage) {
        m_lastError = QStringLiteral("The hospital database %1 is damaged (%2). Nothing was opened. Ask the "
                                     "administrator to run \"kinmora-admin check\" and to restore the last backup.")
                          .arg(QDir::toNativeSeparators(m_settings.databaseFile), damage);
        return false;
    };
    std::unique_ptr<EmbeddedConnection> db;
    try {
        // An older file is brought up to date as it opens: the progress window says so.
        const UpgradeProgressWindow upgrading(QApplication::activeWindow());
        db = EmbeddedOpener::openFile(m_settings.databaseFile);
    } catch (const DbError& e) {
        // An older file found damaged before its upgrade says so itself.
        if (e.number() == err::DatabaseDamaged && e.description().contains(QStringLiteral("brought up to date"))) {
            m_lastError = e.description();
            return false;
        }
        if (e.number() == err::DatabaseDamaged)
            return damaged(e.description());
        throw;
    }
    // The whole file is checked in the background from here on; writes wait until it has passed.
    const QString damage = db->signOnCheck();
    if (!damage.isEmpty())
        return damaged(damage);
    // A wait for another workstation's write shows the sign-on window's progress window.
    db->watchStatements(m_statementWatch);
    db->checkInBackground();
    std::optional<users::User> user;
    try {
        user = users::signOn(*db, userId, password);
    } catch (const DbError& e) {
        db->watchStatements({});
        recordFailedSignOn(*db, userId, e.number());
        throw;
    }
    db->watchStatements({});
    if (!user) {
        recordFailedSignOn(*db, userId, err::LoginFailed);
        m_lastError = loginFailed(userId);
        m_lastErrorNumber = err::LoginFailed;
        return false;
    }
    m_admin = user->admin;
    // The file needs no password of its own: the server password stays empty.
    signedOn(std::move(db), user->userId, user->employeeCode, QStringLiteral("(local)"), QString());
    return true;
}

void SignOnSession::recordFailedSignOn(EmbeddedConnection& db, const QString& userId, int errorNumber)
{
    // The failure could not be counted because the file is still being checked: nor can its row be.
    if (errorNumber == err::StillChecking || errorNumber == err::DatabaseDamaged)
        return;
    AuditRecord r;
    r.userId = userId.trimmed();
    r.workstation = audit::workstationName();
    r.event = audit::event::SignOnFailed;
    r.object = QStringLiteral("Kinmora");
    r.outcome = audit::outcome::Failed;
    r.errorNumber = errorNumber;
    // Never waits for another workstation's write: the sign-on's own message matters more to the
    // clerk than a busy trail.
    audit::appendWithoutWaiting(db, r);
}

bool SignOnSession::signOnServer(const QString& userId, const QString& password)
{
    if (m_settings.server.isEmpty()) {
        m_lastError = QStringLiteral("Enter the name of the SQL Server.");
        return false;
    }
    // The SQL login is the check: a wrong user ID or password fails here with the server's 18456.
    OdbcLogon logon;
    logon.server = m_settings.server;
    logon.database = m_settings.database.isEmpty() ? QStringLiteral("PATIENT_DATA") : m_settings.database;
    logon.user = userId.trimmed();
    logon.password = password;
    auto connection = OdbcConnection::open(logon);
    logon.password.fill(QChar(0));
    // The server keeps no employee record of its own for a SQL login: the login stands for it.
    signedOn(std::move(connection), userId.trimmed(), userId.trimmed(), m_settings.server, password);
    return true;
}

bool SignOnSession::signOnPostgres(const QString& userId, const QString& password)
{
    if (m_settings.pgHost.isEmpty()) {
        m_lastError = QStringLiteral("Enter the host name of the PostgreSQL server.");
        return false;
    }
    if (m_settings.pgDatabase.isEmpty()) {
        m_lastError = QStringLiteral("Enter the name of the hospital's database on the PostgreSQL server.");
        return false;
    }
    // The server's login is the check: a wrong user ID or password fails here with 18456.
    PostgresLogon logon;
    logon.host = m_settings.pgHost;
    logon.port = m_settings.pgPort;
    logon.database = m_settings.pgDatabase;
    // The user's login role: the user ID in lower case, as kinmora-admin --server ... user add made it.
    logon.user = serverusers::roleName(userId);
    logon.password = password;
    // The logon's copy of the password is wiped however this ends.
    const auto wipe = qScopeGuard([&logon] { logon.password.fill(QChar(0)); });
    if (!m_settings.pgCaFile.isEmpty()) {
        logon.sslMode = QStringLiteral("verify-full");
        logon.sslRootCert = m_settings.pgCaFile;
    }
    // The server's count of failed sign-ons comes first: a user ID that must wait sends no password.
    std::unique_ptr<PostgresConnection> check = openSignOnCheck(logon);
    // A wait for another desk's lock on the count shows the sign-on window's progress window.
    check->watchStatements(m_statementWatch);
    if (const int wait = serverusers::signOnWait(*check, userId); wait > 0)
        throw DbError(err::AccountLocked, users::waitMessage(users::cleanIdentifier(userId), wait));
    std::unique_ptr<PostgresConnection> connection;
    try {
        connection = PostgresConnection::open(logon);
    } catch (const DbError& e) {
        if (e.number() == err::LoginFailed)
            serverusers::failedSignOn(*check, userId);
        throw;
    }
    check.reset();
    const QString serverName = m_settings.pgPort == SignOnSettings::DefaultPgPort
        ? m_settings.pgHost
        : QStringLiteral("%1:%2").arg(m_settings.pgHost).arg(m_settings.pgPort);
    // The server's own account of the user (a disabled one is refused), its sign-on recorded in the
    // server's trail.
    connection->watchStatements(m_statementWatch);
    const users::User account = serverusers::signOn(*connection);
    connection->watchStatements({});
    m_admin = account.admin;
    signedOn(std::move(connection), account.userId,
        account.employeeCode.isEmpty() ? account.userId : account.employeeCode, serverName, password, false);
    return true;
}

std::unique_ptr<PostgresConnection> SignOnSession::openSignOnCheck(const PostgresLogon& user) const
{
    try {
        return PostgresConnection::open(serverusers::signOnCheckLogon(user, m_settings.pgPassFile));
    } catch (const DbError& e) {
        if (e.number() != err::LoginFailed && e.number() != err::AccountDisabled)
            throw;
        throw DbError(err::LoginFailed,
            QStringLiteral("The server did not let this desk report failed sign-ons (as its role %1), so no "
                           "password was sent. Ask the administrator for the passfile line that \"kinmora-admin "
                           "--server ... init\" printed, for %2.")
                .arg(serverusers::SignOnRole,
                    m_settings.pgPassFile.isEmpty() ? QStringLiteral("~/.pgpass") : m_settings.pgPassFile));
    }
}

void SignOnSession::signedOn(std::unique_ptr<Connection> connection, const QString& userId, const QString& employeeCode,
    const QString& serverName, const QString& serverPassword, bool recordSignOn)
{
    // Every write and every opening of a patient's record is recorded from now on (the embedded
    // database keeps the trail; on SQL Server the statements pass through unrecorded).
    EmbeddedConnection* trail = dynamic_cast<EmbeddedConnection*>(connection.get());
    m_connection = std::make_unique<AuditedConnection>(
        std::move(connection), trail, AuditedConnection::Identity { userId, employeeCode, audit::workstationName() });
    if (recordSignOn)
        m_connection->recordEvent(audit::event::SignOn, QStringLiteral("Kinmora"), QString());
    m_userId = userId;
    m_employeeCode = employeeCode;
    m_serverName = serverName;
    forgetPassword();
    m_serverPassword = serverPassword;
    m_lastError.clear();
    m_settings.save(m_settingsFile);
}

void SignOnSession::giveUp(const QString& lastError)
{
    m_connection.reset();
    m_admin = false;
    forgetPassword();
    m_lastError = lastError;
}

QString SignOnSession::checkFirstAccount(const FirstAccount& account)
{
    if (account.userId.trimmed().isEmpty() || account.name.trimmed().isEmpty()
        || account.employeeCode.trimmed().isEmpty())
        return QStringLiteral("Enter a user ID, a name and an employee code.");
    if (const QString problem = users::passwordProblem(account.password, account.userId); !problem.isEmpty())
        return problem;
    if (account.password != account.passwordAgain)
        return QStringLiteral("The two passwords do not match.");
    return {};
}

bool SignOnSession::createDatabase(const FirstAccount& account, bool trainingData, const HospitalIdentity& hospital)
{
    m_lastError = checkFirstAccount(account);
    if (!m_lastError.isEmpty())
        return false;
    if (hospital.name.trimmed().isEmpty() || hospital.address.trimmed().isEmpty()) {
        m_lastError = QStringLiteral("Enter the hospital's name and address: they head every card and report.");
        return false;
    }
    const QString path = m_settings.databaseFile;
    if (path.trimmed().isEmpty()) {
        m_lastError = QStringLiteral("Choose where the hospital database is to be kept.");
        return false;
    }
    if (QFileInfo::exists(path)) {
        m_lastError = QStringLiteral("The file %1 already exists.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    // The data folder is the owner's alone, whatever the umask.
    const QString folder = QFileInfo(path).absolutePath();
    const bool madeFolder = !QFileInfo::exists(folder);
    if (!QDir().mkpath(folder)
        || (madeFolder && !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))) {
        m_lastError = QStringLiteral("The folder %1 cannot be created.")
                          .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
        return false;
    }
    bool created = false;
    const bool done = recordFailure(m_lastError, [&] {
        HospitalSetup setup;
        setup.trainingPatients = trainingData ? 1000 : 0;
        setup.hospitalName = hospital.name.trimmed();
        setup.hospitalAddress = hospital.address.trimmed();
        // The first account is part of the new file from the start: no database without one.
        // The first account administers the others.
        const users::User user { account.userId.trimmed(), account.name.trimmed(), account.employeeCode.trimmed(),
            true };
        auto db = EmbeddedOpener::createFile(path, ProcedureCatalog::builtIn(), [&](EmbeddedConnection& db) {
            initializeHospitalDatabase(db, setup);
            users::addUser(db, user, account.password);
        });
        created = true;
        m_createdThisRun = QFileInfo(path).absoluteFilePath();
        m_admin = true;
        signedOn(std::move(db), user.userId, user.employeeCode, QStringLiteral("(local)"), QString());
    });
    // Nothing was in the new file yet: take it away so the next attempt starts clean.
    if (!done && created)
        removeDatabaseFiles(path);
    return done;
}

void SignOnSession::signOnFirstAccount(std::unique_ptr<EmbeddedConnection> db, const FirstAccount& account)
{
    const users::User user { account.userId.trimmed(), account.name.trimmed(), account.employeeCode.trimmed(), true };
    m_admin = true;
    users::addUser(*db, user, account.password);
    signedOn(std::move(db), user.userId, user.employeeCode, QStringLiteral("(local)"), QString());
}

bool SignOnSession::addFirstAccount(const FirstAccount& account)
{
    m_lastError = checkFirstAccount(account);
    if (!m_lastError.isEmpty())
        return false;
    // Whoever starts the program first must not make himself the administrator of a database
    // someone else set up: only a database this run created may get its first account here.
    if (QFileInfo(m_settings.databaseFile).absoluteFilePath() != m_createdThisRun) {
        m_lastError = noAccounts(m_settings.databaseFile);
        return false;
    }
    return recordFailure(m_lastError, [&] {
        auto db = EmbeddedOpener::openFile(m_settings.databaseFile);
        if (users::hasUsers(*db))
            throw DbError(err::LoginFailed, QStringLiteral("The hospital database already has user accounts."));
        signOnFirstAccount(std::move(db), account);
    });
}

QString SignOnSession::noAccountsMessage(const QString& databaseFile)
{
    return noAccounts(databaseFile);
}

void SignOnSession::forgetPassword()
{
    // Overwrite our copy before letting it go (a shared copy would only be detached, not wiped).
    if (m_serverPassword.isDetached())
        m_serverPassword.fill(QChar(0));
    m_serverPassword.clear();
}

} // namespace kinmora
