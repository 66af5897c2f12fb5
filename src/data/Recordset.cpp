/*
 * Implements a forward-reading result set over rows already held in memory: an index walks the
 * rows, and every read except value() first checks that the set is open. A default-constructed set
 * is closed; the two-list constructor opens it at the first row.
 */
#include "data/Recordset.h"

#include "data/DbError.h"

namespace kinmora {

Recordset::Recordset(QStringList columns, QList<QVariantList> rows)
    : m_columns(std::move(columns))
    , m_rows(std::move(rows))
    , m_open(true)
{
}

void Recordset::requireOpen() const
{
    if (!m_open)
        throw DbError(err::ObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
}

void Recordset::close()
{
    // Closing drops the rows, so later reads throw err::ObjectClosed and value() gives null.
    m_open = false;
    m_rows.clear();
    m_pos = 0;
}

bool Recordset::eof() const
{
    requireOpen();
    return m_pos >= m_rows.size();
}

int Recordset::recordCount() const
{
    requireOpen();
    return m_rows.size();
}

void Recordset::moveNext()
{
    requireOpen();
    // From the last row, moveNext reaches eof; a further call throws.
    if (m_pos >= m_rows.size())
        throw DbError(err::NoCurrentRecord,
            QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. Requested operation "
                           "requires a current record."));
    ++m_pos;
}

void Recordset::moveFirst()
{
    requireOpen();
    // On an empty set, position 0 is already eof.
    m_pos = 0;
}

int Recordset::columnIndex(const QString& name) const
{
    // A linear search; with duplicate column names the first one wins.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant Recordset::field(const QString& name) const
{
    requireOpen();
    const int column = columnIndex(name);
    if (column < 0)
        throw DbError(err::ItemNotFound,
            QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal "
                           "('%1').")
                .arg(name));
    return field(column);
}

QVariant Recordset::field(int column) const
{
    requireOpen();
    // The column is checked before the row, so a bad ordinal at EOF reports the ordinal.
    if (column < 0 || column >= m_columns.size())
        throw DbError(err::ItemNotFound,
            QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal."));
    if (m_pos < 0 || m_pos >= m_rows.size())
        throw DbError(err::NoCurrentRecord,
            QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. Requested operation "
                           "requires a current record."));
    return m_rows[m_pos].value(column);
}

QVariant Recordset::value(int row, int column) const
{
    // Reads by row number without moving the cursor, even when closed; a row out of range gives a
    // null value.
    if (row < 0 || row >= m_rows.size())
        return {};
    return m_rows[row].value(column);
}

} // namespace kinmora
