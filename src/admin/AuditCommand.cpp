#include "admin/Commands.h"

#include "admin/ServerSupport.h"
#include "data/AuditTrail.h"
#include "data/DbError.h"
#include "data/EmbeddedConnection.h"
#include "data/OdbcAudit.h"
#include "data/OdbcConnection.h"
#include "data/PostgresAccounts.h"
#include "data/PostgresConnection.h"

#include <QDate>

namespace kinmora::admin {

namespace {

// Fills the filter from --since, --patient, --user and --kind; what is wrong with them, empty when
// nothing is.
QString readFilter(const CommandLine& line, audit::Filter& filter)
{
    if (line.has(QStringLiteral("--since"))) {
        filter.since = QDate::fromString(line.option(QStringLiteral("--since")), Qt::ISODate);
        if (!filter.since.isValid())
            return QStringLiteral("--since needs a date as YYYY-MM-DD");
    }
    filter.hospNum = line.option(QStringLiteral("--patient"));
    filter.userId = line.option(QStringLiteral("--user"));
    // Views are listed with their stored event word "read": --kind read names them as --kind view does.
    filter.kind = audit::kindNamed(line.option(QStringLiteral("--kind")));
    if (line.has(QStringLiteral("--kind")) && filter.kind.isEmpty())
        return QStringLiteral("--kind is one of %1 (read: as view)").arg(audit::kinds().join(QStringLiteral(", ")));
    return {};
}

// The trail read: the embedded file, or the server's trail (PostgreSQL: through its administrators'
// function; SQL Server: every row of sp_Kinmora_AuditRead, filtered here). One of them is open, or
// none when opening failed.
struct TrailSource
{
    std::unique_ptr<EmbeddedConnection> file;
    std::unique_ptr<PostgresConnection> server;
    std::unique_ptr<OdbcConnection> sqlserver;
    bool isOpen() const { return file || server || sqlserver; }
};

TrailSource openTrail(const CommandLine& line, Context& ctx)
{
    TrailSource source;
    if (isSqlServerUrl(line.option(QStringLiteral("--server"))))
        source.sqlserver = openSqlServer(line, ctx);
    else if (line.has(QStringLiteral("--server")))
        source.server = openServer(line, ctx);
    else
        source.file = openDatabase(line.database, ctx);
    return source;
}

// Lists the rows the filter lets through; the SQL Server's rows were read before.
void listRows(QTextStream& out, TrailSource& source, const QList<AuditRecord>& serverRows, const audit::Filter& filter)
{
    out << "AuditID\tAt\tUserID\tEmployeeCode\tWorkstation\tEvent\tObject\tHospNum\tOutcome\tError\tValues\n";
    for (const AuditRecord& r : source.sqlserver ? odbcaudit::filtered(serverRows, filter)
            : source.file                        ? audit::read(*source.file, filter)
                                                 : audit::read(*source.server, filter))
        out << r.id << '\t' << printable(r.at) << '\t' << printable(r.userId) << '\t' << printable(r.employeeCode)
            << '\t' << printable(r.workstation) << '\t' << printable(r.event) << '\t' << printable(r.object) << '\t'
            << printable(r.hospNum) << '\t' << printable(r.outcome) << '\t' << r.errorNumber << '\t'
            << printable(r.details) << "\n";
}

// Checks the chain whole whatever the filter: a row taken out anywhere shows.
int checkChain(
    QTextStream& out, QTextStream& err, TrailSource& source, const QList<AuditRecord>& serverRows, bool verifyOnly)
{
    const audit::Verification v = source.sqlserver ? audit::verifyRows(serverRows)
        : source.file                              ? audit::verify(*source.file)
                                                   : audit::verify(*source.server);
    if (!v.intact) {
        out.flush();
        return failure(err,
            QStringLiteral("the audit trail is broken at row %1: %2 (%3 rows read).")
                .arg(v.firstBroken)
                .arg(v.problem)
                .arg(v.rows));
    }
    if (verifyOnly)
        out << "The audit trail is intact: " << v.rows << (v.rows == 1 ? " row" : " rows") << " checked.\n";
    return ExitOk;
}

// A database error while reading; a SQL Server without the trail is pointed to its install script.
int readError(Context& ctx, const TrailSource& source, const DbError& e)
{
    if (source.sqlserver && e.number() == err::NoSuchProcedure)
        return failure(ctx.err,
            QStringLiteral("Msg %1: %2 The hospital's SQL Server has no audit trail yet; Kinmora's server scripts "
                           "add it: see db/sqlserver/install.sql")
                .arg(e.number())
                .arg(e.description()));
    return databaseError(ctx, e);
}

} // namespace

int runAuditCommand(const CommandLine& line, Context& ctx)
{
    const bool verifyOnly = line.has(QStringLiteral("--verify"));
    audit::Filter filter;
    if (const QString problem = readFilter(line, filter); !problem.isEmpty())
        return usageError(ctx.err, problem, usageOf(QStringLiteral("audit")));
    TrailSource source = openTrail(line, ctx);
    if (!source.isOpen())
        return ExitFailure;
    try {
        // The SQL Server's rows are read once, for the list and the check.
        const QList<AuditRecord> serverRows
            = source.sqlserver ? odbcaudit::read(*source.sqlserver) : QList<AuditRecord>();
        if (!verifyOnly)
            listRows(ctx.out, source, serverRows, filter);
        return checkChain(ctx.out, ctx.err, source, serverRows, verifyOnly);
    } catch (const DbError& e) {
        return readError(ctx, source, e);
    }
}

} // namespace kinmora::admin
