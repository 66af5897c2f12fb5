#pragma once

#include <QString>

namespace kinmora {

class EmbeddedConnection;

// Online copies of the embedded database (both files), made and put back through SQLite's
// backup API: consistent while workstations go on working.
namespace backup {

// Copies both files of the open database to DEST and inventoryPath(DEST), both as of one moment
// (one read transaction over the two files). The copies are made under temporary names and take
// theirs when complete; they carry a pair id of their own (the proof that they belong together)
// and the last row of the audit trail at that moment. DEST must not exist, nor be a file of an
// open database (DbError err::OutputWouldReplaceDatabase / err::DatabaseFile).
void save(EmbeddedConnection& db, const QString& dest);

// What is wrong with a backup at SOURCE ("" when it is a sound Kinmora database with its
// Inventory file, made together): both files read-only, their schema, pair ids, integrity_check
// and the audit trail up to the row the backup recorded.
QString checkBackup(const QString& source);

// Puts the backup at SOURCE back into the open database, after checking it (DbError
// err::DatabaseDamaged when it does not pass), as one act:
// 1. both files are copied beside the live ones, given a new pair id and a row in their audit
//    trail that records the restore;
// 2. the write locks of both live files are taken: when another writer holds either, nothing
//    has changed and DbError err::Busy says so;
// 3. a marker file names the new pair; the main file, then the Inventory file take the copies'
//    contents (each in one transaction, as other workstations see it); the marker goes.
// A kill after step 3 began is finished by the next opening of the database (openFile calls
// finishInterruptedRestore), so the files end up the old pair or the new one, never a mix.
// A program that had the old files open finds a new pair id at its next write
// (err::DatabaseReplaced); DB itself goes on with the restored files.
void restore(EmbeddedConnection& db, const QString& source, const QString& restoredBy = {});
// The same for the database at LIVE without opening it (kinmora-admin restore: a pair that
// cannot be opened, mixed or damaged, can still be restored over), waiting up to busyTimeoutMs
// for another writer.
void restoreFiles(const QString& live, const QString& source, int busyTimeoutMs, const QString& restoredBy = {});

// Finishes a restore of the database at PATH that was stopped after its marker was written.
// Does nothing when there is none.
void finishInterruptedRestore(const QString& path);

} // namespace backup
} // namespace kinmora
