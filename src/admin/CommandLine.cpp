/*
 * Reads kinmora-admin's arguments in two passes and turns them into a ParsedLine. parseArguments
 * reads the global options up to the first plain word, which names the command. parseCommand then
 * reads the whole line again, without that name, with the global options and the command's own. It
 * checks the --db count, --timeout, the mix of file, server and login, and the word count. Each
 * outcome is Run, Help or Wrong, and carries the help or usage text that main prints. overviewHelp
 * and commandHelp build that text from the command table, with option tables whose descriptions
 * are wrapped.
 */
#include "admin/CommandLine.h"

#include <QCommandLineParser>
#include <algorithm>

namespace kinmora::admin {

namespace {

// Both the name of the help option and the word of the help command, so "--help", "-h" and "help"
// all lead to the same texts.
const QString kHelp = QStringLiteral("help");

// The options every command takes, wherever they stand on the line.
const QList<QCommandLineOption>& globalOptions()
{
    // Built on the first call and handed out by reference. Its order (db, server, login, timeout,
    // help) is the order of the global option table in commandHelp. The help option's last name is
    // "help", which is what isSet(kHelp) and names().constLast() find.
    static const QList<QCommandLineOption> options = {
        { QStringLiteral("db"), QStringLiteral("the hospital database file (its Inventory file lies beside it)"),
            QStringLiteral("FILE") },
        { QStringLiteral("server"),
            QStringLiteral("the hospital's server instead of a file: postgresql://HOST[:PORT]/DBNAME (user and "
                           "password from PGUSER and PGPASSWORD or ~/.pgpass, as for psql), or "
                           "sqlserver://HOST[:PORT][/DATABASE] with --login (audit only)"),
            QStringLiteral("URL") },
        { QStringLiteral("login"), QStringLiteral("the SQL Server login; its password is read from standard input"),
            QStringLiteral("LOGIN") },
        { QStringLiteral("timeout"),
            QStringLiteral("how long one statement may run before it is stopped, and wait for another writer "
                           "(default 30; 0 for no limit on running)"),
            QStringLiteral("SECONDS") },
        { { QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("this help") },
    };
    return options;
}

// A parser that reads single-dash words as options too ("-h"), as most of our users type them.
void prepare(QCommandLineParser& parser, const QList<QCommandLineOption>& options)
{
    // With ParseAsLongOptions, "-db f" means the same as "--db f", and "-h" matches the option's
    // name "h". Grouped single letters such as "-hv" are not split into separate options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(options);
}

// QCommandLineParser's complaint in the words the rest of kinmora-admin uses.
QString problemOf(const QCommandLineParser& parser, const QStringList& args)
{
    // Unknown names come back without their dashes, and only the first one is reported.
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        // As it was written: "-x", "--colour", "--colour=red".
        const QString& name = unknown.first();
        // Finds the argument that carried the unknown name, so the message shows it as typed. The
        // lambda drops two leading dashes for "--" (otherwise one) and anything from '=' on;
        // "--colour=red" gives "colour". The dash test keeps a plain word such as "ax" from
        // matching the name "x" through mid(1).
        const auto written = std::find_if(args.begin(), args.end(), [&](const QString& a) {
            const QString bare = a.mid(a.startsWith(QLatin1String("--")) ? 2 : 1).section(QLatin1Char('='), 0, 0);
            return a.startsWith(QLatin1Char('-')) && bare == name;
        });
        // If no argument matches, the name is shown with two dashes; the "=value" part is never
        // shown.
        return QStringLiteral("unknown option %1")
            .arg(written != args.end() ? written->section(QLatin1Char('='), 0, 0) : QStringLiteral("--") + name);
    }
    // Other errors arrive as Qt's English messages and are recognised by their opening words. Text
    // that matches neither opening is returned unchanged.
    const QString text = parser.errorText();
    // Gives the text between the fixed opening and the next single quote. For example, "Missing
    // value after '--db'." gives "--db", and the message becomes "--db needs a value". It gives an
    // empty string when the opening does not match.
    const auto quoted = [&](const QString& start) {
        return text.startsWith(start) ? text.mid(start.size()).section(QLatin1Char('\''), 0, 0) : QString();
    };
    if (const QString option = quoted(QStringLiteral("Missing value after '")); !option.isEmpty())
        return QStringLiteral("%1 needs a value").arg(option);
    if (const QString option = quoted(QStringLiteral("Unexpected value after '")); !option.isEmpty())
        return QStringLiteral("%1 takes no value").arg(option);
    return text;
}

// problem may be empty: main then prints only the usage held in text.
ParsedLine wrong(const QString& problem, const QString& usage, const Command* command = nullptr)
{
    ParsedLine p;
    p.what = ParsedLine::Wrong;
    p.command = command;
    p.problem = problem;
    p.text = usage;
    return p;
}

ParsedLine help(const QString& text, const Command* command = nullptr)
{
    ParsedLine p;
    p.what = ParsedLine::Help;
    p.command = command;
    p.text = text;
    return p;
}

// Returns a pointer into commands, so it is valid only while that list lives (the static table
// does). Returns the first command with that name, or nullptr if none has it.
const Command* named(const QList<Command>& commands, const QString& name)
{
    const auto found = std::find_if(commands.begin(), commands.end(), [&](const Command& c) { return c.name == name; });
    return found != commands.end() ? &*found : nullptr;
}

// What the roads of the line allow: a SQL Server only for audit, a PostgreSQL server only for the
// commands that work there, --login only with a SQL Server.
QString roadProblem(const Command& command, const CommandLine& line)
{
    // The checks run in a fixed order and the first failure wins: SQL Server for a command that is
    // not AnyServer, then --server for a File-only command, then both --db and --server, then
    // neither. --db is read from line.database, because parseCommand keeps db out of the options
    // map.
    const bool onServer = line.has(QStringLiteral("--server"));
    const bool sqlServer = onServer && isSqlServerUrl(line.option(QStringLiteral("--server")));
    if (sqlServer && command.roads != Roads::AnyServer)
        return sqlServerRefusal(command.name);
    if (onServer && command.roads == Roads::File)
        return QStringLiteral("%1 works on the database file only (--db FILE), not on a server").arg(command.name);
    if (onServer && !line.database.isEmpty())
        return QStringLiteral("give either --db FILE or --server URL, not both");
    if (!onServer && line.database.isEmpty())
        return QStringLiteral("the database file is missing (--db FILE)");
    if (line.has(QStringLiteral("--login")) != sqlServer)
        return sqlServer ? QStringLiteral("on SQL Server, give the login with --login LOGIN (its password is read "
                                          "from standard input)")
                         : QStringLiteral("--login is for a SQL Server (--server sqlserver://...); PostgreSQL's user "
                                          "comes from PGUSER");
    return {};
}

// An empty result means the count is fine. For maxWords 0, the first extra word is named, as in
// "init takes no word foo". For maxWords -1 the command counts its words itself. Otherwise the
// count must lie in [minWords, maxWords], or the command's own wordsProblem text is returned.
QString wordsProblem(const Command& command, const QStringList& words)
{
    if (command.maxWords == 0 && !words.isEmpty())
        return QStringLiteral("%1 takes no word %2").arg(command.name, words.first());
    if (command.maxWords < 0 || (words.size() >= command.minWords && words.size() <= command.maxWords))
        return {};
    return command.wordsProblem;
}

// The line after the command's name, read with the command's options and everyone's.
ParsedLine parseCommand(const Command& command, const QStringList& args)
{
    QCommandLineParser parser;
    prepare(parser, globalOptions());
    parser.addOptions(command.options);
    const bool parsed = parser.parse(args);
    if (parser.isSet(kHelp))
        return help(commandHelp(command), &command);

    ParsedLine p;
    p.command = &command;
    CommandLine& line = p.line;
    line.words = parser.positionalArguments();
    // Each option is keyed by "--" and its last name. A flag gets an empty value list, so has() is
    // true while option() gives an empty string. db and timeout are kept out of the map: db goes
    // to line.database and timeout to p.timeout.
    for (const QCommandLineOption& option : command.options + globalOptions()) {
        const QString name = option.names().constLast();
        if (name != QLatin1String("db") && name != QLatin1String("timeout") && parser.isSet(name))
            line.options.insert(QStringLiteral("--") + name, parser.values(name));
    }
    const QStringList databases = parser.values(QStringLiteral("db"));
    // Empty when --db is absent, which roadProblem then reports. A second --db is refused only
    // after a failed parse has been reported.
    line.database = databases.value(0);
    // A SQL Server is refused for what is not kinmora-admin's work there before anything else is said.
    if (line.has(QStringLiteral("--server")) && isSqlServerUrl(line.option(QStringLiteral("--server")))
        && command.roads != Roads::AnyServer)
        return wrong(sqlServerRefusal(command.name), {}, &command);
    if (!parsed)
        return wrong(problemOf(parser, args), command.usage(), &command);
    if (databases.size() > 1)
        return wrong(QStringLiteral("--db is given twice"), command.usage(), &command);
    // The last --timeout counts; each must be a whole number of seconds.
    for (const QString& value : parser.values(QStringLiteral("timeout"))) {
        bool ok = false;
        p.timeout = value.toInt(&ok);
        if (!ok || p.timeout < 0)
            return wrong(
                QStringLiteral("--timeout needs a whole number of seconds, 0 for none"), command.usage(), &command);
    }
    if (const QString problem = roadProblem(command, line); !problem.isEmpty())
        return wrong(problem, command.usage(), &command);
    if (const QString problem = wordsProblem(command, line.words); !problem.isEmpty())
        return wrong(problem, command.usage(), &command);
    // Reached only when every check has passed; otherwise what stays Wrong.
    p.what = ParsedLine::Run;
    return p;
}

// Lines of at most `width` characters, the first after `lead`, the others indented as far.
QString wrapped(const QString& lead, const QString& text, int width = 100)
{
    // Greedy wrapping: continuation lines get an indent as wide as lead, so they line up under the
    // first word. The first word always follows lead, and a word longer than the room left starts
    // a new line and may run past width. Only spaces split words: runs of spaces collapse, and
    // line breaks inside text are kept inside a word.
    const QString indent(lead.size(), QLatin1Char(' '));
    QString out = lead;
    int column = int(lead.size());
    bool first = true;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!first && column + 1 + word.size() > width) {
            out += QLatin1Char('\n') + indent;
            column = int(indent.size());
        } else if (!first) {
            out += QLatin1Char(' ');
            ++column;
        }
        out += word;
        column += int(word.size());
        first = false;
    }
    return out + QLatin1Char('\n');
}

