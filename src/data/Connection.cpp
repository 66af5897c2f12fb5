/*
 * Gives every connection its text overloads, which parse the text into a Statement, its
 * transaction bookkeeping around the send* steps of each subclass, and a row cursor that pages
 * through an already fetched Recordset.
 */
#include "data/Connection.h"

#include "data/DbError.h"
#include "data/StatementParser.h"

#include <algorithm>

namespace kinmora {

void Connection::execute(const QString& text)
{
    execute(StatementParser::parse(text));
}

Recordset Connection::open(const QString& text)
{
    return open(StatementParser::parse(text));
}

// A second begin is refused rather than nested, so one commit or rollback always ends the whole
// transaction.
void Connection::beginTrans()
{
    if (m_inTransaction)
        throw DbError(err::TransactionAlreadyOpen, QStringLiteral("A transaction is already open on this connection."));
    sendBegin();
    // Set only after sendBegin() returns, so a begin that throws leaves the connection outside a
    // transaction.
    m_inTransaction = true;
}

void Connection::commitTrans()
{
    if (!m_inTransaction)
        throw DbError(err::CommitWithoutBegin,
            QStringLiteral("The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION."));
    sendCommit();
    m_inTransaction = false;
}

void Connection::rollbackTrans()
{
    if (!m_inTransaction)
        throw DbError(err::RollbackWithoutBegin,
            QStringLiteral("The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION."));
    sendRollback();
    m_inTransaction = false;
}

std::unique_ptr<RowCursor> Connection::openCursor(const Statement& statement)
{
    return std::make_unique<RecordsetCursor>(open(statement));
}

RecordsetCursor::RecordsetCursor(Recordset rows)
    : m_columns(rows.columns())
    , m_rows(rows.rows())
{
}

// Appends at least one row per call even when `maxRows` is zero or negative; with 5 rows and
// maxRows 2 the calls return true, true, then false after the fifth row.
bool RecordsetCursor::fetch(int maxRows, QList<QVariantList>& rows)
{
    const qsizetype end = std::min(m_rows.size(), m_next + std::max(1, maxRows));
    rows.reserve(rows.size() + (end - m_next));
    for (; m_next < end; ++m_next)
        rows.append(m_rows[m_next]);
    if (m_next < m_rows.size())
        return true;
    // The copied rows are freed once the last one is handed out; later calls append nothing and
    // return false.
    m_rows.clear();
    return false;
}

} // namespace kinmora
