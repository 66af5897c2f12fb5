/*
 * Presents a Recordset as a read-only table for the grids. Before a result is bound, the model
 * reports the header's column count and no rows, so a grid shows captions only. setRecordset
 * switches to the result's rows and columns, and clear goes back to the unbound state. Cell text
 * is built by text(), and data() adds per-column display texts and alignments on top of it.
 */
#include "ui/RecordsetModel.h"

#include <QDate>
#include <QDateTime>

namespace kinmora {

RecordsetModel::RecordsetModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void RecordsetModel::setHeader(const QStringList& captions, int columnCount)
{
    beginResetModel();
    m_captions = captions;
    m_emptyColumns = columnCount;
    endResetModel();
}

void RecordsetModel::setRecordset(const Recordset& records)
{
    beginResetModel();
    m_records = records;
    m_bound = true;
    endResetModel();
}

void RecordsetModel::clear()
{
    beginResetModel();
    m_records = Recordset();
    m_bound = false;
    endResetModel();
}

QString RecordsetModel::text(int row, int column) const
{
    // Unbound models, out-of-range cells and NULL values all read as empty text.
    if (!m_bound || row < 0 || row >= rowCount() || column < 0 || column >= m_records.columnCount())
        return {};
    const QVariant v = m_records.value(row, column);
    if (v.isNull())
        return {};
    // Dates read as the clerk types them.
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("MM/dd/yyyy"));
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date().toString(QStringLiteral("MM/dd/yyyy"));
    return v.toString();
}

int RecordsetModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_bound)
        return 0;
    return int(m_records.rows().size());
}

int RecordsetModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // While unbound, the column count comes from setHeader, so the captions show with no rows.
    return m_bound ? m_records.columnCount() : m_emptyColumns;
}

void RecordsetModel::setShownTexts(int column, const QHash<QString, QString>& shown)
{
    m_shown.insert(column, shown);
}

void RecordsetModel::setColumnAlignment(int column, Qt::Alignment alignment)
{
    m_alignment.insert(column, alignment);
}

QVariant RecordsetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::TextAlignmentRole) {
        const auto it = m_alignment.constFind(index.column());
        // Vertical centring is always added to a column's set alignment; a column without one uses
        // the view's default.
        return it == m_alignment.constEnd() ? QVariant() : QVariant(int(*it | Qt::AlignVCenter));
    }
    // Tooltips show the same text as the cells.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const QString stored = text(index.row(), index.column());
    const auto shown = m_shown.constFind(index.column());
    if (shown != m_shown.constEnd())
        return shown->value(stored.trimmed(), stored);
    return stored;
}

QVariant RecordsetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::TextAlignmentRole && orientation == Qt::Horizontal)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < m_captions.size())
        return m_captions.at(section);
    // Columns beyond the captions fall back to the field's name, or to nothing while unbound.
    return m_bound ? m_records.columnName(section) : QString();
}

} // namespace kinmora
