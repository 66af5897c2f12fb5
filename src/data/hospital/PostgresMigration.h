#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace kinmora {

class EmbeddedConnection;
class PostgresConnection;

// One table as it was copied: its rows, and a checksum of its values that the embedded file and
// the server agree on.
struct MigratedTable
{
    QString table; // "patient_data.tbmaster"
    qint64 rows = 0;
    QString checksum;
};

// An account of the embedded file as it became a login role on the server, with the one-time
// password its user signs on with first.
struct MigratedAccount
{
    QString userId;
    QString name;
    bool admin = false;
    bool disabled = false;
    QString oneTimePassword;
};

struct MigrationResult
{
    QList<MigratedTable> tables;
    QList<MigratedAccount> accounts;
    QStringList rebuilt; // kept lists made afresh on the server rather than copied
    // Why an account could not become a login role after the data were copied ("" when all did):
    // the accounts in `accounts` were made, the others were not.
    QString accountProblem;
    // The password of the desks' sign-on check (serverusers::SignOnRole) when the set-up made the
    // role; "" when the server had it already.
    QString signOnPassword;
};

// Copies a hospital from its embedded files into a server database that holds no hospital yet (a
// new database, or one that `init` set up and nobody has used): every table of both files, the
// hospital record, the code lists, the number series and the audit trail. The schema is installed
// or brought up to date first; then the copy is one transaction: the rows of each table are
// counted and summed (a checksum over every value) on both sides before it commits, and any
// difference, or any failure, leaves the server database with no hospital data. Throws DbError.
// Then each account becomes a login role of the server (as kinmora-admin --server ... user add
// makes one) with a new password made here, shown once: a password hash cannot become a role's
// password. A role name the server already has is refused before anything is copied.
// `progress` is told of each table as its copy begins.
MigrationResult migrateToPostgres(
    EmbeddedConnection& source, PostgresConnection& target, const std::function<void(const QString&)>& progress = {});

// Whether a server database is empty enough to receive a hospital: "" when it is, else what it
// already holds (the tables with rows, beyond what `init` writes).
QString whatTheServerHolds(PostgresConnection& target);

} // namespace kinmora
