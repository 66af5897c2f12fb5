#include "data/AuditGuard.h"

#include "data/AuditTrail.h"
#include "data/EmbeddedConnection.h"
#include "data/FilePair.h"

#include <array>

namespace kinmora::audit::guard {

namespace {

struct Trigger
{
    const char* name;
    const char* sql;
};

// The trail takes rows only at its end: the next number, chained to the last row's hash.
// An INSERT OR REPLACE of a row that exists names a number already taken and is refused
// before SQLite would delete the old row (which fires no DELETE trigger).
const std::array<Trigger, 3> kTriggers { {
    { "trAuditTrailNoUpdate",
        "CREATE TRIGGER trAuditTrailNoUpdate BEFORE UPDATE ON tbAuditTrail BEGIN "
        "SELECT RAISE(ABORT, 'The audit trail cannot be changed.'); END" },
    { "trAuditTrailNoDelete",
        "CREATE TRIGGER trAuditTrailNoDelete BEFORE DELETE ON tbAuditTrail BEGIN "
        "SELECT RAISE(ABORT, 'The audit trail cannot be changed.'); END" },
    { "trAuditTrailAppendOnly",
        "CREATE TRIGGER trAuditTrailAppendOnly BEFORE INSERT ON tbAuditTrail "
        "WHEN NEW.AuditID IS NOT (SELECT IFNULL(MAX(AuditID), 0) + 1 FROM tbAuditTrail) "
        "OR NEW.PrevHash IS NOT IFNULL((SELECT Hash FROM tbAuditTrail ORDER BY AuditID DESC LIMIT 1), '') BEGIN "
        "SELECT RAISE(ABORT, 'The audit trail takes rows only at its end.'); END" },
} };

const QString kGuardMark = QStringLiteral("AuditGuard");

} // namespace

void ensureGuards(EmbeddedConnection& db, bool tableWasMissing)
{
    sqlite3* h = db.handle();
    QStringList wrong;
    for (const Trigger& t : kTriggers) {
        const QString stored = firstText(
            h, QByteArray("SELECT sql FROM main.sqlite_master WHERE type = 'trigger' AND name = '") + t.name + "'");
        if (stored.simplified() != QString::fromLatin1(t.sql).simplified())
            wrong << QString::fromLatin1(t.name);
    }
    const bool marked = !filepair::value(h, "main", kGuardMark).isEmpty();
    if (wrong.isEmpty() && !tableWasMissing) {
        if (!marked)
            filepair::setValue(h, "main", kGuardMark, QStringLiteral("1"));
        return;
    }
    // A file that had its guards (marked so, or known to this workstation by an anchor) and lost
    // them was tampered with; an older file simply gets them.
    const bool tampered = marked || storedAnchor(db.path()).id > 0 || fileAnchor(h).id > 0;
    TransactionGuard tx(db);
    for (const QString& name : wrong) {
        db.runScript(QStringLiteral("DROP TRIGGER IF EXISTS main.%1").arg(name));
        for (const Trigger& t : kTriggers)
            if (name == QLatin1String(t.name))
                db.runScript(QString::fromLatin1(t.sql));
    }
    filepair::setValue(h, "main", kGuardMark, QStringLiteral("1"));
    if (tampered) {
        AuditRecord r;
        r.userId = QStringLiteral("(program)");
        r.workstation = workstationName();
        r.event = GuardsRestored;
        r.object = tableWasMissing
            ? QStringLiteral("the audit trail's table was missing and was made again")
            : QStringLiteral("missing or changed, put back: %1").arg(wrong.join(QStringLiteral(", ")));
        r.outcome = outcome::Ok;
        append(db, r);
    }
    tx.commit();
}

} // namespace kinmora::audit::guard
