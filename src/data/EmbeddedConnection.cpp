#include "data/EmbeddedConnection.h"

#include "data/AuditAnchor.h"
#include "data/DbError.h"
#include "data/FileCheck.h"
#include "data/FilePair.h"
#include "data/OutputGuard.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <mutex>

namespace kinmora {

namespace {

constexpr int kSharedCacheKiB = 65536; // the shared connection's page cache (see openFiles)

QString readResource(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(
            err::DatabaseFile, QStringLiteral("The database script %1 is missing from the program.").arg(path));
    return QString::fromUtf8(f.readAll());
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

void bindValue(sqlite3_stmt* stmt, int index, const QVariant& v)
{
    if (v.isNull()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        sqlite3_bind_int64(stmt, index, v.toLongLong());
        return;
    case QMetaType::Double:
        sqlite3_bind_double(stmt, index, v.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(stmt, index, b.constData(), b.size(), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QByteArray s = v.toString().toUtf8();
        sqlite3_bind_text(stmt, index, s.constData(), s.size(), SQLITE_TRANSIENT);
        return;
    }
    }
}

QVariant columnValue(sqlite3_stmt* stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, i));
    case SQLITE_BLOB:
        return QVariant(
            QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, i)), sqlite3_column_bytes(stmt, i)));
    case SQLITE_NULL:
        return QVariant();
    default:
        return QVariant(QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)), sqlite3_column_bytes(stmt, i)));
    }
}

bool sameName(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The numbered error for a SQLite result code and message.
[[noreturn]] void throwCode(int rc, const QString& msg, const QString& context)
{
    if (rc == SQLITE_INTERRUPT)
        throw DbError(err::Timeout, QStringLiteral("Query timeout expired"));
    if (rc == SQLITE_CONSTRAINT)
        throw DbError(err::DuplicateKey, QStringLiteral("Violation of a constraint: %1").arg(msg));
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        throw DbError(err::Busy,
            QStringLiteral("The hospital database is busy (another workstation or a maintenance task is writing to "
                           "it); nothing was changed. Try again in a moment."));
    if (rc == SQLITE_NOTADB)
        throw DbError(err::DatabaseFile, context.isEmpty() ? msg : QStringLiteral("%1: %2").arg(context, msg));
    if (rc == SQLITE_CORRUPT)
        throw DbError(err::DatabaseDamaged, context.isEmpty() ? msg : QStringLiteral("%1: %2").arg(context, msg));
    throw DbError(err::Engine, context.isEmpty() ? msg : QStringLiteral("%1: %2").arg(context, msg));
}

// The numbered error for a failed SQLite call, as the server would number it.
[[noreturn]] void throwError(sqlite3* db, int rc, const QString& context)
{
    const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
    if (msg.startsWith(QLatin1String(EmbeddedStorage::RaisePrefix))) {
        const QString rest = msg.mid(int(strlen(EmbeddedStorage::RaisePrefix)));
        const int colon = rest.indexOf(QLatin1Char(':'));
        throw DbError(rest.left(colon).toInt(), rest.mid(colon + 1));
    }
    throwCode(rc, msg, context);
}

// Prepares every statement of a SQL text, in order; none is left behind when one fails.
SqliteStatements prepareAll(sqlite3* db, const QString& sql, unsigned flags, const QString& context)
{
    SqliteStatements statements;
    const QByteArray text = sql.toUtf8();
    const char* tail = text.constData();
    const char* end = text.constData() + text.size();
    while (tail && tail < end) {
        sqlite3_stmt* stmt = nullptr;
        const char* next = nullptr;
        const int rc = sqlite3_prepare_v3(db, tail, int(end - tail), flags, &stmt, &next);
        if (rc != SQLITE_OK)
            throwError(db, rc, context);
        if (stmt)
            statements.emplace_back(stmt);
        tail = next;
    }
    return statements;
}

// Binds the named values (@Name or ?1) of one statement; DbError 137 for a name without a value.
void bindNamed(sqlite3_stmt* stmt, const QHash<QString, QVariant>& named, const QString& procedureName)
{
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    const int count = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= count; ++i) {
        const char* raw = sqlite3_bind_parameter_name(stmt, i);
        if (!raw)
            continue;
        const QString name = QString::fromUtf8(raw + 1).toLower();
        auto it = named.constFind(name);
        if (it == named.constEnd())
            throw DbError(err::UndeclaredVariable,
                QStringLiteral("Must declare the scalar variable \"%1\" (in %2).")
                    .arg(QString::fromUtf8(raw), procedureName));
        bindValue(stmt, i, it.value());
    }
}

QVariantList readRow(sqlite3_stmt* stmt, int columns)
{
    QVariantList row;
    row.reserve(columns);
    for (int c = 0; c < columns; ++c)
        row.append(columnValue(stmt, c));
    return row;
}

// A procedure's argument check, "SELECT kn_raise(...) WHERE ...", stands where the server's
// procedure has an IF ... RAISERROR: it fails or gives nothing, and is never the call's result.
bool isCheck(sqlite3_stmt* stmt)
{
    const char* name = sqlite3_column_count(stmt) == 1 ? sqlite3_column_name(stmt, 0) : nullptr;
    return name && sqlite3_strnicmp(name, "kn_raise(", 9) == 0;
}

QStringList columnNames(sqlite3_stmt* stmt)
{
    QStringList names;
    const int columns = sqlite3_column_count(stmt);
    for (int c = 0; c < columns; ++c)
        names << QString::fromUtf8(sqlite3_column_name(stmt, c));
    return names;
}

} // namespace

// Read-only handles of finished cursors, kept for the next: a new handle reads the file's schema
// and attaches the Inventory file on its first statement, some milliseconds, as long as reading
// a report's whole first page.
struct ReaderPool
{
    static constexpr size_t kKept = 1;
    std::mutex mutex;
    std::vector<SqliteDb> idle;
};

