/*
 * The list copies the kept columns of the near-duplicate recordset into its own model. It shows
 * them in a grid whose names, birth date and number columns widen to show their text whole, and
 * the window widens with it as far as the screen allows. confirm builds the window on the stack
 * and runs it modally. Register anyway accepts; Cancel, the default button, rejects.
 */
#include "registration/frmPossibleDuplicates.h"

#include "ui/Controls.h"
#include "ui/GridFormat.h"
#include "ui/RecordsetModel.h"
#include "ui/Twips.h"

#include <QFont>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>

namespace kinmora {

namespace {

// The columns the list shows, in the order of the matches' fields that it keeps.
const char* const kColumns[] = { "LastName", "FirstName", "MiddleName", "BirthDate", "HospNum", "Address" };

// Six headers separated by "|", with design widths in twips in the same order as kColumns;
// applyGridFormat reads the rest.
GridFormat matchesGrid()
{
    return GridFormat { QStringLiteral("^Last Name |^First Name |^Middle Name |^Birth Date |^Hospital # |^Address"), 6,
        { 1800, 1800, 1500, 1100, 1100, 3600 }, 300 };
}

} // namespace

frmPossibleDuplicates::frmPossibleDuplicates(const Recordset& matches, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPossibleDuplicates"));
    setWindowTitle(QStringLiteral("Is this the same patient?"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("Arial"), 8));
    setFixedSize(twipsToPixels(11400), twipsToPixels(4200));

    auto* prompt = makeControl<QLabel>(this, "lblPrompt", -1, 180, 120, 11040, 600);
    prompt->setWordWrap(true);
    prompt->setText(QStringLiteral(
        "These patients are already in the master file and may be the one you are registering (a name spelled "
        "differently, a birth date typed differently). Register a new patient only if none of them is this person."));

    m_grid = makeControl<QTableView>(this, "gridMatches", -1, 180, 780, 11040, 2700);
    m_model = new RecordsetModel(this);
    configureGrid(m_grid);
    m_grid->verticalHeader()->hide();
    const GridFormat format = matchesGrid();
    applyGridFormat(m_grid, m_model, format);
    // Only the fields the list shows, in its order.
    QList<QVariantList> rows;
    // Each row is rebuilt with only the kColumns fields, found by name through columnIndex, so the
    // order of the recordset's own fields does not matter.
    for (const QVariantList& row : matches.rows()) {
        QVariantList kept;
        for (const char* column : kColumns)
            kept << row.value(matches.columnIndex(QLatin1String(column)));
        rows << kept;
    }
    QStringList columns;
    for (const char* column : kColumns)
        columns << QLatin1String(column);
    m_model->setRecordset(Recordset(columns, rows));
    setColumnWidthsTwips(m_grid, format.widthsTwips);
    // The clerk compares spellings: names, birth date and number are shown whole, however long.
    // A 30-character name widens its column, and the window grows with the grid as far as the
    // screen allows (beyond that the grid scrolls).
    int needed = 2 * m_grid->frameWidth() + m_grid->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const int designed = m_grid->columnWidth(c);
        // Only the first five columns (names, birth date, number) fit their contents, and they
        // never shrink below their design width; the address keeps its design width.
        if (c < 5) {
            m_grid->resizeColumnToContents(c);
            m_grid->setColumnWidth(c, std::max(designed, m_grid->columnWidth(c)));
        }
        needed += m_grid->columnWidth(c);
    }
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // The room left on the screen after the window and a 600-twip margin; with no screen it is 0,
    // and the window does not grow.
    const int room = screen ? screen->availableGeometry().width() - width() - twipsToPixels(600) : 0;
    // For example, 900 pixels needed by a 740-pixel grid with 100 pixels of room gives 100; when
    // the room is negative it counts as 0.
    m_grow = std::clamp(needed - m_grid->width(), 0, std::max(room, 0));
    if (m_grow > 0) {
        setFixedSize(width() + m_grow, height());
        m_grid->resize(m_grid->width() + m_grow, m_grid->height());
        prompt->resize(prompt->width() + m_grow, prompt->height());
    }

    // The buttons are placed at their designed spots and moved right by m_grow, so they stay at
    // the widened right edge.
    m_registerAnyway = makeControl<QPushButton>(this, "cmdRegisterAnyway", -1, 7560, 3660, 1800, 360);
    m_registerAnyway->setText(QStringLiteral("&Register anyway"));
    // Without auto-default, focus on this button does not make Enter choose it.
    m_registerAnyway->setAutoDefault(false);
    m_registerAnyway->move(m_registerAnyway->x() + m_grow, m_registerAnyway->y());
    m_cancel = makeControl<QPushButton>(this, "cmdCancel", -1, 9480, 3660, 1740, 360);
    m_cancel->setText(QStringLiteral("&Cancel"));
    m_cancel->move(m_cancel->x() + m_grow, m_cancel->y());
    // The safe answer is the one Enter gives.
    m_cancel->setDefault(true);
    connect(m_registerAnyway, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_cancel->setFocus(Qt::OtherFocusReason);
}

bool frmPossibleDuplicates::confirm(QWidget* parent, const Recordset& matches)
{
    frmPossibleDuplicates window(matches, parent);
    // True only on Accepted, that is Register anyway; Cancel, Esc and the close box give false.
    return window.exec() == QDialog::Accepted;
}

} // namespace kinmora
