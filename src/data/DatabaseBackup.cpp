#include "data/DatabaseBackup.h"

#include "data/DbError.h"
#include "data/EmbeddedConnection.h"
#include "data/OutputGuard.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace kinmora::backup {

namespace {

SqliteDb openRaw(const QString& path, int flags)
{
    return EmbeddedConnection::openRawHandle(path, flags);
}

// Copies the schema `from` of one handle into the main schema of another, all pages at once.
void copy(sqlite3* source, const char* from, sqlite3* dest, const QString& what)
{
    sqlite3_backup* b = sqlite3_backup_init(dest, "main", source, from);
    if (!b)
        throw DbError(
            err::Engine, QStringLiteral("Cannot copy %1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(dest))));
    const int rc = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        throw DbError(err::Busy,
            QStringLiteral("The hospital database is busy (another workstation or a maintenance task is writing to "
                           "it); nothing was changed. Try again in a moment."));
    if (rc != SQLITE_DONE)
        throw DbError(
            err::Engine, QStringLiteral("Cannot copy %1: %2").arg(what, QString::fromUtf8(sqlite3_errstr(rc))));
}

QString firstValue(sqlite3* db, const char* sql)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(db));
    const SqliteStatement stmt(raw);
    QStringList lines;
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW)
        lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)));
    if (rc != SQLITE_DONE)
        return QString::fromUtf8(sqlite3_errmsg(db));
    return lines.join(QStringLiteral("; "));
}

} // namespace

void save(EmbeddedConnection& db, const QString& dest)
{
    checkOutputPath(dest);
    const QString destInventory = EmbeddedConnection::inventoryPath(dest);
    checkOutputPath(destInventory);
    for (const QString& f : { dest, destInventory })
        if (QFileInfo::exists(f))
            throw DbError(
                err::DatabaseFile, QStringLiteral("%1 already exists; a backup never replaces a file.").arg(f));
    const QString suffix = QStringLiteral(".part-%1").arg(QCoreApplication::applicationPid());
    const QString temp = dest + suffix;
    const QString tempInventory = destInventory + suffix;
    try {
        for (const auto& [schema, target] : { std::pair { "main", temp }, std::pair { "inventory", tempInventory } }) {
            const SqliteDb out = openRaw(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
            copy(db.handle(), schema, out.get(), target);
        }
        for (const QString& f : { temp, tempInventory }) {
            QFile::remove(f + QStringLiteral("-journal"));
        }
        if (!QFile::rename(tempInventory, destInventory) || !QFile::rename(temp, dest)) {
            QFile::remove(destInventory);
            throw DbError(err::DatabaseFile, QStringLiteral("Cannot write the backup %1.").arg(dest));
        }
    } catch (...) {
        for (const QString& f : { temp, tempInventory })
            for (const QString& s : { QString(), QStringLiteral("-journal") })
                QFile::remove(f + s);
        throw;
    }
}

QString checkBackup(const QString& source)
{
    const QString inventory = EmbeddedConnection::inventoryPath(source);
    for (const QString& f : { source, inventory })
        if (!QFileInfo(f).isFile())
            return QStringLiteral("%1 does not exist").arg(f);
    try {
        const SqliteDb main = openRaw(source, SQLITE_OPEN_READONLY);
        const QString tables = firstValue(main.get(),
            "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('tbMaster', 'tbHospitalInfo', "
            "'tbKinmoraUsers')");
        if (tables != QLatin1String("3"))
            return QStringLiteral("%1 is not a Kinmora hospital database").arg(source);
        const QString mainCheck = firstValue(main.get(), "PRAGMA integrity_check(5)");
        if (mainCheck != QLatin1String("ok"))
            return QStringLiteral("%1: %2").arg(source, mainCheck);
        const SqliteDb inv = openRaw(inventory, SQLITE_OPEN_READONLY);
        if (firstValue(inv.get(), "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'tbStockCard'")
            != QLatin1String("1"))
            return QStringLiteral("%1 is not a Kinmora Inventory database").arg(inventory);
        const QString invCheck = firstValue(inv.get(), "PRAGMA integrity_check(5)");
        if (invCheck != QLatin1String("ok"))
            return QStringLiteral("%1: %2").arg(inventory, invCheck);
    } catch (const DbError& e) {
        return e.description();
    }
    return {};
}

void restore(EmbeddedConnection& db, const QString& source)
{
    if (const QString problem = checkBackup(source); !problem.isEmpty())
        throw DbError(err::DatabaseDamaged, QStringLiteral("The backup cannot be restored: %1.").arg(problem));
    if (db.inTransaction())
        throw DbError(err::TransactionAlreadyOpen, QStringLiteral("A transaction is open on this connection."));
    const SqliteDb main = openRaw(source, SQLITE_OPEN_READONLY);
    const SqliteDb inv = openRaw(EmbeddedConnection::inventoryPath(source), SQLITE_OPEN_READONLY);
    // Into the attached Inventory first, then the main file: each is one write as SQLite sees it.
    sqlite3* live = db.handle();
    for (const auto& [from, schema] : { std::pair { inv.get(), "inventory" }, std::pair { main.get(), "main" } }) {
        sqlite3_backup* b = sqlite3_backup_init(live, schema, from, "main");
        if (!b)
            throw DbError(
                err::Engine, QStringLiteral("Cannot restore: %1").arg(QString::fromUtf8(sqlite3_errmsg(live))));
        const int rc = sqlite3_backup_step(b, -1);
        sqlite3_backup_finish(b);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            throw DbError(err::Busy,
                QStringLiteral("The hospital database is busy (another workstation or a maintenance task is writing "
                               "to it); nothing was changed. Try again in a moment."));
        if (rc != SQLITE_DONE)
            throw DbError(err::Engine, QStringLiteral("Cannot restore: %1").arg(QString::fromUtf8(sqlite3_errstr(rc))));
    }
}

} // namespace kinmora::backup
