#include "admin/Commands.h"

#include "data/AuditTrail.h"
#include "data/DatabaseBackup.h"
#include "data/DbError.h"
#include "data/EmbeddedConnection.h"
#include "data/OutputGuard.h"

#include <QFileInfo>

namespace kinmora::admin {

int runBackupCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QString usage = QStringLiteral("kinmora-admin --db FILE backup DEST\n"
                                         "       kinmora-admin --server postgresql://HOST[:PORT]/DBNAME backup DEST");
    const CommandLine line = parseCommandLine(args, { QStringLiteral("--server") });
    if (!line.problem.isEmpty())
        return usageError(err, line.problem, usage);
    if (line.words.size() != 1)
        return usageError(err, QStringLiteral("backup needs one DEST file"), usage);
    if (line.has(QStringLiteral("--server")))
        return serverBackup(line, line.words.first(), out, err);
    auto db = openDatabase(line.database, err);
    if (!db || !requireSoundDatabase(*db, err))
        return ExitFailure;
    const QString dest = line.words.first();
    try {
        removeLeftovers(dest); // of a backup to the same file that was killed part way
        backup::save(*db, dest);
    } catch (const DbError& e) {
        return databaseError(err, e);
    }
    out << "Backed up to " << dest << " and " << EmbeddedConnection::inventoryPath(dest) << ".\n";
    return ExitOk;
}

int runRestoreCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QString usage
        = QStringLiteral("kinmora-admin --db FILE restore BACKUP\n"
                         "       kinmora-admin --server postgresql://HOST[:PORT]/DBNAME restore BACKUP");
    const CommandLine line = parseCommandLine(args, { QStringLiteral("--server") });
    if (!line.problem.isEmpty())
        return usageError(err, line.problem, usage);
    if (line.words.size() != 1)
        return usageError(err, QStringLiteral("restore needs one BACKUP file"), usage);
    if (line.has(QStringLiteral("--server")))
        return serverRestore(line, line.words.first(), out, err);
    const QString source = line.words.first();
    // The backup is checked before the database is even opened.
    if (const QString problem = backup::checkBackup(source); !problem.isEmpty())
        return failure(err, QStringLiteral("%1 cannot be restored: %2.").arg(source, problem));
    // The live files are not opened: a pair that cannot be (mixed, or damaged) can still be
    // restored over. A restore stopped part way is finished first.
    const int busyMs = line.timeout > 0 ? line.timeout * 1000 : EmbeddedConnection::DefaultBusyTimeoutMs;
    try {
        backup::finishInterruptedRestore(line.database);
        // The restored files' trail records the restore, under the operating-system user.
        backup::restoreFiles(line.database, source, busyMs, shellUser());
    } catch (const DbError& e) {
        // A failed restore goes into the live files' trail, when they open at all.
        QString unused;
        QTextStream quiet(&unused);
        if (auto db = openDatabase(line.database, quiet)) {
            const QString values
                = QStringLiteral("backup='%1'").arg(audit::keptValue(QFileInfo(source).absoluteFilePath()));
            recordShellWrite(*db, QStringLiteral("restore"), values, e.number(), err);
        }
        return databaseError(err, e);
    }
    out << "Restored " << line.database << " from " << source << ".\n";
    return ExitOk;
}

} // namespace kinmora::admin
