#include "data/EmbeddedOpener.h"

#include "data/AuditGuard.h"
#include "data/CardPrints.h"
#include "data/DatabaseBackup.h"
#include "data/DbError.h"
#include "data/LocalDisk.h"
#include "data/OutputGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kinmora {

namespace {

void removeFiles(const QStringList& files)
{
    for (const QString& f : files)
        QFile::remove(f);
}

// Only the owner reads and writes the hospital's files, whatever the umask (SQLite gives the
// -wal and -shm files the mode of their database file).
void ownerOnly(const QString& file)
{
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
}

// An Inventory file without its main file still holds a stock-card ledger, and a -wal file may
// hold another database's last writes: never overwrite nor adopt any of them.
void refuseExistingFiles(const QString& path)
{
    for (const QString& file : EmbeddedStorage::databaseFiles(path)) {
        if (QFileInfo::exists(file) || QFileInfo(file).isSymLink())
            throw DbError(err::DatabaseFile,
                file == path ? QStringLiteral("The hospital database %1 already exists.").arg(path)
                             : QStringLiteral("The file %1 already exists; move it away first.").arg(file));
    }
}

// The temporary name beside PATH under which this process makes the new database.
QString temporaryName(const QString& path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QStringLiteral("db") : info.suffix();
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return info.dir().filePath(
        QStringLiteral(".%1.new-%2.%3").arg(base).arg(QCoreApplication::applicationPid()).arg(suffix));
}

// The complete files take their final names. QFile::rename never replaces an existing file. The
// main file comes last: while it is missing, nothing takes the Inventory file for part of a
// database.
void takeFinalNames(const QString& temp, const QString& path)
{
    const QString tempInventory = EmbeddedStorage::inventoryPath(temp);
    const QString inventory = EmbeddedStorage::inventoryPath(path);
    // The last handle closed has checkpointed and removed the -wal files.
    for (const QString& f : { temp, tempInventory })
        if (QFileInfo::exists(f + QStringLiteral("-wal")))
            throw DbError(err::DatabaseFile, QStringLiteral("The new database %1 was not closed cleanly.").arg(f));
    if (!QFile::rename(tempInventory, inventory))
        throw DbError(err::DatabaseFile, QStringLiteral("Cannot create %1.").arg(inventory));
    if (!QFile::rename(temp, path)) {
        QFile::rename(inventory, tempInventory);
        throw DbError(err::DatabaseFile, QStringLiteral("Cannot create %1.").arg(path));
    }
    removeFiles({ temp + QStringLiteral("-shm"), tempInventory + QStringLiteral("-shm") });
}

} // namespace

std::unique_ptr<EmbeddedConnection> EmbeddedOpener::openFile(const QString& path, const ProcedureCatalog& catalog)
{
    if (!QFileInfo::exists(path))
        throw DbError(err::DatabaseFile, QStringLiteral("The hospital database %1 does not exist.").arg(path));
    // Refused before anything is read or written: no restore finished, no journal started.
    localdisk::requireLocalDisk(path);
    // A restore that was stopped part way is finished before anything reads the files.
    backup::finishInterruptedRestore(path);
    removeLeftovers(path);
    std::unique_ptr<EmbeddedConnection> c(new EmbeddedConnection(path, catalog));
    c->openFiles(false);
    const bool auditTableMissing = c->upgradeIfOlder();
    audit::guard::ensureGuards(*c, auditTableMissing);
    c->keepNameSounds();
    // What a card print killed part way left is completed (or marked not printed) now; a busy
    // file leaves it for the next opening.
    try {
        cardprint::settle(*c);
    } catch (const DbError& e) {
        if (e.number() != err::Busy && e.number() != err::Timeout)
            throw;
    }
    return c;
}

std::unique_ptr<EmbeddedConnection> EmbeddedOpener::createFile(
    const QString& path, const ProcedureCatalog& catalog, const std::function<void(EmbeddedConnection&)>& fill)
{
    localdisk::requireLocalDisk(path);
    refuseExistingFiles(path);
    // Both files are made under temporary names beside the final ones and take their names only
    // when complete, so a failure or a kill part way leaves no half-made database behind.
    const QString temp = temporaryName(path);
    const QStringList tempFiles = EmbeddedStorage::databaseFiles(temp);
    removeFiles(tempFiles);
    // What an earlier creation left when it was killed part way (its process is gone) goes too.
    removeLeftovers(path);
    try {
        createInventory(EmbeddedStorage::inventoryPath(temp));
        createMain(temp, catalog, fill);
        takeFinalNames(temp, path);
        // A new database: whatever this workstation knew of an earlier one at this path is over.
        audit::guard::storeAnchor(path, {}, true);
    } catch (...) {
        removeFiles(tempFiles);
        throw;
    }
    return openFile(path, catalog);
}

void EmbeddedOpener::createInventory(const QString& inventory)
{
    StatementWatch unwatched;
    const SqliteDb db = EmbeddedStorage::openHandle(inventory, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &unwatched);
    ownerOnly(inventory);
    const QByteArray script = (QStringLiteral("BEGIN;\n")
        + EmbeddedConnection::schemaScript(QStringLiteral("inventory.sql")) + QStringLiteral("\nCOMMIT;"))
                                  .toUtf8();
    char* error = nullptr;
    const int rc = sqlite3_exec(db.get(), script.constData(), nullptr, nullptr, &error);
    const QString msg = error ? QString::fromUtf8(error) : QString();
    sqlite3_free(error);
    if (rc != SQLITE_OK)
        throw DbError(err::Engine, QStringLiteral("Cannot create the Inventory database: %1").arg(msg));
}

// The main file with the schema, the account tables and the trail's guards, filled; closed when
// this returns (its last handle goes).
void EmbeddedOpener::createMain(
    const QString& path, const ProcedureCatalog& catalog, const std::function<void(EmbeddedConnection&)>& fill)
{
    std::unique_ptr<EmbeddedConnection> c(new EmbeddedConnection(path, catalog));
    c->openFiles(true);
    ownerOnly(path);
    c->runScript(QStringLiteral("BEGIN;\n") + EmbeddedConnection::schemaScript(QStringLiteral("patient_data.sql"))
        + EmbeddedConnection::schemaScript(QStringLiteral("security.sql")) + QStringLiteral("\nCOMMIT;"));
    c->addSecurityIndexes();
    audit::guard::ensureGuards(*c, false);
    c->keepNameSounds();
    if (fill)
        fill(*c);
}

} // namespace kinmora
