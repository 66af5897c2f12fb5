/*
 * Loads one of four code lists from a CSV file into the embedded database and records the import
 * in the audit trail. The kind and the file are checked before the database is opened, and the
 * database must pass its quick check before anything is written. The trail gets the file's
 * absolute path, plus the row count on success or the error number on failure.
 */
#include "admin/Commands.h"

#include "data/AuditTrail.h"
#include "data/DbError.h"
#include "data/EmbeddedConnection.h"
#include "data/hospital/HospitalSetup.h"

#include <QFileInfo>

namespace kinmora::admin {

int runImportCommand(const CommandLine& line, Context& ctx)
{
    QTextStream& err = ctx.err;
    // Lower-cased so "Zipcodes" matches. The error still echoes the word as typed.
    const QString kind = line.words[0].toLower();
    const QString csv = line.words[1];
    static const QStringList kinds = { QStringLiteral("zipcodes"), QStringLiteral("religions"),
        QStringLiteral("nationalities"), QStringLiteral("companies") };
    if (!kinds.contains(kind))
        return usageError(
            err, QStringLiteral("unknown code list %1").arg(line.words[0]), usageOf(QStringLiteral("import")));
    const QFileInfo file(csv);
    if (!file.isFile() || !file.isReadable())
        return failure(err, QStringLiteral("cannot read %1.").arg(csv));

    auto db = openDatabase(line.database, ctx);
    if (!db || !requireSoundDatabase(*db, err))
        return ExitFailure;
    const QString object = QStringLiteral("import %1").arg(kind);
    const QString values = QStringLiteral("file='%1'").arg(audit::keptValue(QFileInfo(csv).absoluteFilePath()));
    try {
        const int rows = importCodeList(*db, kind, csv);
        recordShellWrite(*db, object, values + QStringLiteral(", rows=%1").arg(rows), 0, err);
        ctx.out << "Imported " << rows << (rows == 1 ? " row" : " rows") << " into " << kind << ".\n";
    } catch (const DbError& e) {
        recordShellWrite(*db, object, values, e.number(), err);
        return failure(err, QStringLiteral("%1 was not imported: %2").arg(csv, e.description()));
    }
    return ExitOk;
}

} // namespace kinmora::admin
