/*
 * Writes, reads, filters and verifies the audit trail kept on SQL Server through its stored
 * procedures. append asks sp_Kinmora_AuditNext for the next number, previous hash, time and
 * session, then hashes the row with audit::rowHash. It sends the row to sp_Kinmora_AuditAdd and
 * retries when another workstation takes the number first. read copies every row the server
 * returns, filtered applies a reader's filter in memory, and verify checks the whole chain that
 * read gives.
 */
#include "data/OdbcAudit.h"

#include "data/Connection.h"
#include "data/DbError.h"

#include <QDate>

namespace kinmora::odbcaudit {

namespace {

// At most five attempts: a conflict on the fifth one is rethrown to the caller.
constexpr int kTries = 5;

Statement procedure(const char* name)
{
    // The empty schema part gives names such as PATIENT_DATA..sp_Kinmora_AuditAdd.
    return Statement::call(QStringLiteral("PATIENT_DATA..") + QLatin1String(name));
}

} // namespace

AuditRecord append(Connection& server, AuditRecord r)
{
    for (int attempt = 1;; ++attempt) {
        Recordset next = server.open(procedure("sp_Kinmora_AuditNext"));
        if (next.eof())
            throw DbError(err::Unspecified,
                QStringLiteral("The audit trail of the hospital database did not say which row comes next "
                               "(sp_Kinmora_AuditNext gave no row)."));
        // Every server-given field is overwritten on each attempt, so a retry never reuses the
        // number or previous hash of a race it lost.
        r.id = next.field(QStringLiteral("AuditID")).toLongLong();
        r.prevHash = next.text(QStringLiteral("PrevHash"));
        r.at = next.text(QStringLiteral("At"));
        r.userId = next.text(QStringLiteral("UserID"));
        // A SQL login carries no employee record of its own: the login stands for it.
        r.employeeCode = r.userId;
        r.workstation = next.text(QStringLiteral("Workstation"));
        // Taken last, after every field of this attempt is filled in, so the hash is computed from
        // this attempt's values.
        r.hash = audit::rowHash(r);
        try {
            server.execute(procedure("sp_Kinmora_AuditAdd")
                               .number(r.id)
                               .text(r.at)
                               .text(r.userId)
                               .text(r.workstation)
                               .text(r.event)
                               .text(r.object)
                               .text(r.hospNum)
                               .text(r.outcome)
                               .number(r.errorNumber)
                               .text(r.details)
                               .text(r.prevHash)
                               .text(r.hash));
            return r;
        } catch (const DbError& e) {
            // Another workstation's row took the number: ask for the next one again.
            if ((e.number() == NotNextRow || e.number() == err::DuplicateKey) && attempt < kTries)
                continue;
            throw;
        }
    }
}

QList<AuditRecord> read(Connection& server)
{
    Recordset r = server.open(procedure("sp_Kinmora_AuditRead"));
    QList<AuditRecord> out;
    for (; !r.eof(); r.moveNext()) {
        AuditRecord a;
        a.id = r.field(QStringLiteral("AuditID")).toLongLong();
        a.at = r.text(QStringLiteral("At"));
        a.userId = r.text(QStringLiteral("UserID"));
        a.employeeCode = r.text(QStringLiteral("EmployeeCode"));
        a.workstation = r.text(QStringLiteral("Workstation"));
        a.event = r.text(QStringLiteral("Event"));
        a.object = r.text(QStringLiteral("Object"));
        a.hospNum = r.text(QStringLiteral("HospNum"));
        a.outcome = r.text(QStringLiteral("Outcome"));
        a.errorNumber = r.field(QStringLiteral("ErrorNumber")).toInt();
        a.details = r.text(QStringLiteral("Details"));
        a.prevHash = r.text(QStringLiteral("PrevHash"));
        a.hash = r.text(QStringLiteral("Hash"));
        out.append(a);
    }
    return out;
}

QList<AuditRecord> filtered(const QList<AuditRecord>& rows, const audit::Filter& filter)
{
    // A non-empty kind that kindNamed does not resolve to a known kind is refused rather than
    // silently matching nothing.
    if (!filter.kind.isEmpty() && !audit::kinds().contains(audit::kindNamed(filter.kind)))
        throw DbError(
            err::InvalidArgument, QStringLiteral("There is no kind of audit row called %1.").arg(filter.kind));
    const QString kind = audit::kindNamed(filter.kind);
    const QString hospNum = filter.hospNum.trimmed();
    const QString userId = filter.userId.trimmed();
    auto keeps = [&](const AuditRecord& r) {
        // The server's time reads "YYYY-MM-DD hh:mm:ss...": its date is the first ten characters.
        const QDate day = QDate::fromString(r.at.left(10), Qt::ISODate);
        // Both bounds are inclusive; when either is set, a row whose time does not parse as a date
        // is dropped.
        if (filter.since.isValid() && !(day.isValid() && day >= filter.since))
            return false;
        if (filter.until.isValid() && !(day.isValid() && day <= filter.until))
            return false;
        if (!hospNum.isEmpty() && r.hospNum != hospNum)
            return false;
        // User ids compare without case, patient numbers exactly after trimming the filter's
        // value.
        if (!userId.isEmpty() && r.userId.compare(userId, Qt::CaseInsensitive) != 0)
            return false;
        // Failed, View and SignOn are composite kinds; any other kind must equal the event name,
        // and an empty kind keeps every row that passed the checks above.
        if (kind == audit::kind::Failed)
            return r.outcome != audit::outcome::Ok;
        if (kind == audit::kind::View)
            return r.event == audit::event::Read;
        if (kind == audit::kind::SignOn)
            return r.event == audit::event::SignOn || r.event == audit::event::SignOnFailed;
        return kind.isEmpty() || r.event == kind;
    };
    QList<AuditRecord> out;
    for (const AuditRecord& r : rows)
        if (keeps(r))
            out.append(r);
    return out;
}

audit::Verification verify(Connection& server)
{
    // Reads every row, not a filtered set, so the chain is checked from its first row to its last.
    return audit::verifyRows(read(server));
}

} // namespace kinmora::odbcaudit
