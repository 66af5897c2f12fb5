// backup, restore and check on a PostgreSQL server: the server's own tools (pg_dump, pg_restore,
// pg_amcheck) run as children of kinmora-admin. They reach the server as kinmora-admin does: the
// host, port and database of the URL and the user and password of PGUSER and PGPASSWORD or
// ~/.pgpass, handed over in the child's environment only, never on its command line (which any
// user of the machine can read).
#include "admin/Commands.h"

#include "data/DbError.h"
#include "data/PostgresConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace kinmora::admin {

namespace {

// A PostgreSQL client program: on the PATH (Debian's wrappers pick the server's version), else
// in the newest /usr/lib/postgresql/N/bin. Empty when it is not installed.
QString postgresTool(const QString& name)
{
    const QString onPath = QStandardPaths::findExecutable(name);
    if (!onPath.isEmpty())
        return onPath;
    QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QStringList found = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(found.begin(), found.end(), [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& v : found) {
        const QString path = versions.filePath(v + QStringLiteral("/bin/") + name);
        if (QFileInfo(path).isExecutable())
            return path;
    }
    return {};
}

struct ToolRun
{
    int exitCode = -1;
    QString errors; // what the tool wrote on its standard error
};

// Runs a tool against the server of `logon` with the connection in its environment.
ToolRun runTool(const QString& tool, const QStringList& args, const PostgresLogon& logon)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGHOST"), logon.host);
    env.insert(QStringLiteral("PGPORT"), QString::number(logon.port));
    env.insert(QStringLiteral("PGDATABASE"), logon.database);
    env.insert(QStringLiteral("PGAPPNAME"), QStringLiteral("kinmora-admin"));
    if (!env.contains(QStringLiteral("PGSSLMODE")))
        env.insert(QStringLiteral("PGSSLMODE"), logon.sslMode);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(tool, args);
    ToolRun run;
    if (!p.waitForStarted(30000)) {
        run.errors = p.errorString();
        return run;
    }
    p.closeWriteChannel();
    p.waitForFinished(-1); // a dump of a large hospital takes minutes
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.errors = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    return run;
}

// The URL of --server, or a usage error printed (nullopt).
std::optional<PostgresLogon> serverLogon(const CommandLine& line, QTextStream& err, const QString& usage)
{
    try {
        PostgresLogon logon = PostgresLogon::fromUrl(line.option(QStringLiteral("--server")));
        logon.applicationName = QStringLiteral("kinmora-admin");
        return logon;
    } catch (const DbError& e) {
        usageError(err, e.description(), usage);
        return std::nullopt;
    }
}

int missingTool(QTextStream& err, const QString& tool)
{
    return failure(err,
        QStringLiteral("%1 is not installed on this machine; it comes with the PostgreSQL client "
                       "(apt-get install postgresql-client).")
            .arg(tool));
}

// What the commands ask the database before they run a tool.
struct DatabaseState
{
    bool hospital = false; // it holds a hospital (its schema steps table)
    bool amcheck = false; // the amcheck extension is installed
};

// The state of the database of `logon`; nullopt, said on `err`, when it cannot be reached.
std::optional<DatabaseState> databaseState(const PostgresLogon& logon, QTextStream& err)
{
    try {
        auto db = PostgresConnection::open(logon);
        DatabaseState state;
        state.hospital
            = !db->query(QStringLiteral("SELECT to_regclass('patient_data.tbschemasteps')")).field(0).isNull();
        state.amcheck = !db->query(QStringLiteral("SELECT 1 FROM pg_extension WHERE extname = 'amcheck'")).eof();
        return state;
    } catch (const DbError& e) {
        failure(err, QStringLiteral("cannot reach %1: %2").arg(logon.url(), e.description()));
        return std::nullopt;
    }
}

} // namespace

