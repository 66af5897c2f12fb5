#include "registration/frmPossibleDuplicates.h"

#include "ui/Controls.h"
#include "ui/GridFormat.h"
#include "ui/RecordsetModel.h"
#include "ui/Twips.h"

#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace kinmora {

namespace {

// The columns the list shows, in the order of the matches' fields that it keeps.
const char* const kColumns[] = { "LastName", "FirstName", "MiddleName", "BirthDate", "HospNum", "Address" };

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

    m_registerAnyway = makeControl<QPushButton>(this, "cmdRegisterAnyway", -1, 7560, 3660, 1800, 360);
    m_registerAnyway->setText(QStringLiteral("&Register anyway"));
    m_registerAnyway->setAutoDefault(false);
    m_cancel = makeControl<QPushButton>(this, "cmdCancel", -1, 9480, 3660, 1740, 360);
    m_cancel->setText(QStringLiteral("&Cancel"));
    // The safe answer is the one Enter gives.
    m_cancel->setDefault(true);
    connect(m_registerAnyway, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_cancel->setFocus(Qt::OtherFocusReason);
}

bool frmPossibleDuplicates::confirm(QWidget* parent, const Recordset& matches)
{
    frmPossibleDuplicates window(matches, parent);
    return window.exec() == QDialog::Accepted;
}

} // namespace kinmora
