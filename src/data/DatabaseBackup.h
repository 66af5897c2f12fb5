#pragma once

#include <QString>

namespace kinmora {

class EmbeddedConnection;

// Online copies of the embedded database (both files), made and put back through SQLite's
// backup API: consistent while workstations go on working.
namespace backup {

// Copies both files of the open database to DEST and inventoryPath(DEST). The copies are made
// under temporary names and take theirs when complete; DEST must not exist, nor be a file of
// an open database (DbError err::OutputWouldReplaceDatabase / err::DatabaseFile).
void save(EmbeddedConnection& db, const QString& dest);

// What is wrong with a backup at SOURCE ("" when it is a sound Kinmora database with its
// Inventory file): both files read-only, their schema and integrity_check.
QString checkBackup(const QString& source);

// Puts the backup at SOURCE back into the open database, after checking it (DbError
// err::DatabaseDamaged when it does not pass). Each file is replaced in one step, as other
// workstations see it.
void restore(EmbeddedConnection& db, const QString& source);

} // namespace backup
} // namespace kinmora