// A table of options: each one's names and value, then its description.
QString optionTable(const QList<QCommandLineOption>& options)
{
    // A one-letter name gets one dash and a longer name two, and a value name is added after a
    // space: "-h, --help", "--db FILE".
    QStringList heads;
    for (const QCommandLineOption& option : options) {
        QStringList names;
        for (const QString& name : option.names())
            names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        heads << names.join(QStringLiteral(", "))
                + (option.valueName().isEmpty() ? QString() : QLatin1Char(' ') + option.valueName());
    }
    // The widest head sets the column, and each head is padded to it plus two and follows two
    // spaces. With "--db FILE" (9) and "--timeout SECONDS" (17), every description starts 21
    // characters in.
    qsizetype column = 0;
    for (const QString& head : heads)
        column = std::max(column, head.size());
    QString out;
    for (int i = 0; i < options.size(); ++i)
        out += wrapped(QStringLiteral("  ") + heads[i].leftJustified(column + 2), options[i].description());
    return out;
}

} // namespace

bool isSqlServerUrl(const QString& url)
{
    return url.startsWith(QLatin1String("sqlserver://"), Qt::CaseInsensitive);
}

QString sqlServerRefusal(const QString& command)
{
    // Empty means the command works there; audit is the only name given that answer.
    if (command == QLatin1String("audit"))
        return {};
    // The wording is chosen by name: init, user, and backup, restore or check each get their own.
    // Any other command, such as exec or migrate, gets the general sentence.
    const QString what = command == QLatin1String("init")
        ? QStringLiteral("the hospital's administrator installs Kinmora's objects with db/sqlserver/install.sql "
                         "(sqlcmd), as db/README.md describes")
        : command == QLatin1String("user")
        ? QStringLiteral("each user is a SQL Server login, which the server's administrator adds, disables and "
                         "removes (with the rights db/README.md lists)")
        : command == QLatin1String("backup") || command == QLatin1String("restore") || command == QLatin1String("check")
        ? QStringLiteral("the hospital's own backups, restores and integrity checks (BACKUP DATABASE, "
                         "RESTORE DATABASE, DBCC CHECKDB) are the server administrator's work")
        : QStringLiteral("this is the server administrator's work, or the program's");
    return QStringLiteral("%1 does not work on SQL Server: there %2. On SQL Server kinmora-admin only reads and "
                          "checks the audit trail (audit [--verify]).")
        .arg(command, what);
}

