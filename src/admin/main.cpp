// kinmora-admin: sets up and looks after the embedded hospital database from a shell.
#include "admin/Commands.h"
#include "admin/ServerSupport.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <exception>
#include <functional>
#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace kinmora::admin;

namespace {

struct Command
{
    QString name;
    std::function<int(const QStringList&, QTextStream&, QTextStream&)> run;
    bool needsGui = false; // a command that paints (reports) needs a QGuiApplication
};

const QList<Command>& commands()
{
    static const QList<Command> list = {
        { QStringLiteral("init"), runInitCommand },
        { QStringLiteral("user"), runUserCommand },
        { QStringLiteral("exec"), runExecCommand },
        { QStringLiteral("import"), runImportCommand },
        { QStringLiteral("report"), runReportCommand, true },
        { QStringLiteral("audit"), runAuditCommand },
        { QStringLiteral("check"), runCheckCommand },
        { QStringLiteral("backup"), runBackupCommand },
        { QStringLiteral("restore"), runRestoreCommand },
        { QStringLiteral("hospital"), runHospitalCommand },
        { QStringLiteral("migrate"), runMigrateCommand },
    };
    return list;
}

const char* const kUsage
    = "usage: kinmora-admin --db FILE [--timeout SECONDS] COMMAND ...\n"
      "       kinmora-admin --server postgresql://HOST[:PORT]/DBNAME init|user|audit|check|backup|restore\n"
      "           [...]\n"
      "       kinmora-admin --server sqlserver://HOST[:PORT][/DATABASE] --login LOGIN audit ...\n"
      "  --server: the hospital's PostgreSQL server (HOST may be the folder of its socket, written\n"
      "      with %2F for each /); the user and password come from PGUSER and PGPASSWORD or\n"
      "      ~/.pgpass, as for psql\n"
      "  --server sqlserver://...: the hospital's SQL Server (DATABASE: PATIENT_DATA when not\n"
      "      given), through the program's ODBC road, as the SQL Server login LOGIN, whose password\n"
      "      is read from standard input; only audit works there (the rest is the server's tools')\n"
      "  --timeout SECONDS: how long one statement may run before it is stopped, and\n"
      "      wait for another writer (default 30; 0 for no limit on running)\n"
      "  init [--training-data N] [--hospital-name TEXT] [--hospital-address TEXT]\n"
      "      create a new hospital database (FILE and its Inventory file beside it); on a\n"
      "      server, create or bring up to date its schemas (safe to run again after an upgrade)\n"
      "  user add USERID --name NAME --employee-code CODE [--admin]\n"
      "      add a user (--admin: one who manages the accounts); the password is read from\n"
      "      standard input (at least 10 characters; not a word, a common password, a\n"
      "      keyboard row or one character repeated, nor containing the user ID)\n"
      "  user list | disable USERID | enable USERID | remove USERID | passwd USERID\n"
      "      list the accounts, stop or allow one's sign-on, take one away, set a new password;\n"
      "      on a server each user is a login role (its user ID in lower case) that may only\n"
      "      run the program's functions, and disable makes it NOLOGIN\n"
      "  exec \"STATEMENT\"\n"
      "      run one statement as the program sends it; rows are printed tab-separated\n"
      "  import zipcodes|religions|nationalities|companies FILE.csv\n"
      "      load a code list\n"
      "  report REPORT.rpt [--value V]... --pdf OUT.pdf [--csv OUT.csv]\n"
      "      render a report file with its parameter values (a bare name such as\n"
      "      rptRegisteredMembers.rpt is one of the program's installed reports)\n"
      "  audit [--since YYYY-MM-DD] [--patient HOSPNUM] [--user USERID] [--kind KIND] [--verify]\n"
      "      print the audit trail and check its chain (exit 1 when it is broken)\n"
      "  check\n"
      "      run the database's integrity check on both files (on a server: pg_amcheck)\n"
      "  backup DEST\n"
      "      copy both files, consistently, while the program is in use (on a server: pg_dump)\n"
      "  restore BACKUP\n"
      "      check a backup and put it back in place of both files (on a server: pg_restore\n"
      "      into an empty database)\n"
      "  hospital show | hospital set [--name TEXT] [--address TEXT]\n"
      "      the hospital's name and address, printed on cards and reports\n"
      "  migrate --to postgresql://HOST[:PORT]/DBNAME\n"
      "      copy the whole hospital into an empty server database (one transaction; counts\n"
      "      and checksums compared); the accounts become logins with one-time passwords\n";

} // namespace

int main(int argc, char** argv)
{
#ifdef __GLIBC__
    // The PDF engine builds each page's content in a buffer that grows past the allocator's mmap
    // threshold; with the default settings every page maps, faults in and unmaps it again, which
    // costs about a quarter of a long report's time. Keeping such blocks on the heap avoids that.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
#endif
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    QTextStream out(stdout);
    QTextStream err(stderr);
    if (args.size() == 1 && (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h"))) {
        out << kUsage;
        return ExitOk;
    }

    // The command is the first word that is not "--db", "--server", "--login", "--timeout" or their values.
    int at = -1;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--db") || args[i] == QLatin1String("--timeout")
            || args[i] == QLatin1String("--server") || args[i] == QLatin1String("--login")) {
            ++i;
            continue;
        }
        if (!args[i].startsWith(QLatin1String("--")))
            at = i;
        break;
    }
    const Command* command = nullptr;
    for (const Command& c : commands())
        if (at >= 0 && c.name == args[at])
            command = &c;
    if (!command) {
        if (at >= 0)
            err << "kinmora-admin: unknown command " << args[at] << "\n";
        err << kUsage;
        return ExitUsage;
    }
    args.removeAt(at);

    // On SQL Server only the audit trail is kinmora-admin's: the rest is the server's own tools'.
    for (int i = 0; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String("--server") && isSqlServerUrl(args[i + 1])) {
            const QString refusal = sqlServerRefusal(command->name);
            if (!refusal.isEmpty()) {
                err << "kinmora-admin: " << refusal << "\n";
                return ExitUsage;
            }
        }

    std::unique_ptr<QCoreApplication> app;
    if (command->needsGui)
        app = std::make_unique<QGuiApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kinmora-admin"));

    int code = ExitFailure;
    try {
        code = command->run(args, out, err);
    } catch (const std::exception& e) {
        err << "kinmora-admin: " << QString::fromUtf8(e.what()) << "\n";
        code = ExitFailure;
    }
    out.flush();
    err.flush();
    return code;
}
