#include "admin/Commands.h"

#include "data/AuditTrail.h"
#include "data/DbError.h"
#include "admin/ServerSupport.h"
#include "data/EmbeddedConnection.h"
#include "data/PostgresAccounts.h"
#include "data/PostgresConnection.h"

#include <QDate>

namespace kinmora::admin {

namespace {

const QString kUsage = QStringLiteral(
    "kinmora-admin --db FILE|--server URL audit [--since YYYY-MM-DD] [--patient HOSPNUM] [--user USERID] [--kind KIND] "
    "[--verify]");

} // namespace

int runAuditCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QStringList rest = args;
    const bool verifyOnly = rest.removeAll(QStringLiteral("--verify")) > 0;
    const CommandLine line
        = parseCommandLine(rest,
            { QStringLiteral("--since"), QStringLiteral("--patient"), QStringLiteral("--user"), QStringLiteral("--kind"),
                QStringLiteral("--server") });
    if (!line.problem.isEmpty())
        return usageError(err, line.problem, kUsage);
    if (!line.words.isEmpty())
        return usageError(err, QStringLiteral("audit takes no word %1").arg(line.words.first()), kUsage);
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

    // The embedded file, or the server's trail (read through its administrators' function).
    std::unique_ptr<EmbeddedConnection> file;
    std::unique_ptr<PostgresConnection> server;
    if (line.has(QStringLiteral("--server")))
        server = openServer(line, err);
    else
        file = openDatabase(line.database, err);
    if (!file && !server)
        return ExitFailure;
    try {
        if (!verifyOnly) {
            out << "AuditID\tAt\tUserID\tEmployeeCode\tWorkstation\tEvent\tObject\tHospNum\tOutcome\tError\tValues\n";
            for (const AuditRecord& r : file ? audit::read(*file, filter) : audit::read(*server, filter))
                out << r.id << '\t' << printable(r.at) << '\t' << printable(r.userId) << '\t'
                    << printable(r.employeeCode) << '\t' << printable(r.workstation) << '\t' << printable(r.event)
                    << '\t' << printable(r.object) << '\t' << printable(r.hospNum) << '\t' << printable(r.outcome)
                    << '\t' << r.errorNumber << '\t' << printable(r.details) << "\n";
        }
        // The chain is checked whole whatever the filter: a row taken out anywhere shows.
        const audit::Verification v = file ? audit::verify(*file) : audit::verify(*server);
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
        return databaseError(err, e);
    }
    return ExitOk;
}

} // namespace kinmora::admin
