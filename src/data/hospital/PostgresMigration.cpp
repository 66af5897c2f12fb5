#include "data/hospital/PostgresMigration.h"

#include "data/DbError.h"
#include "data/EmbeddedConnection.h"
#include "data/PostgresAccounts.h"
#include "data/PostgresConnection.h"
#include "data/Users.h"
#include "data/hospital/PostgresSetup.h"

#include <QCryptographicHash>
#include <QLocale>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace kinmora {

namespace {

// What `init` writes into a new server database: a database that holds rows in these tables only
// has no hospital yet.
const QStringList kInitTables = { QStringLiteral("tbschemasteps"), QStringLiteral("tbsequences"),
    QStringLiteral("tbhospitalinfo"), QStringLiteral("tbzipcodes"), QStringLiteral("tbreligions"),
    QStringLiteral("tbnationalities"), QStringLiteral("tbcompanies"), QStringLiteral("tbauditanchor") };

// Tables of the files that are not copied row by row.
const QStringList kAccountTables = { QStringLiteral("tbkinmorausers"), QStringLiteral("tbkinmorauserstate"),
    QStringLiteral("tbkinmorasignonfailures") };
const QString kAllQualified = QStringLiteral("tballqualified"); // kept by the server's triggers, made afresh
const QString kFileIdentity = QStringLiteral("tbkinmorafiles"); // which two files belong together
const QStringList kCardPrintJournal = { QStringLiteral("tbcardprints"), QStringLiteral("tbcardprintledger") };

struct TargetColumn
{
    QString name;
    bool generated = false;
    bool identity = false;
};

QList<TargetColumn> targetColumns(PostgresConnection& db, const QString& schema, const QString& table)
{
    const Recordset r = db.query(
        QStringLiteral(
            "SELECT column_name, is_generated <> 'NEVER', is_identity = 'YES' FROM information_schema.columns "
            "WHERE table_schema = ?1 AND table_name = ?2 ORDER BY ordinal_position"),
        { schema, table });
    QList<TargetColumn> out;
    for (const QVariantList& row : r.rows())
        out.append({ row.value(0).toString(), row.value(1).toBool(), row.value(2).toBool() });
    return out;
}

// The one text both sides make of a value for the checksum: NULL as a character no value holds,
// numbers as their shortest exact decimal (as PostgreSQL prints a double precision), texts as they are.
QString canonical(sqlite3_stmt* stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        return QString(QChar(30));
    case SQLITE_INTEGER:
        return QString::number(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT:
        return QString::number(sqlite3_column_double(stmt, column), 'g', QLocale::FloatingPointShortest);
    default:
        return QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)), sqlite3_column_bytes(stmt, column));
    }
}

// A row's part of the checksum: the first 60 bits of the MD5 of its values' texts (separated by
// a character no value holds). The table's checksum is the sum over its rows, which does not
// depend on the order the rows come in.
quint64 rowHash(const QString& text)
{
    const QByteArray md5 = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex();
    return md5.left(15).toULongLong(nullptr, 16);
}

QString decimal(unsigned __int128 value)
{
    if (value == 0)
        return QStringLiteral("0");
    QString out;
    while (value > 0) {
        out.prepend(QChar(u'0' + int(value % 10)));
        value /= 10;
    }
    return out;
}

// The same checksum made by the server over what it stored.
QString serverChecksum(PostgresConnection& db, const QString& table, const QStringList& columns, qint64* rows)
{
    QStringList parts;
    for (const QString& c : columns)
        parts << QStringLiteral("coalesce(\"%1\"::text, chr(30))").arg(c);
    const Recordset r = db.query(QStringLiteral(
        "SELECT count(*), coalesce(sum(('x' || substr(md5(concat_ws(chr(31), %1)), 1, 15))::bit(60)::bigint), "
        "0)::text FROM %2")
                                     .arg(parts.join(QStringLiteral(", ")), table));
    *rows = r.field(0).toLongLong();
    return r.field(1).toString();
}

