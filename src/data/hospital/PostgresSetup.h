#pragma once

#include "data/hospital/HospitalSetup.h"
#include "data/hospital/TrainingData.h"

#include <QString>

namespace kinmora {

class PostgresConnection;

// What installPostgresSchema did.
struct PostgresSchemaSummary
{
    QStringList stepsApplied; // the steps of db/postgresql/schema new to this database
    int functions = 0; // functions (re)created
    // The new password of the desks' sign-on check (serverusers::SignOnRole) when the role was
    // made now or a new password was asked for; "" otherwise. Shown once, never kept.
    QString signOnPassword;
};

// Creates or brings up to date the hospital's schemas on a PostgreSQL server (db/postgresql): the
// shared rules, each step of db/postgresql/schema that the database has not had yet (in order,
// each once, recorded in patient_data.tbschemasteps), then every function, then who may do what
// (db/postgresql/security.sql: the roles, the owner, EXECUTE-only rights). One transaction, held
// under a lock so that two set-ups at once do the work once; it runs again safely after an upgrade.
// renewSignOnPassword: give the desks' sign-on check a new password even when it has one.
PostgresSchemaSummary installPostgresSchema(PostgresConnection& db, bool renewSignOnPassword = false);

// Sets up a server database as initializeHospitalDatabase sets up a new file: installs or updates
// the schema; writes the hospital record when the database has none (or when a name is given
// through setup.hospitalName and replaceIdentity is set); loads the default code lists into empty
// lists; and, when asked, adds setup.trainingPatients fictional patients made by the training data
// generator (continuing the HospNum series).
struct PostgresSetupResult
{
    PostgresSchemaSummary schema;
    bool hospitalRecordWritten = false;
    QStringList codeListsLoaded;
    TrainingDataSummary training;
};
PostgresSetupResult initializePostgresHospital(
    PostgresConnection& db, const HospitalSetup& setup, bool replaceIdentity = false, bool renewSignOnPassword = false);

// The training data generator's patients, made in a scratch embedded database beside `scratchDir`
// and copied over (one transaction; the All Qualified list counted afresh at the end).
TrainingDataSummary addPostgresTrainingData(
    PostgresConnection& db, int patients, quint32 seed, const QString& scratchDir = {});

} // namespace kinmora
