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

int runAuditCommand(const CommandLine& line, Context& ctx)
{
    QTextStream& out = ctx.out;
    QTextStream& err = ctx.err;
    const QString kUsage = usageOf(QStringLiteral("audit"));
    const bool verifyOnly = line.has(QStringLiteral("--verify"));
    audit::Filter filter;
    if (line.has(QStringLiteral("--since"))) {
        filter.since = QDate::fromString(line.option(QStringLiteral("--since")), Qt::ISODate);
        if (!filter.since.isValid())
            return usageError(err, QStringLiteral("--since needs a date as YYYY-MM-DD"), kUsage);
    }
    filter.hospNum = line.option(QStringLiteral("--patient"));
    filter.userId = line.option(QStringLiteral("--user"));
    // Views are listed with their stored event word "read": --kind read names them as --kind view does.
    filter.kind = audit::kindNamed(line.option(QStringLiteral("--kind")));
    if (line.has(QStringLiteral("--kind")) && filter.kind.isEmpty())
        return usageError(err,
            QStringLiteral("--kind is one of %1 (read: as view)").arg(audit::kinds().join(QStringLiteral(", "))),
            kUsage);

    const bool sqlServer = isSqlServerUrl(line.option(QStringLiteral("--server")));

    // The embedded file, or the server's trail (PostgreSQL: through its administrators' function;
    // SQL Server: every row of sp_Kinmora_AuditRead, filtered here).
    std::unique_ptr<EmbeddedConnection> file;
    std::unique_ptr<PostgresConnection> server;
    std::unique_ptr<OdbcConnection> sqlserver;
    if (sqlServer)
        sqlserver = openSqlServer(line, ctx);
    else if (line.has(QStringLiteral("--server")))
        server = openServer(line, ctx);
    else
        file = openDatabase(line.database, ctx);
    if (!file && !server && !sqlserver)
        return ExitFailure;
    try {
        // The SQL Server's rows are read once, for the list and the check.
        const QList<AuditRecord> serverRows = sqlserver ? odbcaudit::read(*sqlserver) : QList<AuditRecord>();
        if (!verifyOnly) {
            out << "AuditID\tAt\tUserID\tEmployeeCode\tWorkstation\tEvent\tObject\tHospNum\tOutcome\tError\tValues\n";
            for (const AuditRecord& r : sqlserver ? odbcaudit::filtered(serverRows, filter)
                    : file                        ? audit::read(*file, filter)
                                                  : audit::read(*server, filter))
                out << r.id << '\t' << printable(r.at) << '\t' << printable(r.userId) << '\t'
                    << printable(r.employeeCode) << '\t' << printable(r.workstation) << '\t' << printable(r.event)
                    << '\t' << printable(r.object) << '\t' << printable(r.hospNum) << '\t' << printable(r.outcome)
                    << '\t' << r.errorNumber << '\t' << printable(r.details) << "\n";
        }
        // The chain is checked whole whatever the filter: a row taken out anywhere shows.
        const audit::Verification v = sqlserver ? audit::verifyRows(serverRows)
            : file                              ? audit::verify(*file)
                                                : audit::verify(*server);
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
    } catch (const DbError& e) {
        if (sqlserver && e.number() == err::NoSuchProcedure)
            return failure(err,
                QStringLiteral("Msg %1: %2 The hospital's SQL Server has no audit trail yet; Kinmora's server scripts "
                               "add it: see db/sqlserver/install.sql")
                    .arg(e.number())
                    .arg(e.description()));
        return databaseError(ctx, e);
    }
    return ExitOk;
}

} // namespace kinmora::admin
