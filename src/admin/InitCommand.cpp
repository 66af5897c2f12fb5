/*
 * Sets up a hospital database, either as a new embedded file or, with --server, in place on a
 * PostgreSQL server. runInitCommand checks the training-patient count, the hospital's name and
 * address, and the sign-on option before it chooses a path. The server path keeps the current name
 * or address when only one is given, then prints the schema steps, the record, the code lists and
 * any new sign-on password. The embedded path refuses a database or Inventory file that already
 * exists, builds everything in a single createFile call, and then tells how to add the first
 * account.
 */
#include "admin/Commands.h"

#include "data/DbError.h"
#include "data/EmbeddedOpener.h"
#include "data/PostgresAccounts.h"
#include "data/PostgresConnection.h"
#include "data/hospital/HospitalSetup.h"
#include "data/hospital/PostgresSetup.h"

#include <QFileInfo>

namespace kinmora::admin {

namespace {
// A server database is set up in place and may be set up again after an upgrade: the schema
// steps it lacks, the functions, and what is missing of the hospital record and the code lists.
int initServer(const CommandLine& line, const HospitalSetup& setup, Context& ctx)
{
    QTextStream& out = ctx.out;
    PostgresLogon logon;
    try {
        // A malformed URL throws a DbError, which is reported as a wrong command line (ExitUsage),
        // not a failure.
        logon = PostgresLogon::fromUrl(line.option(QStringLiteral("--server")));
    } catch (const DbError& e) {
        return usageError(ctx.err, e.description(), usageOf(QStringLiteral("init")));
    }
    logon.applicationName = QStringLiteral("kinmora-admin");
    // True when either option was given; passed on as whether to write the hospital record.
    const bool named = line.has(QStringLiteral("--hospital-name")) || line.has(QStringLiteral("--hospital-address"));
    try {
        auto db = PostgresConnection::open(logon);
        if (ctx.timeout >= 0)
            db->setCommandTimeout(ctx.timeout);
        else
            db->setCommandTimeout(0); // a schema or training data may take longer than a clerk's statement
        // Either of name and address given alone keeps the other as the database has it.
        HospitalSetup wanted = setup;
        // to_regclass yields NULL when the table does not exist, as on an empty database. The
        // current values are only read when there is a table to read them from.
        const bool hasRecordTable
            = !db->query(QStringLiteral("SELECT to_regclass('patient_data.tbhospitalinfo')")).field(0).isNull();
        if (named && hasRecordTable) {
            const Recordset now = db->query(
                QStringLiteral("SELECT coalesce(company, '') AS company, coalesce(address1, '') AS address1 "
                               "FROM patient_data.tbhospitalinfo LIMIT 1"));
            // With no row yet, an omitted field stays as setup left it.
            if (!now.eof()) {
                if (!line.has(QStringLiteral("--hospital-name")))
                    wanted.hospitalName = now.text(QStringLiteral("company"));
                if (!line.has(QStringLiteral("--hospital-address")))
                    wanted.hospitalAddress = now.text(QStringLiteral("address1"));
            }
        }
        // The last argument asks for a new password for the desks' sign-on check.
        const PostgresSetupResult r
            = initializePostgresHospital(*db, wanted, named, line.has(QStringLiteral("--new-signon-password")));
        out << "Set up the hospital database " << logon.database << " on " << logon.url() << ".\n";
        out << "Schema steps applied: "
            << (r.schema.stepsApplied.isEmpty() ? QStringLiteral("none (already up to date)")
                                                : r.schema.stepsApplied.join(QStringLiteral(", ")))
            << "; functions installed: " << r.schema.functions << ".\n";
        if (r.hospitalRecordWritten)
            out << "Hospital: " << wanted.hospitalName << ", " << wanted.hospitalAddress << ".\n";
        if (!r.codeListsLoaded.isEmpty())
            out << "Default code lists loaded: " << r.codeListsLoaded.join(QStringLiteral(", ")) << ".\n";
        // Tests the count asked for, not the count added, so --training-data 0 prints nothing
        // here.
        if (setup.trainingPatients > 0)
            out << "Added " << r.training.patients << " training patients.\n";
        if (!r.schema.signOnPassword.isEmpty())
            printSignOnPassword(out, logon, r.schema.signOnPassword);
    } catch (const DbError& e) {
        // logon came from a successful fromUrl, so url() names the server that was tried.
        return failure(ctx.err, QStringLiteral("cannot set up %1: %2").arg(logon.url(), e.description()));
    }
    return ExitOk;
}
} // namespace

int runInitCommand(const CommandLine& line, Context& ctx)
{
    QTextStream& out = ctx.out;
    QTextStream& err = ctx.err;
    const QString kUsage = usageOf(QStringLiteral("init"));

    HospitalSetup setup;
    if (line.has(QStringLiteral("--training-data"))) {
        bool ok = false;
        setup.trainingPatients = line.option(QStringLiteral("--training-data")).toInt(&ok);
        // toInt fails on "ten" or an empty value; a negative count is refused and 0 is accepted.
        if (!ok || setup.trainingPatients < 0)
            return usageError(
                err, QStringLiteral("--training-data needs a whole number of patients, 0 or more"), kUsage);
    }
    // Pairs each option with the field it fills. The value is trimmed before it is stored, so "  "
    // becomes empty and is refused.
    for (const auto& [option, field] : { std::pair { QStringLiteral("--hospital-name"), &setup.hospitalName },
             std::pair { QStringLiteral("--hospital-address"), &setup.hospitalAddress } }) {
        if (!line.has(option))
            continue;
        *field = line.option(option).trimmed();
        if (field->isEmpty())
            return usageError(err, QStringLiteral("%1 needs a text").arg(option), kUsage);
    }

    // Checked before the dispatch, so the embedded path never sees this option.
    if (line.has(QStringLiteral("--new-signon-password")) && !line.has(QStringLiteral("--server")))
        return usageError(err, QStringLiteral("--new-signon-password works on a server only"), kUsage);
    // The server path returns here, before the file checks; line.database plays no part in it.
    if (line.has(QStringLiteral("--server")))
        return initServer(line, setup, ctx);

    const QString path = line.database;
    const QString inventory = EmbeddedConnection::inventoryPath(path);
    // init never opens or overwrites an existing file.
    if (QFileInfo::exists(path))
        return failure(err, QStringLiteral("%1 already exists; init only creates a new hospital database.").arg(path));
    // The Inventory path is derived from the database path, so a leftover file there blocks a new
    // database of that name too.
    if (QFileInfo::exists(inventory))
        return failure(err,
            QStringLiteral("%1 already exists (the Inventory database of another hospital database?); "
                           "move it away first.")
                .arg(inventory));
    try {
        // The whole database is made under a temporary name and takes its name when complete.
        EmbeddedOpener::createFile(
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
