/*
 * Shows the audit rows that match a filter in a read-only grid, checks the trail's chain each time
 * rows are shown, and writes the shown rows to CSV. The constructor resolves the connection to
 * either the embedded database or the PostgreSQL server. It then builds the fields, buttons,
 * filter layout and grid, and runs a first Show so the window opens filled. cmdShow_Click reads
 * through whichever database was found into m_rows. The grid and the export both work from that
 * list.
 */
#include "security/frmAuditTrail.h"

#include "data/AuditedConnection.h"
#include "data/Clock.h"
#include "data/DbError.h"
#include "data/EmbeddedConnection.h"
#include "data/PostgresAccounts.h"
#include "ui/BusyWait.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/RecordsetModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kinmora {

// Both pointers come from the same connection. cmdShow_Click uses m_db when it is set, falls back
// to m_server, and does nothing with neither.
frmAuditTrail::frmAuditTrail(Connection* db, QWidget* parent)
    : QDialog(parent)
    , m_db(AuditedConnection::embeddedDatabase(db))
    , m_server(serverusers::serverDatabase(db))
{
    setObjectName(QStringLiteral("frmAuditTrail"));
    setWindowTitle(QStringLiteral("Audit Trail"));
    createFilterFields();
    createButtons();
    // The filter layout places the fields and the Show button, so it must come after
    // createFilterFields and createButtons. layOut in turn needs the grid and the Export and Close
    // buttons.
    QGridLayout* filters = createFilterLayout();
    createGrid();
    layOut(filters);
    resize(1280, 600);
    // The first Show runs before the dialog appears, with the default filter: no dates and every
    // kind.
    cmdShow_Click();
}

// The filter's fields: hospital number, user ID, kind of row and the dates (off until ticked).
void frmAuditTrail::createFilterFields()
{
    auto line = [this](const char* name, int maxLength) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(maxLength);
        return e;
    };
    m_txtHospNum = line("txtHospNum", 20);
    m_txtUserID = line("txtUserID", 30);
    // The kinds of row, by what a reader looks for; the data is the filter's kind.
    m_cboKind = new QComboBox(this);
    m_cboKind->setObjectName(QStringLiteral("cboKind"));
    // The first entry's data is an empty string, which filter() hands on when Every kind is
    // chosen.
    const std::pair<QString, QString> kinds[]
        = { { QStringLiteral("Every kind"), QString() }, { QStringLiteral("Writes"), audit::kind::Write },
              { QStringLiteral("Views of a record (read)"), audit::kind::View },
              { QStringLiteral("Prints"), audit::kind::Print }, { QStringLiteral("Reports"), audit::kind::Report },
              { QStringLiteral("Sign-ons"), audit::kind::SignOn },
              { QStringLiteral("Account changes"), audit::kind::Account },
              { QStringLiteral("Failed"), audit::kind::Failed } };
    for (const auto& [caption, kind] : kinds)
        m_cboKind->addItem(caption, kind);
    // The dates start disabled and filter() ignores them until this box is ticked. The default
    // range runs from 30 days before today to today.
    m_chkDates = new QCheckBox(QStringLiteral("From"), this);
    m_chkDates->setObjectName(QStringLiteral("chkDates"));
    auto date = [this](const char* name, const QDate& d) {
        auto* e = new QDateEdit(d, this);
        e->setObjectName(QLatin1String(name));
        e->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
        e->setCalendarPopup(true);
        e->setEnabled(false);
        return e;
    };
    m_dtFrom = date("dtFrom", Clock::today().addDays(-30));
    m_dtTo = date("dtTo", Clock::today());
    connect(m_chkDates, &QCheckBox::toggled, this, [this](bool on) {
        m_dtFrom->setEnabled(on);
        m_dtTo->setEnabled(on);
    });
}

void frmAuditTrail::createButtons()
{
    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // With auto-default off, a focused button does not take over Enter, so Enter in a filter
        // field reaches the default button, Show.
        b->setAutoDefault(false);
        return b;
    };
    m_cmdShow = button("cmdShow", QStringLiteral("&Show"));
    m_cmdShow->setDefault(true);
    m_cmdExport = button("cmdExport", QStringLiteral("&Export..."));
    m_cmdClose = button("cmdClose", QStringLiteral("Close"));
    connect(m_cmdShow, &QPushButton::clicked, this, [this] { cmdShow_Click(); });
    connect(m_cmdExport, &QPushButton::clicked, this, [this] { cmdExport_Click(); });
    connect(m_cmdClose, &QPushButton::clicked, this, &QDialog::accept);
}

// The filters on two rows, their labels made here, with Show at their end.
QGridLayout* frmAuditTrail::createFilterLayout()
{
    auto* filters = new QGridLayout;
    filters->addWidget(new QLabel(QStringLiteral("Hospital number:"), this), 0, 0);
    filters->addWidget(m_txtHospNum, 0, 1);
    filters->addWidget(new QLabel(QStringLiteral("User ID:"), this), 0, 2);
    filters->addWidget(m_txtUserID, 0, 3);
    filters->addWidget(m_chkDates, 1, 0);
    filters->addWidget(m_dtFrom, 1, 1);
    filters->addWidget(new QLabel(QStringLiteral("to"), this), 1, 2);
    filters->addWidget(m_dtTo, 1, 3);
    filters->addWidget(new QLabel(QStringLiteral("Kind:"), this), 0, 4);
    filters->addWidget(m_cboKind, 0, 5);
    // Show spans both filter rows in the last column.
    filters->addWidget(m_cmdShow, 0, 6, 2, 1);
    return filters;
}