class SourceStatement
{
public:
    SourceStatement(sqlite3* db, const QString& sql)
    {
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &m_stmt, nullptr) != SQLITE_OK)
            throw DbError(err::Engine,
                QStringLiteral("Cannot read the hospital database: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
        m_db = db;
    }
    ~SourceStatement() { sqlite3_finalize(m_stmt); }
    SourceStatement(const SourceStatement&) = delete;
    SourceStatement& operator=(const SourceStatement&) = delete;
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw DbError(err::Engine,
            QStringLiteral("Cannot read the hospital database: %1").arg(QString::fromUtf8(sqlite3_errmsg(m_db))));
    }
    sqlite3_stmt* get() const { return m_stmt; }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

void runOn(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : "");
        sqlite3_free(error);
        throw DbError(err::Engine, QStringLiteral("Cannot read the hospital database: %1").arg(message));
    }
}

qint64 countWhere(sqlite3* db, const QString& sql)
{
    SourceStatement s(db, sql);
    return s.step() ? sqlite3_column_int64(s.get(), 0) : 0;
}

// A value's text in PostgreSQL's COPY text form: the checksum's text with backslash, tab and line
// ends escaped.
void appendCopyField(QByteArray& line, const QByteArray& text)
{
    for (const char c : text) {
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '\t':
            line += "\\t";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        default:
            line += c;
        }
    }
}

// COPY ... FROM STDIN on the server connection, inside the migration's transaction: the rows go as
// data, never as SQL text. Ended unfinished (an error while reading the file), the server drops
// what it received and the transaction fails.
class CopyIn
{
public:
    CopyIn(PGconn* conn, const QString& sql)
        : m_conn(conn)
    {
        PGresult* r = PQexec(conn, sql.toUtf8().constData());
        const bool ready = r && PQresultStatus(r) == PGRES_COPY_IN;
        if (!ready) {
            const DbError e = errorOf(r);
            PQclear(r);
            while (PGresult* more = PQgetResult(conn))
                PQclear(more);
            m_ended = true;
            throw e;
        }
        PQclear(r);
    }
    ~CopyIn()
    {
        if (!m_ended) {
            PQputCopyEnd(m_conn, "the copy was stopped");
            while (PGresult* r = PQgetResult(m_conn))
                PQclear(r);
        }
    }
    CopyIn(const CopyIn&) = delete;
    CopyIn& operator=(const CopyIn&) = delete;

    void append(const QByteArray& line)
    {
        m_buffer += line;
        if (m_buffer.size() >= (1 << 20))
            send();
    }
    void finish()
    {
        send();
        m_ended = true;
        if (PQputCopyEnd(m_conn, nullptr) != 1)
            throw errorOf(nullptr);
        PGresult* failed = nullptr;
        while (PGresult* r = PQgetResult(m_conn)) {
            if (PQresultStatus(r) != PGRES_COMMAND_OK && !failed)
                failed = r;
            else
                PQclear(r);
        }
        if (failed) {
            const DbError e = errorOf(failed);
            PQclear(failed);
            throw e;
        }
    }

private:
    void send()
    {
        if (!m_buffer.isEmpty() && PQputCopyData(m_conn, m_buffer.constData(), int(m_buffer.size())) != 1)
            throw errorOf(nullptr);
        m_buffer.clear();
    }
    DbError errorOf(PGresult* r) const
    {
        const QString state = r ? QString::fromUtf8(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QString();
        QString message = r ? QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)) : QString();
        if (message.isEmpty())
            message = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
        return PostgresConnection::toDbError(state, message, PQstatus(m_conn) != CONNECTION_OK);
    }

    PGconn* m_conn;
    QByteArray m_buffer;
    bool m_ended = false;
};

// One table of the files as it went to the server: what the file held, and the server's columns
// it went into (their checksum is taken once every table is in).
struct CopiedTable
{
    MigratedTable file;
    QStringList columns;
};

// The file's columns of a table, matched by name to the server's.
struct ColumnMatch
{
    QStringList source; // the file's names, in the file's order
    QStringList copied; // the server's columns they go into
    QStringList identity; // those of them the server numbers
};

