#pragma once

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/ProcedureCatalog.h"

#include <QSqlDatabase>
#include <QVariantList>
#include <functional>
#include <memory>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace kinmora {

namespace err {
constexpr int ConnectionLost = 50020; // the connection to the server broke (server stopped, network, backend ended)
constexpr int PermissionDenied = 229; // the signed-on user may not run or read that object
} // namespace err

// Where and as whom to log on to a PostgreSQL server. The password is used to log on and then
// forgotten.
struct PostgresLogon
{
    // A host name or address, or the folder of the server's unix socket (an absolute path).
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString password;
    // TLS when the server offers it; "verify-full" with a CA file checks the server's name.
    QString sslMode = QStringLiteral("prefer");
    QString sslRootCert;
    // Where libpq finds a password that is not given (empty: its own, PGPASSFILE or ~/.pgpass).
    QString passFile;
    QString applicationName = QStringLiteral("Kinmora");
    int connectTimeoutSeconds = 15;

    // "postgresql://HOST[:PORT]/DBNAME"; HOST may be a socket folder written with %2F for its
    // slashes, or in brackets for an IPv6 address. DbError err::InvalidArgument when it is no such URL.
    // The TLS settings come from PGSSLMODE and PGSSLROOTCERT when they are set, as for psql.
    static PostgresLogon fromUrl(const QString& url);
    // "postgresql://HOST:PORT/DBNAME", as fromUrl reads it.
    QString url() const;
};

// The hospital's PostgreSQL server: PATIENT_DATA and Inventory are the schemas patient_data and
// inventory of one database (db/postgresql), so a card print and its ledger row are one
// transaction. Logs on through Qt's QPSQL driver; every statement then runs on the driver's
// libpq connection with its values bound as parameters (PQexecParams), never written into SQL.
//
// A call runs the PL/pgSQL function of the procedure's name in its schema, with the embedded
// procedure's parameters (named notation once an argument is left to its default) and result
// columns. Errors keep their numbers: the functions raise the program's own (SQLSTATE KNxxx for
// 50xxx, see kn_raise in db/postgresql), a missing function is 2812, a lock wait that outlasts the
// busy time-out 1205, the command time-out err::Timeout, a watcher's cancel err::Cancelled, and a
// broken connection err::ConnectionLost.
class PostgresConnection : public Connection
{
public:
    static std::unique_ptr<PostgresConnection> open(
        const PostgresLogon& logon, const ProcedureCatalog& catalog = ProcedureCatalog::builtIn());
    ~PostgresConnection() override;

    void execute(const Statement& statement) override;
    Recordset open(const Statement& statement) override;
    // A list the server can give a page at a time (the All Qualified report) is read so; any other
    // call is read whole, as by open().
    std::unique_ptr<RowCursor> openCursor(const Statement& statement) override;
    using Connection::execute;
    using Connection::open;

    // The server's functions record every write and opened record that goes through, under the
    // signed-on user. What only the workstation knows (a print, a report run, a call that failed,
    // writes undone by a rollback of the caller's transaction) goes to the server's trail here,
    // after the caller's transaction when one is open.
    void recordEvent(const QString& event, const QString& object, const QString& hospNum, int errorNumber = 0) override;

    // "Driver=PostgreSQL;Server=HOST;Port=5432;Database=DB;UID=user;": never the password.
    QString connectionString() const override;
    const PostgresLogon& logon() const { return m_logon; }

    bool watchStatements(std::function<bool()> progress) override
    {
        m_progress = std::move(progress);
        return true;
    }

    void setCommandTimeout(int seconds) override;
    // How long a statement waits for a row or table another workstation holds (lock_timeout).
    static constexpr int DefaultBusyTimeoutMs = 30000;
    void setBusyTimeout(int milliseconds);

    // The server's kn_now() gives the server's time in the workstation's time zone. With this set,
    // it gives the workstation's Clock instead, sent before each statement (tests fix the clock).
    void setClockFromWorkstation(bool on) { m_clockFromWorkstation = on; }

    // The program's own fixed SQL (set-up, code lists, tests), with bound values ?1, ?2... (or $1).
    // Unqualified names are looked up in patient_data, then inventory. Never for text from outside.
    Recordset query(const QString& sql, const QVariantList& values = {});
    void exec(const QString& sql, const QVariantList& values = {});
    // A whole script of statements without values (db/postgresql), in one round trip.
    void runScript(const QString& sql);

    // The server's error of a failed result as a DbError with the program's number.
    static DbError toDbError(const QString& sqlState, const QString& message, bool connectionBroken);

    PGconn* handle() const { return m_conn; }

protected:
    void sendBegin() override;
    void sendCommit() override;
    void sendRollback() override;

private:
    PostgresConnection(const PostgresLogon& logon, const ProcedureCatalog& catalog);
    Recordset run(const Statement& statement);
    Recordset runCall(const Statement& statement);
    Recordset runQuery(const Statement& statement);
    Recordset runTable(const Statement& statement);
    // One statement with its values bound; savepoint around it inside a transaction, so a failed
    // call leaves the caller's transaction usable (as on the embedded database).
    Recordset runSql(const QString& sql, const QVariantList& values);
    Recordset send(const QString& sql, const QVariantList& values);
    void applySettings();
    void applyTimeZone();
    [[noreturn]] void fail(PGresult* result);
    struct AuditRow
    {
        QString event;
        QString object;
        QString hospNum;
        QString outcome;
        int error = 0;
        QString details;
    };
    // Failed and rolled-back calls of writes and record openings.
    void auditCall(const Statement& statement, const QString& outcome, int error);
    void reportAudit(const QList<AuditRow>& rows);
    QList<AuditRow> m_auditAfterTransaction;
    QList<AuditRow> m_writesInTransaction;

    PostgresLogon m_logon;
    const ProcedureCatalog& m_catalog;
    QString m_name;
    QSqlDatabase m_db;
    PGconn* m_conn = nullptr; // m_db's
    std::function<bool()> m_progress;
    int m_busyTimeoutMs = DefaultBusyTimeoutMs;
    bool m_settingsSent = false;
    bool m_cancelled = false;
    bool m_clockFromWorkstation = false;
};

} // namespace kinmora
