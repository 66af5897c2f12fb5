#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kinmora {

class EmbeddedConnection;

// Who a row of the audit trail names: the signed-on user, his employee code and the workstation.
struct AuditWho
{
    QString userId;
    QString employeeCode;
    QString workstation;
};

// One row of the audit trail: when, who, from which workstation, what, about which patient,
// and how it ended.
struct AuditRecord
{
    qint64 id = 0;
    QString at; // yyyy-MM-dd HH:mm:ss.zzz
    QString userId;
    QString employeeCode;
    QString workstation;
    QString event; // see the Event names below
    QString object; // the procedure, statement, report, window or account concerned
    QString hospNum;
    QString outcome; // ok, failed, rolled back
    int errorNumber = 0;
    // What the statement was given ("@HospNum='1000001', @Status='0'"; see valuesText), "" for
    // rows that record no statement.
    QString details;
    QString prevHash;
    QString hash;
};

// The audit trail of the embedded database (table tbAuditTrail). Rows are only ever added,
// each chained to the one before it by a SHA-256 hash.
namespace audit {

// A row of `who`, not yet numbered, dated or chained (append does that).
AuditRecord recordBy(const AuditWho& who, const QString& event, const QString& object, const QString& hospNum,
    const QString& outcome, int errorNumber = 0, const QString& details = {});

namespace event {
inline const QString Write = QStringLiteral("write");
inline const QString Read = QStringLiteral("read"); // a patient's record or service history opened
inline const QString Print = QStringLiteral("print");
inline const QString Report = QStringLiteral("report");
inline const QString SignOn = QStringLiteral("signon");
inline const QString SignOnFailed = QStringLiteral("signon-failed");
inline const QString Account = QStringLiteral("account"); // an account added, changed or removed
} // namespace event

namespace outcome {
inline const QString Ok = QStringLiteral("ok");
inline const QString Failed = QStringLiteral("failed");
inline const QString RolledBack = QStringLiteral("rolled back");
} // namespace outcome

// The chain's hash of a row: SHA-256 (hex) of the previous row's hash and the row's own values.
QString rowHash(const AuditRecord& record);

// Adds one row (its id, previous hash and hash are filled here, and its time unless the record
// carries the time it happened, as a row kept until the lock was free does) as one statement:
// inside the caller's transaction when one is open, otherwise on its own.
void append(EmbeddedConnection& db, AuditRecord record);
// The same without waiting for another writer's lock, for a row that must not hold the clerk up
// (a failure, a refused sign-on). The reason when the row did not go in, "" when it did.
QString appendWithoutWaiting(EmbeddedConnection& db, const AuditRecord& record);

struct Filter
{
    QDate since; // null: from the first row
    QDate until; // null: to the last row
    QString hospNum;
    QString userId;
    QString kind; // "" every row, else one of the kinds below
};
// The kinds a reader can ask for: writes, views of a record, prints, report runs, sign-ons
// (failed ones too), account changes, and every row that did not go through. A view is stored as
// event "read" (the word the chain's older rows were hashed with), so "read" asks for views too.
namespace kind {
inline const QString Write = QStringLiteral("write");
inline const QString View = QStringLiteral("view");
inline const QString Print = QStringLiteral("print");
inline const QString Report = QStringLiteral("report");
inline const QString SignOn = QStringLiteral("signon");
inline const QString Account = QStringLiteral("account");
inline const QString Failed = QStringLiteral("failed");
} // namespace kind
QStringList kinds();
// The kind a reader's word names: one of kinds(), or "read" for views; "" for no kind.
QString kindNamed(const QString& word);
QList<AuditRecord> read(EmbeddedConnection& db, const Filter& filter = {});

struct Verification
{
    bool intact = true;
    qint64 rows = 0;
    qint64 firstBroken = 0; // the id of the first row that does not fit the chain
    QString problem;
};
// Walks the whole chain in order.
Verification verify(EmbeddedConnection& db);
// Walks rows read in order of their ids from any trail (a server's too): each one must follow
// the one before it and hash to what it holds. The first row is row 1.
Verification verifyRows(const QList<AuditRecord>& rows);

// Writes rows as CSV (a header line, then one line per row; UTF-8 with a byte-order mark, as
// spreadsheets read it). Through a temporary file that replaces PATH only when complete; never
// over a database file (DbError err::OutputWouldReplaceDatabase, err::ReportOutput).
void exportCsv(const QList<AuditRecord>& rows, const QString& path);

// One value as a row keeps it: control characters escaped (\n, \t, \xNN), cut to maxChars
// with "..." at the end.
QString keptValue(const QString& value, int maxChars = 200);

// This workstation's name, as the trail records it.
QString workstationName();

} // namespace audit
} // namespace kinmora
