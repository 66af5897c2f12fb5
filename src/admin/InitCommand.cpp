#include "admin/Commands.h"

#include "data/DbError.h"
#include "data/EmbeddedConnection.h"
#include "data/hospital/HospitalSetup.h"

#include <QFileInfo>

namespace kinmora::admin {

namespace {
const QString kUsage = QStringLiteral(
    "kinmora-admin --db FILE init [--training-data N] [--hospital-name TEXT] [--hospital-address TEXT]");
}

int runInitCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const CommandLine line = parseCommandLine(args,
        { QStringLiteral("--training-data"), QStringLiteral("--hospital-name"), QStringLiteral("--hospital-address") });
    if (!line.problem.isEmpty())
        return usageError(err, line.problem, kUsage);
    if (!line.words.isEmpty())
        return usageError(err, QStringLiteral("init takes no word %1").arg(line.words.first()), kUsage);

    HospitalSetup setup;
    if (line.has(QStringLiteral("--training-data"))) {
        bool ok = false;
        setup.trainingPatients = line.option(QStringLiteral("--training-data")).toInt(&ok);
        if (!ok || setup.trainingPatients < 0)
            return usageError(
                err, QStringLiteral("--training-data needs a whole number of patients, 0 or more"), kUsage);
    }
    for (const auto& [option, field] : { std::pair { QStringLiteral("--hospital-name"), &setup.hospitalName },
             std::pair { QStringLiteral("--hospital-address"), &setup.hospitalAddress } }) {
        if (!line.has(option))
            continue;
        *field = line.option(option).trimmed();
        if (field->isEmpty())
            return usageError(err, QStringLiteral("%1 needs a text").arg(option), kUsage);
    }

    const QString path = line.database;
    const QString inventory = EmbeddedConnection::inventoryPath(path);
    if (QFileInfo::exists(path))
        return failure(err, QStringLiteral("%1 already exists; init only creates a new hospital database.").arg(path));
    if (QFileInfo::exists(inventory))
        return failure(err,
            QStringLiteral("%1 already exists (the Inventory database of another hospital database?); "
                           "move it away first.")
                .arg(inventory));
    try {
        // The whole database is made under a temporary name and takes its name when complete.
        EmbeddedConnection::createFile(
            path, ProcedureCatalog::builtIn(), [&](EmbeddedConnection& db) { initializeHospitalDatabase(db, setup); });
    } catch (const DbError& e) {
        return failure(err, QStringLiteral("cannot create %1: %2").arg(path, e.description()));
    }
    out << "Created the hospital database " << path << " for " << setup.hospitalName;
    if (setup.trainingPatients > 0)
        out << " with " << setup.trainingPatients << " training patients";
    out << ".\n";
    // Nobody can sign on yet: the first account is the administrator's to add, never whoever
    // starts the program first.
    out << "Add the first account (an administrator) with: kinmora-admin --db " << path
        << " user add USERID --admin --name NAME --employee-code CODE\n";
    return ExitOk;
}

} // namespace kinmora::admin
