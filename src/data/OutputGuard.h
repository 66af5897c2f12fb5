#pragma once

#include <QString>
#include <QStringList>

class QFileDevice;

namespace kinmora {

// Keeps the program's output (report PDFs and CSVs, exports, backups) off the hospital's own
// files: a slip of the hand in a file name must never replace a database.
//
// Throws DbError err::OutputWouldReplaceDatabase when `path` is one of the files of a database
// this process has open (either file, its -wal, -shm or -journal; compared as resolved files, so
// another spelling, a link or a hard link is caught too), an existing SQLite database or WAL file,
// or a link to a file that does not exist (writing through it would create a file elsewhere,
// under a name nobody chose: a database's -journal, say).
void checkOutputPath(const QString& path);

// An output file with patient data (a report's PDF or CSV, a printed card, an audit export, a
// backup) is read and written by its owner only, whatever the umask and whatever file it
// replaces. Call on the open file before anything is written into it; false when it failed.
bool makeOwnerOnly(QFileDevice& file);

// What a killed run of the program left beside `path`: the ".NAME.new-PID.*" files of a database
// being created as `path`, and the "NAME.part-PID" files (with their -journal) of a backup being
// written to `path` or to its Inventory file. Removed when the process PID is gone; the files of a
// run still going are left alone.
void removeLeftovers(const QString& path);

// The open embedded databases announce their files here (EmbeddedConnection does).
void registerDatabaseFiles(const QStringList& files);
void unregisterDatabaseFiles(const QStringList& files);

} // namespace kinmora
