#pragma once

#include "data/Connection.h"
#include "data/EmbeddedStorage.h"
#include "data/ProcedureCatalog.h"

#include <QVariantList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace kinmora {

struct ReaderPool;
class FileCheck;
class EmbeddedOpener;

// The embedded hospital database: two SQLite files, FILE for PATIENT_DATA and
// inventoryPath(FILE) for Inventory, attached to it as the schema "inventory".
// Calls run as the procedures of db/procedures with their arguments bound; the program's
// plain statements run as fixed, parameterised SQL. WAL journal and a busy time-out let
// several program instances and kinmora-admin share the files on one machine.
// EmbeddedOpener opens and creates it; the names of its files come from EmbeddedStorage.
class EmbeddedConnection : public Connection, public EmbeddedStorage
{
public:
    ~EmbeddedConnection() override;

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
    // the engine) or waits for another workstation's write to end; returning false stops the
    // statement, which then fails with err::Cancelled and keeps nothing it wrote. Empty: nobody
    // is asked.
    using StatementProgress = std::function<bool()>;
    bool watchStatements(StatementProgress progress) override
    {
        m_statementProgress = std::move(progress);
        return true;
    }
    const StatementProgress& statementProgress() const { return m_statementProgress; }

    QString connectionString() const override;
    EmbeddedConnection* embeddedFiles() override { return this; }
    const QString& path() const { return m_path; }

    // The database's own check of both files (PRAGMA quick_check, or the slower and thorough
    // integrity_check): "" when they are sound, else what the first problem is.
    QString quickCheck() { return check(QStringLiteral("quick_check")); }
    QString integrityCheck() { return check(QStringLiteral("integrity_check")); }
    // What sign-on checks before it reads an account (milliseconds at any size): the account
    // tables, whole (a file cut short or a damaged schema fails as it opens). "" when nothing is
    // wrong, else the file and the problem.
    QString signOnCheck();
    // Starts the full check of both files in the background (FileCheck): from now on a write waits
    // until it has passed (requireWritable).
    void checkInBackground();
    FileCheck& fileCheck() { return *m_fileCheck; }
    // Throws when the files may not be written: DbError 50005 once damage is found, 50007 while
    // the background check still runs after the busy time-out's wait (during which whoever watches
    // the connection is asked, as in a wait for another workstation's lock: err::Cancelled).
    void requireWritable();
    // A write that may wait for the check: run now when the files may be written, else kept and run
    // once the check has passed (runDeferred), never when it finds damage.
    void whenWritable(std::function<void()> write);
    // Runs the writes kept for the end of the check, if it has passed.
    void runDeferred();
    // The text a refused write shows: the files, the damage, what to do.
    QString damagedText() const;

    // Told what an older file's upgrade on opening is doing: the caption of its step, once when
    // the step begins and then now and then while it runs (the window repaints; a terminal line
    // shows the time taken), and "" once it is over. The sign-on's progress window and
    // kinmora-admin set it around EmbeddedOpener::openFile; empty: nobody is told. The upgrade is never cut short
    // by a statement's time-out.
    using UpgradeProgress = std::function<void(const QString& step)>;
    static void setUpgradeProgress(UpgradeProgress progress);

    void setBusyTimeout(int milliseconds);
    int busyTimeoutMs() const { return m_busyTimeoutMs; }

    // The id both files carried when this connection opened them (see FilePair.h). Every write
    // first checks that the files still carry it: a restore by another program gives them a new
    // one, and a write then fails with err::DatabaseReplaced instead of landing in the wrong files.
    const QString& pairId() const { return m_pairId; }
    // This connection restored the files itself: it takes the restored pair as its own.
    void filesRestored();

    // An audit row added in the present transaction: once it commits, the workstation's anchor of
    // the trail moves to it (AuditGuard.h).
    void auditRowAdded(qint64 id, const QString& hash)
    {
        m_auditAnchorId = id;
        m_auditAnchorHash = hash;
    }

    // The program's own fixed SQL (users, code lists, training data, benchmarks), with bound
    // values ?1, ?2... Never for text that comes from outside the program.
    Recordset query(const QString& sql, const QVariantList& values = {});
    void exec(const QString& sql, const QVariantList& values = {});
    // Runs a whole script of statements without values (schema files).
    void runScript(const QString& sql);

    sqlite3* handle() const { return m_db; }

protected:
    void sendBegin() override;
    void sendCommit() override;
    void sendRollback() override;

private:
    // Opening, step by step (EmbeddedOpener): the files with their settings, checked to be the
    // program's; then, for an existing file, an older one brought up to date (true when it had
    // no audit trail before); then the name sounds kept by this connection.
    friend class EmbeddedOpener;
    EmbeddedConnection(const QString& path, const ProcedureCatalog& catalog);
    void openFiles(bool create);
    bool upgradeIfOlder();
    void addSecurityIndexes();
    void checkPair();
    void checkNotReplaced();
    bool hasNameKeys();
    bool hasCountedVisits();
    bool hasColumn(const QString& table, const QString& column, bool plainOnly = false);
    void addNameKeys();
    void keepNameSounds();
    // Whether an older file needs any of the steps that bring it up to date, and those steps,
    // each under its caption (upgradeStep), after a check of the whole file (nothing is written
    // to a damaged file).
    bool needsUpgrade();
    void upgrade();
    void upgradeStep(const QString& caption);
    bool hasIndex(const QString& index);
    QString check(const QString& pragma);
    Recordset run(const Statement& statement);
    Recordset runProcedure(const Statement& statement);
    // The catalogue's procedure for a call, with its argument values by lower-case parameter name;
    // numbered errors for an unknown procedure or database and missing or extra arguments.
    const Procedure& resolveProcedure(const Statement& statement, QHash<QString, QVariant>& named) const;
    bool writes(const Procedure& procedure);
    Recordset runQuery(const Statement& statement);
    Recordset runSql(const QString& sql, const QVariantList& values);
    Recordset runStatements(const SqliteStatements& statements, const QString& procedureName,
        const QHash<QString, QVariant>& named, bool writes);
    SqliteStatements& prepared(const QString& key, const QString& sql);
    void throwIfCancelled(int rc);
    [[noreturn]] void fail(int rc, const QString& context = {});
    void checkDatabase(const Statement& statement, const QString& expected) const;

    QString m_path;
    const ProcedureCatalog& m_catalog;
    SqliteDb m_handle;
    sqlite3* m_db = nullptr; // m_handle's
    // Declared after the handle: the statements are finalized before it closes.
    std::map<QString, SqliteStatements> m_cache;
    StatementWatch m_watch;
    StatementProgress m_statementProgress;
    // How long a statement waits for another workstation's write (setBusyTimeout), and since when
    // the present wait lasts.
    int m_busyTimeoutMs = DefaultBusyTimeoutMs;
    qint64 m_busySince = 0;
    static int busyWait(void* self, int count);
    bool m_registered = false;
    QString m_pairId;
    qint64 m_auditAnchorId = 0;
    QString m_auditAnchorHash;
    // The read-only handle of the last finished cursor, kept for the next one (see openCursor).
    std::shared_ptr<ReaderPool> m_readers;
    std::shared_ptr<FileCheck> m_fileCheck;
    std::vector<std::function<void()>> m_deferred;
    QString m_upgradeStep; // the caption of the upgrade step running, "" when none
};

} // namespace kinmora
