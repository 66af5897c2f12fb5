/*
 * Lists the registered members of one category in a modal dialog and opens a member's application
 * for update. The constructor places the controls in twips, wires the buttons and the grid,
 * watches the grid's keys through eventFilter, and fills the category list at once through
 * Form_Load, since no caller sets anything beforehand. cmdView_Click maps the list position to a
 * category code through categoryCode, empties the grid, and calls the procedure inside busy::run.
 * A double-click, or Enter in the grid, reads the Hospital # column of the current row and opens
 * that member's application.
 */
#include "maintenance/frmRegisteredMembers.h"

#include "application/ApplicationOpening.h"
#include "data/DbError.h"
#include "data/Statement.h"
#include "data/modRuvendo.h"
#include "ui/BusyWait.h"
#include "ui/Controls.h"
#include "ui/GridFormat.h"
#include "ui/MessageBox.h"
#include "ui/RecordsetModel.h"
#include "ui/Twips.h"
#include "ui/WaitCursor.h"
#include "ui/WindowOpeners.h"
#include "ui/entry/KeyRules.h"

#include <QComboBox>
#include <QFont>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>

namespace kinmora {

namespace {

// Only cmdView_Click calls this procedure, with one text argument: the category code.
const char* const Procedure = "PATIENT_DATA..sp_Card_RegisteredMembers";

} // namespace

frmRegisteredMembers::frmRegisteredMembers(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRegisteredMembers"));
    setWindowTitle(QStringLiteral("Registered Members"));
    setFixedSize(twipsToPixels(13800), twipsToPixels(7200));
    setFont(QFont(QStringLiteral("Arial"), 8));

    m_cboViewCategory = makeControl<QComboBox>(this, "cboViewCategory", -1, 120, 150, 3000, 330);
    m_cmdView = makeControl<QPushButton>(this, "cmdView", -1, 3240, 120, 1320, 390);
    m_cmdView->setText(QStringLiteral("&View"));
    m_grid = makeControl<QTableView>(this, "gridQualifiedMember", -1, 120, 660, 13560, 5820);
    configureGrid(m_grid);
    m_model = new RecordsetModel(this);
    m_grid->setModel(m_model);
    m_cmdCancel = makeControl<QPushButton>(this, "cmdCancel", -1, 12120, 6600, 1560, 450);
    m_cmdCancel->setText(QStringLiteral("&Cancel"));
    // Without autoDefault, a focused button does not become the default button, so Enter in a
    // field reaches the key rule instead of pressing View or Cancel.
    for (QPushButton* button : { m_cmdView, m_cmdCancel })
        button->setAutoDefault(false);

    connect(m_cmdView, &QPushButton::clicked, this, &frmRegisteredMembers::cmdView_Click);
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &QTableView::doubleClicked, this, [this] { gridQualifiedMember_DblClick(); });

    // Enter moves on as everywhere, except in the list, where it opens the member as a
    // double-click does.
    m_keyRule = new WindowKeyRule(this);
    m_keyRule->passEnterTo(m_grid);
    // The dialog filters the grid's own events, so it sees Enter before the view acts on it.
    m_grid->installEventFilter(this);

    // Form_Load runs here, so the list and the empty grid's headings are ready before the window
    // is shown.
    Form_Load();
}

GridFormat frmRegisteredMembers::membersGrid()
{
    // Eight headings and eight widths, in the same order; the widths add up to 13100 twips, inside
    // the 13560-twip grid, and column 3, Hospital #, is the one the double-click reads.
    return { QStringLiteral("^Lastname |^Firstname |^Middlename |^Hospital # |^Membership |^Status |^Registered "
                            "|^Primary Member "),
        8, { 2000, 2000, 2000, 900, 1000, 800, 1100, 3300 } };
}

QString frmRegisteredMembers::categoryCode(int listIndex)
{
    // The cases follow the order Form_Load adds the items in: "Primary Members" at position 2
    // gives "P". Position 0, "- Please Select -", and any other position, such as -1 for an empty
    // list, give an empty code.
    switch (listIndex) {
    case 1:
        return QStringLiteral("A");
    case 2:
        return QStringLiteral("P");
    case 3:
        return QStringLiteral("E");
    default:
        return {};
    }
}

void frmRegisteredMembers::open(QWidget* parent)
{
    frmRegisteredMembers window(parent);
    window.exec();
}

void frmRegisteredMembers::Form_Load()
{
    // Clearing first keeps a second call from adding the four items twice.
    m_cboViewCategory->clear();
    m_cboViewCategory->addItems({ QStringLiteral("- Please Select -"), QStringLiteral("All members"),
        QStringLiteral("Primary Members"), QStringLiteral("Extension Members") });
    m_cboViewCategory->setCurrentIndex(0);
    // The grid gets its headings and no rows.
    applyGridFormat(m_grid, m_model, membersGrid());
}

void frmRegisteredMembers::cmdView_Click()
{
    busy::run(this, [&] {
        const QString category = categoryCode(m_cboViewCategory->currentIndex());
        if (category.isEmpty()) {
            // Nothing listed for no category: an old list would pass for the answer.
            applyGridFormat(m_grid, m_model, membersGrid());
            MessageBox::show(QStringLiteral("Please select a category."), MessageBox::Icon::Information,
                MessageBox::Buttons::Ok, QString::fromLatin1(MessageBox::AppTitle), this);
            // Focus returns to the category list, the field the clerk must change.
            m_cboViewCategory->setFocus(Qt::OtherFocusReason);
            return;
        }
        Recordset rows;
        {
            // The wait cursor covers only the clearing and the query; it is gone before the model
            // takes the rows.
            WaitCursor wait;
            // A hospital server set up before this list existed lacks its procedure: busy::run tells
            // the clerk, and the list is left empty rather than showing an old answer.
            applyGridFormat(m_grid, m_model, membersGrid());
            rows = modRuvendo::sqlconnection().open(Statement::call(QString::fromLatin1(Procedure)).text(category));
        }
        m_model->setRecordset(rows);
        // The widths are set again once the rows are in the model.
        setColumnWidthsTwips(m_grid, membersGrid().widthsTwips);
        rows.close();
    });
}

void frmRegisteredMembers::gridQualifiedMember_DblClick()
{
    const int row = m_grid->currentIndex().row();
    if (row < 0 || row >= m_model->rowCount())
        return;
    // Column 3 is Hospital # in membersGrid; the text is trimmed, and a row with a blank number
    // opens nothing.
    const QString hospNum = m_model->text(row, 3).trimmed();
    if (hospNum.isEmpty())
        return;
    openApplicationUpdate(windowOpeners(), this, hospNum);
}

bool frmRegisteredMembers::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only a plain Enter counts; Enter with Shift, Ctrl or another modifier goes on to the
        // default handling.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            gridQualifiedMember_DblClick();
            // Returning true consumes the key, so the view does not act on it too.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kinmora
