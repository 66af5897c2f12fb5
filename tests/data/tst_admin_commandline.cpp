// kinmora-admin's reading of its command line, without running anything: what each line asks
// for, or what is wrong with it.
#include "admin/CommandLine.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace kinmora::admin;

namespace {

using Options = QMap<QString, QStringList>;

// Parses against the program's own command table, so every expectation below follows the real
// commands and their options rather than a table made up for the test.
ParsedLine parse(const QStringList& args)
{
    return parseArguments(args, commandTable());
}

// Used only in failure messages so a failing case names its line; quoting is lost, so the single
// word "sp_X 'a'" prints the same as the two words sp_X and 'a'.
std::string shown(const QStringList& args)
{
    return args.join(' ').toStdString();
}

} // namespace

TEST(AdminCommandLine, ReadsTheCommandItsWordsAndOptionsWhereverTheyStand)
{
    // One case for each line that must parse as Run. database is empty on a --server line, and
    // timeout is -1 wherever the line gives no --timeout. --db and --timeout never show up among
    // options, so options holds only the command's own options.
    const struct
    {
        QStringList args;
        QString command;
        QString database;
        QStringList words;
        Options options;
        int timeout;
    } cases[] = {
        { { "--db", "h.db", "init" }, "init", "h.db", {}, {}, -1 },
        { { "--timeout", "0", "--db", "h.db", "exec", "sp_X 'a'" }, "exec", "h.db", { "sp_X 'a'" }, {}, 0 },
        // Everyone's options after the command too; the last --timeout counts.
        { { "exec", "sp_X", "--db", "h.db", "--timeout", "5", "--timeout", "600" }, "exec", "h.db", { "sp_X" }, {},
            600 },
        { { "--db=h.db", "audit", "--kind=write", "--since", "2026-01-01" }, "audit", "h.db", {},
            { { "--kind", { "write" } }, { "--since", { "2026-01-01" } } }, -1 },
        // A repeated option keeps every value in order; a flag is there without one.
        { { "--db", "h.db", "report", "r.rpt", "--value", "P", "--value", "1", "--pdf", "o.pdf" }, "report", "h.db",
            { "r.rpt" }, { { "--value", { "P", "1" } }, { "--pdf", { "o.pdf" } } }, -1 },
        { { "--db", "h.db", "user", "add", "CLERK1", "--admin", "--name", "ANA CRUZ", "--employee-code", "-17" },
            "user", "h.db", { "add", "CLERK1" },
            { { "--admin", {} }, { "--name", { "ANA CRUZ" } }, { "--employee-code", { "-17" } } }, -1 },
        // "--" ends the options: a word may then begin with a dash.
        { { "--db", "h.db", "backup", "--", "-nightly.db" }, "backup", "h.db", { "-nightly.db" }, {}, -1 },
        { { "--server", "postgresql://db/hospital", "user", "list" }, "user", "", { "list" },
            { { "--server", { "postgresql://db/hospital" } } }, -1 },
        { { "--server", "sqlserver://db:1433", "--login", "auditor", "audit", "--verify" }, "audit", "", {},
            { { "--server", { "sqlserver://db:1433" } }, { "--login", { "auditor" } }, { "--verify", {} } }, -1 },
    };
    // The cases put the command before, between or after the shared options. The result must not
    // depend on where they stand.
    for (const auto& c : cases) {
        const ParsedLine p = parse(c.args);
        // ASSERT rather than EXPECT because the checks below dereference p.command, which only a
        // Run result is relied on to carry. The problem text is streamed so a refused line says
        // why.
        ASSERT_EQ(p.what, ParsedLine::Run) << shown(c.args) << ": " << p.problem.toStdString();
        EXPECT_EQ(p.command->name, c.command) << shown(c.args);
        EXPECT_EQ(p.line.database, c.database) << shown(c.args);
        EXPECT_EQ(p.line.words, c.words) << shown(c.args);
        // In the third case --db and two --timeout values follow the command, yet options stays
        // empty and timeout is 600, the later of 5 and 600.
        EXPECT_EQ(p.line.options, c.options) << shown(c.args);
        // A plain --timeout 0 parses to 0, not to -1. The two are kept apart, since 0 means no
        // limit and -1 means nothing was asked.
        EXPECT_EQ(p.timeout, c.timeout) << shown(c.args);
    }
    // The first of an option given twice is the one a command reads.
    EXPECT_EQ(parse({ "--db", "h.db", "hospital", "set", "--name", "A", "--name", "B" }).line.option("--name"), "A");
}

