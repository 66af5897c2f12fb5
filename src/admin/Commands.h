#pragma once

#include <QMap>
#include <QStringList>
#include <QTextStream>
#include <memory>

namespace kinmora {
class DbError;
class EmbeddedConnection;
} // namespace kinmora

// The commands of kinmora-admin. main.cpp picks one by its name and hands it every argument of
// the command line except that name (so "--db FILE" comes along wherever it was written). A
// command prints its results on `out`, its complaints on `err`, and returns the exit code.
//
// A new command: declare its runXxxCommand here, write XxxCommand.cpp (listed in
// src/admin/CMakeLists.txt), then add one row to the table in main.cpp (needsGui when it paints)
// and its lines to the usage text there.
namespace kinmora::admin {

constexpr int ExitOk = 0;
constexpr int ExitFailure = 1; // a missing file, a database error
constexpr int ExitUsage = 2; // a wrong command line

int runInitCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int runUserCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int runExecCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int runImportCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int runReportCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int runAuditCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int runCheckCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int runBackupCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int runRestoreCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int runHospitalCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int runMigrateCommand(const QStringList& args, QTextStream& out, QTextStream& err);

// ---- Shared by the commands (CommandSupport.cpp) ----
struct CommandLine;

// backup, restore and check on a PostgreSQL server (--server URL), through pg_dump, pg_restore
// and pg_amcheck (ServerMaintenance.cpp).
int serverBackup(const CommandLine& line, const QString& dest, QTextStream& out, QTextStream& err);
int serverRestore(const CommandLine& line, const QString& source, QTextStream& out, QTextStream& err);
int serverCheck(const CommandLine& line, QTextStream& out, QTextStream& err);

// One command line, split: the database file, the plain words in order and the options that
// take a value ("--name X"; an option given twice keeps both values, in order).
struct CommandLine
{
    QString database;
    int timeout = -1; // --timeout SECONDS: how long a statement may run (0: no limit; -1: not given)
    QStringList words;
    QMap<QString, QStringList> options;
    QString problem; // what is wrong with the line; empty when it is fine

    QString option(const QString& name) const { return options.value(name).value(0); }
    bool has(const QString& name) const { return options.contains(name); }
};

// Splits args; `valueOptions` lists the options this command accepts ("--db" and "--timeout" always).
CommandLine parseCommandLine(const QStringList& args, const QStringList& valueOptions = {});

// Prints "kinmora-admin: PROBLEM" and the command's usage line; returns ExitUsage.
int usageError(QTextStream& err, const QString& problem, const QString& usage);

// Prints "kinmora-admin: MESSAGE"; returns ExitFailure.
int failure(QTextStream& err, const QString& message);

// Who the audit trail names for a write made from the shell: the operating-system user, with the
// tool's name, kinmora-admin, as the employee code.
QString shellUser();
inline const QString ToolName = QStringLiteral("kinmora-admin");
// Records a write made from the shell (object: what was done, details: its values) in the audit
// trail; errorNumber 0 when it went through. A failed write is recorded without waiting for
// another writer; a trail that cannot be written is reported on `err`.
void recordShellWrite(
    EmbeddedConnection& db, const QString& object, const QString& details, int errorNumber, QTextStream& err);
// Prints a database error as a person reads it: "Msg N: TEXT", but a statement stopped by the
// --timeout says so and how to run it without one (the driver's number means nothing to anyone).
// Returns ExitFailure.
int databaseError(QTextStream& err, const DbError& e);

// Opens the embedded hospital database with the --timeout of the last parsed command line (the
// connection's 30 s when none was given), which bounds a statement's wait for another writer too;
// prints why and returns null when it cannot.
std::unique_ptr<EmbeddedConnection> openDatabase(const QString& path, QTextStream& err);

// Before a command writes to the database (or copies it): the database's quick check of both
// files. False, with the reason printed, when either is damaged or cannot be checked: nothing
// may be written onto a damaged file, nor a damaged file taken for a backup.
bool requireSoundDatabase(EmbeddedConnection& db, QTextStream& err);

// A stored text as it may go to a terminal: a backslash, tabs, line breaks, every other control
// character (an escape sequence) and every invisible or direction-changing character (a zero-width
// space, a bidirectional override) written as an escape ("\t", "\x1b", "\u200b"), so each row is
// one line of tab-separated fields, a lookalike shows, and nothing stored can act on the terminal.
QString printable(const QString& text);

} // namespace kinmora::admin