namespace {

// A read-only procedure stepped chunk by chunk on a private read-only handle of its own: the
// shared connection's statements, transactions and writes go on undisturbed, and the rows come
// from one snapshot of the files. The handle is given back when the rows are done or the cursor
// goes (closed when nobody keeps it).
class EmbeddedCursor : public RowCursor
{
public:
    EmbeddedCursor(int timeoutSeconds, std::weak_ptr<ReaderPool> pool)
        : m_timeout(timeoutSeconds)
        , m_pool(std::move(pool))
    {
    }
    ~EmbeddedCursor() override { close(); }

    void start(
        const QString& path, const QString& sql, const QString& procedureName, const QHash<QString, QVariant>& named)
    {
        m_procedure = procedureName;
        m_named = named;
        try {
            if (auto pool = m_pool.lock()) {
                const std::lock_guard lock(pool->mutex);
                if (!pool->idle.empty()) {
                    m_handle = std::move(pool->idle.back());
                    pool->idle.pop_back();
                }
            }
            if (m_handle) {
                m_db = m_handle.get();
                EmbeddedStorage::watchHandle(m_db, &m_watch);
            } else {
                m_handle = EmbeddedStorage::openHandle(path, SQLITE_OPEN_READONLY, &m_watch);
                m_db = m_handle.get();
                attachInventory(path);
            }
            // One read transaction: every statement of the procedure sees the same snapshot.
            if (const int b = sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr); b != SQLITE_OK)
                throwError(m_db, b, {});

            m_statements = prepareAll(m_db, sql, 0, QStringLiteral("In %1").arg(procedureName));
            // The result is the last statement that returns columns; those before it run now.
            m_result = -1;
            for (int i = 0; i < int(m_statements.size()); ++i) {
                if (sqlite3_column_count(m_statements[size_t(i)].get()) > 0 && !isCheck(m_statements[size_t(i)].get()))
                    m_result = i;
            }
            armDeadline();
            const int before = m_result < 0 ? int(m_statements.size()) : m_result;
            for (int i = 0; i < before; ++i)
                runWhole(m_statements[size_t(i)].get());
            if (m_result >= 0) {
                sqlite3_stmt* result = m_statements[size_t(m_result)].get();
                m_columns = columnNames(result);
                bindNamed(result, m_named, m_procedure);
            } else {
                m_done = true;
                close();
            }
            m_watch.deadline = 0;
        } catch (...) {
            close();
            throw;
        }
    }

    QStringList columns() const override { return m_columns; }

    bool fetch(int maxRows, QList<QVariantList>& rows) override
    {
        if (m_done)
            return false;
        try {
            armDeadline();
            sqlite3_stmt* result = m_statements[size_t(m_result)].get();
            const int columns = int(m_columns.size());
            for (int n = 0; n < std::max(1, maxRows); ++n) {
                const int rc = sqlite3_step(result);
                if (rc == SQLITE_ROW) {
                    rows.append(readRow(result, columns));
                    continue;
                }
                if (rc != SQLITE_DONE)
                    throwError(m_db, rc, {});
                // Statements after the result still run, as they do on the shared connection.
                for (size_t i = size_t(m_result) + 1; i < m_statements.size(); ++i)
                    runWhole(m_statements[i].get());
                m_done = true;
                close();
                return false;
            }
            m_watch.deadline = 0;
            return true;
        } catch (...) {
            m_done = true;
            close();
            throw;
        }
    }

private:
    void armDeadline() { m_watch.deadline = m_timeout > 0 ? nowMs() + qint64(m_timeout) * 1000 : 0; }

    void attachInventory(const QString& path)
    {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(m_db, "ATTACH DATABASE ?1 AS inventory", -1, &raw, nullptr) != SQLITE_OK)
            throwError(m_db, sqlite3_errcode(m_db), {});
        const SqliteStatement attach(raw);
        bindValue(raw, 1, EmbeddedConnection::inventoryPath(path));
        if (const int rc = sqlite3_step(raw); rc != SQLITE_DONE)
            throwError(m_db, rc, {});
    }

    void runWhole(sqlite3_stmt* stmt)
    {
        bindNamed(stmt, m_named, m_procedure);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) { }
        if (rc != SQLITE_DONE)
            throwError(m_db, rc, {});
    }

    void close()
    {
        m_statements.clear();
        if (m_db) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            // A handle back out of its transaction is kept for the next cursor.
            if (sqlite3_get_autocommit(m_db)) {
                if (auto pool = m_pool.lock()) {
                    const std::lock_guard lock(pool->mutex);
                    if (pool->idle.size() < ReaderPool::kKept) {
                        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
                        pool->idle.push_back(std::move(m_handle));
                    }
                }
            }
        }
        m_handle.reset();
        m_db = nullptr;
    }

    int m_timeout = 0;
    std::weak_ptr<ReaderPool> m_pool;
    StatementWatch m_watch;
    SqliteDb m_handle;
    sqlite3* m_db = nullptr; // m_handle's
    SqliteStatements m_statements;
    int m_result = -1;
    bool m_done = false;
    QStringList m_columns;
    QString m_procedure;
    QHash<QString, QVariant> m_named;
};

} // namespace

EmbeddedConnection::EmbeddedConnection(const QString& path, const ProcedureCatalog& catalog)
    : m_path(path)
    , m_catalog(catalog)
    , m_readers(std::make_shared<ReaderPool>())
    , m_fileCheck(std::make_shared<FileCheck>())
{
}