TEST(AdminCommandLine, AWrongLineSaysWhatIsWrongAndTheCommandsUsage)
{
    // problem is only the start of the expected message, matched with startsWith, so the parser
    // may add more after it.
    const struct
    {
        QStringList args;
        QString problem;
    } cases[] = {
        { { "--db", "h.db", "frobnicate" }, "unknown command frobnicate" },
        { { "--colour", "red", "--db", "h.db", "init" }, "unknown option --colour" },
        { { "--db", "h.db", "init", "--colour", "red" }, "unknown option --colour" },
        { { "--db", "h.db", "user", "add", "-X", "--name", "N", "--employee-code", "E" }, "unknown option -X" },
        { { "--db", "h.db", "init", "--training-data" }, "--training-data needs a value" },
        { { "--db" }, "--db needs a value" },
        { { "--db", "h.db", "audit", "--verify=yes" }, "--verify takes no value" },
        { { "--db", "h.db", "--timeout", "soon", "exec", "sp_X" },
            "--timeout needs a whole number of seconds, 0 for none" },
        { { "--db", "h.db", "exec", "sp_X", "--timeout", "-5" },
            "--timeout needs a whole number of seconds, 0 for none" },
        { { "--db", "a.db", "exec", "sp_X", "--db", "b.db" }, "--db is given twice" },
        { { "exec", "sp_X" }, "the database file is missing (--db FILE)" },
        { { "--db", "h.db", "--server", "postgresql://db/hospital", "check" },
            "give either --db FILE or --server URL, not both" },
        { { "--server", "postgresql://db/hospital", "exec", "sp_X" },
            "exec works on the database file only (--db FILE), not on a server" },
        { { "--server", "postgresql://db/hospital", "migrate", "--to", "postgresql://db/other" },
            "migrate works on the database file only" },
        { { "--server", "sqlserver://db", "audit" }, "on SQL Server, give the login with --login LOGIN" },
        { { "--db", "h.db", "--login", "sa", "audit" }, "--login is for a SQL Server" },
        { { "--db", "h.db", "init", "extra" }, "init takes no word extra" },
        { { "--db", "h.db", "backup" }, "backup needs one DEST file" },
        { { "--db", "h.db", "restore", "a", "b" }, "restore needs one BACKUP file" },
        { { "--db", "h.db", "import", "religions" }, "import needs a kind of code list and a CSV file" },
        { { "--db", "h.db", "hospital" }, "hospital takes show or set" },
        { { "help", "frobnicate" }, "help takes the name of one command" },
    };
    // The cases cover unknown commands and options on either side of the command, missing or
    // surplus values, bad or negative timeouts, a repeated --db, --db with --server, and a wrong
    // count of words for one command.
    for (const auto& c : cases) {
        const ParsedLine p = parse(c.args);
        // ASSERT because p.text and p.command are only meaningful on a Wrong result.
        ASSERT_EQ(p.what, ParsedLine::Wrong) << shown(c.args);
        EXPECT_TRUE(p.problem.startsWith(c.problem)) << shown(c.args) << ": " << p.problem.toStdString();
        // Under a command's own mistake, that command's usage; else the overview.
        const QString usage = p.command ? p.command->usage() : overviewHelp(commandTable());
        // Whether the parser reached a known command decides the text. "frobnicate" leaves
        // p.command null and expects the overview, while "init extra" names init and expects
        // init's own usage.
        EXPECT_EQ(p.text, usage) << shown(c.args);
        // The overview and every command's usage open with the same prefix, so a caller can print
        // either one the same way.
        EXPECT_TRUE(p.text.startsWith("usage: kinmora-admin ")) << shown(c.args);
    }
    // Nothing at all: the overview alone.
    const ParsedLine nothing = parse({});
    // An empty line is Wrong with an empty problem. It carries only the overview and no message of
    // its own.
    EXPECT_EQ(nothing.what, ParsedLine::Wrong);
    EXPECT_EQ(nothing.problem, "");
    EXPECT_EQ(nothing.text, overviewHelp(commandTable()));
}

