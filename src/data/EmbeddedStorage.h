#pragma once

#include "data/SqliteHandles.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

namespace kinmora {

// What stops a running statement on a SQLite handle: its deadline (ms since the epoch, 0: none)
// and whoever watches it (returns false to cancel it; sets `cancelled`).
struct StatementWatch
{
    qint64 deadline = 0;
    std::function<bool()> ask;
    bool cancelled = false;
};

// The embedded hospital database's files as they lie on disk, below any connection to them: what
// they are called and how a handle on one is opened with the program's settings and functions.
// The connection (EmbeddedConnection), the background check of the files and the output guard
// all start from here.
class EmbeddedStorage
{
public:
    // How long a statement waits for another writer to finish before it fails as busy (1205).
    // Long enough that a clerk's registration outlasts a code-list import or a backup.
    static constexpr int DefaultBusyTimeoutMs = 30000;
    // How kn_raise's message begins: the numbered error the statement failed with follows.
    static constexpr const char* RaisePrefix = "KNERR:";

    static QString inventoryPath(const QString& path);
    // Every file that makes up the database at FILE: both files and their -wal, -shm and -journal.
    static QStringList databaseFiles(const QString& path);
    // A bare handle on one file with the program's functions (kn_sound_key and the others), for
    // the backup and its checks.
    static SqliteDb openRawHandle(const QString& path, int flags);
    // Opens one SQLite handle on a file with the program's settings: plain result codes, the busy
    // time-out, the statement deadline and the kn_ functions. Throws DbError 50001 when it cannot.
    static SqliteDb openHandle(const QString& path, int flags, StatementWatch* watch);
    // From now on `watch` may stop the statements of DB (its deadline, its watcher).
    static void watchHandle(sqlite3* db, StatementWatch* watch);
};

} // namespace kinmora