// The file's columns, matched by name. A column the server derives (a name key) is made there;
// a column the server lacks may only be one that holds nothing.
ColumnMatch matchColumns(sqlite3* source, const QString& sourceSchema, const QString& sourceName,
    const QList<TargetColumn>& targetCols, const QString& targetTable)
{
    ColumnMatch columns;
    SourceStatement info(
        source, QStringLiteral("SELECT name FROM pragma_table_info('%1', '%2')").arg(sourceName, sourceSchema));
    while (info.step()) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0)));
        const auto match = std::find_if(
            targetCols.begin(), targetCols.end(), [&](const TargetColumn& c) { return c.name == name.toLower(); });
        if (match == targetCols.end()) {
            const qint64 used = countWhere(source,
                QStringLiteral("SELECT count(*) FROM %1.\"%2\" WHERE \"%3\" IS NOT NULL AND \"%3\" <> ''")
                    .arg(sourceSchema, sourceName, name));
            if (used > 0)
                throw DbError(err::InvalidColumn,
                    QStringLiteral("The server's table %1 has no column for %2.%3, which holds values in %4 rows; "
                                   "bring the server up to date (kinmora-admin --server ... init) and try again.")
                        .arg(targetTable, sourceName, name)
                        .arg(used));
            continue;
        }
        if (match->generated)
            continue;
        columns.source << name;
        columns.copied << match->name;
        if (match->identity)
            columns.identity << match->name;
    }
    return columns;
}

// The file's rows in its order into the server's table named in `result`, counted and summed as
// they are read.
void copyRows(sqlite3* source, const QString& sourceSchema, const QString& sourceName, const ColumnMatch& columns,
    PostgresConnection& target, CopiedTable& result)
{
    QStringList quotedSource;
    for (const QString& c : columns.source)
        quotedSource << QStringLiteral("\"%1\"").arg(c);
    SourceStatement rows(source,
        QStringLiteral("SELECT %1 FROM %2.\"%3\" ORDER BY rowid")
            .arg(quotedSource.join(QStringLiteral(", ")), sourceSchema, sourceName));
    unsigned __int128 sum = 0;
    {
        CopyIn copy(target.handle(),
            QStringLiteral("COPY %1 (%2) FROM STDIN")
                .arg(result.file.table, columns.copied.join(QStringLiteral(", "))));
        QByteArray text, line;
        while (rows.step()) {
            text.clear();
            line.clear();
            for (int c = 0; c < columns.copied.size(); ++c) {
                if (c > 0) {
                    text += char(31);
                    line += '\t';
                }
                const QByteArray value = canonical(rows.get(), c).toUtf8();
                text += value;
                if (sqlite3_column_type(rows.get(), c) == SQLITE_NULL)
                    line += "\\N";
                else
                    appendCopyField(line, value);
            }
            line += '\n';
            sum += rowHash(text);
            ++result.file.rows;
            copy.append(line);
        }
        copy.finish();
    }
    result.file.checksum = decimal(sum);
}

// The server's numbering of such a table goes on after the highest number copied.
void continueNumbering(PostgresConnection& target, const QString& targetTable, const QStringList& identity)
{
    for (const QString& c : identity)
        target.query(
            QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), coalesce(max(%2), 0) + 1, false) FROM %1")
                .arg(targetTable, c));
}

// One table of the files into its table on the server, in the file's order (the family lists'
// entries come back in it), counted and summed as it is read.
CopiedTable copyTable(sqlite3* source, const QString& sourceSchema, const QString& sourceName,
    PostgresConnection& target, const QString& targetSchema)
{
    const QString table = sourceName.toLower();
    const QString targetTable = QStringLiteral("%1.%2").arg(targetSchema, table);
    const QList<TargetColumn> targetCols = targetColumns(target, targetSchema, table);
    if (targetCols.isEmpty())
        throw DbError(err::InvalidObject,
            QStringLiteral("The server database has no table %1 for the file's %2.").arg(targetTable, sourceName));
    const ColumnMatch columns = matchColumns(source, sourceSchema, sourceName, targetCols, targetTable);
    CopiedTable result;
    result.file.table = targetTable;
    result.columns = columns.copied;
    copyRows(source, sourceSchema, sourceName, columns, target, result);
    continueNumbering(target, targetTable, columns.identity);
    return result;
}

