/*
 * Shows or sets the hospital's name and address in the embedded database. The command line is
 * checked in full before the database is opened, and only set requires the database to pass its
 * quick check. A set reads the current identity, replaces just the fields given, writes it, and
 * records the write in the audit trail whether it went through or failed. It then reads the
 * identity back, so the printout shows what is stored.
 */
#include "admin/Commands.h"

#include "data/AuditTrail.h"
#include "data/DbError.h"
#include "data/EmbeddedConnection.h"
#include "data/hospital/HospitalSetup.h"

namespace kinmora::admin {

// The hospital's name and address, which head every card and report.
int runHospitalCommand(const CommandLine& line, Context& ctx)
{
    QTextStream& out = ctx.out;
    QTextStream& err = ctx.err;
    const QString kUsage = usageOf(QStringLiteral("hospital"));
    const QString action = line.words.value(0);
    // value(0) gives an empty string when no word follows, so a missing action gets the same usage
    // error as an unknown one.
    if (action != QLatin1String("show") && action != QLatin1String("set"))
        return usageError(err, QStringLiteral("hospital takes show or set"), kUsage);
    if (action == QLatin1String("set") && !line.has(QStringLiteral("--name")) && !line.has(QStringLiteral("--address")))
        return usageError(err, QStringLiteral("hospital set needs --name, --address or both"), kUsage);
    if (action == QLatin1String("show") && !line.options.isEmpty())
        return usageError(err, QStringLiteral("hospital show takes no options"), kUsage);
    // Checked before the database is opened, so "--name '  '" is refused. The trim is only for
    // this check: the text is stored as typed.
    for (const QString& option : { QStringLiteral("--name"), QStringLiteral("--address") })
        if (line.has(option) && line.option(option).trimmed().isEmpty())
            return usageError(err, QStringLiteral("%1 needs a text").arg(option), kUsage);

    auto db = openDatabase(line.database, ctx);
    if (!db || (action == QLatin1String("set") && !requireSoundDatabase(*db, err)))
        return ExitFailure;
    try {
        HospitalIdentity identity = hospitalIdentity(*db);
        if (action == QLatin1String("set")) {
            if (line.has(QStringLiteral("--name")))
                identity.name = line.option(QStringLiteral("--name"));
            if (line.has(QStringLiteral("--address")))
                identity.address = line.option(QStringLiteral("--address"));
            const QString values = QStringLiteral("name='%1', address='%2'")
                                       .arg(audit::keptValue(identity.name), audit::keptValue(identity.address));
            // A failed write is recorded in the trail with the driver's error number, then
            // rethrown for the outer handler to report.
            try {
                setHospitalIdentity(*db, identity);
            } catch (const DbError& e) {
                recordShellWrite(*db, QStringLiteral("hospital set"), values, e.number(), err);
                throw;
            }
            recordShellWrite(*db, QStringLiteral("hospital set"), values, 0, err);
            // Read back so the printout is the stored record, not the request.
            identity = hospitalIdentity(*db);
        }
        out << "Name: " << printable(identity.name) << "\n"
            << "Address: " << printable(identity.address) << "\n";
    } catch (const DbError& e) {
        return failure(err, e.description());
    }
    return ExitOk;
}

} // namespace kinmora::admin
