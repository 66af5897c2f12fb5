/*
 * Shows a code list in a modal dialog that filters as the clerk types and returns the chosen row.
 * CodeListModel keeps a reference to the caller's list, so the list must outlive the model. It
 * also keeps the indices of the rows that match, and listRow maps a grid row back to a list row.
 * frmCodeList connects the search box to setFilter, makes the first match current after each
 * change, and passes arrow and page keys from the box to the grid. OK or a double-click accepts
 * the current row.
 */
#include "app/components/frmCodeList.h"

#include "ui/DialogButtons.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kinmora {

namespace {
// The search box keeps what the clerk typed unselected, so typing goes on from it.
class SearchBox : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        QLineEdit::focusInEvent(event);
        // Focus may arrive with the text selected. Deselecting it and moving the cursor to the end
        // lets the next key extend the text instead of replacing it.
        deselect();
        end(false);
    }
};
} // namespace

CodeListModel::CodeListModel(const CodeList& list, QObject* parent)
    : QAbstractTableModel(parent)
    , m_list(list)
{
    // An empty filter shows every row, so the model starts with the whole list.
    setFilter(QString());
}

void CodeListModel::setFilter(const QString& text)
{
    beginResetModel();
    m_shown.clear();
    const QString f = text.trimmed();
    for (int i = 0; i < m_list.rows.size(); ++i) {
        const QStringList& row = m_list.rows[i];
        // The code column matches by prefix and the other columns by substring. With the text
        // "12", code "1200" matches, but code "3120" matches only if a description holds "12".
        bool match = f.isEmpty() || row.value(0).startsWith(f, Qt::CaseInsensitive);
        for (int c = 1; !match && c < row.size(); ++c)
            match = row[c].contains(f, Qt::CaseInsensitive);
        if (match)
            m_shown << i;
    }
    endResetModel();
}

int CodeListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_shown.size();
}

int CodeListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_list.headers.size();
}

QVariant CodeListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    // value() on both lists gives an empty result for a row or column out of range instead of
    // failing.
    return m_list.rows.value(m_shown.value(index.row())).value(index.column());
}

QVariant CodeListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_list.headers.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

frmCodeList::frmCodeList(const CodeList& list, const QString& text, QWidget* parent)
    : QDialog(parent)
    , m_model(list)
{
    setObjectName(QStringLiteral("frmCodeList"));
    setWindowTitle(list.title);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(560, 420);

    m_txtSearch = new SearchBox(this);
    m_txtSearch->setObjectName(QStringLiteral("txtSearch"));
    m_txtSearch->setText(text.trimmed());
    // Installed so eventFilter sees the box's key presses before the box does.
    m_txtSearch->installEventFilter(this);
    auto* search = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("&Search:"), this);
    label->setBuddy(m_txtSearch);
    search->addWidget(label);
    search->addWidget(m_txtSearch, 1);

    m_gridCodes = new QTableView(this);
    m_gridCodes->setObjectName(QStringLiteral("gridCodes"));
    m_gridCodes->setModel(&m_model);
    m_gridCodes->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_gridCodes->setSelectionMode(QAbstractItemView::SingleSelection);
    m_gridCodes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_gridCodes->verticalHeader()->hide();
    m_gridCodes->horizontalHeader()->setStretchLastSection(true);
    m_gridCodes->setColumnWidth(0, 110);
    if (list.headers.size() > 2)
        m_gridCodes->setColumnWidth(1, 200);

    const OkCancelRow buttons = okCancelRow(this, QStringLiteral("OK"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addWidget(m_gridCodes, 1);
    layout->addLayout(buttons.layout);

    connect(m_txtSearch, &QLineEdit::textChanged, this, &frmCodeList::txtSearch_Change);
    connect(m_gridCodes, &QTableView::doubleClicked, this, &frmCodeList::cmdOK_Click);
    connect(buttons.ok, &QPushButton::clicked, this, &frmCodeList::cmdOK_Click);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Runs the filter once for the given text, because setText above ran before the signal was
    // connected.
    txtSearch_Change();
    m_txtSearch->setFocus();
}

int frmCodeList::choose(const CodeList& list, const QString& text, QWidget* parent)
{
    frmCodeList dialog(list, text, parent);
    return dialog.exec() == QDialog::Accepted ? dialog.chosen() : -1;
}

void frmCodeList::txtSearch_Change()
{
    m_model.setFilter(m_txtSearch->text());
    // Making the first match current lets OK take it without the clerk touching the grid.
    if (m_model.rowCount() > 0)
        m_gridCodes->setCurrentIndex(m_model.index(0, 0));
}

void frmCodeList::cmdOK_Click()
{
    const QModelIndex current = m_gridCodes->currentIndex();
    if (!current.isValid())
        return;
    // Maps the grid row back through the filter. A row that is no longer shown gives -1, and the
    // dialog stays open.
    m_chosen = m_model.listRow(current.row());
    if (m_chosen >= 0)
        accept();
}

bool frmCodeList::eventFilter(QObject* watched, QEvent* event)
{
    // Up and down in the search box move through the list, so the keyboard never has to leave it.
    if (watched == m_txtSearch && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            // The grid handles the key as if it had focus, and returning true keeps the box from
            // also acting on it.
            QApplication::sendEvent(m_gridCodes, event);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kinmora
