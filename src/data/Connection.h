#pragma once

#include "data/Recordset.h"
#include "data/Statement.h"

#include <QString>
#include <functional>
#include <memory>

namespace kinmora {

class EmbeddedConnection;

// A forward-only read of one statement's rows, a chunk at a time (long reports show their first
// page while the rest is still being read). Errors are DbError, numbered as open() numbers them.
class RowCursor
{
public:
    virtual ~RowCursor() = default;
    virtual QStringList columns() const = 0;
    // Appends up to maxRows rows to `rows`. Returns false once no rows remain (the rows appended
    // by that call are the last ones); later calls append nothing and return false.
    virtual bool fetch(int maxRows, QList<QVariantList>& rows) = 0;
};

// Hands out the rows of a result set that was read whole.
class RecordsetCursor : public RowCursor
{
public:
    explicit RecordsetCursor(Recordset rows);
    QStringList columns() const override { return m_columns; }
    bool fetch(int maxRows, QList<QVariantList>& rows) override;

private:
    QStringList m_columns;
    QList<QVariantList> m_rows;
    qsizetype m_next = 0;
};

// The shared connection to the hospital database that every window uses. Two backends stand
// behind it: the embedded database (SQLite files) and SQL Server through ODBC.
class Connection
{
public:
    virtual ~Connection() = default;

    // Runs a statement; any result is discarded.
    virtual void execute(const Statement& statement) = 0;
    // Runs a statement and fetches all of its rows (a client-side result set).
    virtual Recordset open(const Statement& statement) = 0;
    // Runs a statement and reads its rows as they are fetched. This default runs open() and hands
    // the rows out in chunks; a backend that can stream overrides it.
    virtual std::unique_ptr<RowCursor> openCursor(const Statement& statement);

    // Statement texts (kinmora-admin, PatientClass.ExecuteCommand) are parsed into calls first.
    void execute(const QString& text);
    Recordset open(const QString& text);

    // Transactions. The "in a transaction" flag is kept here for every backend: it is set once
    // BEGIN ran and cleared only once COMMIT or ROLLBACK succeeded, so a COMMIT that fails leaves
    // the transaction open for the guard's ROLLBACK (and the next statement runs in autocommit).
    // A connection that wraps another (a test double, the audit) overrides these to pass them on.
    virtual void beginTrans();
    virtual void commitTrans();
    virtual void rollbackTrans();
    virtual bool inTransaction() const { return m_inTransaction; }

    // Seconds a statement may run before it is abandoned with a time-out error; 0 waits forever.
    int commandTimeout() const { return m_commandTimeout; }
    virtual void setCommandTimeout(int seconds) { m_commandTimeout = seconds; }

    // Reads like an ODBC connection string with a "Server=NAME;" entry on both backends.
    virtual QString connectionString() const = 0;

    // Has `progress` asked now and then while a statement runs or waits for the database (a
    // progress window: false stops the statement with err::Cancelled); empty stops the asking.
    // False when this connection's statements cannot be watched (ODBC: the driver waits alone).
    virtual bool watchStatements(std::function<bool()> progress)
    {
        (void)progress;
        return false;
    }

    // Records an event that is not a statement (a card printed, a report run, a patient's record
    // opened) in the audit trail, for the signed-on user (AuditedConnection). event is one of
    // audit::event; errorNumber 0 means it went through. A connection without a trail ignores it.
    virtual void recordEvent(const QString& event, const QString& object, const QString& hospNum, int errorNumber = 0)
    {
        (void)event;
        (void)object;
        (void)hospNum;
        (void)errorNumber;
    }

    // The embedded database behind this connection (through any wrapper), for what must be done
    // on its files themselves (a card print's crash-safe record); null on the server road.
    virtual EmbeddedConnection* embeddedFiles() { return nullptr; }

protected:
    // What a backend sends for each step; the bookkeeping above calls them.
    virtual void sendBegin() { }
    virtual void sendCommit() { }
    virtual void sendRollback() { }

    int m_commandTimeout = 30;

private:
    bool m_inTransaction = false;
};

// Rolls the transaction back unless commit() was called.
class TransactionGuard
{
public:
    explicit TransactionGuard(Connection& connection)
        : m_connection(connection)
    {
        m_connection.beginTrans();
    }
    ~TransactionGuard()
    {
        if (!m_done) {
            try {
                m_connection.rollbackTrans();
            } catch (...) {
            }
        }
    }
    void commit()
    {
        m_connection.commitTrans();
        m_done = true;
    }
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;

private:
    Connection& m_connection;
    bool m_done = false;
};

} // namespace kinmora
