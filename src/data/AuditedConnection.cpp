#include "data/AuditedConnection.h"

#include "data/Clock.h"
#include "data/DbError.h"
#include "data/EmbeddedConnection.h"

#include <cstdio>

namespace kinmora {

namespace {

QString stamp()
{
    return Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

} // namespace

AuditedConnection::AuditedConnection(std::unique_ptr<Connection> inner, EmbeddedConnection* trail, Identity who)
    : m_inner(std::move(inner))
    , m_trail(trail)
    , m_audit(*this, std::move(who))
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
    return m_audit.run(s, kind);
}

void AuditedConnection::beginOwnTransaction()
{
    m_inner->beginTrans();
    // Rows kept while the lock was held go in first, so the trail stays in order.
    for (const AuditRecord& r : m_kept)
        audit::append(*m_trail, r);
}

void AuditedConnection::commitOwnTransaction()
{
    m_inner->commitTrans();
    m_kept.clear();
}

void AuditedConnection::rollbackOwnTransaction()
{
    m_inner->rollbackTrans();
}

Recordset AuditedConnection::send(const Statement& statement)
{
    return m_inner->open(statement);
}

void AuditedConnection::appendWithWrite(const AuditRecord& row)
{
    audit::append(*m_trail, row);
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
        keep(m_audit.row(
            audit::event::Write, QStringLiteral("BEGIN TRANSACTION"), QString(), audit::outcome::Failed, e.number()));
        throw;
    }
    m_audit.transactionBegun();
}

void AuditedConnection::commitTrans()
{
    m_inner->commitTrans();
    m_audit.transactionEnded(true);
}

void AuditedConnection::rollbackTrans()
{
    m_inner->rollbackTrans();
    m_audit.transactionEnded(false);
}

bool AuditedConnection::inTransaction() const
{
    return m_inner->inTransaction();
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
    m_audit.recordEvent(event, object, hospNum, errorNumber);
}

} // namespace kinmora
