#include "data/AuditedConnection.h"

#include "data/Clock.h"
#include "data/DbError.h"
#include "data/EmbeddedConnection.h"
#include "data/ProcedureCatalog.h"

#include <cstdio>

namespace kinmora {

namespace {

// The longest a row keeps of one value, and of all of a statement's values.
constexpr int kValueChars = 120;
constexpr int kValuesChars = 1500;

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

AuditedConnection::AuditedConnection(std::unique_ptr<Connection> inner, EmbeddedConnection* trail, Identity who)
    : m_inner(std::move(inner))
    , m_trail(trail)
    , m_who(std::move(who))
{
    m_commandTimeout = m_inner->commandTimeout();
}

AuditedConnection::~AuditedConnection()
{
    if (m_kept.isEmpty())
        return;
    try {
        if (m_inner->inTransaction())
            m_inner->rollbackTrans();
    } catch (const DbError&) {
    }
    if (!writeKeptRows(true))
        std::fprintf(stderr, "Kinmora: %lld audit rows could not be written: the hospital database stayed busy.\n",
            static_cast<long long>(m_kept.size()));
}

AuditedConnection::Kind AuditedConnection::kindOf(const Statement& s)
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

QString AuditedConnection::hospNumOf(const Statement& s)
{
    if (s.kind() == Statement::Kind::Query) {
        switch (s.query()) {
        case Statement::Query::CardNumber:
        case Statement::Query::GiveCardNumber:
        case Statement::Query::IdNumber:
            return s.values().value(0);
        default:
            return {};
        }
    }
    if (s.kind() != Statement::Kind::Call)
        return {};
    const QList<Argument>& args = s.arguments();
    if (const Procedure* p = ProcedureCatalog::builtIn().find(s.name())) {
        for (int i = 0; i < p->parameters.size() && i < args.size(); ++i)
            if (p->parameters[i].name.compare(QLatin1String("HospNum"), Qt::CaseInsensitive) == 0)
                return args[i].kind == Argument::Kind::Empty ? QString() : args[i].value.trimmed();
    }
    return {};
}

QString AuditedConnection::valuesOf(const Statement& s)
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

AuditRecord AuditedConnection::record(const QString& event, const QString& object, const QString& hospNum,
    const QString& outcome, int error, const QString& details) const
{
    AuditRecord r;
    r.userId = m_who.userId;
    r.employeeCode = m_who.employeeCode;
    r.workstation = m_who.workstation;
    r.event = event;
    r.object = object;
    r.hospNum = hospNum;
    r.outcome = outcome;
    r.errorNumber = error;
    r.details = details;
    return r;
}

void AuditedConnection::keep(AuditRecord row)
{
    if (!m_trail)
        return;
    // The time it happened, not the time the lock let it in.
    if (row.at.isEmpty())
        row.at = stamp();
    m_kept.append(row);
    writeKeptRows(false);
}

bool AuditedConnection::writeKeptRows(bool wait)
{
    if (!m_trail || m_kept.isEmpty())
        return true;
    // Inside the caller's transaction they go in after it ended.
    if (m_inner->inTransaction() || m_trail->inTransaction())
        return false;
    const int busyTimeout = m_trail->busyTimeoutMs();
    if (!wait)
        m_trail->setBusyTimeout(0);
    bool written = false;
    try {
        TransactionGuard tx(*m_trail);
        for (const AuditRecord& r : m_kept)
            audit::append(*m_trail, r);
        tx.commit();
        m_kept.clear();
        written = true;
    } catch (const DbError&) {
        // Kept for the next try: a busy trail never makes the clerk's statement fail.
    }
    m_trail->setBusyTimeout(busyTimeout);
    return written;
}

Recordset AuditedConnection::run(const Statement& s, bool wantRows)
{
    const Kind kind = m_trail ? kindOf(s) : Kind::None;
    // Rows kept while another workstation held the lock go in as soon as it is free.
    if (!m_kept.isEmpty() && kind != Kind::Write)
        writeKeptRows(false);
    if (kind == Kind::None) {
        if (wantRows)
            return m_inner->open(s);
        m_inner->execute(s);
        return {};
    }
    const QString object = s.object();
    QString hospNum = hospNumOf(s);
    const QString details = valuesOf(s);
    const QString event = kind == Kind::Write ? audit::event::Write : audit::event::Read;
    const bool callersTransaction = m_inner->inTransaction();
    // A write outside a transaction goes in together with its row: both or neither.
    const bool own = kind == Kind::Write && !callersTransaction;
    const QString at = stamp();
    try {
        if (own) {
            m_inner->beginTrans();
            // Rows kept while the lock was held go in first, so the trail stays in order.
            for (const AuditRecord& r : m_kept)
                audit::append(*m_trail, r);
        }
        Recordset result = m_inner->open(s);
        // A registration names no patient: the number it gives him is the one its row names.
        if (kind == Kind::Write && hospNum.isEmpty() && s.kind() == Statement::Kind::Call && !result.eof()
            && result.columns().contains(QStringLiteral("HospNum"), Qt::CaseInsensitive))
            hospNum = result.text(QStringLiteral("HospNum"));
        AuditRecord row = record(event, object, hospNum, audit::outcome::Ok, 0, details);
        if (kind == Kind::Read)
            row.at = at;
        if (kind == Kind::Write) {
            audit::append(*m_trail, row);
            if (own) {
                m_inner->commitTrans();
                m_kept.clear();
            } else {
                m_doneInTransaction.append(row);
            }
        } else if (callersTransaction) {
            m_afterTransaction.append(row);
        } else {
            // A view never waits for the write lock, nor fails for it.
            keep(row);
        }
        return result;
    } catch (const DbError& e) {
        if (own && m_inner->inTransaction()) {
            try {
                m_inner->rollbackTrans();
            } catch (const DbError&) {
            }
        }
        AuditRecord r = record(event, object, hospNum, audit::outcome::Failed, e.number(), details);
        r.at = at;
        if (callersTransaction)
            m_afterTransaction.append(r);
        else
            keep(r);
        throw;
    }
}

void AuditedConnection::execute(const Statement& statement)
{
    run(statement, false);
}

Recordset AuditedConnection::open(const Statement& statement)
{
    return run(statement, true);
}

std::unique_ptr<RowCursor> AuditedConnection::openCursor(const Statement& statement)
{
    if (m_trail && kindOf(statement) != Kind::None)
        return std::make_unique<RecordsetCursor>(run(statement, true));
    return m_inner->openCursor(statement);
}

void AuditedConnection::beginTrans()
{
    try {
        m_inner->beginTrans();
    } catch (const DbError& e) {
        // The writes that were to follow never ran: the trail says a write was tried and why it
        // could not start (another workstation's lock, the clerk's Cancel).
        AuditRecord r = record(
            audit::event::Write, QStringLiteral("BEGIN TRANSACTION"), QString(), audit::outcome::Failed, e.number());
        keep(r);
        throw;
    }
    m_doneInTransaction.clear();
    m_afterTransaction.clear();
}

void AuditedConnection::commitTrans()
{
    m_inner->commitTrans();
    flushAfterTransaction(true);
}

void AuditedConnection::rollbackTrans()
{
    m_inner->rollbackTrans();
    flushAfterTransaction(false);
}

bool AuditedConnection::inTransaction() const
{
    return m_inner->inTransaction();
}

void AuditedConnection::flushAfterTransaction(bool committed)
{
    QList<AuditRecord> rows = m_afterTransaction;
    if (!committed) {
        // The writes' own rows went with the transaction: they are recorded as not having happened.
        for (AuditRecord r : m_doneInTransaction) {
            r.outcome = audit::outcome::RolledBack;
            r.at.clear();
            rows.append(r);
        }
    }
    m_doneInTransaction.clear();
    m_afterTransaction.clear();
    if (!m_trail)
        return;
    for (const AuditRecord& r : rows)
        keep(r);
}

EmbeddedConnection* AuditedConnection::embeddedDatabase(Connection* connection)
{
    if (auto* audited = dynamic_cast<AuditedConnection*>(connection))
        return embeddedDatabase(audited->m_inner.get());
    return dynamic_cast<EmbeddedConnection*>(connection);
}

void AuditedConnection::setCommandTimeout(int seconds)
{
    Connection::setCommandTimeout(seconds);
    m_inner->setCommandTimeout(seconds);
}

QString AuditedConnection::connectionString() const
{
    return m_inner->connectionString();
}

void AuditedConnection::recordEvent(
    const QString& event, const QString& object, const QString& hospNum, int errorNumber)
{
    // A server that keeps its own trail (SQL Server's, through the ODBC connection) records it there.
    if (!m_trail) {
        m_inner->recordEvent(event, object, hospNum, errorNumber);
        return;
    }
    const QString outcome = errorNumber == 0 ? audit::outcome::Ok : audit::outcome::Failed;
    AuditRecord r = record(event, object, hospNum, outcome, errorNumber);
    r.at = stamp();
    if (m_inner->inTransaction()) {
        m_afterTransaction.append(r);
        return;
    }
    keep(r);
}

} // namespace kinmora
