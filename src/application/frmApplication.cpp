/*
 * Builds and drives the modal Application dialog. The constructor lays out the header, four tab
 * pages and the service-history grids from layout tables, hands the option controls to
 * ApplicationOptions and the family tab to FamilyMemberList, wires the buttons and key handling,
 * and defers Form_Load to the first show. Form_Load resets the shared modRuvendo codes and
 * rearranges the window for an extension member, for an update, or for a new extension that gets a
 * family list button. Search, primary search, save and the family list button each run an
 * ApplicationActions call inside busy::run and pass the dialog itself. Every close goes through
 * done, which runs Form_Unload once.
 */
#include "application/frmApplication.h"

#include "application/ApplicationActions.h"
#include "application/ApplicationLayout.h"
#include "application/ApplicationOptions.h"
#include "application/FamilyMemberList.h"
#include "data/modRuvendo.h"
#include "data/rules/DataEntryRules.h"
#include "history/ServiceHistoryGrids.h"
#include "ui/BusyWait.h"
#include "ui/FirstShow.h"
#include "ui/MessageBox.h"
#include "ui/Twips.h"
#include "ui/entry/FocusValidation.h"
#include "ui/entry/KeyRules.h"
#include "ui/entry/MaskedDateBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>

namespace kinmora {

namespace {

using namespace application;

// The caption used on every message box this dialog shows.
const QString Title = QString::fromLatin1(MessageBox::AppTitle);

// The window was laid out for 8.25-point Arial; text boxes use 9 points.
constexpr double LabelPoints = 8.25;
// BoxPoints is the size Form_Load gives back to the primary and hospital number boxes after
// setFonts has shrunk them.
constexpr double BoxPoints = 9;

// The main keyboard's Return and the keypad's Enter both count.
bool isEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

frmApplication::frmApplication(QWidget* parent, std::unique_ptr<ApplicationActions> actions)
    : QDialog(parent)
    , m_controls(this)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("frmApplication"));
    setWindowTitle(QStringLiteral("Application"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    // Sizes are kept in twips and converted to pixels. A fixed size keeps every control where the
    // twip tables place it.
    setFixedSize(twipsToPixels(WindowWidth), twipsToPixels(WindowHeight));
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(LabelPoints);
    setFont(font);

    // Order matters here. buildControls fills m_controls before the helpers that receive it are
    // made, and connectHandlers and applyTabOrder look up controls that exist only after building.
    m_validation = new FocusValidation(this);
    m_keyRule = new WindowKeyRule(this);
    buildControls();
    setFonts();
    m_options = new ApplicationOptions(m_controls, *m_validation, this);
    m_family = new FamilyMemberList(m_controls, *m_validation, this);
    connectHandlers();
    applyTabOrder();
    // Form_Load is not run here; it runs when the dialog is first shown.
    loadOnFirstShow(this, [this] { Form_Load(); });
}

frmApplication::~frmApplication() = default;

void frmApplication::buildControls()
{
    // The header first (its frames), then the tab control and its pages, then what stands on them.
    m_controls.build(headerControls());
    m_tabs = makeControl<QTabWidget>(this, TabControl, -1, TabLeft, TabTop, TabWidth, TabHeight);
    m_controls.add(QLatin1String(TabControl), m_tabs);
    // Each page is registered under its TabPage name before the tabControls loop builds onto the
    // pages.
    for (int tab = 0; tab < 4; ++tab) {
        auto* page = new QWidget;
        m_controls.add(QLatin1String(TabPage[tab]), page);
        m_tabs->addTab(page, QLatin1String(TabCaption[tab]));
    }
    for (int tab = 0; tab < 4; ++tab)
        m_controls.build(tabControls(tab));
    // The tabs stay disabled until ApplicationTab or layOutUpdate enables them.
    m_tabs->setEnabled(false);
    optSex(0)->setChecked(true);

    // The history grids sit on the fourth page. They are registered by name so the tab order and
    // other lookups find them like built controls.
    QWidget* page3 = m_controls.find(QLatin1String(TabPage[3]));
    ServiceHistoryGrids::Placement where;
    where.confinement
        = QRect(ConfinementGridBox.left, ConfinementGridBox.top, ConfinementGridBox.width, ConfinementGridBox.height);
    where.outPatient
        = QRect(OutPatientGridBox.left, OutPatientGridBox.top, OutPatientGridBox.width, OutPatientGridBox.height);
    where.total = QRect(TotalAmountBox.left, TotalAmountBox.top, TotalAmountBox.width, TotalAmountBox.height);
    m_history = new ServiceHistoryGrids(page3, where, ServiceHistoryGrids::TotalReading::Application);
    m_controls.add(QStringLiteral("gridConfinement"), m_history->gridConfinement());
    m_controls.add(QStringLiteral("gridOutPatient"), m_history->gridOutPatient());
    m_controls.add(QStringLiteral("txtTotalAmt"), m_history->txtTotalAmt());

    // The note: white words on the dark strip, "RED" in red over the gap left for it.
    auto* strip = m_controls.get<QWidget>("Frame2");
    strip->setAutoFillBackground(true);
    QPalette stripPalette = strip->palette();
    stripPalette.setColor(QPalette::Window, QColor(0x40, 0x40, 0x40));
    strip->setPalette(stripPalette);
    auto* note = m_controls.get<QLabel>("Label1");
    QPalette notePalette = note->palette();
    notePalette.setColor(QPalette::WindowText, Qt::white);
    note->setPalette(notePalette);
    auto* red = m_controls.get<QLabel>("Label2");
    const QFontMetrics words(note->font());
    const QString caption = note->text();
    // The red label is centred over the gap between the width of "Text in" and the width of the
    // caption up to "color". For example, a gap from 30 to 70 pixels with a red width of 24 places
    // it at note x + 38, covering 38 to 62, with 2 pixels to spare.
    const int gapStart = words.horizontalAdvance(QStringLiteral("Text in"));
    const int gapEnd = words.horizontalAdvance(caption.left(caption.indexOf(QLatin1String("color"))));
    const int redWidth = QFontMetrics(red->font()).horizontalAdvance(red->text());
    red->setGeometry(note->x() + (gapStart + gapEnd - redWidth) / 2, note->y(), redWidth + 2, note->height());
}

void frmApplication::setFonts()
{
    QFont box(QStringLiteral("Arial"));
    box.setPointSizeF(BoxPoints);
    // Every line edit gets 9-point Arial but keeps its own bold setting.
    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        QFont f = box;
        f.setBold(edit->font().bold());
        edit->setFont(f);
    }
    // The primary member's boxes and the hospital number are designed smaller and take 9 points
    // when the window opens; the total is 8.25-point bold.
    for (QLineEdit* edit : { txtPrimary(0), txtPrimary(1), txtHospNum(), txtTotalAmt() }) {
        QFont f = edit->font();
        f.setPointSizeF(LabelPoints);
        edit->setFont(f);
    }
    QFont total = txtTotalAmt()->font();
    total.setBold(true);
    txtTotalAmt()->setFont(total);
}

void frmApplication::connectHandlers()
{
    connect(cmdMainSearch(), &QPushButton::clicked, this, [this] { cmdMainSearch_Click(); });
    connect(cmdSearchPrimary(), &QPushButton::clicked, this, [this] { cmdSearchPrimary_Click(); });
    connect(cmdSave(), &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdCancel(), &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    // Cancel leaves whatever field the clerk is in without checking it.
    m_validation->setCausesValidation(cmdCancel(), false);

    // Typing in any of the three patient name boxes re-enables Search.
    for (int i = 0; i < 3; ++i)
        connect(txtPatientName(i), &QLineEdit::textChanged, this, [this, i] { txtPatientName_Change(i); });

    // Fields that apply the typing rule themselves (the window rule gives the same result).
    const char* fieldRule[] = { "txtPatientName(0)", "txtPatientName(1)", "txtPatientName(2)", "txtPrimary(0)",
        "txtPrimary(1)", "txtExLastname", "txtExFirstName", "txtExMidName", "txtExAddress" };
    for (const char* name : fieldRule)
        FieldKeyRule::install(m_controls.find(QLatin1String(name)));
    // The personal and employer boxes are matched by object name prefix, so every indexed box of
    // either kind gets the rule.
    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        const QString name = edit->objectName();
        if (name.startsWith(QLatin1String("txtPersonal(")) || name.startsWith(QLatin1String("txtEmployer(")))
            FieldKeyRule::install(edit);
    }
    // Enter in a primary box reaches txtPrimary_KeyDown before the field rule moves the focus on.
    for (int i = 0; i < 2; ++i) {
        m_keyRule->passEnterTo(txtPrimary(i));
        txtPrimary(i)->installEventFilter(this);
    }
}

void frmApplication::applyTabOrder()
{
    QWidget* previous = nullptr;
    // Null lookups are skipped, so a name that finds no control leaves the chain unbroken. The
    // history grids and the total are linked last.
    auto chain = [&previous](QWidget* next) {
        if (!next)
            return;
        if (previous)
            QWidget::setTabOrder(previous, next);
        previous = next;
    };
    for (const char* name : tabOrder())
        chain(m_controls.find(QLatin1String(name)));
    chain(gridConfinement());
    chain(gridOutPatient());
    chain(txtTotalAmt());
}

void frmApplication::Form_Load()
{
    Initialize_Grid();
    // The shared codes are reset to their starting values before the options apply their own
    // defaults.
    modRuvendo::HealthCareCode = QStringLiteral("1");
    modRuvendo::CoverageThirdPartyCode = QStringLiteral("0");
    modRuvendo::OtherDoctorCode = QStringLiteral("0");
    modRuvendo::UtilizationCode = QStringLiteral("1");
    // The default "Self-Pay (Cash)" with its rule: the coverage frame and the account closed,
    // "Excluding dependents" (code "1"), so a self-pay member is never stored with dependents.
    m_options->applyDefaults();
    cboEducAttain()->setCurrentIndex(0);
    cboMonthlyIncome()->setCurrentIndex(0);
    // selectRelation runs the relation preset, as a clerk's choice would.
    m_family->selectRelation(0);
    m_tabs->setCurrentIndex(0);
    // This undoes the 8.25-point size that setFonts gave these boxes.
    for (QLineEdit* edit : { txtPrimary(0), txtPrimary(1), txtHospNum() }) {
        QFont f = edit->font();
        f.setPointSizeF(BoxPoints);
        edit->setFont(f);
    }

    // Any member type other than "E" gets the shorter hospital frame, and only "E" gets the
    // extension layout.
    if (modRuvendo::MemberType != QLatin1String("E")) {
        auto* hosp = m_controls.get<QGroupBox>("fraHosp");
        hosp->resize(hosp->width(), twipsToPixels(PrimaryHospHeight));
    } else {
        layOutExtension();
    }

    // Update mode loads the member before changing the layout, so the loaded data is in place when
    // Save becomes Update.
    if (modRuvendo::ApplicationMode == QLatin1String("U")) {
        m_actions->loadMemberInformation(*this);
        layOutUpdate();
    } else if (modRuvendo::MemberType == QLatin1String("E")) {
        // Only a new extension application picks its applicant from the primary member's family list.
        addFamilyListButton();
    }
}

void frmApplication::layOutExtension()
{
    // These primary member boxes and labels are made visible only for an extension.
    for (QWidget* w : std::initializer_list<QWidget*> { txtPrimary(0), txtPrimary(1),
             m_controls.get<QLabel>("lblPrimary", 0), m_controls.get<QLabel>("lblPrimary", 1) })
        w->setVisible(true);
    // An extension member has no family list of his own: the tab stays in sight, greyed.
    m_tabs->setTabEnabled(FamilyMembersTab, false);
    // Each listed control keeps its x position and moves to the top given in the extension table.
    for (const RowTop& row : extensionRows()) {
        QWidget* w = m_controls.find(indexed(row.name, row.index));
        w->move(w->x(), twipsToPixels(row.top));
    }
    auto* hosp = m_controls.get<QGroupBox>("fraHosp");
    hosp->move(twipsToPixels(ExtensionHospLeft), hosp->y());
    auto* name = m_controls.get<QGroupBox>("fraMemberName");
    name->move(twipsToPixels(ExtensionNameLeft), name->y());
    auto* hospLabel = m_controls.get<QLabel>("lblHospNum");
    hospLabel->setText(QStringLiteral("Ext. ") + hospLabel->text());
    // The primary member is found first: the clerk starts in his number.
    cmdMainSearch()->setEnabled(false);
    txtPrimary(0)->setFocus(Qt::OtherFocusReason);
}

void frmApplication::layOutUpdate()
{
    cmdSave()->setEnabled(true);
    m_tabs->setEnabled(true);
    cmdMainSearch()->setVisible(false);
    cmdSave()->setText(QStringLiteral("Update"));
    cmdSave()->move(cmdSave()->x(), twipsToPixels(UpdateSaveTop));
    cmdCancel()->move(cmdCancel()->x(), twipsToPixels(UpdateCancelTop));
    // An update keeps the member's primary: Enter in his box starts no search either.
    txtPrimary(0)->setReadOnly(true);
}

void frmApplication::addFamilyListButton()
{
    // The button shares Search's parent and font, so it sits with the header buttons.
    m_familyList = new QPushButton(QStringLiteral("Family List..."), cmdMainSearch()->parentWidget());
    m_familyList->setObjectName(QLatin1String(FamilyListButton));
    m_familyList->setFont(cmdMainSearch()->font());
    placeTwips(m_familyList, SpareButtonLeft, SpareButtonTop, SpareButtonWidth, SpareButtonHeight);
    m_familyList->show();
    connect(m_familyList, &QPushButton::clicked, this, &frmApplication::cmdFamilyList_Click);
    // Watching Search lets the family list button follow Search's enabled state through
    // eventFilter.
    cmdMainSearch()->installEventFilter(this);
    updateFamilyListButton();
}

void frmApplication::updateFamilyListButton()
{
    // The button is enabled only while Search is enabled and a primary healthcare code is known;
    // an empty code keeps it disabled.
    if (m_familyList)
        m_familyList->setEnabled(cmdMainSearch()->isEnabled() && !m_primaryHealthCare.isEmpty());
}

void frmApplication::setPrimaryHealthCare(const QString& code)
{
    // Storing the code re-evaluates the button at once.
    m_primaryHealthCare = code;
    updateFamilyListButton();
}

void frmApplication::cmdFamilyList_Click()
{
    // Like Search: a busy or failing database during the qualification check is told, not fatal.
    busy::run(this, [&] { m_actions->pickFromFamilyList(*this); });
}

void frmApplication::Initialize_Grid()
{
    m_family->Initialize_Grid();
    m_history->Initialize_Grid();
}

void frmApplication::resetTabs()
{
    // Every line edit on the four pages is emptied. Date boxes get the empty mask text instead of
    // being cleared, so their slashes stay.
    for (int tab = 0; tab < 4; ++tab) {
        for (QLineEdit* edit : m_controls.find(QLatin1String(TabPage[tab]))->findChildren<QLineEdit*>()) {
            if (auto* date = qobject_cast<MaskedDateBox*>(edit))
                date->setMaskedText(modRuvendo::EmptyDateText);
            else
                edit->clear();
        }
    }
    Initialize_Grid();
    m_options->applyDefaults();
    cboEducAttain()->setCurrentIndex(0);
    cboMonthlyIncome()->setCurrentIndex(0);
    m_family->clearEditor();
}

void frmApplication::ApplicationTab()
{
    cmdMainSearch()->setEnabled(false);
    // An extension application with no primary number keeps Save and the tabs disabled. Search is
    // disabled in every case.
    const bool withoutPrimary
        = modRuvendo::MemberType == QLatin1String("E") && txtPrimary(0)->text().trimmed().isEmpty();
    cmdSave()->setEnabled(!withoutPrimary);
    m_tabs->setEnabled(!withoutPrimary);
}

bool frmApplication::CheckRequiredSelections()
{
    const struct
    {
        QComboBox* list;
        const char* message;
    } required[] = {
        { cboEducAttain(), "Please select from Educational Attainment." },
        { cboMonthlyIncome(), "Please select from Monthly Income." },
    };
    for (const auto& r : required) {
        // Index 0, or -1 when nothing is chosen, is refused. Only the first unfilled list is
        // reported.
        if (r.list->currentIndex() > 0)
            continue;
        MessageBox::show(QLatin1String(r.message), MessageBox::Icon::Exclamation, MessageBox::Buttons::Ok, Title, this);
        // Both lists are on the first tab: bring it to the front so the focus can land there.
        m_tabs->setCurrentIndex(0);
        r.list->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

void frmApplication::cmdCancel_Click()
{
    reject();
}

void frmApplication::done(int result)
{
    // The flag makes Form_Unload run once, even if done is reached again.
    if (!m_unloaded) {
        m_unloaded = true;
        Form_Unload();
    }
    QDialog::done(result);
}

void frmApplication::Form_Unload()
{
    // The main window's toolbar is usable again.
    if (QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr)
        if (auto* toolbar = owner->findChild<QWidget*>(QStringLiteral("tlbarMain")))
            toolbar->setEnabled(true);
}

void frmApplication::keyPressEvent(QKeyEvent* event)
{
    // One stray Esc must not throw a whole application away: only Cancel and the close box close.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool frmApplication::eventFilter(QObject* watched, QEvent* event)
{
    // A change in Search's enabled state re-evaluates the family list button.
    if (event->type() == QEvent::EnabledChange && watched == cmdMainSearch())
        updateFamilyListButton();
    if (event->type() == QEvent::KeyPress) {
        // Only a key press in one of the two primary boxes is handled, and it reaches
        // txtPrimary_KeyDown with its index.
        for (int i = 0; i < 2; ++i) {
            if (watched == txtPrimary(i)) {
                txtPrimary_KeyDown(i, static_cast<QKeyEvent*>(event)->key());
                break;
            }
        }
    }
    // The key goes on: Enter then moves the focus as everywhere else.
    return QDialog::eventFilter(watched, event);
}

void frmApplication::cmdMainSearch_Click()
{
    busy::run(this, [&] { m_actions->mainSearch(*this); });
}

void frmApplication::cmdSearchPrimary_Click()
{
    busy::run(this, [&] { m_actions->searchPrimary(*this); });
}

void frmApplication::txtPrimary_KeyDown(int index, int keyCode)
{
    // Enter in an empty or blank box starts no search.
    if (isEnterKey(keyCode) && !txtPrimary(index)->text().trimmed().isEmpty())
        cmdSearchPrimary_Click();
}

void frmApplication::txtPatientName_Change(int)
{
    // Any change in the text, clearing included, makes Search usable again.
    cmdMainSearch()->setEnabled(true);
}

void frmApplication::cmdSave_Click()
{
    busy::run(this, [&] { m_actions->save(*this); });
}

void frmApplication::FamilyMembersGrid()
{
    m_family->FamilyMembersGrid();
}

void frmApplication::ConfinementGrid()
{
    // Both history grids are filled for the patient held in modRuvendo::SelectedHospNum.
    m_history->ConfinementGrid(modRuvendo::SelectedHospNum);
}

void frmApplication::OutPatientServicesGrid()
{
    m_history->OutPatientServicesGrid(modRuvendo::SelectedHospNum);
}

void frmApplication::searchApplicantAgain()
{
    // Save is disabled until a new applicant is searched.
    cmdSave()->setEnabled(false);
    cmdMainSearch()->setEnabled(true);
}

void frmApplication::setOption(QRadioButton* option)
{
    // The choice goes through ApplicationOptions, so its rules run as for a clerk's click.
    m_options->select(option);
}

void frmApplication::setTicked(QCheckBox* box, bool ticked)
{
    m_options->setTicked(box, ticked);
}

} // namespace kinmora