// The first form follows "usage: " and each later form goes on a new line under it, indented by
// the seven characters of that prefix. A form that begins with "(" is a note and gets no program
// name. An empty synopsis gives an empty string.
QString Command::usage() const
{
    QString text;
    for (const QString& form : synopsis)
        text += (text.isEmpty() ? QStringLiteral("usage: ") : QStringLiteral("\n       "))
            + (form.startsWith(QLatin1Char('(')) ? QString() : QStringLiteral("kinmora-admin ")) + form;
    return text;
}

ParsedLine parseArguments(const QStringList& args, const QList<Command>& commands)
{
    // The command is the first word; before it stand only everyone's options.
    QCommandLineParser front;
    prepare(front, globalOptions());
    // Everything after the first plain word is kept as plain words, so in "--db f user add X
    // --name N" the parser sees only --db. The rest, starting at "user", is left for the command's
    // own parse.
    front.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    // QCommandLineParser skips the first argument, the program's name.
    const bool parsed = front.parse(QStringList { QStringLiteral("kinmora-admin") } + args);
    const QStringList rest = front.positionalArguments();
    // A failed front parse shows the overview: as help when --help was seen, otherwise as the
    // usage under the problem.
    if (!parsed)
        return front.isSet(kHelp) ? help(overviewHelp(commands))
                                  : wrong(problemOf(front, args), overviewHelp(commands));
    if (rest.isEmpty())
        return front.isSet(kHelp) ? help(overviewHelp(commands)) : wrong({}, overviewHelp(commands));

    const QString name = rest.first();
    // "help" alone gives the overview and "help backup" gives backup's help. An unknown name, or
    // any further word, is refused.
    if (name == kHelp) {
        if (rest.size() == 1)
            return help(overviewHelp(commands));
        const Command* command = named(commands, rest[1]);
        if (!command || rest.size() > 2)
            return wrong(QStringLiteral("help takes the name of one command"), overviewHelp(commands));
        return help(commandHelp(*command), command);
    }
    const Command* command = named(commands, name);
    if (!command)
        return wrong(QStringLiteral("unknown command %1").arg(name), overviewHelp(commands));
    // The whole line again without the command's name: everyone's options may stand on either side.
    QStringList line = args;
    // rest is the tail of args starting at the command's name, so the name sits at args.size() -
    // rest.size(). With ["--db","f","backup","d"] and rest ["backup","d"], the index is 2. Global
    // options written before the name stay in the line, so a --db given both before and after the
    // name counts twice.
    line.removeAt(args.size() - rest.size());
    return parseCommand(*command, QStringList { QStringLiteral("kinmora-admin") } + line);
}

