#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kinmora {

// A client-side result set: every row is fetched when it opens. Read it as the program always
// has: test eof(), read fields by name, moveNext(), close(). A NULL field is a null QVariant,
// distinct from an empty text.
class Recordset
{
public:
    Recordset() = default;
    Recordset(QStringList columns, QList<QVariantList> rows);

    bool isOpen() const { return m_open; }
    void close();

    bool eof() const;
    bool bof() const { return m_open && (m_rows.isEmpty() || m_pos < 0); }
    int recordCount() const;
    void moveNext();
    void moveFirst();
    int position() const { return m_pos; }

    // The current row's field. Throws DbError 3265 for an unknown name, 3021 at EOF, 3704 when closed.
    QVariant field(const QString& name) const;
    QVariant field(int column) const;
    // The field as text: NULL gives "".
    QString text(const QString& name) const { return field(name).toString(); }
    bool isNull(const QString& name) const { return field(name).isNull(); }

    int columnCount() const { return m_columns.size(); }
    QString columnName(int column) const { return m_columns.value(column); }
    int columnIndex(const QString& name) const; // -1 when unknown (any letter case)
    const QStringList& columns() const { return m_columns; }
    const QList<QVariantList>& rows() const { return m_rows; }
    QVariant value(int row, int column) const;

private:
    void requireOpen() const;

    QStringList m_columns;
    QList<QVariantList> m_rows;
    int m_pos = 0;
    bool m_open = false;
};

} // namespace kinmora
