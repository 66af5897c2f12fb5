/*
 * Builds the shared patient search controls on a window: a tab widget with the name and
 * hospital-number pages, the grid bound to a RecordsetModel, and the focus checks on the names.
 * Field edits are forwarded as fieldsChanged and grid selections as rowChosen, so the window
 * reacts without reaching into the controls. Queries go out through searchCall(), their results
 * come back through bind(), and the accessors then read cells of the current or chosen row. The
 * event filter on the three name fields turns typed lower-case letters into upper case before the
 * field sees them.
 */
#include "ui/PatientSearchPanel.h"

#include "data/Recordset.h"
#include "data/Statement.h"
#include "ui/Controls.h"
#include "ui/NameChecks.h"
#include "ui/RecordsetModel.h"
#include "ui/entry/FocusValidation.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>

namespace kinmora {

GridFormat PatientSearchPanel::patientGrid()
{
    // Seven captions and seven twip widths, one of each per column from last name to address.
    return { QStringLiteral("^Lastname |^Firstname |^Middlename |^Hospital # |^Birthdate |^Age |^Address "), 8,
        { 2000, 2000, 2000, 900, 1000, 450, 4000 } };
}

PatientSearchPanel::PatientSearchPanel(QWidget* window, Layout layout)
    : QObject(window)
    , m_layout(std::move(layout))
{
    m_tabSearch = makeControl<QTabWidget>(
        window, "tabSearch", -1, m_layout.tabLeft, m_layout.tabTop, m_layout.tabWidth, m_layout.tabHeight);

    // "Name" holds fraSearcher(3), the hospital-number tab fraSearcher(1).
    auto* namePage = new QWidget;
    auto* hospPage = new QWidget;
    m_tabSearch->addTab(namePage, QStringLiteral("Name"));
    m_tabSearch->addTab(hospPage, m_layout.hospitalTabCaption);

    // The frames are 240 twips narrower than the tabs; with the default tab width of 6600 they are
    // 6360 wide.
    const int frameWidth = m_layout.tabWidth - 240;
    // Only slots 3 and 1 of m_fraSearcher are filled; slots 0 and 2 stay null.
    m_fraSearcher[3] = makeControl<QGroupBox>(namePage, "fraSearcher", 3, 60, 0, frameWidth, 1300);
    const char* nameLabels[] = { "Last Name", "First Name", "Middle Name" };
    for (int i = 0; i < 3; ++i) {
        // Each label and field row stands 380 twips below the one before: the middle-name label's
        // top is 150 + 2 × 380 = 910.
        m_lblName[i] = makeControl<QLabel>(m_fraSearcher[3], "lblName", i, 180, 150 + i * 380, 1200, 300);
        m_lblName[i]->setText(QLatin1String(nameLabels[i]));
        m_txtName[i] = makeControl<QLineEdit>(m_fraSearcher[3], "txtName", i, 1440, 120 + i * 380, 4740, 330);
        // Only the name fields get the upper-casing filter; the hospital number is kept as typed.
        m_txtName[i]->installEventFilter(this);
    }

    m_fraSearcher[1] = makeControl<QGroupBox>(hospPage, "fraSearcher", 1, 60, 0, frameWidth, 1300);
    m_lblHospNum = makeControl<QLabel>(m_fraSearcher[1], "lblHospNum", -1, 180, 150, 1440, 300);
    m_lblHospNum->setText(QStringLiteral("Hospital Number"));
    m_txtHospNum = makeControl<QLineEdit>(m_fraSearcher[1], "txtHospNum", -1, 1680, 120, 2400, 330);

    m_model = new RecordsetModel(this);
    m_grid = makeControl<QTableView>(
        window, m_layout.gridName, -1, m_layout.gridLeft, m_layout.gridTop, m_layout.gridWidth, m_layout.gridHeight);
    configureGrid(m_grid);
    m_grid->setModel(m_model);

    for (QLineEdit* edit : fields())
        connect(edit, &QLineEdit::textChanged, this, &PatientSearchPanel::fieldsChanged);
    // Only a highlighted row fires rowChosen; a selection that becomes empty emits nothing.
    connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const int row = chosenRow();
        if (row >= 0)
            emit rowChosen(row);
    });

    // The last and middle names are checked when the focus leaves them.
    m_validation = new FocusValidation(window);
    // The first name has no check. The last name is checked as index 0 and the middle name as
    // index 2, each through FocusValidation when the focus leaves the field.
    m_validation->add(m_txtName[0], [this] { return txtName_Validate(0); });
    m_validation->add(m_txtName[2], [this] { return txtName_Validate(2); });
}