// What the server stored of a table, compared with what the file held.
void compareWithFile(PostgresConnection& target, const CopiedTable& t)
{
    qint64 stored = 0;
    const QString serverSum = serverChecksum(target, t.file.table, t.columns, &stored);
    if (stored != t.file.rows || serverSum != t.file.checksum)
        throw DbError(err::Engine,
            QStringLiteral(
                "The copy of %1 does not match the file: %2 rows (checksum %3) in the file, %4 rows (checksum "
                "%5) on the server.")
                .arg(t.file.table)
                .arg(t.file.rows)
                .arg(t.file.checksum)
                .arg(stored)
                .arg(serverSum));
}

// The triggers that keep the server's own lists (the members' name keys, the All Qualified list)
// fire once per row; during the copy they are off and their work is done once, in bulk, at the
// end. The indexes other than keys are made once after the rows are in, rather than kept up row
// by row. Both are changes inside the copy's transaction: a failed copy takes them back too.
const QStringList kKeptListFunctions = { QStringLiteral("tr_members_name_keys"),
    QStringLiteral("tr_master_member_keys"), QStringLiteral("tr_recount_qualified"),
    QStringLiteral("tr_count_new_admissions"), QStringLiteral("tr_count_new_charges") };

class BulkLoad
{
public:
    explicit BulkLoad(PostgresConnection& target)
        : m_target(target)
    {
        // The trail keeps its own triggers and indexes: each copied row is checked into the chain.
        const Recordset triggers = target.query(
            QStringLiteral("SELECT t.tgrelid::regclass::text, quote_ident(t.tgname) FROM pg_catalog.pg_trigger t "
                           "JOIN pg_catalog.pg_proc p ON p.oid = t.tgfoid "
                           "JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace "
                           "WHERE n.nspname = 'patient_data' AND p.proname = ANY (?1::text[]) "
                           "AND NOT t.tgisinternal AND t.tgenabled <> 'D' ORDER BY 1, 2"),
            { QStringLiteral("{%1}").arg(kKeptListFunctions.join(QLatin1Char(','))) });
        for (const QVariantList& row : triggers.rows()) {
            m_triggers.append({ row.value(0).toString(), row.value(1).toString() });
            target.exec(QStringLiteral("ALTER TABLE %1 DISABLE TRIGGER %2")
                            .arg(row.value(0).toString(), row.value(1).toString()));
        }
        const Recordset indexes = target.query(QStringLiteral(
            "SELECT i.indexrelid::regclass::text, pg_catalog.pg_get_indexdef(i.indexrelid) FROM pg_catalog.pg_index i "
            "JOIN pg_catalog.pg_class c ON c.oid = i.indrelid JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
            "WHERE n.nspname IN ('patient_data', 'inventory') AND c.relkind = 'r' AND c.relname <> 'tbaudittrail' "
            "AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_constraint k WHERE k.conindid = i.indexrelid) ORDER BY 1"));
        for (const QVariantList& row : indexes.rows()) {
            m_indexes << row.value(1).toString();
            target.exec(QStringLiteral("DROP INDEX %1").arg(row.value(0).toString()));
        }
    }

    // The indexes made, what the triggers would have done done once, and the triggers on again.
    void finish()
    {
        for (const QString& definition : m_indexes)
            m_target.exec(definition);
        // A member's name keys are his patient row's (as tr_members_name_keys makes them).
        m_target.exec(QStringLiteral(
            "UPDATE patient_data.tbmembers m SET lastkey = coalesce(p.lastkey, ''), "
            "firstkey = coalesce(p.firstkey, ''), middlekey = coalesce(p.middlekey, '') "
            "FROM patient_data.tbmembers o LEFT JOIN patient_data.tbmaster p ON p.hospnum = o.hospnum "
            "WHERE o.hospnum = m.hospnum AND (m.lastkey, m.firstkey, m.middlekey) "
            "IS DISTINCT FROM (coalesce(p.lastkey, ''), coalesce(p.firstkey, ''), coalesce(p.middlekey, ''))"));
        m_target.query(QStringLiteral("SELECT patient_data.kn_rebuild_all_qualified()"));
        for (const auto& [table, trigger] : m_triggers)
            m_target.exec(QStringLiteral("ALTER TABLE %1 ENABLE TRIGGER %2").arg(table, trigger));
    }

private:
    PostgresConnection& m_target;
    QList<std::pair<QString, QString>> m_triggers;
    QStringList m_indexes;
};