EmbeddedConnection::~EmbeddedConnection()
{
    // Rows kept for the end of the check (the sign-on's audit row) go in if it passes in time.
    if (!m_deferred.empty() && m_db) {
        m_fileCheck->wait(m_busyTimeoutMs);
        try {
            runDeferred();
        } catch (const std::exception&) {
            // The connection is going; what could not be written stays unwritten.
        }
    }
    // The prepared statements go before the handle they belong to.
    m_cache.clear();
    m_handle.reset();
    m_readers.reset();
    if (m_registered)
        unregisterDatabaseFiles(databaseFiles(m_path));
}

void EmbeddedConnection::openFiles(bool create)
{
    m_handle = openHandle(m_path, SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0), &m_watch);
    m_db = m_handle.get();
    sqlite3_busy_handler(m_db, &EmbeddedConnection::busyWait, this);
    // From now on no output of the program may be written over these files.
    registerDatabaseFiles(databaseFiles(m_path));
    m_registered = true;
    runScript(QStringLiteral("PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL;"));
    // The shared connection's page cache holds what the desk's searches and loads read again and
    // again (SQLite's default, 2 MB, made a 1,000-row search read some 1,100 pages afresh each
    // time); it fills only as pages are read. Report cursors keep the default: they read a whole
    // list once, and the cache would only add to the report's memory.
    runScript(QStringLiteral("PRAGMA main.cache_size=-%1; PRAGMA temp.cache_size=-%1;").arg(kSharedCacheKiB));

    const QString inventory = inventoryPath(m_path);
    if (!create) {
        // What the files are is checked with reads only: a file that is not the program's is
        // refused before anything (the journal mode first of all) is changed in it. A file that
        // is not a database fails here, on its first read.
        const Recordset tables
            = query(QStringLiteral("SELECT count(*) AS n FROM main.sqlite_master WHERE type = 'table' "
                                   "AND name IN ('tbMaster', 'tbHospitalInfo', 'tbKinmoraUsers')"));
        if (tables.field(QStringLiteral("n")).toInt() != 3)
            throw DbError(err::DatabaseFile, QStringLiteral("%1 is not a Kinmora hospital database.").arg(m_path));
        if (!QFileInfo::exists(inventory))
            throw DbError(
                err::DatabaseFile, QStringLiteral("The Inventory database %1 does not exist.").arg(inventory));
    }
    exec(QStringLiteral("ATTACH DATABASE ?1 AS inventory"), { inventory });
    if (!create) {
        const Recordset stock = query(QStringLiteral(
            "SELECT count(*) AS n FROM inventory.sqlite_master WHERE type = 'table' AND name = 'tbStockCard'"));
        if (stock.field(QStringLiteral("n")).toInt() != 1)
            throw DbError(err::DatabaseFile, QStringLiteral("%1 is not a Kinmora Inventory database.").arg(inventory));
    }
    runScript(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA inventory.journal_mode=WAL;"));
    checkPair();
}

bool EmbeddedConnection::upgradeIfOlder()
{
    const bool auditTableMissing = !hasColumn(QStringLiteral("tbAuditTrail"), QStringLiteral("AuditID"));
    if (needsUpgrade())
        upgrade();
    return auditTableMissing;
}

namespace {
EmbeddedConnection::UpgradeProgress g_upgradeProgress;
QString schemaBlock(const QString& schema, const QString& name);
} // namespace

void EmbeddedConnection::setUpgradeProgress(UpgradeProgress progress)
{
    g_upgradeProgress = std::move(progress);
}

void EmbeddedConnection::upgradeStep(const QString& caption)
{
    m_upgradeStep = caption;
    if (g_upgradeProgress)
        g_upgradeProgress(caption);
}

bool EmbeddedConnection::hasIndex(const QString& index)
{
    return query(
               QStringLiteral("SELECT count(*) FROM main.sqlite_master WHERE type = 'index' AND name = ?1"), { index })
               .field(0)
               .toInt()
        > 0;
}

// A step that brings an older file up to date has its condition here, and its place in upgrade().
bool EmbeddedConnection::needsUpgrade()
{
    return !hasColumn(QStringLiteral("tbAuditTrail"), QStringLiteral("Hash"))
        || !hasColumn(QStringLiteral("tbAuditTrail"), QStringLiteral("Details")) || !hasNameKeys()
        || !hasIndex(QStringLiteral("ixMasterFirstMiddleKeys"));
}

