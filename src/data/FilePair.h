#pragma once

#include <QString>
#include <sqlite3.h>

namespace kinmora::filepair {

// Both files of a database carry the same random pair id in a one-row-per-name table,
// tbKinmoraFiles (Name 'PairID'). A new database gets one; a backup gives its two copies a new
// one of their own, and a restore gives the restored pair another, so two files that were
// never one database's (a main file from one backup, an Inventory file from another database)
// do not carry the same id. A running program compares the id before every write, so files
// replaced under it are noticed.
QString newId();

// The value of NAME in tbKinmoraFiles of SCHEMA on a handle; "" when the table or row is missing.
QString value(sqlite3* db, const char* schema, const QString& name);
// Sets NAME (making the table when missing) in one statement of its own or of the caller's
// transaction. Throws DbError err::Engine.
void setValue(sqlite3* db, const char* schema, const QString& name, const QString& value);

inline const QString PairId = QStringLiteral("PairID");

// What is wrong with the pair ids of a main file and its Inventory file ("" when they belong
// together: the same id, or an older pair where at most one of them has any).
QString mismatch(
    const QString& mainFile, const QString& mainId, const QString& inventoryFile, const QString& inventoryId);

} // namespace kinmora::filepair