QString overviewHelp(const QList<Command>& commands)
{
    QString text = QStringLiteral(
        "usage: kinmora-admin --db FILE [--timeout SECONDS] COMMAND ...\n"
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
        "      wait for another writer (default 30; 0 for no limit on running)\n");
    // Commands are listed in the order of the given list; each overview carries its own
    // indentation and line breaks.
    for (const Command& command : commands)
        text += command.overview;
    return text
        + QStringLiteral("kinmora-admin COMMAND --help (or kinmora-admin help COMMAND) shows a command's "
                         "options.\n");
}

QString commandHelp(const Command& command)
{
    QString text = command.usage() + QStringLiteral("\n\n") + command.overview;
    if (!command.options.isEmpty())
        text += QStringLiteral("\nOptions of %1:\n").arg(command.name) + optionTable(command.options);
    QList<QCommandLineOption> everyone;
    for (const QCommandLineOption& option : globalOptions()) {
        const QString name = option.names().constLast();
        // Global options that cannot apply are left out: --server for a File-only command, and
        // --login for any command that is not AnyServer. exec shows --db, --timeout and --help,
        // backup adds --server, and audit shows all five.
        if ((name == QLatin1String("server") && command.roads == Roads::File)
            || (name == QLatin1String("login") && command.roads != Roads::AnyServer))
            continue;
        everyone << option;
    }
    return text + QStringLiteral("\nOptions of every command:\n") + optionTable(everyone);
}

} // namespace kinmora::admin
