#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QTextStream>

// How kinmora-admin reads its command line: one table of commands (CommandTable.cpp), each with
// its options, its words and its help, read by QCommandLineParser. The same table gives the
// overview (kinmora-admin --help), each command's help (kinmora-admin CMD --help, or help CMD)
// and the usage line printed under a wrong command line.
namespace kinmora::admin {

// What a command is given besides its line: where it prints, and how long one statement may run.
struct Context
{
    QTextStream& out;
    QTextStream& err;
    int timeout = -1; // --timeout SECONDS (0: no limit; -1: not given, the connection's own)
};

// One command line, read: the database file, the plain words in order and the command's options
// by their names with the dashes ("--name"). An option given twice keeps both values, in order;
// an option without a value (--admin, --verify) is there with no value.
struct CommandLine
{
    QString database;
    QStringList words;
    QMap<QString, QStringList> options;

    QString option(const QString& name) const { return options.value(name).value(0); }
    bool has(const QString& name) const { return options.contains(name); }
};

// Where a command works besides the embedded file (--db FILE).
enum class Roads {
    File, // the embedded file only
    FileOrPostgres, // also --server postgresql://...
    AnyServer, // also --server sqlserver://... --login LOGIN
};

struct Command
{
    QString name;
    QStringList synopsis; // its forms, each without "kinmora-admin"; "(a note)" stands as it is
    QString overview; // its lines in the overview: a short form, then what it does
    QList<QCommandLineOption> options; // its own; --db, --server, --login and --timeout are everyone's
    QString words; // its words as the help shows them ("DEST"), empty for none
    int minWords = 0;
    int maxWords = -1; // -1: the command counts its words itself
    QString wordsProblem; // said when the count is wrong ("backup needs one DEST file")
    Roads roads = Roads::File;
    bool needsGui = false; // a command that paints (reports) needs a QGuiApplication
    int (*run)(const CommandLine&, Context&) = nullptr;

    // "usage: kinmora-admin ..." with each form on its line.
    QString usage() const;
};

// What main does with a command line.
struct ParsedLine
{
    enum What {
        Run, // run `command` with `line` and `timeout`
        Help, // print `text` (the overview or one command's help) on standard output, exit 0
        Wrong, // print "kinmora-admin: PROBLEM" and `text` (the usage) on standard error, exit 2
    };
    What what = Wrong;
    const Command* command = nullptr;
    CommandLine line;
    int timeout = -1;
    QString problem; // Wrong: what is wrong, empty when the usage alone is said
    QString text;
};

// A --server URL that names a SQL Server: sqlserver://HOST[:PORT][/DATABASE].
bool isSqlServerUrl(const QString& url);
// Why `command` does not work on a SQL Server (the server administrator's work there); empty
// for a command that does.
QString sqlServerRefusal(const QString& command);

// Reads `args` (without the program's name) against `commands`.
ParsedLine parseArguments(const QStringList& args, const QList<Command>& commands);

// The overview of every command, as --help prints it.
QString overviewHelp(const QList<Command>& commands);
// One command's help: its forms, what it does, its options and the global ones.
QString commandHelp(const Command& command);

// The commands of kinmora-admin, in the order the overview lists them (CommandTable.cpp).
const QList<Command>& commandTable();
// The usage of the table's command `name`, for a command that finds its line wrong itself.
QString usageOf(const QString& name);

} // namespace kinmora::admin
