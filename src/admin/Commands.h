#pragma once

#include "admin/CommandLine.h"

#include <QStringList>
#include <QTextStream>
#include <memory>

namespace kinmora {
class DbError;
class EmbeddedConnection;
struct AuditRecord;
struct PostgresLogon;
} // namespace kinmora

// The commands of kinmora-admin. main.cpp reads the line against the table of commands
// (CommandTable.cpp) and runs the one it names with what the line said (CommandLine) and where
// to print (Context). A command prints its results on ctx.out, its complaints on ctx.err, and
// returns the exit code.
//
// A new command: declare its runXxxCommand here, write XxxCommand.cpp (listed in
// src/admin/CMakeLists.txt), then add its entry (forms, overview, options, words) to the table.
namespace kinmora::admin {

constexpr int ExitOk = 0;
constexpr int ExitFailure = 1; // a missing file, a database error
constexpr int ExitUsage = 2; // a wrong command line

int runInitCommand(const CommandLine& line, Context& ctx);
int runUserCommand(const CommandLine& line, Context& ctx);
int runExecCommand(const CommandLine& line, Context& ctx);
int runImportCommand(const CommandLine& line, Context& ctx);
int runReportCommand(const CommandLine& line, Context& ctx);
int runAuditCommand(const CommandLine& line, Context& ctx);
int runCheckCommand(const CommandLine& line, Context& ctx);
int runBackupCommand(const CommandLine& line, Context& ctx);
int runRestoreCommand(const CommandLine& line, Context& ctx);
int runHospitalCommand(const CommandLine& line, Context& ctx);
int runMigrateCommand(const CommandLine& line, Context& ctx);

// ---- Shared by the commands (CommandSupport.cpp) ----

// backup, restore and check on a PostgreSQL server (--server URL), through pg_dump, pg_restore
// and pg_amcheck (ServerMaintenance.cpp).
int serverBackup(const CommandLine& line, const QString& dest, Context& ctx);
int serverRestore(const CommandLine& line, const QString& source, Context& ctx);
int serverCheck(const CommandLine& line, Context& ctx);

// Prints "kinmora-admin: PROBLEM" and the command's usage ("usage: ...", usageOf); returns ExitUsage.
int usageError(QTextStream& err, const QString& problem, const QString& usage);

// Prints "kinmora-admin: MESSAGE"; returns ExitFailure.
int failure(QTextStream& err, const QString& message);

// Prints the new password of the desks' sign-on check on that server, with the passfile line
// each desk needs.
void printSignOnPassword(QTextStream& out, const PostgresLogon& server, const QString& password);

// Who the audit trail names for a write made from the shell: the operating-system user, with the
// tool's name, kinmora-admin, as the employee code.
QString shellUser();
inline const QString ToolName = QStringLiteral("kinmora-admin");
// A row of the audit trail for a change made from the shell (event: audit::event::Write or
// Account), under the shell's user and the tool's name; errorNumber 0 when it went through.
AuditRecord shellRecord(const QString& event, const QString& object, const QString& details, int errorNumber);
// Records a write made from the shell (object: what was done, details: its values) in the audit
// trail; errorNumber 0 when it went through. A failed write is recorded without waiting for
// another writer; a trail that cannot be written is reported on `err`.
void recordShellWrite(
    EmbeddedConnection& db, const QString& object, const QString& details, int errorNumber, QTextStream& err);
// Prints a database error on ctx.err as a person reads it: "Msg N: TEXT", but a statement stopped
// by the time-out says so and how to run it without one (the driver's number means nothing to
// anyone). Returns ExitFailure.
int databaseError(Context& ctx, const DbError& e);

// Opens the embedded hospital database with the context's time-out (the connection's 30 s when
// none was given), which bounds a statement's wait for another writer too; prints why and returns
// null when it cannot.
std::unique_ptr<EmbeddedConnection> openDatabase(const QString& path, Context& ctx);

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
