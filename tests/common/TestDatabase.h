#pragma once

// The hospital database a data-layer test runs on: the embedded files, or, when the test program
// runs with KINMORA_TEST_BACKEND=postgresql (the second run of the same tests that CMake
// registers), a fresh database on the test run's own PostgreSQL server. Both answer the
// program's statements; query() and exec() take the tests' own SQL with values ?1, ?2...
#include "data/Connection.h"
#include "data/EmbeddedConnection.h"
#include "data/PostgresConnection.h"

#include <gtest/gtest.h>
#include <memory>

namespace kinmora::test {

class TestDatabase : public Connection
{
public:
    // True in the run against the PostgreSQL server.
    static bool serverRun();

    explicit TestDatabase(std::unique_ptr<EmbeddedConnection> embedded);
    explicit TestDatabase(std::unique_ptr<PostgresConnection> server);

    void execute(const Statement& statement) override { m_inner->execute(statement); }
    Recordset open(const Statement& statement) override { return m_inner->open(statement); }
    std::unique_ptr<RowCursor> openCursor(const Statement& statement) override
    {
        return m_inner->openCursor(statement);
    }
    using Connection::execute;
    using Connection::open;
    void beginTrans() override { m_inner->beginTrans(); }
    void commitTrans() override { m_inner->commitTrans(); }
    void rollbackTrans() override { m_inner->rollbackTrans(); }
    bool inTransaction() const override { return m_inner->inTransaction(); }
    void setCommandTimeout(int seconds) override { m_inner->setCommandTimeout(seconds); }
    QString connectionString() const override { return m_inner->connectionString(); }
    bool watchStatements(std::function<bool()> progress) override
    {
        return m_inner->watchStatements(std::move(progress));
    }
    EmbeddedConnection* embeddedFiles() override { return m_embedded; }
    // How long a statement waits for another workstation's write (either backend).
    void setBusyTimeout(int milliseconds);

    Recordset query(const QString& sql, const QVariantList& values = {});
    void exec(const QString& sql, const QVariantList& values = {});
    void runScript(const QString& sql);

    EmbeddedConnection* embedded() const { return m_embedded; }
    PostgresConnection* server() const { return m_server; }
    // For what exists on the embedded database only (tests that need it skip on the server first).
    operator EmbeddedConnection&() const;
    sqlite3* handle() const { return static_cast<EmbeddedConnection&>(*this).handle(); }

private:
    std::unique_ptr<Connection> m_inner;
    EmbeddedConnection* m_embedded = nullptr;
    PostgresConnection* m_server = nullptr;
};

} // namespace kinmora::test

// In a test that checks something only the embedded database has (its files, its query plans).
#define KINMORA_EMBEDDED_ONLY(why)                                                                                     \
    if (::kinmora::test::TestDatabase::serverRun())                                                                    \
    GTEST_SKIP() << "embedded database only: " << why

// The same, in a window test (QtTest).
#define KINMORA_EMBEDDED_ONLY_QT(why)                                                                                  \
    if (::kinmora::test::TestDatabase::serverRun())                                                                    \
    QSKIP("embedded database only: " why)
