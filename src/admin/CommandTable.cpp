// The commands of kinmora-admin: each one's forms, options, words and help in one place.
#include "admin/CommandLine.h"
#include "admin/Commands.h"

namespace kinmora::admin {

namespace {

// A QCommandLineOption that takes a value. The parser then needs a value after it, and commandHelp
// shows the value name after the option's names.
QCommandLineOption valued(const QString& name, const QString& value, const QString& description)
{
    return QCommandLineOption(name, description, value);
}

// A QCommandLineOption without a value. The parsed line keeps it under its name with an empty
// value list.
QCommandLineOption flag(const QString& name, const QString& description)
{
    return QCommandLineOption(name, description);
}

// A form of a command on the file and the same on a PostgreSQL server.
QStringList onFileAndServer(const QString& form)
{
    // The file form always comes first and the server form second; init relies on this order to
    // append to the server form alone.
    return { QStringLiteral("--db FILE ") + form, QStringLiteral("--server postgresql://HOST[:PORT]/DBNAME ") + form };
}

QList<Command> makeTable()
{
    // The value name shared by the free-text options of init and hospital, shown as "--name TEXT"
    // in their tables.
    const QString text = QStringLiteral("TEXT");
    QList<Command> table;

    Command init;
    init.name = QStringLiteral("init");
    init.synopsis
        = onFileAndServer(QStringLiteral("init [--training-data N] [--hospital-name TEXT] [--hospital-address TEXT]"));
    // --new-signon-password is listed only on the server form, though the option is accepted on
    // either line.
    init.synopsis[1] += QStringLiteral(" [--new-signon-password]");
    init.overview
        = QStringLiteral("  init [--training-data N] [--hospital-name TEXT] [--hospital-address TEXT]\n"
                         "      create a new hospital database (FILE and its Inventory file beside it); on a\n"
                         "      server, create or bring up to date its schemas (safe to run again after an upgrade)\n"
                         "      and, the first time or with --new-signon-password, print the password through\n"
                         "      which the desks report failed sign-ons\n");
    init.options = {
        valued(QStringLiteral("training-data"), QStringLiteral("N"), QStringLiteral("add N fictional patients")),
        valued(QStringLiteral("hospital-name"), text,
            QStringLiteral("the hospital's name, printed on cards and "
                           "reports")),
        valued(QStringLiteral("hospital-address"), text, QStringLiteral("the hospital's address")),
        flag(QStringLiteral("new-signon-password"),
            QStringLiteral("on a server: give the desks' sign-on check (the role kinmora_signon) a new password")),
    };
    init.maxWords = 0;
    init.roads = Roads::FileOrPostgres;
    init.run = runInitCommand;
    table << init;

    // maxWords keeps its -1, so runUserCommand checks its action and user ID itself. The form
    // starting with "(" is a note and is printed without the program name.
    Command user;
    user.name = QStringLiteral("user");
    user.synopsis = {
        QStringLiteral("--db FILE user add USERID --name NAME --employee-code CODE [--admin]"),
        QStringLiteral("--db FILE user list | disable USERID | enable USERID | remove USERID | passwd USERID"),
        QStringLiteral("--server postgresql://HOST[:PORT]/DBNAME user ... (the same actions)"),
        QStringLiteral("(passwords are read from standard input)"),
    };
    user.overview
        = QStringLiteral("  user add USERID --name NAME --employee-code CODE [--admin]\n"
                         "      add a user (--admin: one who manages the accounts); the password is read from\n"
                         "      standard input (at least 10 characters; not a word, a common password, a\n"
                         "      keyboard row or one character repeated, nor containing the user ID)\n"
                         "  user list | disable USERID | enable USERID | remove USERID | passwd USERID\n"
                         "      list the accounts, stop or allow one's sign-on, take one away, set a new password;\n"
                         "      on a server each user is a login role (its user ID in lower case) that may only\n"
                         "      run the program's functions, and disable makes it NOLOGIN\n");
    // These names belong to user alone; hospital's own --name is a separate option, since each
    // parse adds only its command's options.
    user.options = {
        valued(QStringLiteral("name"), QStringLiteral("NAME"), QStringLiteral("the user's name (user add)")),
        valued(QStringLiteral("employee-code"), QStringLiteral("CODE"),
            QStringLiteral("the user's employee code, which no other user has (user add)")),
        flag(QStringLiteral("admin"),
            QStringLiteral("the user manages the accounts and reads the audit trail "
                           "(user add)")),
    };
    user.words = QStringLiteral("add|list|disable|enable|remove|passwd [USERID]");
    user.roads = Roads::FileOrPostgres;
    user.run = runUserCommand;
    table << user;

    // exec keeps the defaults: File only, and its words counted by runExecCommand because maxWords
    // stays -1.
    Command exec;
    exec.name = QStringLiteral("exec");
    exec.synopsis = { QStringLiteral("--db FILE exec \"STATEMENT\"") };
    exec.overview = QStringLiteral("  exec \"STATEMENT\"\n"
                                   "      run one statement as the program sends it; rows are printed tab-separated\n");
    exec.words = QStringLiteral("\"STATEMENT\"");
    exec.run = runExecCommand;
    table << exec;

    // With minWords and maxWords both 2, one or three words get the wordsProblem text.
    Command import;
    import.name = QStringLiteral("import");
    import.synopsis = { QStringLiteral("--db FILE import zipcodes|religions|nationalities|companies FILE.csv") };
    import.overview = QStringLiteral("  import zipcodes|religions|nationalities|companies FILE.csv\n"
                                     "      load a code list\n");
    import.words = QStringLiteral("zipcodes|religions|nationalities|companies FILE.csv");
    import.minWords = 2;
    import.maxWords = 2;
    import.wordsProblem = QStringLiteral("import needs a kind of code list and a CSV file");
    import.run = runImportCommand;
    table << import;

    Command report;
    report.name = QStringLiteral("report");
    // --pdf is written as needed in the form, but the parser does not enforce it; the word count
    // is left to runReportCommand.
    report.synopsis = { QStringLiteral("--db FILE report REPORT.rpt [--value V]... --pdf OUT.pdf [--csv OUT.csv]") };
    report.overview = QStringLiteral("  report REPORT.rpt [--value V]... --pdf OUT.pdf [--csv OUT.csv]\n"
                                     "      render a report file with its parameter values (a bare name such as\n"
                                     "      rptRegisteredMembers.rpt is one of the program's installed reports)\n");
    report.options = {
        valued(QStringLiteral("value"), QStringLiteral("V"),
            QStringLiteral("the value of the report's next parameter field, in their order (once a field)")),
        valued(QStringLiteral("pdf"), QStringLiteral("OUT.pdf"), QStringLiteral("write the report as a PDF")),
        valued(QStringLiteral("csv"), QStringLiteral("OUT.csv"), QStringLiteral("write the report's records as CSV")),
    };
    report.words = QStringLiteral("REPORT.rpt");
    // needsGui marks the one command in this table that paints.
    report.needsGui = true;
    report.run = runReportCommand;
    table << report;

    // audit is the only AnyServer command here, so it alone passes SQL Server in roadProblem. It
    // alone shows --login in its help, and sqlServerRefusal gives it an empty answer.
    Command audit;
    audit.name = QStringLiteral("audit");
    audit.synopsis = {
        QStringLiteral("--db FILE|--server URL audit [--since YYYY-MM-DD] [--patient HOSPNUM] [--user USERID] "
                       "[--kind KIND] [--verify]"),
        QStringLiteral("--server sqlserver://HOST[:PORT][/DATABASE] --login LOGIN audit ... (password on standard "
                       "input)"),
    };
    audit.overview
        = QStringLiteral("  audit [--since YYYY-MM-DD] [--patient HOSPNUM] [--user USERID] [--kind KIND] [--verify]\n"
                         "      print the audit trail and check its chain (exit 1 when it is broken)\n");
    audit.options = {
        valued(QStringLiteral("since"), QStringLiteral("YYYY-MM-DD"), QStringLiteral("the rows of that day on")),
        valued(QStringLiteral("patient"), QStringLiteral("HOSPNUM"), QStringLiteral("the rows of one patient")),
        valued(QStringLiteral("user"), QStringLiteral("USERID"), QStringLiteral("the rows of one user")),
        valued(QStringLiteral("kind"), QStringLiteral("KIND"),
            QStringLiteral("write, view (read), print, report, signon, account or failed")),
        flag(QStringLiteral("verify"),
            QStringLiteral("only check the chain of the whole trail and say how many rows it holds")),
    };
    // Filters and --verify are options, so no plain word is allowed.
    audit.maxWords = 0;
    audit.roads = Roads::AnyServer;
    audit.run = runAuditCommand;
    table << audit;

    Command check;
    check.name = QStringLiteral("check");
    check.synopsis = onFileAndServer(QStringLiteral("check"));
    check.overview
        = QStringLiteral("  check\n"
                         "      run the database's integrity check on both files (on a server: pg_amcheck)\n");
    check.maxWords = 0;
    check.roads = Roads::FileOrPostgres;
    check.run = runCheckCommand;
    table << check;

    Command backup;
    backup.name = QStringLiteral("backup");
    // Exactly one word; none or two get "backup needs one DEST file".
    backup.synopsis = onFileAndServer(QStringLiteral("backup DEST"));
    backup.overview
        = QStringLiteral("  backup DEST\n"
                         "      copy both files, consistently, while the program is in use (on a server: pg_dump)\n");
    backup.words = QStringLiteral("DEST");
    backup.minWords = 1;
    backup.maxWords = 1;
    backup.wordsProblem = QStringLiteral("backup needs one DEST file");
    backup.roads = Roads::FileOrPostgres;
    backup.run = runBackupCommand;
    table << backup;

    Command restore;
    restore.name = QStringLiteral("restore");
    // Like backup, exactly one word is required; anything else gets restore's wordsProblem.
    restore.synopsis = onFileAndServer(QStringLiteral("restore BACKUP"));
    restore.overview
        = QStringLiteral("  restore BACKUP\n"
                         "      check a backup and put it back in place of both files (on a server: pg_restore\n"
                         "      into an empty database)\n");
    restore.words = QStringLiteral("BACKUP");
    restore.minWords = 1;
    restore.maxWords = 1;
    restore.wordsProblem = QStringLiteral("restore needs one BACKUP file");
    restore.roads = Roads::FileOrPostgres;
    restore.run = runRestoreCommand;
    table << restore;

    Command hospital;
    hospital.name = QStringLiteral("hospital");
    hospital.synopsis = { QStringLiteral("--db FILE hospital show | hospital set [--name TEXT] [--address TEXT]") };
    hospital.overview = QStringLiteral("  hospital show | hospital set [--name TEXT] [--address TEXT]\n"
                                       "      the hospital's name and address, printed on cards and reports\n");
    hospital.options = {
        valued(QStringLiteral("name"), text, QStringLiteral("the hospital's new name (hospital set)")),
        valued(QStringLiteral("address"), text, QStringLiteral("the hospital's new address (hospital set)")),
    };
    // The parser checks only that there is exactly one word; whether it reads show or set is left
    // to runHospitalCommand.
    hospital.words = QStringLiteral("show|set");
    hospital.minWords = 1;
    hospital.maxWords = 1;
    hospital.wordsProblem = QStringLiteral("hospital takes show or set");
    hospital.run = runHospitalCommand;
    table << hospital;

    // Roads stays File, so --server is refused and the hospital is read only from --db. The target
    // server is given with the command's own --to instead.
    Command migrate;
    migrate.name = QStringLiteral("migrate");
    migrate.synopsis = { QStringLiteral("--db FILE migrate --to postgresql://HOST[:PORT]/DBNAME") };
    migrate.overview
        = QStringLiteral("  migrate --to postgresql://HOST[:PORT]/DBNAME\n"
                         "      copy the whole hospital into an empty server database (one transaction; counts\n"
                         "      and checksums compared); the accounts become logins with one-time passwords\n");
    migrate.options = { valued(QStringLiteral("to"), QStringLiteral("URL"),
        QStringLiteral("the empty server database: postgresql://HOST[:PORT]/DBNAME (user and password from PGUSER "
                       "and PGPASSWORD or ~/.pgpass)")) };
    migrate.maxWords = 0;
    migrate.run = runMigrateCommand;
    table << migrate;

    return table;
}

} // namespace

const QList<Command>& commandTable()
{
    // Built on the first call and kept for the rest of the run, so the Command pointers that
    // parsing returns stay valid.
    static const QList<Command> table = makeTable();
    return table;
}

// Returns an empty string for a name the table lacks.
QString usageOf(const QString& name)
{
    for (const Command& command : commandTable())
        if (command.name == name)
            return command.usage();
    return {};
}

} // namespace kinmora::admin