// An older file is brought up to date once, when it is first opened (minutes on ten million
// patients, see db/README.md). Whoever opens it is told of each step (setUpgradeProgress), and no
// statement time-out cuts a step short: a step cut short would be rolled back and begun again at
// the next opening. The whole file is checked first: nothing is written to a damaged file.
void EmbeddedConnection::upgrade()
{
    const int timeout = m_commandTimeout;
    StatementProgress watcher = std::move(m_statementProgress);
    m_commandTimeout = 0;
    m_statementProgress = [this] {
        if (g_upgradeProgress)
            g_upgradeProgress(m_upgradeStep);
        return true;
    };
    m_watch.ask = m_statementProgress;
    m_watch.deadline = 0;
    const auto restore = [&] {
        m_commandTimeout = timeout;
        m_statementProgress = std::move(watcher);
        m_watch.ask = {};
        m_upgradeStep.clear();
    };
    try {
        upgradeStep(QStringLiteral("Checking the hospital database before it is brought up to date"));
        const QString damage = FileCheck::checkFile(
            m_path,
            [this](qint64, qint64) {
                if (g_upgradeProgress)
                    g_upgradeProgress(m_upgradeStep);
                return true;
            },
            nullptr);
        if (!damage.isEmpty())
            throw DbError(err::DatabaseDamaged,
                QStringLiteral("The hospital database %1 is damaged (%2); it was not brought up to date. Ask the "
                               "administrator to run \"kinmora-admin check\" and to restore the last backup.")
                    .arg(QDir::toNativeSeparators(m_path), damage));
        // A database made before the audit trail and the account state existed gains them now.
        const Recordset audit = query(QStringLiteral(
            "SELECT count(*) AS n FROM main.sqlite_master WHERE type = 'table' AND name = 'tbAuditTrail'"));
        if (audit.field(QStringLiteral("n")).toInt() == 0) {
            upgradeStep(QStringLiteral("Adding the audit trail"));
            try {
                runScript(QStringLiteral("BEGIN IMMEDIATE;\n")
                    + readResource(QStringLiteral(":/db/schema/security.sql")) + QStringLiteral("\nCOMMIT;"));
            } catch (...) {
                if (!sqlite3_get_autocommit(m_db))
                    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
                throw;
            }
            addSecurityIndexes();
        }
        // A trail made before its rows kept the statements' values gains the column (older rows: '').
        if (!hasColumn(QStringLiteral("tbAuditTrail"), QStringLiteral("Details"))) {
            upgradeStep(QStringLiteral("Adding the values to the audit trail"));
            exec(QStringLiteral("ALTER TABLE tbAuditTrail ADD COLUMN Details TEXT NOT NULL DEFAULT ''"));
        }
        if (!hasNameKeys()) {
            upgradeStep(QStringLiteral("Adding the name keys and sounds"));
            addNameKeys();
        }
        if (!hasIndex(QStringLiteral("ixMasterFirstMiddleKeys"))) {
            upgradeStep(QStringLiteral("Indexing first and middle names"));
            runScript(schemaBlock(
                schemaScript(QStringLiteral("patient_data.sql")), QStringLiteral("first and middle name keys")));
            m_cache.clear();
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
    upgradeStep(QString());
}

bool EmbeddedConnection::hasNameKeys()
{
    return hasColumn(QStringLiteral("tbMaster"), QStringLiteral("LastNameSound"), true)
        && hasColumn(QStringLiteral("tbMaster"), QStringLiteral("LastKey"))
        && hasColumn(QStringLiteral("tbMembers"), QStringLiteral("LastKey")) && hasCountedVisits();
}

bool EmbeddedConnection::hasCountedVisits()
{
    return query(QStringLiteral("SELECT COUNT(*) FROM main.sqlite_master WHERE (type = 'index' AND name = "
                                "'ixOutPatientVisits') OR (type = 'trigger' AND name IN "
                                "('trAdmissionsQualifiedInsert', 'trOutPatientQualifiedInsert'))"))
               .field(0)
               .toInt()
        == 3;
}

// plainOnly: a stored column of its own, not one generated from others (hidden 2 or 3).
bool EmbeddedConnection::hasColumn(const QString& table, const QString& column, bool plainOnly)
{
    return query(
               QStringLiteral("SELECT COUNT(*) FROM pragma_table_xinfo(?1) WHERE name = ?2 AND (?3 = 0 OR hidden = 0)"),
               { table, column, plainOnly ? 1 : 0 })
               .field(0)
               .toInt()
        > 0;
}

namespace {

// The statements between "-- BEGIN name" and "-- END name" of a schema script.
QString schemaBlock(const QString& schema, const QString& name)
{
    const qsizetype begin = schema.indexOf(QStringLiteral("-- BEGIN ") + name);
    const qsizetype end = schema.indexOf(QStringLiteral("-- END ") + name);
    if (begin < 0 || end < begin)
        throw DbError(err::DatabaseFile, QStringLiteral("The program's database schema has no %1 block.").arg(name));
    return schema.mid(begin, end - begin);
}

} // namespace

// A file made before the name sounds (or with the sounds an earlier version generated), the name
// keys (the master file's, then the members'), the kept All Qualified list or its counted visits
// gets them once, when it is first opened: their blocks of the schema
// script, then the list counted in full (some seconds on a million patients). Another program
// opening the file at the same time waits for the write lock and then finds the work done.
void EmbeddedConnection::addNameKeys()
{
    if (hasNameKeys())
        return;
    const QString schema = schemaScript(QStringLiteral("patient_data.sql"));
    const QString sounds = schemaBlock(schema, QStringLiteral("name sounds"));
    const QString masterKeys = schemaBlock(schema, QStringLiteral("name keys and kept lists"));
    const QString memberKeys = schemaBlock(schema, QStringLiteral("member name keys"));
    const QString countedVisits = schemaBlock(schema, QStringLiteral("counted visits"));
    runScript(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        if (!hasColumn(QStringLiteral("tbMaster"), QStringLiteral("LastNameSound"), true)) {
            // Files of an earlier version generated the sounds with the program's own function,
            // which no other tool has: not even the sqlite3 shell could check or write them.
            if (hasColumn(QStringLiteral("tbMaster"), QStringLiteral("LastNameSound")))
                runScript(QStringLiteral("DROP INDEX IF EXISTS ixMasterNameSounds;\n"
                                         "ALTER TABLE tbMaster DROP COLUMN LastNameSound;\n"
                                         "ALTER TABLE tbMaster DROP COLUMN FirstNameSound;"));
            runScript(sounds);
        }
        if (!hasColumn(QStringLiteral("tbMaster"), QStringLiteral("LastKey"))) {
            runScript(masterKeys);
            runScript(schemaScript(QStringLiteral("all_qualified_rebuild.sql")));
        }
        if (!hasColumn(QStringLiteral("tbMembers"), QStringLiteral("LastKey")))
            runScript(memberKeys);
        if (!hasCountedVisits())
            runScript(countedVisits);
        runScript(QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // Statements prepared before the change are prepared again on their next use.
    m_cache.clear();
}

// The sound keys of tbMaster are written by the program, not by the file: two temporary triggers
// of this connection work them out whenever a patient's row or names are written here, so every
// writer of the program (registration, training data, an update) keeps them right without
// knowing of them. Rows another tool wrote, or whose names it changed, have none (NULL) until
// this runs on opening the file; finding them reads one entry of ixMasterNameSounds.
void EmbeddedConnection::keepNameSounds()
{
    static const QString keep = QStringLiteral("WHEN NEW.LastNameSound IS NOT kn_sound_key(NEW.LastName) OR "
                                               "NEW.FirstNameSound IS NOT kn_sound_key(NEW.FirstName)\n"
                                               "BEGIN\n"
                                               "    UPDATE tbMaster SET LastNameSound = kn_sound_key(NEW.LastName), "
                                               "FirstNameSound = kn_sound_key(NEW.FirstName)\n"
                                               "    WHERE HospNum = NEW.HospNum;\n"
                                               "END;\n");
    runScript(
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS trMasterNameSoundsInsert AFTER INSERT ON main.tbMaster\n")
        + keep
        + QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS trMasterNameSoundsUpdate\n"
                         "AFTER UPDATE OF LastName, FirstName, LastNameSound, FirstNameSound ON main.tbMaster\n")
        + keep);
    if (query(QStringLiteral("SELECT EXISTS (SELECT 1 FROM tbMaster WHERE LastNameSound IS NULL)")).field(0).toInt()) {
        try {
            runScript(QStringLiteral("BEGIN IMMEDIATE;\n"
                                     "UPDATE tbMaster SET LastNameSound = kn_sound_key(LastName), "
                                     "FirstNameSound = kn_sound_key(FirstName) WHERE LastNameSound IS NULL;\n"
                                     "COMMIT;"));
        } catch (const DbError& e) {
            if (!sqlite3_get_autocommit(m_db))
                sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            // Another workstation writing now: the next opening works them out.
            if (e.number() != err::Busy)
                throw;
        }
    }
}

QString EmbeddedConnection::schemaScript(const QString& fileName)
{
    return readResource(QStringLiteral(":/db/schema/") + fileName);
}

void EmbeddedConnection::addSecurityIndexes()
{
    // Employee codes are what the ledger and the member rows record: one account each. An older
    // database may hold two accounts with one code; it keeps working (the accounts' own check
    // refuses new ones) until the administrator has mended them.
    try {
        runScript(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ixKinmoraUsersEmployeeCode "
                                 "ON tbKinmoraUsers (EmployeeCode COLLATE NOCASE)"));
    } catch (const DbError&) {
        if (!sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

QString EmbeddedConnection::check(const QString& pragma)
{
    if (const QString problem = filepair::mismatch(m_path, filepair::value(m_db, "main", filepair::PairId),
            inventoryPath(m_path), filepair::value(m_db, "inventory", filepair::PairId));
        !problem.isEmpty())
        return problem;
    for (const QString& schema : { QStringLiteral("main"), QStringLiteral("inventory") }) {
        Recordset r;
        try {
            r = runSql(QStringLiteral("PRAGMA %1.%2(5)").arg(schema, pragma), {});
        } catch (const DbError& e) {
            if (e.number() == err::Busy || e.number() == err::Timeout)
                throw;
            return QStringLiteral("%1: %2").arg(
                schema == QLatin1String("main") ? m_path : inventoryPath(m_path), e.description());
        }
        QStringList problems;
        for (const QVariantList& row : r.rows())
            if (row.value(0).toString() != QLatin1String("ok"))
                problems << row.value(0).toString();
        if (!problems.isEmpty())
            return QStringLiteral("%1: %2").arg(
                schema == QLatin1String("main") ? m_path : inventoryPath(m_path), problems.join(QStringLiteral("; ")));
    }
    return {};
}

QString EmbeddedConnection::signOnCheck()
{
    // A file cut short or not a database at all has failed already, as it opened (SQLite
    // compares the file with its header and reads the schema). The tables sign-on reads and
    // writes are checked whole, with their indexes: a few pages.
    for (const char* table : { "tbKinmoraUsers", "tbKinmoraUserState", "tbKinmoraSignOnFailures" }) {
        Recordset r;
        try {
            r = runSql(QStringLiteral("PRAGMA main.quick_check(%1)").arg(QLatin1String(table)), {});
        } catch (const DbError& e) {
            if (e.number() == err::Busy || e.number() == err::Timeout || e.number() == err::Cancelled)
                throw;
            return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_path), e.description());
        }
        if (r.recordCount() > 0 && r.rows().first().value(0).toString() != QLatin1String("ok"))
            return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_path), r.rows().first().value(0).toString());
    }
    return {};
}

void EmbeddedConnection::checkInBackground()
{
    m_fileCheck->start(m_path);
}

QString EmbeddedConnection::damagedText() const
{
    return QStringLiteral(
        "The hospital database %1 is damaged (%2). Nothing more is saved to it. Ask the administrator "
        "to run \"kinmora-admin check\" and to restore the last backup.")
        .arg(QDir::toNativeSeparators(m_path), m_fileCheck->damage());
}

void EmbeddedConnection::requireWritable()
{
    FileCheck::State state = m_fileCheck->state();
    if (state == FileCheck::State::Running) {
        // Held as a wait for another workstation's lock is: the progress window watching the
        // connection keeps painting, and its Cancel ends the wait.
        bool cancelled = false;
        state = m_fileCheck->wait(m_busyTimeoutMs, [this, &cancelled] {
            cancelled = m_statementProgress && !m_statementProgress();
            return !cancelled;
        });
        if (cancelled && state == FileCheck::State::Running)
            throw DbError(err::Cancelled, QStringLiteral("Operation cancelled by user."));
    }
    if (state == FileCheck::State::Damaged)
        throw DbError(err::DatabaseDamaged, damagedText());
    if (state == FileCheck::State::Running)
        throw DbError(err::StillChecking,
            QStringLiteral("The hospital database is still being checked for damage, as it is after every sign-on "
                           "(a large file takes a minute or more); nothing was changed. Try again in a moment."));
}

void EmbeddedConnection::whenWritable(std::function<void()> write)
{
    switch (m_fileCheck->state()) {
    case FileCheck::State::Running:
        m_deferred.push_back(std::move(write));
        return;
    case FileCheck::State::Damaged:
        return;
    case FileCheck::State::NotStarted:
    case FileCheck::State::Sound:
        write();
        return;
    }
}

void EmbeddedConnection::runDeferred()
{
    if (m_deferred.empty() || inTransaction())
        return;
    const FileCheck::State state = m_fileCheck->state();
    if (state == FileCheck::State::Damaged)
        m_deferred.clear();
    if (state != FileCheck::State::Sound)
        return;
    std::vector<std::function<void()>> writes;
    writes.swap(m_deferred);
    for (const auto& write : writes)
        write();
}

void EmbeddedConnection::setBusyTimeout(int milliseconds)
{
    m_busyTimeoutMs = milliseconds;
}

// SQLite's busy handler on the shared connection: waits for another workstation's write to end,
// up to the busy time-out, in short sleeps; between them whoever watches the connection (a
// progress window: it keeps painting, and its Cancel ends the wait) is asked as during a long
// statement.
int EmbeddedConnection::busyWait(void* self, int count)
{
    auto& c = *static_cast<EmbeddedConnection*>(self);
    if (count == 0)
        c.m_busySince = nowMs();
    if (c.m_busyTimeoutMs <= 0 || nowMs() - c.m_busySince >= c.m_busyTimeoutMs)
        return 0;
    if (c.m_statementProgress && !c.m_statementProgress()) {
        c.m_watch.cancelled = true;
        return 0;
    }
    sqlite3_sleep(count < 10 ? 5 : 25);
    return 1;
}

QString EmbeddedConnection::connectionString() const
{
    return QStringLiteral("Driver=Kinmora Embedded;Server=(local);Database=%1;").arg(m_path);
}

// A statement, or a wait for another workstation's write, that the watcher (a progress window's
// Cancel) stopped is a cancel, whatever SQLite answered.
void EmbeddedConnection::throwIfCancelled(int rc)
{
    if ((rc == SQLITE_INTERRUPT || rc == SQLITE_BUSY) && m_watch.cancelled) {
        m_watch.cancelled = false;
        throw DbError(err::Cancelled, QStringLiteral("Operation cancelled by user."));
    }
}

void EmbeddedConnection::fail(int rc, const QString& context)
{
    throwIfCancelled(rc);
    // A statement that met a damaged page stops every write from now on, as the check would.
    if (rc == SQLITE_CORRUPT)
        m_fileCheck->markDamaged(
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_path), QString::fromUtf8(sqlite3_errmsg(m_db))));
    throwError(m_db, rc, context);
}

