#pragma once

#include "data/Recordset.h"
#include "data/Statement.h"

#include <QString>

namespace kinmora {

// The shared connection to the hospital database that every window uses. Two backends stand
// behind it: the embedded database (SQLite files) and SQL Server through ODBC.
class Connection {
public:
    virtual ~Connection() = default;

    // Runs a statement; any result is discarded.
    virtual void execute(const Statement& statement) = 0;
    // Runs a statement and fetches all of its rows (a client-side result set).
    virtual Recordset open(const Statement& statement) = 0;

    // Statement texts (kinmora-admin, PatientClass.ExecuteCommand) are parsed into calls first.
    void execute(const QString& text);
    Recordset open(const QString& text);

    virtual void beginTrans() = 0;
    virtual void commitTrans() = 0;
    virtual void rollbackTrans() = 0;

    // Seconds a statement may run before it is abandoned with a time-out error; 0 waits forever.
    int commandTimeout() const { return m_commandTimeout; }
    virtual void setCommandTimeout(int seconds) { m_commandTimeout = seconds; }

    // Reads like an ODBC connection string with a "Server=NAME;" entry on both backends.
    virtual QString connectionString() const = 0;

protected:
    int m_commandTimeout = 30;
};

// Rolls the transaction back unless commit() was called.
class TransactionGuard {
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
