#include "admin/Commands.h"

#include "data/DbError.h"
#include "data/EmbeddedConnection.h"
#include "data/FileCheck.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

namespace kinmora::admin {

namespace {

// One file's check with a line on the terminal that says how far it is, rewritten every second
// (nothing when the output goes to a file or a pipe). No statement time-out applies: the check
// of a large file takes minutes, and one cut short would say nothing.
QString checkOneFile(const QString& file, QTextStream& err)
{
    const bool terminal = isatty(fileno(stderr)) != 0;
    const QString name = QFileInfo(file).fileName();
    QElapsedTimer sinceShown;
    sinceShown.start();
    bool shown = false;
    QElapsedTimer started;
    started.start();
    // The pages read so far against the file's: the check reads each page at least once (the
    // thorough check reads the tables again for their indexes), so the count passes the file's
    // near the end.
    const auto show = [&](qint64 read, qint64 pages) {
        err << "\rChecking " << name << ": " << read << " pages read, the file has " << pages << " ("
            << started.elapsed() / 1000 << " s)   ";
        err.flush();
        shown = true;
    };
    bool stopped = false;
    const QString problem = FileCheck::checkFile(
        file,
        [&](qint64 read, qint64 pages) {
            if (terminal && sinceShown.elapsed() >= 1000) {
                show(read, pages);
                sinceShown.restart();
            }
            return true;
        },
        &stopped, FileCheck::Thorough::Yes);
    if (shown) {
        err << "\rChecking " << name << ": done in " << started.elapsed() / 1000 << " s"
            << QString(50, QLatin1Char(' ')) << "\n";
        err.flush();
    }
    return problem;
}

} // namespace

int runCheckCommand(const CommandLine& line, Context& ctx)
{
    QTextStream& err = ctx.err;
    if (line.has(QStringLiteral("--server")))
        return serverCheck(line, ctx);
    // Opening says whether both files are the program's (and brings an older file up to date).
    if (!openDatabase(line.database, ctx))
        return ExitFailure;
    // The integrity check of each file on a read-only handle of its own.
    for (const QString& file : { line.database, EmbeddedConnection::inventoryPath(line.database) }) {
        const QString problem = checkOneFile(file, err);
        if (!problem.isEmpty())
            return failure(
                err, QStringLiteral("the database is damaged: %1: %2").arg(QDir::toNativeSeparators(file), problem));
    }
    ctx.out << "Both files are sound: " << line.database << " and " << EmbeddedConnection::inventoryPath(line.database)
            << ".\n";
    return ExitOk;
}

} // namespace kinmora::admin
