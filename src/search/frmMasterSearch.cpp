#include "search/frmMasterSearch.h"

#include "data/DbError.h"
#include "data/Statement.h"
#include "data/modRuvendo.h"
#include "search/CardIssue.h"
#include "ui/BusyWait.h"
#include "ui/Controls.h"
#include "ui/PatientSearchPanel.h"
#include "ui/RecordsetModel.h"
#include "ui/SingleInstance.h"
#include "ui/Twips.h"
#include "ui/entry/KeyRules.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFont>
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

} // namespace

frmMasterSearch::frmMasterSearch(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMasterSearch"));
    setWindowTitle(QStringLiteral("Master Patient Search"));
    buildControls();
    Form_Load();
}

void frmMasterSearch::buildControls()
{
    setFixedSize(twipsToPixels(12840), twipsToPixels(7260));
    // The window was laid out for 8-point Arial: the grid's twip widths fit it.
    setFont(QFont(QStringLiteral("Arial"), 8));

    PatientSearchPanel::Layout layout;
    layout.grid = PatientSearchPanel::patientGrid();
    m_panel = new PatientSearchPanel(this, layout);

    m_frame1 = makeControl<QGroupBox>(this, "Frame1", -1, 6900, 120, 2880, 1740);
    const char* printCaptions[] = { " New Health Card", " Reprint Health Card" };
    for (int i = 0; i < 2; ++i) {
        m_optPrintOption[i] = makeControl<QRadioButton>(m_frame1, "optPrintOption", i, 240, 420 + i * 540, 2520, 330);
        m_optPrintOption[i]->setText(QLatin1String(printCaptions[i]));
    }

    const char* buttonCaptions[] = { "&Search", "&New Search", "&Close" };
    for (int i = 0; i < 3; ++i) {
        m_cmdOption[i] = makeControl<QPushButton>(this, "cmdOption", i, 10080, 180 + i * 560, 2580, 450);
        m_cmdOption[i]->setText(QLatin1String(buttonCaptions[i]));
        connect(m_cmdOption[i], &QPushButton::clicked, this, [this, i] { cmdOption_Click(i); });
        // The buttons take the focus without the name checks.
        m_panel->exemptFromNameChecks(m_cmdOption[i]);
    }

    QTableView* grid = m_panel->grid();
    connect(grid, &QTableView::doubleClicked, this, [this] { gridPatients_DblClick(); });

    // Tab order as the clerks know it, except that the name fields go as they stand on screen
    // (last, first, middle): from the last name the focus went to the hidden hospital-number box,
    // and a first name typed after Tab landed elsewhere.
    QWidget* order[] = { m_cmdOption[0], m_cmdOption[2], m_cmdOption[1], m_panel->tabSearch(), txtName(0), txtName(1),
        txtName(2), txtHospNum(), grid, m_optPrintOption[1], m_optPrintOption[0] };
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    // Any change of a search value allows a new search.
    connect(m_panel, &PatientSearchPanel::fieldsChanged, this, [this] { m_cmdOption[0]->setEnabled(true); });
    for (QRadioButton* option : m_optPrintOption)
        connect(option, &QRadioButton::clicked, this, [this] { m_cmdOption[0]->setEnabled(true); });

    // The window key rule; Enter keeps its own meaning in the search fields, the options and the grid.
    m_keyRule = new WindowKeyRule(this);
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
    // The clerk starts typing at once: the focus waits in the first field of the tab in front.
    (window->tabSearch()->currentIndex() == 1 ? static_cast<QWidget*>(window->txtHospNum()) : window->txtName(0))
        ->setFocus(Qt::OtherFocusReason);
    window->exec();
}

QTableView* frmMasterSearch::gridPatients() const
{
    return m_panel->grid();
}

RecordsetModel* frmMasterSearch::patientsModel() const
{
    return m_panel->model();
}

void frmMasterSearch::setSearchText(const QString& text)
{
    txtName(0)->setText(text);
}

void frmMasterSearch::Form_Load()
{
    m_panel->formatGrid();
    modRuvendo::SelectedHospNum.clear();
    gridPatients()->setEnabled(true);
    m_panel->clearFields();
    m_optPrintOption[0]->setChecked(true);
    m_panel->showNameTab();
    m_cmdOption[0]->setEnabled(false);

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

void frmMasterSearch::cmdOption_Click(int index)
{
    busy::run(this, [&] {
        switch (index) {
        case 0:
            search();
            break;
        case 1:
            newSearch();
            break;
        case 2:
            QDialog::reject();
            break;
        default:
            break;
        }
    });
}

void frmMasterSearch::reject()
{
    cmdOption_Click(2);
}

bool frmMasterSearch::search()
{
    m_cmdOption[0]->setEnabled(false);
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
