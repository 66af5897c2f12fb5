/*
 * Records audited statements as AuditRecord rows through the Road the connection supplies. kindOf,
 * hospNumOf and valuesOf read a Statement against the built-in procedure catalog to decide whether
 * a row is made, which patient it names and which values it keeps; run then sends the statement
 * and places the row. A write's row goes in inside the same transaction as the write. Read rows
 * and failures carry the time the statement started and go through appendSoon, or wait in
 * m_afterTransaction until transactionEnded. transactionEnded also re-records the caller's writes
 * as RolledBack when the transaction was not committed.
 */
#include "data/StatementAudit.h"

#include "data/Clock.h"
#include "data/DbError.h"
#include "data/ProcedureCatalog.h"

namespace kinmora {

namespace {

// The longest a row keeps of one value, and of all of a statement's values.
constexpr int kValueChars = 120;
// kValueChars cuts each value through audit::keptValue; kValuesChars cuts the joined text, which
// then gets "..." appended, so details can reach 1503 characters.
constexpr int kValuesChars = 1500;

// A substring match on the lowercased name, so "@NewPassword" and "@UserPwd" both count; the
// positional names used for parameters the catalog does not list ("1", "2") never match.
bool isPasswordParameter(const QString& name)
{
    const QString n = name.toLower();
    return n.contains(QLatin1String("password")) || n.contains(QLatin1String("passwd"))
        || n.contains(QLatin1String("pwd"));
}

QString stamp()
{
    return Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

} // namespace

// Of the plain queries only GiveCardNumber, the UPDATE, is recorded; Table statements are not. A
// call follows its catalog Access: Write gives Write, View gives Read, and Lookup or an unknown
// procedure gives None.
StatementAudit::Kind StatementAudit::kindOf(const Statement& s)
{
    if (s.isNull())
        return Kind::None;
    if (s.kind() == Statement::Kind::Query)
        return s.query() == Statement::Query::GiveCardNumber ? Kind::Write : Kind::None;
    if (s.kind() != Statement::Kind::Call)
        return Kind::None;
    // What the procedure does is declared in its file, never guessed from its name.
    const Procedure* p = ProcedureCatalog::builtIn().find(s.name());
    if (!p)
        return Kind::None;
    switch (p->access) {
    case Procedure::Access::Write:
        return Kind::Write;
    case Procedure::Access::View:
        return Kind::Read;
    case Procedure::Access::Lookup:
        break;
    }
    return Kind::None;
}

QString StatementAudit::hospNumOf(const Statement& s)
{
    if (s.kind() == Statement::Kind::Query) {
        switch (s.query()) {
        case Statement::Query::CardNumber:
        case Statement::Query::GiveCardNumber:
        case Statement::Query::IdNumber:
            // values() is empty only for a malformed statement, in which case value(0) yields "".
            return s.values().value(0);
        default:
            return {};
        }
    }
    if (s.kind() != Statement::Kind::Call)
        return {};
    const QList<Argument>& args = s.arguments();
    // Only arguments the call actually passed are looked at. Example: catalog (@HospNum, @Status)
    // called with ' 1000001 ', 0 gives "1000001"; an Empty argument in that place gives "".
    if (const Procedure* p = ProcedureCatalog::builtIn().find(s.name())) {
        for (int i = 0; i < p->parameters.size() && i < args.size(); ++i)
            if (p->parameters[i].name.compare(QLatin1String("HospNum"), Qt::CaseInsensitive) == 0)
                return args[i].kind == Argument::Kind::Empty ? QString() : args[i].value.trimmed();
    }
    return {};
}

QString StatementAudit::valuesOf(const Statement& s)
{
    if (s.isNull())
        return {};
    QStringList parts;
    if (s.kind() == Statement::Kind::Query) {
        for (const QString& v : s.values())
            parts << QLatin1Char('\'') + audit::keptValue(v, kValueChars) + QLatin1Char('\'');
    } else if (s.kind() == Statement::Kind::Call) {
        const Procedure* p = ProcedureCatalog::builtIn().find(s.name());
        const QList<Argument>& args = s.arguments();
        for (int i = 0; i < args.size(); ++i) {
            // Arguments of an unknown procedure, or beyond the catalog's list, are named by
            // 1-based position, e.g. "@3='x'".
            const QString name = p && i < p->parameters.size() ? p->parameters[i].name : QString::number(i + 1);
            QString value;
            if (isPasswordParameter(name))
                value = QStringLiteral("(not kept)");
            else if (args[i].kind == Argument::Kind::Empty)
                value = QStringLiteral("(default)");
            else if (args[i].kind == Argument::Kind::Number)
                value = audit::keptValue(args[i].value, kValueChars);
            else
                value = QLatin1Char('\'') + audit::keptValue(args[i].value, kValueChars) + QLatin1Char('\'');
            parts << QLatin1Char('@') + name + QLatin1Char('=') + value;
        }
    }
    QString text = parts.join(QLatin1String(", "));
    if (text.size() > kValuesChars)
        text = text.left(kValuesChars) + QLatin1String("...");
    return text;
}

AuditRecord StatementAudit::row(const QString& event, const QString& object, const QString& hospNum,
    const QString& outcome, int error, const QString& details) const
{
    return audit::recordBy(m_who, event, object, hospNum, outcome, error, details);
}

Recordset StatementAudit::run(const Statement& s, Kind kind)
{
    const QString object = s.object();
    QString hospNum = hospNumOf(s);
    const QString details = valuesOf(s);
    const bool write = kind == Kind::Write;
    const QString event = write ? audit::event::Write : audit::event::Read;
    // Read before beginOwnTransaction, so the transaction run opens for itself is not taken for
    // the caller's.
    const bool callersTransaction = m_road.inTransaction();
    // A write outside a transaction goes in together with its row: both or neither.
    const bool own = write && !callersTransaction;
    // Taken before sending, so read and failure rows show when the statement started, not when it
    // ended.
    const QString at = stamp();
    try {
        if (own)
            m_road.beginOwnTransaction();
        Recordset result = m_road.send(s);
        // A registration names no patient: the number it gives him is the one its row names.
        if (write && hospNum.isEmpty() && s.kind() == Statement::Kind::Call && !result.eof()
            && result.columnIndex(QStringLiteral("HospNum")) >= 0)
            hospNum = result.text(QStringLiteral("HospNum"));
        AuditRecord done = row(event, object, hospNum, audit::outcome::Ok, 0, details);
        if (write) {
            // If this throws, the handler below rolls back the own transaction, so neither the
            // write nor its row stays.
            m_road.appendWithWrite(done);
            if (own)
                m_road.commitOwnTransaction();
            else
                m_doneInTransaction.append(done);
            return result;
        }
        done.at = at;
        if (callersTransaction)
            m_afterTransaction.append(done);
        else
            m_road.appendSoon(done); // a view never waits for the write lock, nor fails for it
        return result;
    } catch (const DbError& e) {
        // inTransaction is asked again because beginOwnTransaction itself may be what failed. A
        // rollback error is swallowed so that the original DbError is the one thrown on.
        if (own && m_road.inTransaction()) {
            try {
                m_road.rollbackOwnTransaction();
            } catch (const DbError&) {
            }
        }
        // Recorded outside the write lock, so the failure row itself cannot add a second error.
        AuditRecord failed = row(event, object, hospNum, audit::outcome::Failed, e.number(), details);
        failed.at = at;
        if (callersTransaction)
            m_afterTransaction.append(failed);
        else
            m_road.appendSoon(failed);
        throw;
    }
}

void StatementAudit::recordEvent(const QString& event, const QString& object, const QString& hospNum, int errorNumber)
{
    // An errorNumber of 0 means the event succeeded; any other number is kept as the row's error.
    const QString outcome = errorNumber == 0 ? audit::outcome::Ok : audit::outcome::Failed;
    AuditRecord r = row(event, object, hospNum, outcome, errorNumber);
    r.at = stamp();
    // Unlike run, this asks the road directly, so an event inside an own transaction would also
    // wait for transactionEnded.
    if (m_road.inTransaction())
        m_afterTransaction.append(r);
    else
        m_road.appendSoon(r);
}

void StatementAudit::transactionBegun()
{
    // Drops anything left from an earlier transaction whose end was not reported.
    m_doneInTransaction.clear();
    m_afterTransaction.clear();
}

void StatementAudit::transactionEnded(bool committed)
{
    // The held rows come first, then the rolled-back copies; those have their time cleared.
    QList<AuditRecord> rows = m_afterTransaction;
    if (!committed) {
        // The writes' own rows went with the transaction: they are recorded as not having happened.
        for (AuditRecord r : m_doneInTransaction) {
            r.outcome = audit::outcome::RolledBack;
            r.at.clear();
            rows.append(r);
        }
    }
    // Cleared before sending, so the next transaction starts empty even if transactionBegun is not
    // called.
    m_doneInTransaction.clear();
    m_afterTransaction.clear();
    for (const AuditRecord& r : rows)
        m_road.appendSoon(r);
}

} // namespace kinmora
