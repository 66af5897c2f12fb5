#include "search/frmMasterSearch.h"

#include "data/DbError.h"
#include "data/Statement.h"
#include "data/modRuvendo.h"
#include "search/frmCardViewer.h"
#include "ui/Controls.h"
#include "ui/PatientSearchPanel.h"
#include "ui/RecordsetModel.h"
#include "ui/SingleInstance.h"
#include "ui/entry/KeyRules.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>

namespace kinmora {

namespace {

bool isEnter(const QKeyEvent* e)
{
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier));
}

PatientSearchPanel::Layout panelLayout()
{
    PatientSearchPanel::Layout layout;
    layout.grid = PatientSearchPanel::patientGrid();
    return layout;
}

} // namespace

frmMasterSearch::frmMasterSearch(QWidget* parent)
    : PatientSearchWindow(
        parent, "frmMasterSearch", QStringLiteral("Master Patient Search"), 12840, 7260, panelLayout())
{
    // The opener puts the focus: the one window is shown again and again.
    setFocusOnShow(false);
    buildControls();
    Form_Load();
}

void frmMasterSearch::buildControls()
{
    m_frame1 = makeControl<QGroupBox>(this, "Frame1", -1, 6900, 120, 2880, 1740);
    const char* printCaptions[] = { " New Health Card", " Reprint Health Card" };
    for (int i = 0; i < 2; ++i) {
        m_optPrintOption[i] = makeControl<QRadioButton>(m_frame1, "optPrintOption", i, 240, 420 + i * 540, 2520, 330);
        m_optPrintOption[i]->setText(QLatin1String(printCaptions[i]));
    }

    addOption(this, 0, "&Search", { 10080, 180, 2580, 450 }, OptionRole::Search, [this] { search(); });
    addOption(this, 1, "&New Search", { 10080, 740, 2580, 450 }, OptionRole::Plain, [this] { newSearch(); });
    addOption(this, 2, "&Close", { 10080, 1300, 2580, 450 }, OptionRole::Close);

    QTableView* grid = m_panel->grid();
    connect(grid, &QTableView::doubleClicked, this, [this] { gridPatients_DblClick(); });

    // Tab order as the clerks know it, except that the name fields go as they stand on screen
    // (last, first, middle): from the last name the focus went to the hidden hospital-number box,
    // and a first name typed after Tab landed elsewhere.
    QWidget* order[] = { cmdOption(0), cmdOption(2), cmdOption(1), m_panel->tabSearch(), txtName(0), txtName(1),
        txtName(2), txtHospNum(), grid, m_optPrintOption[1], m_optPrintOption[0] };
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    // A change of the print option allows a new search, as a change of a search value does.
    for (QRadioButton* option : m_optPrintOption)
        connect(option, &QRadioButton::clicked, this, [this] { cmdOption(0)->setEnabled(true); });

    // The window key rule; Enter keeps its own meaning in the search fields, the options and the grid.
    m_keyRule = addKeyRule();
    for (QWidget* w : std::initializer_list<QWidget*> {
             txtName(0), txtName(1), txtName(2), txtHospNum(), m_optPrintOption[0], m_optPrintOption[1], grid }) {
        m_keyRule->passEnterTo(w);
        w->installEventFilter(this);
    }
}

frmMasterSearch* frmMasterSearch::instance(QWidget* parent)
{
    return singleInstance<frmMasterSearch>(parent);
}

void frmMasterSearch::open(QWidget* parent, const MasterSearchRequest& request)
{
    frmMasterSearch* window = instance(parent);
    window->setReturnColumn(request.returnColumn);
    window->setLastName(request.lastName);
    window->setFirstName(request.firstName);
    window->setMiddleName(request.middleName);
    window->setHospNumber(request.hospNumber);
    window->setPicker(request.picker);
    window->m_cardNumberRule = request.cardNumberRule;
    window->Form_Load();
    window->focusFirstField();
    window->exec();
}

void frmMasterSearch::Form_Load()
{
    modRuvendo::SelectedHospNum.clear();
    gridPatients()->setEnabled(true);
    m_panel->clearFields();
    m_optPrintOption[0]->setChecked(true);
    resetSearch();

    // Values handed in by the opener: the window opens ready to search for them.
    txtName(0)->setText(m_lastName.trimmed());
    txtName(1)->setText(m_firstName.trimmed());
    txtName(2)->setText(m_middleName.trimmed());
    txtHospNum()->setText(m_hospNumber.trimmed());
    if (!m_hospNumber.trimmed().isEmpty())
        tabSearch()->setCurrentIndex(1);
}

QString frmMasterSearch::searchStatementText() const
{
    const QString option = m_optPrintOption[0]->isChecked() ? QStringLiteral("0") : QStringLiteral("1");
    return m_panel->searchCall(QStringLiteral("PATIENT_DATA..sp_Card_MasterSearch"))
        .text(option, QStringLiteral(", "))
        .toText();
}

bool frmMasterSearch::search()
{
    cmdOption(0)->setEnabled(false);
    const QString statement = searchStatementText();
    if (!modRuvendo::PatientClass)
        throw DbError(err::InvalidArgument, QStringLiteral("The patient finder component is not available."));
    Recordset rows = modRuvendo::PatientClass->ExecuteCommand(statement);
    const bool any = rows.isOpen() && rows.recordCount() > 0;
    m_panel->bind(rows);
    QTableView* grid = gridPatients();
    grid->setEnabled(any);
    if (any) {
        grid->setCurrentIndex(patientsModel()->index(0, 0));
        if (grid->isVisible()) {
            grid->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}

void frmMasterSearch::newSearch()
{
    m_panel->clearFields();
}

void frmMasterSearch::gridPatients_DblClick()
{
    chooseRow();
}

void frmMasterSearch::chooseRow()
{
    QTableView* grid = gridPatients();
    RecordsetModel* model = patientsModel();
    if (!grid->isEnabled())
        return;
    const int row = grid->currentIndex().row();
    if (row < 0 || row >= model->rowCount())
        return;
    grid->setCurrentIndex(model->index(row, m_returnColumn));
    const QString hospNum = model->text(row, m_returnColumn);
    // A row without a hospital number names nobody; there is nothing to give a card to.
    if (hospNum.trimmed().isEmpty())
        return;
    // Only a pick that shows the card gives a card number: a picker's patient may yet be refused.
    if (m_cardNumberRule && !m_picker)
        giveCardNumber(hospNum);
    modRuvendo::SelectedHospNum = hospNum;
    if (!m_picker)
        modRuvendo::OpenCardWindow(model->text(row, m_returnColumn), this);
    accept();
}

void frmMasterSearch::giveCardNumber(const QString& hospNum)
{
    Connection& connection = modRuvendo::sqlconnection();
    Recordset card = connection.open(Statement::cardNumber(hospNum));
    const bool needsNumber = !card.eof() && card.text(QStringLiteral("CardNumber")).trimmed().isEmpty();
    card.close();
    if (needsNumber)
        connection.execute(Statement::giveCardNumber(hospNum));
}

bool frmMasterSearch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == gridPatients()) {
        if (isEnter(key)) {
            chooseRow();
            return true;
        }
        return false;
    }
    if (isEnter(key)) {
        // Enter searches at once (also when Search is disabled), then moves on as Tab does,
        // unless the search put the focus into the rows it found.
        if (!search() && QApplication::focusWidget() == watched) {
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QCoreApplication::sendEvent(this, &tab);
        }
        return true;
    }
    return false;
}

} // namespace kinmora