// On a SQL Server only the audit trail is kinmora-admin's: any other command is told whose work it
// is there before anything else about its line, and without a usage.
TEST(AdminCommandLine, ASqlServerIsRefusedForAllButAudit)
{
    // says is a fragment matched anywhere in the problem with contains, not a prefix as in the
    // test above.
    const struct
    {
        QStringList args;
        QString says;
    } cases[] = {
        { { "--server", "sqlserver://db", "--login", "sa", "user", "list" }, "SQL Server login" },
        { { "--server", "sqlserver://db", "backup", "/tmp/x" }, "BACKUP DATABASE" },
        { { "--server", "sqlserver://db", "exec", "sp_X", "--colour" }, "exec does not work on SQL Server" },
    };
    for (const auto& c : cases) {
        // The third case also has an unknown --colour, yet the SQL Server refusal comes first. The
        // refusal is decided before the rest of the line is checked.
        const ParsedLine p = parse(c.args);
        ASSERT_EQ(p.what, ParsedLine::Wrong) << shown(c.args);
        EXPECT_TRUE(p.problem.contains(c.says)) << p.problem.toStdString();
        // Unlike the Wrong results above, this refusal carries no usage text at all.
        EXPECT_EQ(p.text, "") << shown(c.args);
    }
}

TEST(AdminCommandLine, HelpComesFromTheCommandsEntry)
{
    // Built once and compared against each way of asking for general help.
    const QString overview = overviewHelp(commandTable());
    // Help wins over other parts of the line. A --db before --help, or an unknown --colour, still
    // gives Help with the overview, not Wrong.
    for (const QStringList& args : { QStringList { "--help" }, QStringList { "-h" }, QStringList { "help" },
             QStringList { "--db", "h.db", "--help" }, QStringList { "--colour", "--help" } }) {
        const ParsedLine p = parse(args);
        EXPECT_EQ(p.what, ParsedLine::Help) << shown(args);
        EXPECT_EQ(p.text, overview) << shown(args);
    }
    // Each command's one-line overview must begin a line of the overview text, so every command in
    // the table is listed.
    for (const Command& command : commandTable())
        EXPECT_TRUE(overview.contains("\n" + command.overview)) << command.name.toStdString();

    // A command's help: its forms first, then each of its options with what it does; the same
    // whichever way it is asked for, and whatever else is wrong on the line.
    const QString user = parse({ "help", "user" }).text;
    // user's help opens with its first form, which shows --db FILE because user works on the
    // database file.
    EXPECT_TRUE(user.startsWith("usage: kinmora-admin --db FILE user add USERID")) << user.toStdString();
    // " +" allows any run of spaces between an option and its description, so the column width of
    // the layout is not fixed by the test.
    EXPECT_TRUE(user.contains(QRegularExpression("\n  --employee-code CODE +the user's employee code")))
        << user.toStdString();
    // The shared --timeout option is listed in a command's help alongside its own options.
    EXPECT_TRUE(user.contains(QRegularExpression("\n  --timeout SECONDS +how long one statement may run")))
        << user.toStdString();
    EXPECT_FALSE(user.contains("\n  --login LOGIN")) << "user does not work on a SQL Server";
    // The help must be the same text whether asked for with help user, user --help, user -h after
    // --db, or after an unknown option.
    for (const QStringList& args : { QStringList { "user", "--help" }, QStringList { "--db", "h.db", "user", "-h" },
             QStringList { "user", "add", "--colour", "--help" } }) {
        const ParsedLine p = parse(args);
        EXPECT_EQ(p.what, ParsedLine::Help) << shown(args);
        EXPECT_EQ(p.text, user) << shown(args);
    }
    // No line of the help is wider than a terminal.
    for (const Command& command : commandTable())
        for (const QString& line : commandHelp(command).split('\n')) {
            // Usage lines and their continuation lines, indented by the seven characters of
            // "usage: ", may be wider. Every other help line must be at most 100 characters.
            if (!line.startsWith("usage: ") && !line.startsWith("       ")) {
                EXPECT_LE(line.size(), 100) << line.toStdString();
            }
        }
}
