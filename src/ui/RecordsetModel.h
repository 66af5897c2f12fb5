#pragma once

#include "data/Recordset.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

namespace kinmora {

// A result set shown in a grid: one row per record, read straight from the result set, so a
// thousand rows fill the grid at once. The header captions come from the grid's set-up; a column
// without a caption shows the field's name. Read-only.
class RecordsetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit RecordsetModel(QObject* parent = nullptr);

    // The captions of the header row and the column count before anything is bound.
    void setHeader(const QStringList& captions, int columnCount);
    // Replaces the rows; the columns become the result set's, in the order returned.
    void setRecordset(const Recordset& records);
    void clear();
    const Recordset& recordset() const { return m_records; }

    // The cell text as the result set holds it (NULL as empty text; dates as mm/dd/yyyy).
    QString text(int row, int column) const;
    // What the grid shows instead of a stored code in one column ("1" as "Active"); a code not
    // listed shows as it is. text() still gives the code.
    void setShownTexts(int column, const QHash<QString, QString>& shown);
    // The alignment of one column's cells (numbers right-aligned).
    void setColumnAlignment(int column, Qt::Alignment alignment);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList m_captions;
    QHash<int, QHash<QString, QString>> m_shown;
    QHash<int, Qt::Alignment> m_alignment;
    int m_emptyColumns = 0;
    Recordset m_records;
    bool m_bound = false;
};

} // namespace kinmora
