/*
 * Copies a hospital from its embedded files to a server database. The --to URL is parsed first,
 * then the file is opened and must pass its quick check before the server is touched.
 * migrateToPostgres reports each table on err as it starts copying it. Afterwards the command
 * prints each table's rows and checksum, the tables made afresh, every account's one-time password
 * and any new sign-on password. An account problem still ends in ExitFailure, but only after all
 * of that has been printed.
 */
#include "admin/Commands.h"

#include "data/DbError.h"
#include "data/EmbeddedConnection.h"
#include "data/PostgresAccounts.h"
#include "data/PostgresConnection.h"
#include "data/hospital/PostgresMigration.h"

#include <QElapsedTimer>

namespace kinmora::admin {

// Moves a hospital from its embedded files to a server database that holds none yet. The files
// are only read; the server's user and password come from PGUSER and PGPASSWORD or ~/.pgpass.
int runMigrateCommand(const CommandLine& line, Context& ctx)
{
    QTextStream& out = ctx.out;
    QTextStream& err = ctx.err;
    const QString kUsage = usageOf(QStringLiteral("migrate"));
    if (!line.has(QStringLiteral("--to")))
        return usageError(err, QStringLiteral("migrate needs --to postgresql://HOST[:PORT]/DBNAME"), kUsage);
    PostgresLogon logon;
    try {
        logon = PostgresLogon::fromUrl(line.option(QStringLiteral("--to")));
    } catch (const DbError& e) {
        // A bad URL is a wrong command line (ExitUsage), reported before any file is opened.
        return usageError(err, e.description(), kUsage);
    }
    logon.applicationName = ToolName;
    auto file = openDatabase(line.database, ctx);
    if (!file || !requireSoundDatabase(*file, err))
        return ExitFailure;
    // Started after the file check, so the time covers the server connection and the copy.
    QElapsedTimer timer;
    timer.start();
    MigrationResult result;
    try {
        auto server = PostgresConnection::open(logon);
        server->setCommandTimeout(ctx.timeout >= 0 ? ctx.timeout : 0); // a large hospital takes minutes
        result = migrateToPostgres(*file, *server, [&](const QString& table) {
            // Progress goes to err and is flushed at once, so it shows during a long copy while
            // out keeps only the result.
            err << "Copying " << table << "...\n";
            err.flush();
        });
    } catch (const DbError& e) {
        // Any DbError from connecting or copying ends here, before anything is printed on out.
        return failure(err,
            QStringLiteral("the migration to %1 failed; the server database holds no hospital data: %2")
                .arg(logon.url(), e.description()));
    }
    // elapsed() is in milliseconds: 83450 ms prints as 83.45 s.
    out << "Migrated " << line.database << " to " << logon.url() << " in " << timer.elapsed() / 1000.0 << " s.\n";
    out << "Table\tRows\tChecksum (file = server)\n";
    for (const MigratedTable& t : result.tables)
        out << t.table << "\t" << t.rows << "\t" << t.checksum << "\n";
    for (const QString& t : result.rebuilt)
        out << t << "\t(made afresh on the server)\n";
    if (!result.accounts.isEmpty()) {
        out << "\nThe accounts are now logins of the server (sign on with the name in the second column). Give each\n"
               "user this new password, shown here only, and have it changed (kinmora-admin --server ... user "
               "passwd):\n";
        for (const MigratedAccount& a : result.accounts)
            out << printable(a.userId) << "\t" << printable(serverusers::roleName(a.userId)) << "\t"
                << a.oneTimePassword << (a.admin ? "\tadministrator" : "") << (a.disabled ? "\tdisabled" : "") << "\n";
    }
    if (!result.signOnPassword.isEmpty()) {
        out << "\n";
        printSignOnPassword(out, logon, result.signOnPassword);
    }
    // Reported last, so the passwords above have already been printed for the accounts that did
    // become logins.
    if (!result.accountProblem.isEmpty())
        return failure(err,
            QStringLiteral("the hospital's data were copied, but not every account became a login: %1. Add the "
                           "remaining users with kinmora-admin --server ... user add.")
                .arg(result.accountProblem));
    return ExitOk;
}

} // namespace kinmora::admin