std::array<QLineEdit*, 4> PatientSearchPanel::fields() const
{
    return { m_txtName[0], m_txtName[1], m_txtName[2], m_txtHospNum };
}

void PatientSearchPanel::formatGrid()
{
    applyGridFormat(m_grid, m_model, m_layout.grid);
}

void PatientSearchPanel::clearFields()
{
    for (QLineEdit* edit : fields())
        edit->clear();
}

void PatientSearchPanel::showNameTab()
{
    m_tabSearch->setCurrentIndex(0);
}

Statement PatientSearchPanel::searchCall(const QString& procedure) const
{
    // Every field is trimmed, and the last three are each preceded by a comma, so the procedure
    // receives its arguments in this fixed order.
    return Statement::call(procedure)
        .text(m_txtName[0]->text().trimmed())
        .text(m_txtName[1]->text().trimmed(), QStringLiteral(","))
        .text(m_txtName[2]->text().trimmed(), QStringLiteral(","))
        .text(m_txtHospNum->text().trimmed(), QStringLiteral(","));
}

void PatientSearchPanel::bind(const Recordset& rows)
{
    m_model->setRecordset(rows);
    // The reset made by setRecordset replaces the columns, so the twip widths are written again
    // after it.
    setColumnWidthsTwips(m_grid, m_layout.grid.widthsTwips);
}

QString PatientSearchPanel::currentText(int column) const
{
    // The current index is not the selection: a row can be current without being highlighted, so
    // this can read a row for which chosenRow() gives -1.
    const int row = m_grid->currentIndex().row();
    if (row < 0 || row >= m_model->rowCount())
        return {};
    return m_model->text(row, column);
}

QString PatientSearchPanel::currentFullName() const
{
    return currentText(0) + QStringLiteral(", ") + currentText(1) + QLatin1Char(' ') + currentText(2);
}

int PatientSearchPanel::chosenRow() const
{
    const QModelIndexList rows = m_grid->selectionModel()->selectedRows();
    // Only the first selected row counts, and a selection beyond the model's rows is treated as
    // none.
    if (rows.isEmpty() || rows.first().row() >= m_model->rowCount())
        return -1;
    return rows.first().row();
}

void PatientSearchPanel::clearChoice()
{
    // Clearing emits selectionChanged, but rowChosen stays silent because chosenRow() then gives
    // -1.
    m_grid->selectionModel()->clear();
}

QString PatientSearchPanel::rowText(int row, int column) const
{
    if (row < 0 || row >= m_model->rowCount())
        return {};
    return m_model->text(row, column);
}

QString PatientSearchPanel::fullName(int row) const
{
    return rowText(row, 0) + QStringLiteral(", ") + rowText(row, 1) + QLatin1Char(' ') + rowText(row, 2);
}

void PatientSearchPanel::exemptFromNameChecks(QWidget* control)
{
    m_validation->setCausesValidation(control, false);
}

bool PatientSearchPanel::txtName_Validate(int index)
{
    // The check works on a copy, so the field's text is never changed here. The last name (index
    // 0) must not be empty and is called 'last name' in the question; the middle name may be empty
    // and is called 'middle name'.
    QString name = m_txtName[index]->text();
    return modRuvendo::CheckNameSpelling(name, index != 0, index == 0);
}

bool PatientSearchPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The name fields upper-case what is typed into them.
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Keys without text, such as arrows and function keys, and multi-character input pass through
    // untouched.
    if (key->text().size() != 1)
        return false;
    qint16 code = qint16(key->text().at(0).unicode());
    const qint16 typed = code;
    modRuvendo::UpperCaseKey(code);
    // Input that is already upper case or has no case goes on as typed. This also lets the
    // converted event below pass this filter without looping.
    if (code == typed)
        return false;
    QKeyEvent converted(key->type(), key->key(), key->modifiers(), QString(QChar(char16_t(code))));
    // The replacement goes to the same field and the original is swallowed; the key code and
    // modifiers are kept and only the text changes.
    QCoreApplication::sendEvent(watched, &converted);
    return true;
}

} // namespace kinmora