void EmbeddedConnection::runScript(const QString& sql)
{
    char* error = nullptr;
    const QByteArray script = sql.toUtf8();
    const int rc = sqlite3_exec(m_db, script.constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString msg = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_free(error);
        // BEGIN IMMEDIATE, COMMIT and the pragmas meet a busy database like any statement does.
        throwIfCancelled(rc);
        throwCode(rc, msg, {});
    }
}

SqliteStatements& EmbeddedConnection::prepared(const QString& key, const QString& sql)
{
    auto it = m_cache.find(key);
    if (it != m_cache.end())
        return it->second;
    return m_cache.emplace(key, prepareAll(m_db, sql, SQLITE_PREPARE_PERSISTENT, QStringLiteral("In %1").arg(key)))
        .first->second;
}

Recordset EmbeddedConnection::runStatements(const SqliteStatements& statements, const QString& procedureName,
    const QHash<QString, QVariant>& named, bool writes)
{
    // A call runs as a whole or not at all: inside the caller's transaction as a savepoint,
    // otherwise in a transaction of its own (taken at once for writers, so concurrent writers queue).
    const bool savepoint = inTransaction();
    const bool ownTransaction = !savepoint && (writes || statements.size() > 1);
    if (writes)
        requireWritable();
    // What waited for the check goes in first, in the order it came.
    if (!savepoint && !m_deferred.empty())
        runDeferred();
    if (savepoint)
        runScript(QStringLiteral("SAVEPOINT kn_call"));
    else if (ownTransaction) {
        runScript(writes ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
        if (writes)
            checkNotReplaced();
    }
    m_watch.deadline = m_commandTimeout > 0 ? nowMs() + qint64(m_commandTimeout) * 1000 : 0;
    m_watch.ask = m_statementProgress;
    m_watch.cancelled = false;

    Recordset result;
    try {
        for (const SqliteStatement& owned : statements) {
            sqlite3_stmt* stmt = owned.get();
            bindNamed(stmt, named, procedureName);
            const int columns = sqlite3_column_count(stmt);
            QList<QVariantList> rows;
            int rc;
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
                rows.append(readRow(stmt, columns));
            if (rc != SQLITE_DONE) {
                sqlite3_reset(stmt);
                fail(rc);
            }
            sqlite3_reset(stmt);
            if (columns > 0 && !isCheck(stmt))
                result = Recordset(columnNames(stmt), std::move(rows));
        }
    } catch (...) {
        m_watch.deadline = 0;
        m_watch.ask = {};
        if (savepoint)
            sqlite3_exec(m_db, "ROLLBACK TO kn_call; RELEASE kn_call;", nullptr, nullptr, nullptr);
        else if (ownTransaction)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    m_watch.deadline = 0;
    m_watch.ask = {};
    if (savepoint) {
        runScript(QStringLiteral("RELEASE kn_call"));
    } else if (ownTransaction) {
        try {
            runScript(QStringLiteral("COMMIT"));
        } catch (...) {
            // A COMMIT that fails (a deferred constraint, a busy file) leaves the transaction open:
            // the call did not happen, and the connection goes back to autocommit.
            if (!sqlite3_get_autocommit(m_db))
                sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
    return result;
}

Recordset EmbeddedConnection::runSql(const QString& sql, const QVariantList& values)
{
    const SqliteStatements& statements = prepared(QStringLiteral("sql:") + sql, sql);
    QHash<QString, QVariant> named;
    for (int i = 0; i < values.size(); ++i)
        named.insert(QString::number(i + 1), values[i]);
    bool writes = false;
    for (const SqliteStatement& s : statements)
        writes = writes || !sqlite3_stmt_readonly(s.get());
    return runStatements(statements, QStringLiteral("a statement"), named, writes);
}

Recordset EmbeddedConnection::query(const QString& sql, const QVariantList& values)
{
    return runSql(sql, values);
}

void EmbeddedConnection::exec(const QString& sql, const QVariantList& values)
{
    runSql(sql, values);
}

void EmbeddedConnection::checkDatabase(const Statement& s, const QString& expected) const
{
    const bool dbOk = s.database().isEmpty() || s.database().compare(expected, Qt::CaseInsensitive) == 0;
    const bool ownerOk = s.owner().isEmpty() || sameName(s.owner(), "dbo");
    if (!dbOk || !ownerOk)
        throw DbError(err::InvalidObject, QStringLiteral("Invalid object name '%1'.").arg(s.object()));
}

const Procedure& EmbeddedConnection::resolveProcedure(const Statement& s, QHash<QString, QVariant>& named) const
{
    const Procedure* p = m_catalog.find(s.name());
    const QString database = s.database().isEmpty() ? QStringLiteral("patient_data") : s.database().toLower();
    if (database != QLatin1String("patient_data") && database != QLatin1String("inventory"))
        throw DbError(err::NoSuchDatabase,
            QStringLiteral("Database '%1' does not exist. Make sure that the name is entered correctly.")
                .arg(s.database()));
    if (!p || p->database != database || !(s.owner().isEmpty() || sameName(s.owner(), "dbo")))
        throw DbError(err::NoSuchProcedure, QStringLiteral("Could not find stored procedure '%1'.").arg(s.object()));

    const QList<Argument>& args = s.arguments();
    if (args.size() > p->parameters.size())
        throw DbError(err::TooManyArguments,
            QStringLiteral("Procedure or function %1 has too many arguments specified.").arg(p->name));
    for (int i = 0; i < p->parameters.size(); ++i) {
        const Procedure::Parameter& param = p->parameters[i];
        QVariant value;
        if (i < args.size() && args[i].kind != Argument::Kind::Empty) {
            value = args[i].kind == Argument::Kind::Number ? QVariant(args[i].value.toLongLong())
                                                           : QVariant(args[i].value);
        } else if (param.hasDefault) {
            value = param.defaultValue;
        } else {
            throw DbError(err::MissingParameter,
                QStringLiteral("Procedure or function '%1' expects parameter '@%2', which was not supplied.")
                    .arg(p->name, param.name));
        }
        named.insert(param.name.toLower(), value);
    }
    return *p;
}

bool EmbeddedConnection::writes(const Procedure& p)
{
    bool writes = false;
    for (const SqliteStatement& st : prepared(QStringLiteral("proc:") + p.name, p.sql))
        writes = writes || !sqlite3_stmt_readonly(st.get());
    return writes;
}

Recordset EmbeddedConnection::runProcedure(const Statement& s)
{
    QHash<QString, QVariant> named;
    const Procedure& p = resolveProcedure(s, named);
    const bool writing = writes(p);
    return runStatements(prepared(QStringLiteral("proc:") + p.name, p.sql), p.name, named, writing);
}

std::unique_ptr<RowCursor> EmbeddedConnection::openCursor(const Statement& statement)
{
    // A procedure that writes cannot run on a read-only handle, and inside the caller's transaction
    // only this connection sees its changes: those (and the small plain statements) read whole.
    if (statement.isNull() || statement.kind() != Statement::Kind::Call || inTransaction())
        return Connection::openCursor(statement);
    QHash<QString, QVariant> named;
    const Procedure& p = resolveProcedure(statement, named);
    if (writes(p))
        return Connection::openCursor(statement);
    auto cursor = std::make_unique<EmbeddedCursor>(m_commandTimeout, m_readers);
    cursor->start(m_path, p.sql, p.name, named);
    return cursor;
}

Recordset EmbeddedConnection::runQuery(const Statement& s)
{
    const QStringList v = s.values();
    switch (s.query()) {
    case Statement::Query::HospitalInfo:
        checkDatabase(s, QStringLiteral("patient_data"));
        return runSql(QStringLiteral("SELECT *, kn_now() AS CurDate FROM main.tbHospitalInfo"), {});
    case Statement::Query::CardNumber:
        checkDatabase(s, QStringLiteral("patient_data"));
        return runSql(
            QStringLiteral("SELECT IFNULL(CardNumber, '') AS CardNumber FROM main.tbMaster WHERE HospNum = ?1"),
            { v.value(0) });
    case Statement::Query::GiveCardNumber:
        checkDatabase(s, QStringLiteral("patient_data"));
        return runSql(
            QStringLiteral("UPDATE main.tbMaster SET CardNumber = HospNum WHERE HospNum = ?1"), { v.value(0) });
    case Statement::Query::HospNumByNames:
        checkDatabase(s, QStringLiteral("patient_data"));
        // Trailing blanks do not count, as in the server's comparison of texts: the names are stored
        // trimmed, and a window may send them as typed ("VILLANUEVA ", a blank middle name " ").
        return runSql(QStringLiteral("SELECT HospNum FROM main.tbMaster WHERE LastName = rtrim(?1, ' ') AND "
                                     "FirstName = rtrim(?2, ' ') AND MiddleName = rtrim(?3, ' ')"),
            { v.value(0), v.value(1), v.value(2) });
    case Statement::Query::IdNumber: {
        // The scalar function is a one-row procedure; its value is read as "idnum".
        Recordset r = runProcedure(s);
        QStringList columns = r.columns();
        if (!columns.isEmpty())
            columns[0] = QStringLiteral("idnum");
        QList<QVariantList> rows = r.rows();
        if (rows.isEmpty())
            rows.append(QVariantList { QVariant() });
        return Recordset(columns.isEmpty() ? QStringList { QStringLiteral("idnum") } : columns, rows);
    }
    case Statement::Query::None:
        break;
    }
    throw DbError(err::SyntaxError, QStringLiteral("Incorrect syntax near '%1'.").arg(s.object()));
}

Recordset EmbeddedConnection::run(const Statement& s)
{
    if (s.isNull())
        throw DbError(err::SyntaxError, QStringLiteral("Incorrect syntax near ''."));
    switch (s.kind()) {
    case Statement::Kind::Call:
        return runProcedure(s);
    case Statement::Kind::Query:
        return runQuery(s);
    case Statement::Kind::Table: {
        const QString database = s.database().isEmpty() ? QStringLiteral("patient_data") : s.database().toLower();
        const QString schema
            = database == QLatin1String("inventory") ? QStringLiteral("inventory") : QStringLiteral("main");
        if (database != QLatin1String("patient_data") && database != QLatin1String("inventory"))
            throw DbError(err::InvalidObject, QStringLiteral("Invalid object name '%1'.").arg(s.object()));
        Recordset found = runSql(QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type IN ('table','view') AND "
                                                "name = ?1 COLLATE NOCASE")
                                     .arg(schema),
            { s.name() });
        if (found.recordCount() == 0)
            throw DbError(err::InvalidObject, QStringLiteral("Invalid object name '%1'.").arg(s.object()));
        // The name was checked against the schema above, so it can stand in the SQL text.
        return runSql(QStringLiteral("SELECT * FROM %1.\"%2\"").arg(schema, found.text(QStringLiteral("name"))), {});
    }
    }
    return {};
}

void EmbeddedConnection::execute(const Statement& statement)
{
    run(statement);
}

Recordset EmbeddedConnection::open(const Statement& statement)
{
    return run(statement);
}

void EmbeddedConnection::sendBegin()
{
    requireWritable();
    if (!m_deferred.empty())
        runDeferred();
    runScript(QStringLiteral("BEGIN IMMEDIATE"));
    checkNotReplaced();
}

// Both files carry one pair id; a file of an older version without it gets its partner's (or,
// when neither has one, a new one). Two different ids are refused: the files are not one database.
void EmbeddedConnection::checkPair()
{
    const QString inventory = inventoryPath(m_path);
    QString mainId = filepair::value(m_db, "main", filepair::PairId);
    QString inventoryId = filepair::value(m_db, "inventory", filepair::PairId);
    if (const QString problem = filepair::mismatch(m_path, mainId, inventory, inventoryId); !problem.isEmpty())
        throw DbError(err::DatabaseDamaged, problem + QLatin1Char('.'));
    if (mainId.isEmpty() || inventoryId.isEmpty()) {
        const QString id = !mainId.isEmpty() ? mainId : !inventoryId.isEmpty() ? inventoryId : filepair::newId();
        if (inventoryId.isEmpty())
            filepair::setValue(m_db, "inventory", filepair::PairId, id);
        if (mainId.isEmpty())
            filepair::setValue(m_db, "main", filepair::PairId, id);
        mainId = id;
    }
    m_pairId = mainId;
}

void EmbeddedConnection::filesRestored()
{
    m_cache.clear();
    m_pairId = filepair::value(m_db, "main", filepair::PairId);
}

// Inside a write transaction (the files' write locks held): the files are still those this
// connection opened. After a restore by another program they are not; nothing is written then.
void EmbeddedConnection::checkNotReplaced()
{
    if (m_pairId.isEmpty())
        return;
    const QString mainId = filepair::value(m_db, "main", filepair::PairId);
    const QString inventoryId = filepair::value(m_db, "inventory", filepair::PairId);
    if (mainId == m_pairId && inventoryId == m_pairId)
        return;
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw DbError(err::DatabaseReplaced,
        QStringLiteral("The hospital database %1 was replaced (restored from a backup) while this program had it "
                       "open; nothing was saved. Sign on again to work with the restored files.")
            .arg(m_path));
}

void EmbeddedConnection::sendCommit()
{
    // Damage found while the transaction ran: what it wrote is not kept.
    if (m_fileCheck->state() == FileCheck::State::Damaged) {
        sendRollback();
        requireWritable();
    }
    runScript(QStringLiteral("COMMIT"));
    if (m_auditAnchorId > 0) {
        audit::guard::storeAnchor(m_path, { m_auditAnchorId, m_auditAnchorHash, m_pairId });
        m_auditAnchorId = 0;
    }
}

void EmbeddedConnection::sendRollback()
{
    m_auditAnchorId = 0;
    // SQLite ends the transaction itself on some failures (a full disk, an I/O error): then there
    // is nothing left to roll back.
    if (sqlite3_get_autocommit(m_db))
        return;
    runScript(QStringLiteral("ROLLBACK"));
}

} // namespace kinmora
