#pragma once

#include "data/AuditTrail.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/StatementAudit.h"

#include <QSqlDatabase>
#include <QVariantList>
#include <memory>

class QSqlError;
class QSqlQuery;

namespace kinmora {

// The SQL a statement runs as on one kind of server, with one "?" for each value that
// OdbcDialect::values() binds. Everything that differs between servers lives here, so a test
// can hand in a dialect its own server understands. The default is SQL Server's.
class OdbcDialect
{
public:
    virtual ~OdbcDialect() = default;

    QString sql(const Statement& statement) const;

    // The values bound to the "?"s, in order: texts as strings, numbers as whole numbers;
    // an empty argument binds nothing (the call takes the procedure's default there).
    static QVariantList values(const Statement& statement);

    // The object as the server should read it: "[PATIENT_DATA]..[sp_X]". The parts were
    // checked to be plain names when the statement was built; the brackets keep them names.
    virtual QString objectName(const Statement& statement) const;
    // "EXEC [PATIENT_DATA]..[sp_X] ?, DEFAULT, ?"
    virtual QString callSql(const Statement& statement) const;
    // The plain statements, with %1 for the object name.
    virtual QString queryTemplate(Statement::Query query) const;
    // "Select * From [db]..[table]"
    virtual QString tableSql(const Statement& statement) const;
};

// Where and as whom to log on. The password is used to log on and then forgotten.
struct OdbcLogon
{
    QString server;
    QString database = QStringLiteral("PATIENT_DATA");
    QString user;
    QString password;
    // The ODBC driver's name as /etc/odbcinst.ini registers it, or the path of its library.
    QString driver = QStringLiteral("FreeTDS");
    // More "Key=Value;" attributes for the driver, e.g. "Port=1433;TDS_Version=7.4;".
    QString extraAttributes;
    // Every write, view of a patient's record and event (a print, a report, the sign-on) leaves a
    // row in the server's audit trail (OdbcAudit.h); a write whose row cannot go in is not made.
    bool auditTrail = true;
};

// The hospital's SQL Server through ODBC (Qt's QODBC driver over unixODBC; FreeTDS on Linux).
// Every statement runs prepared, with its values bound: nothing is ever spliced into SQL text.
//
// A procedure's result is its first result set with columns (as an ADO client sees it); the
// later results are still read, so an error the procedure raises after its rows is reported.
// The command time-out is set on each statement as the ODBC query time-out.
//
// What the server's procedures cannot do alone is done here, so the windows call the same
// statements on every road:
// - the audit trail: after each write (in the write's transaction: both or neither), each view of
//   a patient's record and each recorded event, a row goes into the server's trail. Inside the
//   caller's transaction a view or a failure is recorded once the transaction is over, and the
//   writes of a transaction rolled back are recorded again as "rolled back", as on the embedded
//   road (StatementAudit: this connection only says where the rows go);
// - the near-duplicate search (sp_Card_SearchNearDuplicates): the server's candidates, ranked by
//   the program's own rules (OdbcNearDuplicates.h);
// - the registration: the duplicate check (sp_Card_CheckExistHospNum) inside a transaction first
//   takes the server's registration lock (sp_getapplock, held to the end of the transaction), so
//   two clerks registering the same patient make one: the second one's check waits for the first
//   one's registration and then finds it.
class OdbcConnection : public Connection, private StatementAudit::Road
{
public:
    // ADO's number for a failure that carries no server error number (0x80004005).
    static constexpr int UnspecifiedError = err::Unspecified;

    // Logs on; DbError with the server's number and text when that fails
    // (18456 "Login failed for user 'X'.").
    static std::unique_ptr<OdbcConnection> open(const OdbcLogon& logon, std::unique_ptr<OdbcDialect> dialect = {});
    ~OdbcConnection() override;

    void execute(const Statement& statement) override;
    Recordset open(const Statement& statement) override;
    using Connection::execute;
    using Connection::open;

    // "Driver={FreeTDS};Server=DBHOST;Database=PATIENT_DATA;UID=clerk;": never the password.
    QString connectionString() const override { return m_connectionString; }

    const OdbcDialect& dialect() const { return *m_dialect; }

    void commitTrans() override;
    void rollbackTrans() override;
    bool inTransaction() const override { return Connection::inTransaction(); }
    void recordEvent(const QString& event, const QString& object, const QString& hospNum, int errorNumber = 0) override;
    bool recordsAudit() const { return m_auditTrail; }

    // The batch that takes the registration lock before the duplicate check; it fails with
    // RegistrationLockRefused when the server will not give the lock (a deadlock, for one).
    static QString registrationLockSql();
    static constexpr int RegistrationLockRefused = 50170;

    // Quotes an attribute value for an ODBC connection string when it needs it: {va;ue}. ODBC
    // doubles a '}' inside the braces; FreeTDS (1.3) reads a braced value up to the first "};"
    // and keeps "}}" as written, so for it the value goes in as it is (and one holding "};" is
    // refused with a DbError, as FreeTDS could only misread it).
    enum class Braces { Odbc, FreeTds };
    static QString attributeValue(const QString& value, Braces style = Braces::Odbc);
    // The server's error as a DbError: its native number when it has one, its text without
    // the driver's "[vendor][driver]" prefixes.
    static DbError toDbError(const QSqlError& error);

protected:
    void sendBegin() override;
    void sendCommit() override;
    void sendRollback() override;

private:
    OdbcConnection(std::unique_ptr<OdbcDialect> dialect);
    Recordset run(const Statement& statement);
    // The statement as it is, without the audit.
    Recordset send(const Statement& statement) override;
    Recordset nearDuplicates(const Statement& statement);
    void applyTimeout(QSqlQuery& query);

    // The road of the audit around a statement: this connection's own transaction, the server's trail.
    void beginOwnTransaction() override;
    void commitOwnTransaction() override;
    void rollbackOwnTransaction() override;
    void appendWithWrite(const AuditRecord& row) override;
    // A row that must not make the clerk's statement fail: a failure is told on stderr.
    void appendSoon(AuditRecord row) override;

    QString m_name;
    QSqlDatabase m_db;
    QString m_connectionString;
    std::unique_ptr<OdbcDialect> m_dialect;
    bool m_auditTrail = true;
    StatementAudit m_audit { *this, {} };
};

} // namespace kinmora
