#include "search/frmMasterSearch.h"

#include "app/Twips.h"
#include "app/entry/FocusValidation.h"
#include "app/entry/KeyRules.h"
#include "app/modRuvendo.h"
#include "data/DbError.h"
#include "data/Statement.h"
#include "search/CardIssue.h"
#include "search/RecordsetModel.h"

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

QPointer<frmMasterSearch>& theInstance()
{
    static QPointer<frmMasterSearch> window;
    return window;
}

bool isEnter(const QKeyEvent* e)
{
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier));
}

QString indexed(const char* name, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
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

    m_tabSearch = new QTabWidget(this);
    m_tabSearch->setObjectName(QStringLiteral("tabSearch"));
    placeTwips(m_tabSearch, 120, 120, 6600, 1740);

    // "Name" holds fraSearcher(3), "Hospital No." fraSearcher(1).
    auto* namePage = new QWidget;
    auto* hospPage = new QWidget;
    m_tabSearch->addTab(namePage, QStringLiteral("Name"));
    m_tabSearch->addTab(hospPage, QStringLiteral("Hospital No."));

    m_fraSearcher[3] = new QGroupBox(namePage);
    m_fraSearcher[3]->setObjectName(indexed("fraSearcher", 3));
    placeTwips(m_fraSearcher[3], 60, 0, 6360, 1300);
    const char* nameLabels[] = { "Last Name", "First Name", "Middle Name" };
    for (int i = 0; i < 3; ++i) {
        m_lblName[i] = new QLabel(QLatin1String(nameLabels[i]), m_fraSearcher[3]);
        m_lblName[i]->setObjectName(indexed("lblName", i));
        placeTwips(m_lblName[i], 180, 150 + i * 380, 1200, 300);
        m_txtName[i] = new QLineEdit(m_fraSearcher[3]);
        m_txtName[i]->setObjectName(indexed("txtName", i));
        placeTwips(m_txtName[i], 1440, 120 + i * 380, 4740, 330);
    }

    m_fraSearcher[1] = new QGroupBox(hospPage);
    m_fraSearcher[1]->setObjectName(indexed("fraSearcher", 1));
    placeTwips(m_fraSearcher[1], 60, 0, 6360, 1300);
    m_lblHospNum = new QLabel(QStringLiteral("Hospital Number"), m_fraSearcher[1]);
    m_lblHospNum->setObjectName(QStringLiteral("lblHospNum"));
    placeTwips(m_lblHospNum, 180, 150, 1440, 300);
    m_txtHospNum = new QLineEdit(m_fraSearcher[1]);
    m_txtHospNum->setObjectName(QStringLiteral("txtHospNum"));
    placeTwips(m_txtHospNum, 1680, 120, 2400, 330);

    m_frame1 = new QGroupBox(this);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    placeTwips(m_frame1, 6900, 120, 2880, 1740);
    const char* printCaptions[] = { " New Health Card", " Reprint Health Card" };
    for (int i = 0; i < 2; ++i) {
        m_optPrintOption[i] = new QRadioButton(QLatin1String(printCaptions[i]), m_frame1);
        m_optPrintOption[i]->setObjectName(indexed("optPrintOption", i));
        placeTwips(m_optPrintOption[i], 240, 420 + i * 540, 2520, 330);
    }

    const char* buttonCaptions[] = { "&Search", "&New Search", "&Close" };
    for (int i = 0; i < 3; ++i) {
        m_cmdOption[i] = new QPushButton(QLatin1String(buttonCaptions[i]), this);
        m_cmdOption[i]->setObjectName(indexed("cmdOption", i));
        placeTwips(m_cmdOption[i], 10080, 180 + i * 560, 2580, 450);
        connect(m_cmdOption[i], &QPushButton::clicked, this, [this, i] { cmdOption_Click(i); });
    }

    m_model = new RecordsetModel(this);
    m_gridPatients = new QTableView(this);
    m_gridPatients->setObjectName(QStringLiteral("gridPatients"));
    placeTwips(m_gridPatients, 120, 1980, 12600, 5160);
    m_gridPatients->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_gridPatients->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_gridPatients->setSelectionMode(QAbstractItemView::SingleSelection);
    m_gridPatients->setTabKeyNavigation(false);
    m_gridPatients->verticalHeader()->setDefaultSectionSize(twipsToPixels(255));
    m_gridPatients->verticalHeader()->setFixedWidth(twipsToPixels(300));
    m_gridPatients->verticalHeader()->setSectionsClickable(false);
    m_gridPatients->setModel(m_model);
    connect(m_gridPatients, &QTableView::doubleClicked, this, [this] { gridPatients_DblClick(); });

    // Tab order as the clerks know it.
    QWidget* order[] = { m_cmdOption[0], m_cmdOption[2], m_cmdOption[1], m_tabSearch, m_txtName[2], m_txtName[1],
        m_txtName[0], m_txtHospNum, m_gridPatients, m_optPrintOption[1], m_optPrintOption[0] };
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    // Any change of a search value allows a new search.
    for (QLineEdit* edit : { m_txtName[0], m_txtName[1], m_txtName[2], m_txtHospNum })
        connect(edit, &QLineEdit::textChanged, this, [this] { m_cmdOption[0]->setEnabled(true); });
    for (QRadioButton* option : m_optPrintOption)
        connect(option, &QRadioButton::clicked, this, [this] { m_cmdOption[0]->setEnabled(true); });

    // The window key rule; Enter keeps its own meaning in the search fields, the options and the grid.
    m_keyRule = new WindowKeyRule(this);
    for (QWidget* w : std::initializer_list<QWidget*> { m_txtName[0], m_txtName[1], m_txtName[2], m_txtHospNum,
             m_optPrintOption[0], m_optPrintOption[1], m_gridPatients }) {
        m_keyRule->passEnterTo(w);
        w->installEventFilter(this);
    }

    // The last and middle names are checked when the focus leaves them, except for the buttons.
    m_validation = new FocusValidation(this);
    m_validation->add(m_txtName[0], [this] { return txtName_Validate(0); });
    m_validation->add(m_txtName[2], [this] { return txtName_Validate(2); });
    for (QPushButton* button : m_cmdOption)
        m_validation->setCausesValidation(button, false);
}

