#include "admin/Commands.h"

#include "data/DatabaseBackup.h"
#include "data/DbError.h"
#include "data/EmbeddedConnection.h"

namespace kinmora::admin {

int runBackupCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QString usage = QStringLiteral("kinmora-admin --db FILE backup DEST");
    const CommandLine line = parseCommandLine(args);
    if (!line.problem.isEmpty())
        return usageError(err, line.problem, usage);
    if (line.words.size() != 1)
        return usageError(err, QStringLiteral("backup needs one DEST file"), usage);
    auto db = openDatabase(line.database, err);
    if (!db)
        return ExitFailure;
    const QString dest = line.words.first();
    try {
        backup::save(*db, dest);
    } catch (const DbError& e) {
        return databaseError(err, e);
    }
    out << "Backed up to " << dest << " and " << EmbeddedConnection::inventoryPath(dest) << ".\n";
    return ExitOk;
}

int runRestoreCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QString usage = QStringLiteral("kinmora-admin --db FILE restore BACKUP");
    const CommandLine line = parseCommandLine(args);
    if (!line.problem.isEmpty())
        return usageError(err, line.problem, usage);
    if (line.words.size() != 1)
        return usageError(err, QStringLiteral("restore needs one BACKUP file"), usage);
    const QString source = line.words.first();
    // The backup is checked before the database is even opened.
    if (const QString problem = backup::checkBackup(source); !problem.isEmpty())
        return failure(err, QStringLiteral("%1 cannot be restored: %2.").arg(source, problem));
    auto db = openDatabase(line.database, err);
    if (!db)
        return ExitFailure;
    try {
        backup::restore(*db, source);
    } catch (const DbError& e) {
        return databaseError(err, e);
    }
    out << "Restored " << line.database << " from " << source << ".\n";
    return ExitOk;
}

} // namespace kinmora::admin
