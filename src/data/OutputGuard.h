#pragma once

#include <QString>
#include <QStringList>

namespace kinmora {

// Keeps the program's output (report PDFs and CSVs, exports, backups) off the hospital's own
// files: a slip of the hand in a file name must never replace a database.
//
// Throws DbError err::OutputWouldReplaceDatabase when `path` is one of the files of a database
// this process has open (either file, its -wal, -shm or -journal; compared as resolved files, so
// another spelling, a link or a hard link is caught too), or an existing SQLite database or WAL file.
void checkOutputPath(const QString& path);

// The open embedded databases announce their files here (EmbeddedConnection does).
void registerDatabaseFiles(const QStringList& files);
void unregisterDatabaseFiles(const QStringList& files);

} // namespace kinmora
