#include "admin/Commands.h"

#include "data/AuditTrail.h"
#include "data/DatabaseBackup.h"
#include "data/DbError.h"
#include "data/EmbeddedConnection.h"
#include "data/OutputGuard.h"

#include <QFileInfo>

namespace kinmora::admin {

int runBackupCommand(const CommandLine& line, Context& ctx)
{
    if (line.has(QStringLiteral("--server")))
        return serverBackup(line, line.words.first(), ctx);
    auto db = openDatabase(line.database, ctx);
    if (!db || !requireSoundDatabase(*db, ctx.err))
        return ExitFailure;
    const QString dest = line.words.first();
    try {
        removeLeftovers(dest); // of a backup to the same file that was killed part way
        backup::save(*db, dest);
    } catch (const DbError& e) {
        return databaseError(ctx, e);
    }
    ctx.out << "Backed up to " << dest << " and " << EmbeddedConnection::inventoryPath(dest) << ".\n";
    return ExitOk;
}

int runRestoreCommand(const CommandLine& line, Context& ctx)
{
    QTextStream& err = ctx.err;
    if (line.has(QStringLiteral("--server")))
        return serverRestore(line, line.words.first(), ctx);
    const QString source = line.words.first();
    // The backup is checked before the database is even opened.
    if (const QString problem = backup::checkBackup(source); !problem.isEmpty())
        return failure(err, QStringLiteral("%1 cannot be restored: %2.").arg(source, problem));
    // The live files are not opened: a pair that cannot be (mixed, or damaged) can still be
    // restored over. A restore stopped part way is finished first.
    const int busyMs = ctx.timeout > 0 ? ctx.timeout * 1000 : EmbeddedConnection::DefaultBusyTimeoutMs;
    try {
        backup::finishInterruptedRestore(line.database);
        // The restored files' trail records the restore, under the operating-system user.
        backup::restoreFiles(line.database, source, busyMs, shellUser());
    } catch (const DbError& e) {
        // A failed restore goes into the live files' trail, when they open at all.
        QString unused;
        QTextStream quiet(&unused);
        Context quietly { quiet, quiet, ctx.timeout };
        if (auto db = openDatabase(line.database, quietly)) {
            const QString values
                = QStringLiteral("backup='%1'").arg(audit::keptValue(QFileInfo(source).absoluteFilePath()));
            recordShellWrite(*db, QStringLiteral("restore"), values, e.number(), err);
        }
        return databaseError(ctx, e);
    }
    ctx.out << "Restored " << line.database << " from " << source << ".\n";
    return ExitOk;
}

} // namespace kinmora::admin
