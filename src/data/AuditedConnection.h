#pragma once

#include "data/AuditTrail.h"
#include "data/Connection.h"
#include "data/StatementAudit.h"

#include <memory>

namespace kinmora {

class EmbeddedConnection;

// The shared connection as the windows get it after sign-on: every statement passes through to
// the signed-on connection, and those that change the hospital's data (saves, registrations,
// card numbers, stock cards, upgrades, status changes) or open a patient's record or service
// history leave a row in the audit trail with the user, the workstation, the object, the
// patient's hospital number and the outcome. A window needs no call of its own for them;
// events that are not statements (a card printed, a report run) go through recordEvent().
//
// Which statements write and which open a patient's record is what the procedure catalogue
// declares (`@access`). A row keeps the values the statement was given and names the patient
// the statement names.
//
// A write outside a transaction runs in one together with its audit row. Inside the caller's
// transaction the row goes in with the write; if the transaction is rolled back instead, the
// write is recorded again afterwards as "rolled back", and a failed write as "failed"
// (StatementAudit, as on the SQL Server road).
//
// Every other row (a view, a failure, a print, a report run, a sign-on) never waits for the write
// lock: it goes in at once when the lock is free, and is otherwise kept here, in order, and
// written before the next row, inside the next write's transaction, or when the connection
// closes (then waiting as long as any statement would). A program that is killed loses the rows
// still kept.
class AuditedConnection : public Connection, private StatementAudit::Road
{
public:
    using Identity = StatementAudit::Identity;

    // `trail` keeps the rows (the embedded database; it may be `inner` itself). Without one
    // statements and events pass through to `inner`, which records them itself when it keeps a
    // trail of its own (SQL Server's: OdbcConnection).
    AuditedConnection(std::unique_ptr<Connection> inner, EmbeddedConnection* trail, Identity who);
    // Writes the rows still kept, waiting for the write lock as a statement would.
    ~AuditedConnection() override;

    void execute(const Statement& statement) override;
    Recordset open(const Statement& statement) override;
    std::unique_ptr<RowCursor> openCursor(const Statement& statement) override;
    using Connection::execute;
    using Connection::open;

    void beginTrans() override;
    void commitTrans() override;
    void rollbackTrans() override;
    bool inTransaction() const override;

    void setCommandTimeout(int seconds) override;
    bool watchStatements(std::function<bool()> progress) override
    {
        return m_inner->watchStatements(std::move(progress));
    }
    QString connectionString() const override;
    EmbeddedConnection* embeddedFiles() override { return m_inner->embeddedFiles(); }

    void recordEvent(const QString& event, const QString& object, const QString& hospNum, int errorNumber = 0) override;

    Connection& inner() { return *m_inner; }
    // The embedded database behind a connection (through the audit, if it wraps one), or null.
    static EmbeddedConnection* embeddedDatabase(Connection* connection);
    bool records() const { return m_trail != nullptr; }

    // How a statement is recorded, the patient it names and the values its row keeps (StatementAudit).
    using Kind = StatementAudit::Kind;
    static Kind kindOf(const Statement& statement) { return StatementAudit::kindOf(statement); }
    static QString hospNumOf(const Statement& statement) { return StatementAudit::hospNumOf(statement); }
    static QString valuesOf(const Statement& statement) { return StatementAudit::valuesOf(statement); }

    // Rows not yet written because another workstation held the write lock.
    const QList<AuditRecord>& keptRows() const { return m_kept; }
    // Writes the kept rows now: without waiting for the lock (false when it is held and they stay
    // kept), or waiting as long as a statement would.
    bool writeKeptRows(bool wait);

private:
    Recordset run(const Statement& statement, bool wantRows);
    // A row that must not wait: written now if the lock is free, else kept (after those kept before it).
    void keep(AuditRecord row);

    // The road of the audit around a statement: the inner connection, and the embedded trail.
    void beginOwnTransaction() override;
    void commitOwnTransaction() override;
    void rollbackOwnTransaction() override;
    Recordset send(const Statement& statement) override;
    void appendWithWrite(const AuditRecord& row) override;
    void appendSoon(AuditRecord row) override { keep(std::move(row)); }

    std::unique_ptr<Connection> m_inner;
    EmbeddedConnection* m_trail;
    StatementAudit m_audit;
    QList<AuditRecord> m_kept;
};

} // namespace kinmora