int serverBackup(const CommandLine& line, const QString& dest, Context& ctx)
{
    QTextStream& err = ctx.err;
    const auto logon = serverLogon(line, err, usageOf(QStringLiteral("backup")));
    if (!logon)
        return ExitUsage;
    const QString pgDump = postgresTool(QStringLiteral("pg_dump"));
    if (pgDump.isEmpty())
        return missingTool(err, QStringLiteral("pg_dump"));
    const auto state = databaseState(*logon, err);
    if (!state)
        return ExitFailure;
    if (!state->hospital)
        return failure(err, QStringLiteral("%1 holds no hospital database.").arg(logon->url()));
    // The dump is written beside DEST under another name, readable by its owner only, and takes
    // DEST's name only once it is complete.
    const QString part = QStringLiteral("%1.part-%2").arg(dest).arg(getpid());
    QFile::remove(part);
    {
        QFile f(part);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)
            || !f.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
            return failure(err, QStringLiteral("cannot write %1: %2").arg(part, f.errorString()));
    }
    // One snapshot of the whole database, taken while the desks go on working.
    const ToolRun run = runTool(pgDump,
        { QStringLiteral("--format=custom"), QStringLiteral("--no-password"), QStringLiteral("--file"), part }, *logon);
    if (run.exitCode != 0) {
        QFile::remove(part);
        return failure(err, QStringLiteral("pg_dump could not back up %1: %2").arg(logon->url(), run.errors));
    }
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(dest).constData()) != 0) {
        QFile::remove(part);
        return failure(err, QStringLiteral("cannot write %1.").arg(dest));
    }
    ctx.out << "Backed up " << logon->url() << " to " << dest << " (pg_dump, custom format).\n";
    return ExitOk;
}

int serverRestore(const CommandLine& line, const QString& source, Context& ctx)
{
    QTextStream& err = ctx.err;
    const auto logon = serverLogon(line, err, usageOf(QStringLiteral("restore")));
    if (!logon)
        return ExitUsage;
    const QString pgRestore = postgresTool(QStringLiteral("pg_restore"));
    if (pgRestore.isEmpty())
        return missingTool(err, QStringLiteral("pg_restore"));
    if (!QFileInfo(source).isFile())
        return failure(err, QStringLiteral("%1 cannot be restored: it does not exist.").arg(source));
    // What the file is, before anything reaches the server.
    const ToolRun list = runTool(pgRestore, { QStringLiteral("--list"), source }, *logon);
    if (list.exitCode != 0)
        return failure(err,
            QStringLiteral("%1 cannot be restored: it is not a backup pg_dump made (%2).").arg(source, list.errors));
    // A backup goes into an empty database only: a live hospital is never written over.
    const auto state = databaseState(*logon, err);
    if (!state)
        return ExitFailure;
    if (state->hospital)
        return failure(err,
            QStringLiteral("%1 already holds a hospital database; nothing was changed. Restore into a new, "
                           "empty database (createdb -O OWNER NAME), then point the workstations at it.")
                .arg(logon->url()));
    // One transaction: a restore that fails part way leaves the database as empty as it was.
    const ToolRun run = runTool(pgRestore,
        { QStringLiteral("--single-transaction"), QStringLiteral("--exit-on-error"), QStringLiteral("--no-owner"),
            QStringLiteral("--no-password"), QStringLiteral("--dbname"), logon->database, source },
        *logon);
    if (run.exitCode != 0)
        return failure(err,
            QStringLiteral("pg_restore could not restore %1 into %2; nothing was kept: %3")
                .arg(source, logon->url(), run.errors));
    ctx.out << "Restored " << logon->url() << " from " << source << ".\n";
    return ExitOk;
}

int serverCheck(const CommandLine& line, Context& ctx)
{
    QTextStream& err = ctx.err;
    const auto logon = serverLogon(line, err, usageOf(QStringLiteral("check")));
    if (!logon)
        return ExitUsage;
    const auto state = databaseState(*logon, err);
    if (!state)
        return ExitFailure;
    if (!state->hospital)
        return failure(err, QStringLiteral("%1 holds no hospital database.").arg(logon->url()));
    if (!state->amcheck)
        return failure(err,
            QStringLiteral("the amcheck extension is not installed in %1, so its tables and indexes cannot be checked "
                           "from here. A superuser installs it once (psql -d %2 -c \"CREATE EXTENSION amcheck\"); "
                           "until then the server's own monitoring and backups look after it.")
                .arg(logon->url(), logon->database));
    const QString pgAmcheck = postgresTool(QStringLiteral("pg_amcheck"));
    if (pgAmcheck.isEmpty())
        return missingTool(err, QStringLiteral("pg_amcheck"));
    // Every table and index of the hospital's two schemas, the tables' rows against their indexes.
    const ToolRun run = runTool(pgAmcheck,
        { QStringLiteral("--no-password"), QStringLiteral("--heapallindexed"), QStringLiteral("--schema=patient_data"),
            QStringLiteral("--schema=inventory"), logon->database },
        *logon);
    if (run.exitCode != 0)
        return failure(err,
            QStringLiteral("the database is damaged, or could not be checked: %1")
                .arg(run.errors.isEmpty() ? QStringLiteral("pg_amcheck exit code %1").arg(run.exitCode) : run.errors));
    ctx.out << "The hospital database " << logon->database << " on " << logon->url() << " is sound (pg_amcheck).\n";
    return ExitOk;
}

} // namespace kinmora::admin