void frmAuditTrail::createGrid()
{
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("gridAudit"));
    m_model = new RecordsetModel(this);
    // The eleven headers match the eleven values each row gets in cmdShow_Click, in the same
    // order.
    m_model->setHeader({ QStringLiteral("No."), QStringLiteral("Date and Time"), QStringLiteral("User ID"),
                           QStringLiteral("Employee Code"), QStringLiteral("Workstation"), QStringLiteral("Event"),
                           QStringLiteral("What"), QStringLiteral("Hospital No."), QStringLiteral("Outcome"),
                           QStringLiteral("Error"), QStringLiteral("Values") },
        11);
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
}

// The filters above the grid, the chain's state and the buttons below it.
void frmAuditTrail::layOut(QGridLayout* filters)
{
    m_lblChain = new QLabel(this);
    m_lblChain->setObjectName(QStringLiteral("lblChain"));
    m_lblChain->setWordWrap(true);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_lblChain, 1);
    bottom->addWidget(m_cmdExport);
    bottom->addWidget(m_cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);
}

// The text filters are trimmed. An unticked date box leaves since and until at their default
// values.
audit::Filter frmAuditTrail::filter() const
{
    audit::Filter f;
    f.hospNum = m_txtHospNum->text().trimmed();
    f.userId = m_txtUserID->text().trimmed();
    f.kind = m_cboKind->currentData().toString();
    if (m_chkDates->isChecked()) {
        f.since = m_dtFrom->date();
        f.until = m_dtTo->date();
    }
    return f;
}

void frmAuditTrail::cmdShow_Click()
{
    if (!m_db && !m_server)
        return;
    try {
        // Reading and verifying go to the same database. The check covers the whole trail, not
        // just the filtered rows, so the label can read, for example, 12 rows shown with 540 rows
        // checked.
        m_rows = m_db ? audit::read(*m_db, filter()) : audit::read(*m_server, filter());
        const audit::Verification v = m_db ? audit::verify(*m_db) : audit::verify(*m_server);
        m_lblChain->setText(v.intact ? QStringLiteral("%1 row%2 shown. The audit trail is intact (%3 rows checked).")
                                           .arg(m_rows.size())
                                           .arg(m_rows.size() == 1 ? "" : "s")
                                           .arg(v.rows)
                                     : QStringLiteral("%1 rows shown. THE AUDIT TRAIL IS BROKEN at row %2: %3.")
                                           .arg(m_rows.size())
                                           .arg(v.firstBroken)
                                           .arg(v.problem));
        // A broken chain turns the label bold dark red; an intact one restores the default style.
        m_lblChain->setStyleSheet(v.intact ? QString() : QStringLiteral("color: #b00000; font-weight: bold"));
    } catch (const DbError& e) {
        // On a database error the old rows are dropped, so the grid and Export match an empty
        // list. A busy-type error number gets the busy message instead of the raw description.
        m_rows.clear();
        MessageBox::show(busy::isAnswer(e.number()) ? busy::message(e) : e.description(), MessageBox::Icon::Exclamation,
            MessageBox::Buttons::Ok, QString::fromLatin1(MessageBox::AppTitle), this);
    }
    // Each record becomes one grid row. The timestamp keeps its first 19 characters, and an error
    // number of 0 shows as an empty cell.
    QList<QVariantList> rows;
    rows.reserve(m_rows.size());
    for (const AuditRecord& r : m_rows)
        rows.append({ r.id, r.at.left(19), r.userId, r.employeeCode, r.workstation, r.event, r.object, r.hospNum,
            r.outcome, r.errorNumber == 0 ? QVariant(QString()) : QVariant(r.errorNumber), r.details });
    m_model->setRecordset(Recordset(
        { QStringLiteral("AuditID"), QStringLiteral("At"), QStringLiteral("UserID"), QStringLiteral("EmployeeCode"),
            QStringLiteral("Workstation"), QStringLiteral("Event"), QStringLiteral("Object"), QStringLiteral("HospNum"),
            QStringLiteral("Outcome"), QStringLiteral("ErrorNumber"), QStringLiteral("Details") },
        rows));
    m_grid->resizeColumnsToContents();
    // The values may run long: the column keeps to a readable width, the whole text in its tip.
    m_grid->setColumnWidth(10, qMin(m_grid->columnWidth(10), 420));
    // Export needs rows, so a failed read or an empty result leaves it disabled.
    m_cmdExport->setEnabled(!m_rows.isEmpty());
}

void frmAuditTrail::cmdExport_Click()
{
    const QString suggested = QDir::home().filePath(
        QStringLiteral("audit-%1.csv").arg(Clock::today().toString(QStringLiteral("yyyy-MM-dd"))));
    const QString path = FileDialog::getSaveFileName(
        this, { QStringLiteral("Export Audit Trail"), suggested, QStringLiteral("CSV files (*.csv)"), true });
    // An empty path means the save dialog was cancelled, so nothing is written.
    if (path.isEmpty())
        return;
    try {
        // This writes m_rows, the rows of the last Show. If the filter fields were changed without
        // pressing Show, the file holds the earlier rows.
        audit::exportCsv(m_rows, path);
        MessageBox::show(
            QStringLiteral("%1 rows written to %2.").arg(m_rows.size()).arg(QDir::toNativeSeparators(path)),
            MessageBox::Icon::Information, MessageBox::Buttons::Ok, QString::fromLatin1(MessageBox::AppTitle), this);
    } catch (const DbError& e) {
        MessageBox::show(e.description(), MessageBox::Icon::Exclamation, MessageBox::Buttons::Ok,
            QString::fromLatin1(MessageBox::AppTitle), this);
    }
}

} // namespace kinmora
