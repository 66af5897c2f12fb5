/*
 * Saves, checks and restores the embedded database's two files, the main file and the Inventory
 * file, as a pair tied together by a shared pair id. save() copies both under one read transaction
 * to temporary names, stamps a new pair id and the audit anchor on the copies, then renames them
 * into place. restoreFiles() checks the backup, stages marked copies beside the live files, takes
 * both live write locks, writes a marker naming the new pair, copies both files over and then
 * removes the marker. finishInterruptedRestore() uses that marker at the next opening to complete
 * a restore that a kill cut short. A lock file keeps two restores, or a restore and its finishing,
 * apart.
 */
#include "data/DatabaseBackup.h"

#include "data/AuditAnchor.h"
#include "data/AuditTrail.h"
#include "data/Clock.h"
#include "data/CrashPoint.h"
#include "data/DbError.h"
#include "data/EmbeddedConnection.h"
#include "data/FilePair.h"
#include "data/OutputGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <fcntl.h>
#include <unistd.h>

namespace kinmora::backup {

namespace {

SqliteDb openRaw(const QString& path, int flags)
{
    return EmbeddedConnection::openRawHandle(path, flags);
}

// Shared by copy(), exec() and restoreFiles() for every BUSY or LOCKED result.
DbError busyError()
{
    return DbError(err::Busy,
        QStringLiteral("The hospital database is busy (another workstation or a maintenance task is writing to it); "
                       "nothing was changed. Try again in a moment."));
}

// Copies the schema `from` of one handle into the main schema of another, all pages at once.
void copy(sqlite3* source, const char* from, sqlite3* dest, const QString& what)
{
    // A step of -1 copies every page in one go; finish is called before rc is looked at, so the
    // backup object is released on every path, and the step's result decides the error.
    sqlite3_backup* b = sqlite3_backup_init(dest, "main", source, from);
    if (!b)
        throw DbError(
            err::Engine, QStringLiteral("Cannot copy %1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(dest))));
    const int rc = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        throw busyError();
    if (rc != SQLITE_DONE)
        throw DbError(
            err::Engine, QStringLiteral("Cannot copy %1: %2").arg(what, QString::fromUtf8(sqlite3_errstr(rc))));
}

void exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    // The message of sqlite3_exec is preferred, falling back to the handle's; it is freed before
    // anything is thrown.
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    if (rc == SQLITE_OK)
        return;
    const QString msg = QString::fromUtf8(error ? error : sqlite3_errmsg(db));
    sqlite3_free(error);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        throw busyError();
    throw DbError(err::Engine, msg);
}

// Returns every row's first column joined by "; ", or SQLite's error text instead; callers compare
// the result with "ok", "1" or "3", so an error text simply fails that comparison. Example: an
// integrity check that reports two problems returns them as one string, "problem A; problem B".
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

// Removes the file with its rollback journal, WAL and shared-memory companions; a missing one is
// passed over.
void removeWithCompanions(const QString& file)
{
    for (const QString& s : { QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm") })
        QFile::remove(file + s);
}

// The copies a restore stages beside the live files, the marker that names the pair being put
// in, and the lock that keeps two restores (or a restore and an opening that finishes one) apart.
QString stagedPath(const QString& path)
{
    // Worked: /data/hosp.db gives /data/.hosp.restoring.db, and a name without a suffix,
    // /data/hosp, gives /data/.hosp.restoring.db too; the staged copy always sits in the live
    // file's own folder.
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QStringLiteral("db") : info.suffix();
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return info.dir().filePath(QStringLiteral(".%1.restoring.%2").arg(base, suffix));
}
QString markerPath(const QString& path)
{
    return path + QStringLiteral(".restore");
}
QString lockPath(const QString& path)
{
    return path + QStringLiteral(".restore-lock");
}

void syncFolder(const QString& file)
{
    // The folder holding the file is fsynced, so that a rename or removal in it lasts through a
    // power cut; a folder that cannot be opened is skipped.
    const int fd = ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Written beside, synced, then renamed over: the marker is there whole or not at all.
void writeMarker(const QString& path, const QString& pairId)
{
    const QString marker = markerPath(path);
    const QString temp = marker + QStringLiteral(".new");
    // The marker holds only the pair id and a newline; finishInterruptedRestore() reads it back
    // with readLine().
    const QByteArray content = pairId.toLatin1() + '\n';
    const int fd = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // A short write or a failed fsync counts as failure; the temporary file is removed, so no
    // partial marker is left behind.
    if (fd < 0 || ::write(fd, content.constData(), size_t(content.size())) != content.size() || ::fsync(fd) != 0) {
        if (fd >= 0)
            ::close(fd);
        QFile::remove(temp);
        throw DbError(err::DatabaseFile, QStringLiteral("Cannot write %1; nothing was changed.").arg(marker));
    }
    ::close(fd);
    crash::point("restore: marker written beside");
    // A rename over an existing marker is atomic on POSIX, so a reader sees either the old marker
    // or the new one whole.
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(marker).constData()) != 0) {
        QFile::remove(temp);
        throw DbError(err::DatabaseFile, QStringLiteral("Cannot write %1; nothing was changed.").arg(marker));
    }
    // Makes the rename durable before any live page changes.
    syncFolder(marker);
    crash::point("restore: marker in place");
}

void removeMarker(const QString& path)
{
    // Once the marker is gone the restore counts as done; the folder sync makes that lasting
    // before the staged copies are removed, so a crash in between leaves only staged copies, which
    // the next opening deletes.
    QFile::remove(markerPath(path));
    syncFolder(path);
    crash::point("restore: marker removed");
}

// Copies the staged file over the live one through SQLite, in one transaction, waiting for the
// write lock as long as a statement would.
void replaceLive(const QString& staged, const QString& live, int busyTimeoutMs)
{
    // Used only when finishing an interrupted restore; the busy timeout on the live handle lets
    // copy() wait for other writers instead of failing at once.
    const SqliteDb from = openRaw(staged, SQLITE_OPEN_READONLY);
    const SqliteDb to = openRaw(live, SQLITE_OPEN_READWRITE);
    sqlite3_busy_timeout(to.get(), busyTimeoutMs);
    copy(from.get(), "main", to.get(), live);
}

// Gives the staged pair its new id and records the restore at the end of the staged trail.
void markStaged(const QString& staged, const QString& pairId, const QString& source, const QString& restoredBy)
{
    const SqliteDb main = openRaw(staged, SQLITE_OPEN_READWRITE);
    const SqliteDb inv = openRaw(EmbeddedConnection::inventoryPath(staged), SQLITE_OPEN_READWRITE);
    // The Inventory file's id is set outside the main file's transaction; should the main step
    // fail, stageCopies() removes both staged files.
    filepair::setValue(inv.get(), "main", filepair::PairId, pairId);
    exec(main.get(), "BEGIN IMMEDIATE");
    try {
        filepair::setValue(main.get(), "main", filepair::PairId, pairId);
        // The new row continues the staged trail's hash chain. Example: a last row 120 with hash H
        // gives row 121, whose PrevHash is H.
        const audit::guard::Anchor last = audit::guard::lastRow(main.get());
        AuditRecord r;
        r.id = last.id + 1;
        r.prevHash = last.hash;
        r.at = Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        // An empty restoredBy is recorded as kinmora-admin.
        r.userId = restoredBy.isEmpty() ? QStringLiteral("kinmora-admin") : restoredBy;
        r.employeeCode = QStringLiteral("kinmora-admin");
        r.workstation = audit::workstationName();
        r.event = QStringLiteral("restore");
        r.object = QStringLiteral("the database restored from the backup %1").arg(QFileInfo(source).absoluteFilePath());
        r.outcome = audit::outcome::Ok;
        r.hash = audit::rowHash(r);
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(main.get(),
                "INSERT INTO tbAuditTrail (AuditID, At, UserID, EmployeeCode, Workstation, Event, Object, HospNum, "
                "Outcome, ErrorNumber, PrevHash, Hash) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
                -1, &raw, nullptr)
            != SQLITE_OK)
            throw DbError(err::Engine, QString::fromUtf8(sqlite3_errmsg(main.get())));
        const SqliteStatement stmt(raw);
        const QStringList texts
            = { r.at, r.userId, r.employeeCode, r.workstation, r.event, r.object, r.hospNum, r.outcome };
        // Parameter 1 is the id, 2 to 9 are the eight texts in the INSERT's column order, 10 is
        // ErrorNumber 0, and 11 and 12 are the two hashes.
        sqlite3_bind_int64(raw, 1, r.id);
        for (int i = 0; i < texts.size(); ++i) {
            const QByteArray t = texts[i].toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since t is destroyed at the end of
            // each pass of the loop.
            sqlite3_bind_text(raw, i + 2, t.constData(), t.size(), SQLITE_TRANSIENT);
        }
        sqlite3_bind_int(raw, 10, 0);
        const QByteArray prev = r.prevHash.toUtf8();
        const QByteArray hash = r.hash.toUtf8();
        sqlite3_bind_text(raw, 11, prev.constData(), prev.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(raw, 12, hash.constData(), hash.size(), SQLITE_TRANSIENT);
        if (sqlite3_step(raw) != SQLITE_DONE)
            throw DbError(err::Engine,
                QStringLiteral("Cannot record the restore: %1").arg(QString::fromUtf8(sqlite3_errmsg(main.get()))));
        // The file's anchor moves to the new row in the same transaction, so the trail and its
        // anchor change together or not at all.
        audit::guard::setFileAnchor(main.get(), { r.id, r.hash, {} });
        exec(main.get(), "COMMIT");
    } catch (...) {
        // The result of the rollback is ignored; the original error is rethrown.
        sqlite3_exec(main.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void removeStaged(const QString& path)
{
    const QString staged = stagedPath(path);
    removeWithCompanions(staged);
    removeWithCompanions(EmbeddedConnection::inventoryPath(staged));
}

// The backup's two files copied to the staged names beside LIVE and marked as the pair PAIRID;
// nothing is left staged when that fails.
void stageCopies(const QString& live, const QString& source, const QString& pairId, const QString& restoredBy)
{
    const QString staged = stagedPath(live);
    const QString stagedInventory = EmbeddedConnection::inventoryPath(staged);
    try {
        {
            // Each copy sits in its own block, so both of its handles close before the next step;
            // the staged file is restricted to its owner before the pages are copied.
            const SqliteDb from = openRaw(source, SQLITE_OPEN_READONLY);
            const SqliteDb to = openRaw(staged, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            QFile::setPermissions(staged, QFile::ReadOwner | QFile::WriteOwner);
            copy(from.get(), "main", to.get(), staged);
        }
        crash::point("restore: main file staged");
        {
            const SqliteDb from = openRaw(EmbeddedConnection::inventoryPath(source), SQLITE_OPEN_READONLY);
            const SqliteDb to = openRaw(stagedInventory, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            QFile::setPermissions(stagedInventory, QFile::ReadOwner | QFile::WriteOwner);
            copy(from.get(), "main", to.get(), stagedInventory);
        }
        crash::point("restore: inventory file staged");
        markStaged(staged, pairId, source, restoredBy);
        crash::point("restore: copies marked");
    } catch (...) {
        removeStaged(live);
        throw;
    }
}

} // namespace

void save(EmbeddedConnection& db, const QString& dest)
{
    // Both target paths pass the output guard and must not exist yet, since a backup never
    // overwrites a file.
    checkOutputPath(dest);
    const QString destInventory = EmbeddedConnection::inventoryPath(dest);
    checkOutputPath(destInventory);
    for (const QString& f : { dest, destInventory })
        if (QFileInfo::exists(f))
            throw DbError(
                err::DatabaseFile, QStringLiteral("%1 already exists; a backup never replaces a file.").arg(f));
    // save() begins its own transaction on the live handle, so it refuses a connection that
    // already has one open.
    if (db.inTransaction())
        throw DbError(err::TransactionAlreadyOpen, QStringLiteral("A transaction is open on this connection."));
    // The process id in the suffix keeps two processes that save to the same destination off one
    // temporary file. Example: pid 4321 gives hosp.db.part-4321.
    const QString suffix = QStringLiteral(".part-%1").arg(QCoreApplication::applicationPid());
    const QString temp = dest + suffix;
    const QString tempInventory = destInventory + suffix;
    sqlite3* live = db.handle();
    try {
        // One read transaction over both files: the two copies show one moment, even while a card
        // print writes its ledger row and its audit row.
        exec(live, "BEGIN; SELECT count(*) FROM main.sqlite_master; SELECT count(*) FROM inventory.sqlite_master;");
        audit::guard::Anchor anchor;
        try {
            for (const auto& [schema, target] :
                { std::pair { "main", temp }, std::pair { "inventory", tempInventory } }) {
                const SqliteDb out = openRaw(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
                QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
                copy(live, schema, out.get(), target);
            }
            // Read inside the same snapshot, so the anchor names the trail's last row as it was
            // copied.
            anchor = audit::guard::lastRow(live);
        } catch (...) {
            sqlite3_exec(live, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        // The transaction only read, so the result of its COMMIT is ignored.
        sqlite3_exec(live, "COMMIT", nullptr, nullptr, nullptr);
        // The copies' own pair id, and the trail's last row as of the backup.
        const QString pairId = filepair::newId();
        {
            const SqliteDb inv = openRaw(tempInventory, SQLITE_OPEN_READWRITE);
            filepair::setValue(inv.get(), "main", filepair::PairId, pairId);
            const SqliteDb main = openRaw(temp, SQLITE_OPEN_READWRITE);
            // The pair id and the anchor go onto the main copy in one transaction.
            exec(main.get(), "BEGIN IMMEDIATE");
            filepair::setValue(main.get(), "main", filepair::PairId, pairId);
            audit::guard::setFileAnchor(main.get(), anchor);
            exec(main.get(), "COMMIT");
        }
        // Leftover -journal and -shm files under the temporary names are removed, because they
        // would not follow the renamed files.
        for (const QString& f : { temp, tempInventory }) {
            QFile::remove(f + QStringLiteral("-journal"));
            QFile::remove(f + QStringLiteral("-shm"));
        }
        // The Inventory file is renamed first; if either rename fails, whatever Inventory file was
        // already moved into place is removed, so a half pair never stands under the destination
        // names.
        if (!QFile::rename(tempInventory, destInventory) || !QFile::rename(temp, dest)) {
            QFile::remove(destInventory);
            throw DbError(err::DatabaseFile, QStringLiteral("Cannot write the backup %1.").arg(dest));
        }
    } catch (...) {
        // A failure anywhere removes both temporary files and their companions.
        removeWithCompanions(temp);
        removeWithCompanions(tempInventory);
        throw;
    }
}

// Returns an empty string when the backup is usable; otherwise a phrase naming the first problem
// found. Any DbError raised while opening becomes its description.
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
        // The count must be exactly 3, that is, all three tables are present; an error text
        // returned by firstValue also fails here.
        if (tables != QLatin1String("3"))
            return QStringLiteral("%1 is not a Kinmora hospital database").arg(source);
        // integrity_check(5) stops after five problems; the result is "ok" or the problems joined
        // by "; ".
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
        // The proof that the two files are one backup's.
        const QString mainId = filepair::value(main.get(), "main", filepair::PairId);
        const QString invId = filepair::value(inv.get(), "main", filepair::PairId);
        if (mainId.isEmpty() || invId.isEmpty())
            return QStringLiteral("%1 and %2 carry no proof that they were made together (a backup made by an "
                                  "older version, or files copied by hand)")
                .arg(source, inventory);
        if (mainId != invId)
            return filepair::mismatch(source, mainId, inventory, invId);
        // The audit trail still reaches the row the backup recorded.
        const audit::guard::Anchor anchor = audit::guard::fileAnchor(main.get());
        // Only a positive anchor id names a row to look for; otherwise the trail check is skipped.
        if (anchor.id > 0) {
            sqlite3_stmt* raw = nullptr;
            sqlite3_prepare_v2(main.get(), "SELECT Hash FROM tbAuditTrail WHERE AuditID = ?1", -1, &raw, nullptr);
            const SqliteStatement stmt(raw);
            sqlite3_bind_int64(raw, 1, anchor.id);
            // A failed prepare leaves raw null and counts as not found; the stored hash must also
            // equal the anchor's, so a row that was rewritten after the backup fails too.
            const bool found = raw && sqlite3_step(raw) == SQLITE_ROW
                && QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0))) == anchor.hash;
            if (!found)
                return QStringLiteral("the audit trail of %1 no longer holds row %2, its last row when the backup "
                                      "was made")
                    .arg(source)
                    .arg(anchor.id);
        }
    } catch (const DbError& e) {
        return e.description();
    }
    return {};
}

void restore(EmbeddedConnection& db, const QString& source, const QString& restoredBy)
{
    // The live files are replaced underneath this connection, so it must not be inside a
    // transaction; filesRestored() runs only when restoreFiles() returned without throwing.
    if (db.inTransaction())
        throw DbError(err::TransactionAlreadyOpen, QStringLiteral("A transaction is open on this connection."));
    restoreFiles(db.path(), source, db.busyTimeoutMs(), restoredBy);
    db.filesRestored();
}

void restoreFiles(const QString& live, const QString& source, int busyTimeoutMs, const QString& restoredBy)
{
    // Checked before anything is staged or locked, so a bad backup changes nothing.
    if (const QString problem = checkBackup(source); !problem.isEmpty())
        throw DbError(err::DatabaseDamaged, QStringLiteral("The backup cannot be restored: %1.").arg(problem));
    const QString liveInventory = EmbeddedConnection::inventoryPath(live);
    for (const QString& f : { live, liveInventory })
        if (!QFileInfo(f).isFile())
            throw DbError(err::DatabaseFile, QStringLiteral("The hospital database %1 does not exist.").arg(f));
    QLockFile lock(lockPath(live));
    // Waits up to the busy timeout; a second restore of the same path, or one being finished at
    // its opening, makes this fail with err::Busy.
    if (!lock.tryLock(busyTimeoutMs))
        throw DbError(err::Busy,
            QStringLiteral("Another restore of %1 is running; nothing was changed. Try again in a moment.").arg(live));
    // 1. The backup, copied beside the live files and marked as the new pair.
    const QString staged = stagedPath(live);
    const QString stagedInventory = EmbeddedConnection::inventoryPath(staged);
    // Staged files left by an earlier attempt are cleared before the new copies are made.
    removeStaged(live);
    const QString pairId = filepair::newId();
    stageCopies(live, source, pairId, restoredBy);

    // 2. Both live files' write locks, before anything of theirs changes.
    const SqliteDb fromMain = openRaw(staged, SQLITE_OPEN_READONLY);
    const SqliteDb fromInventory = openRaw(stagedInventory, SQLITE_OPEN_READONLY);
    const SqliteDb toMain = openRaw(live, SQLITE_OPEN_READWRITE);
    const SqliteDb toInventory = openRaw(liveInventory, SQLITE_OPEN_READWRITE);
    sqlite3_busy_timeout(toMain.get(), busyTimeoutMs);
    sqlite3_busy_timeout(toInventory.get(), busyTimeoutMs);
    // intoInventory is created only when intoMain was; if either is null, rc becomes SQLITE_ERROR
    // below.
    sqlite3_backup* intoMain = sqlite3_backup_init(toMain.get(), "main", fromMain.get(), "main");
    sqlite3_backup* intoInventory
        = intoMain ? sqlite3_backup_init(toInventory.get(), "main", fromInventory.get(), "main") : nullptr;
    const auto finish = [&] {
        if (intoInventory)
            sqlite3_backup_finish(intoInventory);
        if (intoMain)
            sqlite3_backup_finish(intoMain);
        intoMain = intoInventory = nullptr;
    };
    // A step of zero pages copies nothing but takes the destination's write lock, waiting up to
    // the busy timeout; both locks are held before the marker exists, so a busy database fails
    // with nothing changed.
    int rc = intoMain && intoInventory ? sqlite3_backup_step(intoMain, 0) : SQLITE_ERROR;
    if (rc == SQLITE_OK)
        rc = sqlite3_backup_step(intoInventory, 0);
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(intoMain ? toInventory.get() : toMain.get()));
        finish();
        removeStaged(live);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            throw busyError();
        throw DbError(err::Engine, QStringLiteral("Cannot restore: %1; nothing was changed.").arg(msg));
    }

    // 3. The marker, then the main file and the Inventory file, then no marker.
    try {
        // Once the marker is in place, a kill leaves the restore to finishInterruptedRestore(); if
        // writing it fails, the locks and the staging are released and nothing live has changed.
        writeMarker(live, pairId);
    } catch (...) {
        finish();
        removeStaged(live);
        throw;
    }
    // Finishing each backup right after its step ends that file's copy; a kill between the two
    // leaves the main file replaced and the Inventory file old, with the marker naming the pair id
    // that the next opening completes.
    int rcMain = sqlite3_backup_step(intoMain, -1);
    sqlite3_backup_finish(intoMain);
    intoMain = nullptr;
    crash::point("restore: main file replaced");
    int rcInventory = sqlite3_backup_step(intoInventory, -1);
    sqlite3_backup_finish(intoInventory);
    intoInventory = nullptr;
    crash::point("restore: inventory file replaced");
    // On a failed step the marker and the staged copies stay in place, so the next opening
    // finishes the restore, as the message says.
    if (rcMain != SQLITE_DONE || rcInventory != SQLITE_DONE)
        throw DbError(err::Engine,
            QStringLiteral("The restore of %1 could not be finished (%2); it is finished when the database is next "
                           "opened.")
                .arg(live, QString::fromUtf8(sqlite3_errstr(rcMain != SQLITE_DONE ? rcMain : rcInventory))));
    removeMarker(live);
    removeStaged(live);
    // The stored anchor is the restored trail's last row, the restore row that markStaged() added,
    // together with the new pair id.
    audit::guard::Anchor anchor = audit::guard::lastRow(toMain.get());
    anchor.pairId = pairId;
    audit::guard::storeAnchor(live, anchor, true);
}

void finishInterruptedRestore(const QString& path)
{
    // With no marker, either nothing live was touched or the restore already ended; only leftovers
    // are cleared.
    if (!QFileInfo::exists(markerPath(path))) {
        // Copies a restore staged and then gave up on, or left when killed after its marker went.
        const QString unplacedMarker = markerPath(path) + QStringLiteral(".new");
        if (QFileInfo::exists(stagedPath(path)) || QFileInfo::exists(unplacedMarker)) {
            QLockFile lock(lockPath(path));
            // tryLock(0) never waits: staged copies belonging to a restore that holds the lock are
            // left alone, and the marker is checked again under the lock, because a running
            // restore may have placed one meanwhile.
            if (lock.tryLock(0) && !QFileInfo::exists(markerPath(path))) {
                removeStaged(path);
                QFile::remove(unplacedMarker);
            }
        }
        return;
    }
    QLockFile lock(lockPath(path));
    if (!lock.tryLock(EmbeddedConnection::DefaultBusyTimeoutMs))
        throw DbError(err::Busy, QStringLiteral("A restore of %1 is running; try again in a moment.").arg(path));
    QFile markerFile(markerPath(path));
    // The marker is read again under the lock, since the restore that held the lock may have
    // completed and removed it while this call waited.
    if (!markerFile.open(QIODevice::ReadOnly))
        return; // the restore that held the lock finished it
    const QString pairId = QString::fromLatin1(markerFile.readLine()).trimmed();
    markerFile.close();
    const QString staged = stagedPath(path);
    // A file that already carries the marker's pair id was replaced before the interruption and is
    // skipped; the other is copied from its staged copy. Example: killed between the two
    // replacements, only the Inventory file is copied.
    for (const auto& [from, to] : { std::pair { staged, path },
             std::pair { EmbeddedConnection::inventoryPath(staged), EmbeddedConnection::inventoryPath(path) } }) {
        QString current;
        {
            const SqliteDb live = openRaw(to, SQLITE_OPEN_READWRITE);
            current = filepair::value(live.get(), "main", filepair::PairId);
        }
        if (current == pairId)
            continue;
        // A file still to be replaced whose staged copy is gone cannot be finished; the marker
        // stays, so every later opening reports the same thing.
        if (!QFileInfo::exists(from))
            throw DbError(err::DatabaseDamaged,
                QStringLiteral("A restore of %1 was stopped part way and its copy %2 is gone: restore the backup "
                               "again.")
                    .arg(path, from));
        replaceLive(from, to, EmbeddedConnection::DefaultBusyTimeoutMs);
        crash::point("restore finished: a file replaced");
    }
    // From here the finishing ends as a completed restore does: no marker, no staged copies, and
    // the anchor taken from the restored trail with the marker's pair id.
    removeMarker(path);
    removeStaged(path);
    const SqliteDb main = openRaw(path, SQLITE_OPEN_READONLY);
    audit::guard::Anchor anchor = audit::guard::lastRow(main.get());
    anchor.pairId = pairId;
    audit::guard::storeAnchor(path, anchor, true);
}

} // namespace kinmora::backup