frmMasterSearch* frmMasterSearch::instance(QWidget* parent)
{
    QPointer<frmMasterSearch>& window = theInstance();
    if (!window)
        window = new frmMasterSearch(parent);
    else if (window->parentWidget() != parent)
        window->setParent(parent, window->windowFlags());
    return window;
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
    window->Form_Load();
    // The clerk starts typing at once: the focus waits in the first field of the tab in front.
    (window->m_tabSearch->currentIndex() == 1 ? static_cast<QWidget*>(window->m_txtHospNum) : window->m_txtName[0])
        ->setFocus(Qt::OtherFocusReason);
    window->exec();
}

void frmMasterSearch::setSearchText(const QString& text)
{
    m_txtName[0]->setText(text);
}

void frmMasterSearch::Form_Load()
{
    modRuvendo::FormatGrid(m_gridPatients, m_model);
    modRuvendo::SelectedHospNum.clear();
    m_gridPatients->setEnabled(true);
    for (QLineEdit* edit : m_txtName)
        edit->clear();
    m_txtHospNum->clear();
    m_optPrintOption[0]->setChecked(true);
    m_tabSearch->setCurrentIndex(0);
    m_cmdOption[0]->setEnabled(false);

    // Values handed in by the opener: the window opens ready to search for them.
    m_txtName[0]->setText(m_lastName.trimmed());
    m_txtName[1]->setText(m_firstName.trimmed());
    m_txtName[2]->setText(m_middleName.trimmed());
    m_txtHospNum->setText(m_hospNumber.trimmed());
    if (!m_hospNumber.trimmed().isEmpty())
        m_tabSearch->setCurrentIndex(1);
}

QString frmMasterSearch::searchStatementText() const
{
    const QString option = m_optPrintOption[0]->isChecked() ? QStringLiteral("0") : QStringLiteral("1");
    return Statement::call(QStringLiteral("PATIENT_DATA..sp_Card_MasterSearch"))
        .text(m_txtName[0]->text().trimmed())
        .text(m_txtName[1]->text().trimmed(), QStringLiteral(","))
        .text(m_txtName[2]->text().trimmed(), QStringLiteral(","))
        .text(m_txtHospNum->text().trimmed(), QStringLiteral(","))
        .text(option, QStringLiteral(", "))
        .toText();
}

void frmMasterSearch::cmdOption_Click(int index)
{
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
    m_model->setRecordset(rows);
    modRuvendo::SizeGridColumns(m_gridPatients);
    m_gridPatients->setEnabled(any);
    if (any) {
        m_gridPatients->setCurrentIndex(m_model->index(0, 0));
        if (m_gridPatients->isVisible()) {
            m_gridPatients->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}

void frmMasterSearch::newSearch()
{
    for (QLineEdit* edit : m_txtName)
        edit->clear();
    m_txtHospNum->clear();
}

void frmMasterSearch::gridPatients_DblClick()
{
    chooseRow();
}

void frmMasterSearch::chooseRow()
{
    if (!m_gridPatients->isEnabled())
        return;
    const int row = m_gridPatients->currentIndex().row();
    if (row < 0 || row >= m_model->rowCount())
        return;
    m_gridPatients->setCurrentIndex(m_model->index(row, m_returnColumn));
    const QString hospNum = m_model->text(row, m_returnColumn);
    // A row without a hospital number names nobody; there is nothing to give a card to.
    if (hospNum.trimmed().isEmpty())
        return;
    giveCardNumber(hospNum);
    modRuvendo::SelectedHospNum = hospNum;
    if (!m_picker)
        modRuvendo::OpenCardWindow(m_model->text(row, m_returnColumn), this);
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

bool frmMasterSearch::txtName_Validate(int index)
{
    QString name = m_txtName[index]->text();
    return modRuvendo::CheckNameSpelling(name, index != 0, index == 0);
}

bool frmMasterSearch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == m_gridPatients) {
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
    // The name fields upper-case what is typed into them.
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && edit != m_txtHospNum && key->text().size() == 1) {
        qint16 code = qint16(key->text().at(0).unicode());
        const qint16 typed = code;
        modRuvendo::UpperCaseKey(code);
        if (code != typed) {
            QKeyEvent converted(key->type(), key->key(), key->modifiers(), QString(QChar(char16_t(code))));
            QCoreApplication::sendEvent(watched, &converted);
            return true;
        }
    }
    return false;
}

} // namespace kinmora
