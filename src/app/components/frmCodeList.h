#pragma once

#include "app/components/CodeList.h"

#include <QAbstractTableModel>
#include <QDialog>

class QLineEdit;
class QTableView;

namespace kinmora {

// The rows of a code list that match what the clerk typed: the code starts with the text, or a
// description holds it (any letter case).
class CodeListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit CodeListModel(const CodeList& list, QObject* parent = nullptr);

    void setFilter(const QString& text);
    // The list row shown at a grid row.
    int listRow(int row) const { return m_shown.value(row, -1); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const CodeList& m_list;
    QList<int> m_shown;
};

// The modal list of the code look-up: filtered as the clerk types, Enter or a double-click
// chooses, Esc cancels.
class frmCodeList : public QDialog
{
    Q_OBJECT
public:
    frmCodeList(const CodeList& list, const QString& text, QWidget* parent = nullptr);

    // Shows the list modally; the chosen list row, or -1.
    static int choose(const CodeList& list, const QString& text, QWidget* parent);
    int chosen() const { return m_chosen; }

public slots:
    void cmdOK_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void txtSearch_Change();

    CodeListModel m_model;
    QLineEdit* m_txtSearch;
    QTableView* m_gridCodes;
    int m_chosen = -1;
};

} // namespace kinmora
