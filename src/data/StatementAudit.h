#pragma once

#include "data/AuditTrail.h"
#include "data/Recordset.h"
#include "data/Statement.h"

#include <QList>
#include <QString>

namespace kinmora {

// The audit around one statement, the same on every road that records it (the embedded trail
// through AuditedConnection, SQL Server's own trail through OdbcConnection):
// - a write outside a transaction runs in one of its own together with its row: both or neither;
// - inside the caller's transaction a write's row goes in with it, and should the transaction be
//   rolled back instead, the write is recorded again afterwards as "rolled back";
// - a view of a patient's record and a failure never make the clerk's statement fail: outside a
//   transaction their row goes in at once (or as soon as the trail takes it), inside one once it
//   is over.
// The connection supplies the road: where the statement runs, its own transaction, and where the
// rows go.
class StatementAudit
{
public:
    // How a statement is recorded: a write, an opening of a patient's record ("read"), or not at all.
    enum class Kind { None, Write, Read };
    static Kind kindOf(const Statement& statement);
    // The patient a statement is about: its HospNum argument (by the procedure's parameter
    // name), the value of a plain statement about one patient, else "".
    static QString hospNumOf(const Statement& statement);
    // The values a statement was given, as its row keeps them: "@HospNum='1000001', @Status='0'"
    // by the procedure's parameter names, each cut to a sane length with its control characters
    // escaped; a parameter that holds a password is never kept.
    static QString valuesOf(const Statement& statement);

    // Who the rows name (a server that knows its session's login leaves it empty).
    using Identity = AuditWho;

    class Road
    {
    public:
        virtual ~Road() = default;
        virtual bool inTransaction() const = 0;
        // The transaction a write outside the caller's runs in, with its row.
        virtual void beginOwnTransaction() = 0;
        virtual void commitOwnTransaction() = 0;
        virtual void rollbackOwnTransaction() = 0;
        // The statement itself, without the audit.
        virtual Recordset send(const Statement& statement) = 0;
        // A write's row, in the transaction open now: when it cannot go in, the write fails.
        virtual void appendWithWrite(const AuditRecord& row) = 0;
        // Any other row: it never makes the clerk's statement fail.
        virtual void appendSoon(AuditRecord row) = 0;
    };

    StatementAudit(Road& road, Identity who)
        : m_road(road)
        , m_who(std::move(who))
    {
    }

    // Runs a statement that is recorded (its kind is not None) and records it; a failure is
    // recorded and thrown on.
    Recordset run(const Statement& statement, Kind kind);
    // An event that is not a statement (a card printed, a report run, the sign-on).
    void recordEvent(const QString& event, const QString& object, const QString& hospNum, int errorNumber);
    // The caller's transaction began / ended: the rows kept for its end go in now.
    void transactionBegun();
    void transactionEnded(bool committed);

    // A row naming who, for the road's own events.
    AuditRecord row(const QString& event, const QString& object, const QString& hospNum, const QString& outcome,
        int error, const QString& details = {}) const;

private:
    Road& m_road;
    Identity m_who;
    // Inside the caller's transaction: writes that went through (recorded again as rolled back
    // should the transaction be), and rows to add once it is over.
    QList<AuditRecord> m_doneInTransaction;
    QList<AuditRecord> m_afterTransaction;
};

} // namespace kinmora
