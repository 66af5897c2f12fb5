#include "admin/Commands.h"

#include "data/DbError.h"
#include "data/EmbeddedConnection.h"

namespace kinmora::admin {

int runCheckCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QString usage = QStringLiteral("kinmora-admin --db FILE check");
    const CommandLine line = parseCommandLine(args);
    if (!line.problem.isEmpty())
        return usageError(err, line.problem, usage);
    if (!line.words.isEmpty())
        return usageError(err, QStringLiteral("check takes no word %1").arg(line.words.first()), usage);
    auto db = openDatabase(line.database, err);
    if (!db)
        return ExitFailure;
    try {
        const QString problem = db->integrityCheck();
        if (!problem.isEmpty())
            return failure(err, QStringLiteral("the database is damaged: %1").arg(problem));
    } catch (const DbError& e) {
        err << "Msg " << e.number() << ": " << e.description() << "\n";
        return ExitFailure;
    }
    out << "Both files are sound: " << line.database << " and " << EmbeddedConnection::inventoryPath(line.database)
        << ".\n";
    return ExitOk;
}

} // namespace kinmora::admin