QStringList tablesOf(sqlite3* db, const QString& schema)
{
    SourceStatement s(db,
        QStringLiteral(
            "SELECT name FROM %1.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name")
            .arg(schema));
    QStringList out;
    while (s.step())
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
    return out;
}

} // namespace

QString whatTheServerHolds(PostgresConnection& target)
{
    const Recordset tables
        = target.query(QStringLiteral("SELECT table_schema || '.' || table_name FROM information_schema.tables WHERE "
                                      "table_schema IN ('patient_data', "
                                      "'inventory') AND table_type = 'BASE TABLE' ORDER BY 1"));
    QStringList used;
    for (const QVariantList& row : tables.rows()) {
        const QString name = row.value(0).toString();
        if (kInitTables.contains(name.section(QLatin1Char('.'), 1)))
            continue;
        if (!target.query(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(name)).eof())
            used << name;
    }
    return used.join(QStringLiteral(", "));
}

namespace {

// Each account becomes a login role: none may be taken by another role of the server already.
void refuseTakenRoles(PostgresConnection& target, const QList<users::Account>& accounts)
{
    for (const users::Account& a : accounts) {
        const QString role = serverusers::roleName(a.userId);
        if (!target.query(QStringLiteral("SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = ?1"), { role }).eof())
            throw DbError(err::DuplicateKey,
                QStringLiteral("The server already has a role named %1 (for the user %2); nothing was copied. Rename "
                               "or drop that role first.")
                    .arg(role, a.userId));
    }
}

// The file with its Inventory file attached, read-only, in one read transaction on both: the copy
// is one moment of the hospital, even while a desk goes on working.
SqliteDb openSnapshot(const EmbeddedConnection& source)
{
    SqliteDb file = EmbeddedConnection::openRawHandle(source.path(), SQLITE_OPEN_READONLY);
    sqlite3* h = file.get();
    sqlite3_stmt* attach = nullptr;
    sqlite3_prepare_v2(h, "ATTACH DATABASE ?1 AS inventory", -1, &attach, nullptr);
    const QByteArray inventory = EmbeddedConnection::inventoryPath(source.path()).toUtf8();
    sqlite3_bind_text(attach, 1, inventory.constData(), inventory.size(), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(attach);
    sqlite3_finalize(attach);
    if (rc != SQLITE_DONE)
        throw DbError(err::DatabaseFile, QStringLiteral("Cannot open the Inventory file of %1.").arg(source.path()));
    runOn(h, "BEGIN");
    return file;
}

// Inside the server's transaction: the database locked against another set-up or migration, still
// empty, and cleared of what `init` wrote.
void prepareTarget(PostgresConnection& target)
{
    // Nobody sets up or migrates into this database meanwhile.
    target.query(QStringLiteral("SELECT pg_advisory_xact_lock(4711250001)"));
    if (const QString held = whatTheServerHolds(target); !held.isEmpty())
        throw DbError(err::DatabaseFile,
            QStringLiteral("The server database already holds data (%1). Nothing was changed.").arg(held));
    // What `init` wrote (the default code lists, a hospital record, the number series) gives way to
    // the file's own.
    for (const QString& t : kInitTables)
        if (t != QLatin1String("tbschemasteps") && t != QLatin1String("tbauditanchor"))
            target.exec(QStringLiteral("DELETE FROM patient_data.%1").arg(t));

    target.exec(QStringLiteral("SET LOCAL maintenance_work_mem = '256MB'"));
}

// Every table of both files to the server, but the accounts, the file pairing and what the server
// rebuilds itself (named in `result`); a card print left unfinished stops the copy.
QList<CopiedTable> copyTables(sqlite3* h, const EmbeddedConnection& source, PostgresConnection& target,
    const std::function<void(const QString&)>& progress, MigrationResult& result)
{
    QList<CopiedTable> copied;
    const struct
    {
        QString sourceSchema;
        QString targetSchema;
    } schemas[] = { { QStringLiteral("main"), QStringLiteral("patient_data") },
        { QStringLiteral("inventory"), QStringLiteral("inventory") } };
    for (const auto& s : schemas) {
        for (const QString& name : tablesOf(h, s.sourceSchema)) {
            const QString lower = name.toLower();
            if (lower == kFileIdentity || kAccountTables.contains(lower))
                continue;
            if (lower == kAllQualified) {
                result.rebuilt << QStringLiteral("patient_data.tballqualified");
                continue;
            }
            if (kCardPrintJournal.contains(lower)) {
                if (countWhere(h, QStringLiteral("SELECT count(*) FROM %1.\"%2\"").arg(s.sourceSchema, name)) > 0)
                    throw DbError(err::DatabaseFile,
                        QStringLiteral("A card print was left unfinished in %1: open it once with the program (or "
                                       "kinmora-admin check) so that it is settled, then migrate.")
                            .arg(source.path()));
                continue;
            }
            if (progress)
                progress(QStringLiteral("%1.%2").arg(s.targetSchema, lower));
            copied << copyTable(h, s.sourceSchema, name, target, s.targetSchema);
        }
    }
    return copied;
}

// The planner's statistics now rather than when the server's own clean-up comes round: the first
// searches after the move are planned on them. Not needed for the data to be complete.
void analyzeTables(PostgresConnection& target, const QList<CopiedTable>& copied)
{
    for (const CopiedTable& t : copied) {
        try {
            target.exec(QStringLiteral("ANALYZE %1").arg(t.file.table));
        } catch (const DbError&) {
        }
    }
}

// The accounts, after the trail: their creation continues it. The first that fails stops them and
// is named in `result`.
void moveAccounts(PostgresConnection& target, const QList<users::Account>& accounts, MigrationResult& result)
{
    for (const users::Account& a : accounts) {
        try {
            MigratedAccount moved { a.userId, a.name, a.admin, a.disabled, serverusers::randomPassword(a.userId) };
            serverusers::addUser(
                target, users::User { a.userId, a.name, a.employeeCode, a.admin }, moved.oneTimePassword);
            if (a.disabled)
                serverusers::setDisabled(target, a.userId, true);
            serverusers::recordAccountChange(target,
                QStringLiteral("user add %1").arg(users::cleanIdentifier(a.userId)), 0,
                QStringLiteral("moved from the embedded database"));
            result.accounts << moved;
        } catch (const DbError& e) {
            result.accountProblem = QStringLiteral("%1: %2").arg(a.userId, e.description());
            break;
        }
    }
}

} // namespace

MigrationResult migrateToPostgres(
    EmbeddedConnection& source, PostgresConnection& target, const std::function<void(const QString&)>& progress)
{
    if (const QString held = whatTheServerHolds(target); !held.isEmpty())
        throw DbError(err::DatabaseFile,
            QStringLiteral("The server database already holds data (%1); a hospital is copied into an empty one "
                           "only. Nothing was changed.")
                .arg(held));
    const PostgresSchemaSummary schema = installPostgresSchema(target);
    const QList<users::Account> accounts = users::listUsers(source);
    refuseTakenRoles(target, accounts);
    SqliteDb file = openSnapshot(source);
    sqlite3* h = file.get();

    MigrationResult result;
    result.signOnPassword = schema.signOnPassword;
    TransactionGuard tx(target);
    prepareTarget(target);
    BulkLoad bulk(target);
    const QList<CopiedTable> copied = copyTables(h, source, target, progress, result);
    bulk.finish();
    // Count and checksum of every table, after everything the server did to the rows.
    for (const CopiedTable& t : copied) {
        compareWithFile(target, t);
        result.tables << t.file;
    }
    tx.commit();
    runOn(h, "COMMIT");
    analyzeTables(target, copied);
    moveAccounts(target, accounts, result);
    return result;
}

} // namespace kinmora
