#pragma once

#include "data/Connection.h"
#include "data/ProcedureCatalog.h"

#include <QVariantList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kinmora {

namespace err {
constexpr int Cancelled = 3712; // ADO: Operation cancelled by user (a progress window's Cancel)
} // namespace err

// What stops a running statement on a SQLite handle: its deadline (ms since the epoch, 0: none)
// and whoever watches it (returns false to cancel it; sets `cancelled`).
struct StatementWatch
{
    qint64 deadline = 0;
    std::function<bool()> ask;
    bool cancelled = false;
};

// The embedded hospital database: two SQLite files, FILE for PATIENT_DATA and
// inventoryPath(FILE) for Inventory, attached to it as the schema "inventory".
// Calls run as the procedures of db/procedures with their arguments bound; the program's
// plain statements run as fixed, parameterised SQL. WAL journal and a busy time-out let
// several program instances and kinmora-admin share the files on one machine.
class EmbeddedConnection : public Connection {
public:
    ~EmbeddedConnection() override;

    // Opens an existing database; DbError 50001 when the file is missing or unreadable.
    static std::unique_ptr<EmbeddedConnection> openFile(const QString& path,
        const ProcedureCatalog& catalog = ProcedureCatalog::builtIn());
    // Creates both files with the schema of db/schema; DbError 50001 when the file exists.
    static std::unique_ptr<EmbeddedConnection> createFile(const QString& path,
        const ProcedureCatalog& catalog = ProcedureCatalog::builtIn());
    static QString inventoryPath(const QString& path);
    // A script of db/schema by file name ("all_qualified_rebuild.sql"), as the program carries it.
    static QString schemaScript(const QString& fileName);

    void execute(const Statement& statement) override;
    Recordset open(const Statement& statement) override;
    // A read-only procedure streams from a private read-only handle (see EmbeddedConnection.cpp);
    // anything else is read whole and handed out in chunks.
    std::unique_ptr<RowCursor> openCursor(const Statement& statement) override;
    using Connection::execute;
    using Connection::open;

    // Asked now and then while a statement of this connection runs (every few thousand steps of
    // the engine); returning false stops the statement, which then fails with err::Cancelled and
    // keeps nothing it wrote. Empty: nobody is asked.
    using StatementProgress = std::function<bool()>;
    void setStatementProgress(StatementProgress progress) { m_statementProgress = std::move(progress); }
    const StatementProgress& statementProgress() const { return m_statementProgress; }

    void beginTrans() override;
    void commitTrans() override;
    void rollbackTrans() override;
    bool inTransaction() const { return m_inTransaction; }

    QString connectionString() const override;
    const QString& path() const { return m_path; }

    // The program's own fixed SQL (users, code lists, training data, benchmarks), with bound
    // values ?1, ?2... Never for text that comes from outside the program.
    Recordset query(const QString& sql, const QVariantList& values = {});
    void exec(const QString& sql, const QVariantList& values = {});
    // Runs a whole script of statements without values (schema files).
    void runScript(const QString& sql);

    sqlite3* handle() const { return m_db; }

private:
    EmbeddedConnection(const QString& path, const ProcedureCatalog& catalog);
    void openFiles(bool create);
    bool hasNameKeys();
    void addNameKeys();
    Recordset run(const Statement& statement);
    Recordset runProcedure(const Statement& statement);
    // The catalogue's procedure for a call, with its argument values by lower-case parameter name;
    // numbered errors for an unknown procedure or database and missing or extra arguments.
    const Procedure& resolveProcedure(const Statement& statement, QHash<QString, QVariant>& named) const;
    bool writes(const Procedure& procedure);
    Recordset runQuery(const Statement& statement);
    Recordset runSql(const QString& sql, const QVariantList& values);
    Recordset runStatements(const std::vector<sqlite3_stmt*>& statements, const QString& procedureName,
        const QHash<QString, QVariant>& named, bool writes);
    std::vector<sqlite3_stmt*>& prepared(const QString& key, const QString& sql);
    [[noreturn]] void fail(int rc, const QString& context = {});
    void checkDatabase(const Statement& statement, const QString& expected) const;

    QString m_path;
    const ProcedureCatalog& m_catalog;
    sqlite3* m_db = nullptr;
    bool m_inTransaction = false;
    std::map<QString, std::vector<sqlite3_stmt*>> m_cache;
    StatementWatch m_watch;
    StatementProgress m_statementProgress;
};

} // namespace kinmora
