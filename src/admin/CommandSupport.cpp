#include "admin/Commands.h"

#include "data/DbError.h"
#include "data/EmbeddedConnection.h"

namespace kinmora::admin {

namespace {
// The --timeout of the command line, for openDatabase (every command takes it, as it takes --db).
int g_commandTimeout = -1;
} // namespace

CommandLine parseCommandLine(const QStringList& args, const QStringList& valueOptions)
{
    CommandLine line;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!a.startsWith(QLatin1String("--"))) {
            line.words << a;
            continue;
        }
        if (a != QLatin1String("--db") && a != QLatin1String("--timeout") && !valueOptions.contains(a)) {
            line.problem = QStringLiteral("unknown option %1").arg(a);
            return line;
        }
        if (i + 1 >= args.size()) {
            line.problem = QStringLiteral("%1 needs a value").arg(a);
            return line;
        }
        const QString value = args[++i];
        if (a == QLatin1String("--timeout")) {
            bool ok = false;
            line.timeout = value.toInt(&ok);
            if (!ok || line.timeout < 0) {
                line.problem = QStringLiteral("--timeout needs a whole number of seconds, 0 for none");
                return line;
            }
            g_commandTimeout = line.timeout;
        } else if (a == QLatin1String("--db")) {
            if (!line.database.isEmpty()) {
                line.problem = QStringLiteral("--db is given twice");
                return line;
            }
            line.database = value;
        } else {
            line.options[a] << value;
        }
    }
    // A command that can work on a server lists --server among its options.
    if (line.has(QStringLiteral("--server")) && !line.database.isEmpty())
        line.problem = QStringLiteral("give either --db FILE or --server URL, not both");
    else if (line.database.isEmpty() && !line.has(QStringLiteral("--server")))
        line.problem = QStringLiteral("the database file is missing (--db FILE)");
    return line;
}

int usageError(QTextStream& err, const QString& problem, const QString& usage)
{
    err << "kinmora-admin: " << problem << "\n"
        << "usage: " << usage << "\n";
    err.flush();
    return ExitUsage;
}

int failure(QTextStream& err, const QString& message)
{
    err << "kinmora-admin: " << message << "\n";
    err.flush();
    return ExitFailure;
}

std::unique_ptr<EmbeddedConnection> openDatabase(const QString& path, QTextStream& err)
{
    try {
        auto db = EmbeddedConnection::openFile(path);
        if (g_commandTimeout >= 0)
            db->setCommandTimeout(g_commandTimeout);
        return db;
    } catch (const DbError& e) {
        // Name the file when the engine did not ("file is not a database").
        failure(err,
            e.description().contains(path) ? e.description()
                                           : QStringLiteral("cannot open %1: %2").arg(path, e.description()));
    }
    return nullptr;
}

} // namespace kinmora::admin
