/*
 * Marks the two files of one database as a pair: each file keeps ids in its own tbKinmoraFiles
 * table, named by schema on one SQLite handle. newId makes an id, setValue stores it under a name,
 * value reads it back, and mismatch compares what the two files hold and gives the message to show
 * when they differ.
 */
#include "data/FilePair.h"

#include "data/DbError.h"
#include "data/SqliteHandles.h"

#include <QRandomGenerator>

namespace kinmora::filepair {

// A 32-character lowercase hex id from the system's random source: four 32-bit words, each padded
// to eight digits, so 0x1a2b gives "00001a2b".
QString newId()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString id;
    for (quint32 w : words)
        id += QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));
    return id;
}

// The Value under NAME in SCHEMA's tbKinmoraFiles; "" when the table or the row is missing, so the
// caller cannot tell these cases apart.
QString value(sqlite3* db, const char* schema, const QString& name)
{
    const QByteArray sql = QByteArray("SELECT Value FROM ") + schema + ".tbKinmoraFiles WHERE Name = ?1";
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &raw, nullptr) != SQLITE_OK)
        return {}; // no table: a file made before the pair ids
    const SqliteStatement stmt(raw);
    const QByteArray n = name.toUtf8();
    sqlite3_bind_text(raw, 1, n.constData(), n.size(), SQLITE_TRANSIENT);
    if (sqlite3_step(raw) != SQLITE_ROW)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)));
}

void setValue(sqlite3* db, const char* schema, const QString& name, const QString& value)
{
    // The table is made on the first write, so a file without one gains it here.
    const QByteArray create = QByteArray("CREATE TABLE IF NOT EXISTS ") + schema
        + ".tbKinmoraFiles (Name TEXT PRIMARY KEY, Value TEXT NOT NULL)";
    char* error = nullptr;
    if (sqlite3_exec(db, create.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(error ? error : sqlite3_errmsg(db));
        sqlite3_free(error);
        throw DbError(err::Engine, QStringLiteral("Cannot mark the database files: %1").arg(msg));
    }
    // Name is the primary key: writing a name again replaces its value instead of failing.
    const QByteArray sql
        = QByteArray("INSERT OR REPLACE INTO ") + schema + ".tbKinmoraFiles (Name, Value) VALUES (?1, ?2)";
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &raw, nullptr) != SQLITE_OK)
        throw DbError(err::Engine,
            QStringLiteral("Cannot mark the database files: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
    const SqliteStatement stmt(raw);
    const QByteArray n = name.toUtf8();
    const QByteArray v = value.toUtf8();
    sqlite3_bind_text(raw, 1, n.constData(), n.size(), SQLITE_TRANSIENT);
    sqlite3_bind_text(raw, 2, v.constData(), v.size(), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(raw);
    // Busy or locked becomes DbError Busy with nothing written; any other failure becomes Engine.
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        throw DbError(err::Busy,
            QStringLiteral("The hospital database is busy (another workstation or a maintenance task is writing to "
                           "it); nothing was changed. Try again in a moment."));
    if (rc != SQLITE_DONE)
        throw DbError(err::Engine,
            QStringLiteral("Cannot mark the database files: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
}

QString mismatch(
    const QString& mainFile, const QString& mainId, const QString& inventoryFile, const QString& inventoryId)
{
    // An empty id on either side passes, so a file without an id is never refused; only two
    // different non-empty ids give the message.
    if (mainId.isEmpty() || inventoryId.isEmpty() || mainId == inventoryId)
        return {};
    return QStringLiteral("%1 and %2 do not belong together: they come from different databases or from different "
                          "backups. Restore both files of one backup")
        .arg(mainFile, inventoryFile);
}

} // namespace kinmora::filepair
