/*
 * Builds the main window around a MainBackground central widget, with menus, a toolbar with a
 * reports drop-down, and a status bar clock. Menu, toolbar and drop-down entries lead to callbacks
 * in the WindowOpeners given to the constructor. An opener that is not set makes the entry show
 * notAvailableYet. The membership entries set module-wide values in modRuvendo before opening. The
 * drop-down runs the Report menu's reports through a name map. Administrator-only entries are
 * added when the menus are built and are checked again when chosen.
 */
#include "app/frmMain.h"

#include "app/MainBackground.h"
#include "application/ApplicationOpening.h"
#include "data/AuditedConnection.h"
#include "data/Clock.h"
#include "data/modRuvendo.h"
#include "security/frmAuditTrail.h"
#include "security/frmUserAccounts.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace kinmora {

namespace {

// The key in the action's data is what tlbarMain_ButtonClick dispatches on. The index only numbers
// the object names.
QToolButton* toolButton(QToolBar* bar, const QString& caption, const char* key, int index, const QIcon& icon)
{
    auto* action = new QAction(icon, caption, bar);
    action->setObjectName(QStringLiteral("Buttons(%1)").arg(index));
    action->setData(QLatin1String(key));
    auto* button = new QToolButton(bar);
    button->setObjectName(QStringLiteral("tlbarMain.Buttons(%1)").arg(index));
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->addWidget(button);
    return button;
}

} // namespace

frmMain::frmMain(WindowOpeners& openers, QWidget* parent)
    : QMainWindow(parent)
    , m_openers(openers)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Ruvendo Module"));
    m_mdi = new MainBackground(this);
    setCentralWidget(m_mdi);

    buildMenus();
    buildToolbar();
    buildStatusBar();

    // Centred on the screen when restored from maximized.
    if (QScreen* screen = QApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // The window takes four fifths of the available area in each direction. For example,
        // 1920×1040 gives 1536×832, centred by alignedRect.
        const QSize size(available.width() * 4 / 5, available.height() * 4 / 5);
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, available));
    }
}

QAction* frmMain::entry(QMenu* menu, const char* name, const QString& caption)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    return a;
}

QAction* frmMain::separator(QMenu* menu, const char* name)
{
    QAction* a = menu->addSeparator();
    a->setObjectName(QLatin1String(name));
    return a;
}

void frmMain::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MenuBar"));
    // Both the menu and its menu action carry the same object name.
    auto menu = [bar](const char* name, const QString& caption) {
        QMenu* m = bar->addMenu(caption);
        m->setObjectName(QLatin1String(name));
        m->menuAction()->setObjectName(QLatin1String(name));
        return m;
    };

    QMenu* file = menu("mnufile", QStringLiteral("File"));
    connect(entry(file, "mnuExit", QStringLiteral("&Exit")), &QAction::triggered, this, &frmMain::mnuExit_Click);

    QMenu* application = menu("mnuApplication", QStringLiteral("Application"));
    connect(entry(application, "mnuGenerateCard", QStringLiteral("Generate Card")), &QAction::triggered, this,
        &frmMain::mnuGenerateCard_Click);

    // The membership windows' opening operations, where a clerk looks for them.
    QMenu* membership = menu("mnuMembership", QStringLiteral("Membership"));
    connect(entry(membership, "mnuPrimaryApplication", QStringLiteral("Primary Member Application")),
        &QAction::triggered, this, &frmMain::OpenPrimaryApplication);
    connect(entry(membership, "mnuExtensionApplication", QStringLiteral("Extension Member Application")),
        &QAction::triggered, this, &frmMain::OpenExtensionApplication);
    connect(entry(membership, "mnuApplicationUpdate", QStringLiteral("Update Application")), &QAction::triggered, this,
        &frmMain::OpenApplicationUpdate);
    separator(membership, "mnuMembershipSeparator1");
    connect(entry(membership, "mnuNewRegistration", QStringLiteral("New Patient Registration")), &QAction::triggered,
        this, &frmMain::OpenNewRegistration);
    separator(membership, "mnuMembershipSeparator2");
    connect(entry(membership, "mnuUpgradeMembership", QStringLiteral("Upgrade Membership")), &QAction::triggered, this,
        &frmMain::OpenUpgradeMembership);
    connect(entry(membership, "mnuUpdateStatus", QStringLiteral("Update Status")), &QAction::triggered, this,
        &frmMain::OpenUpdateStatus);
    connect(entry(membership, "mnuRegisteredMembers", QStringLiteral("Registered Members")), &QAction::triggered, this,
        &frmMain::OpenRegisteredMembers);

    QMenu* report = menu("mnuReport", QStringLiteral("Report"));
    connect(entry(report, "mnuConfinementInfo", QStringLiteral("Confinement Info")), &QAction::triggered, this,
        &frmMain::mnuConfinementInfo_Click);
    // Entries with nothing behind them are shown greyed, so nobody takes them for broken.
    entry(report, "mnuRegisteredPatient", QStringLiteral("Registered Patient"))->setEnabled(false);
    separator(report, "mnuSeparator3");
    // The entry's object name is captured as a QString and passed to mnuReport_Click, so the
    // report opener receives names such as "mnuReportPrimaryMembers". The toolbar drop-down maps
    // its keys to these same names.
    const auto reportEntry = [this, report](const char* name, const QString& caption) {
        const QString menuName = QLatin1String(name);
        connect(
            entry(report, name, caption), &QAction::triggered, this, [this, menuName] { mnuReport_Click(menuName); });
    };
    reportEntry("mnuReportAllQualified", QStringLiteral("All Qualified Patient"));
    reportEntry("mnuReportPrimaryMembers", QStringLiteral("Primary Members"));
    reportEntry("mnuReportPrimaryWithExtension", QStringLiteral("Primary Members with Registered Extension"));
    reportEntry("mnuReportExtensionMembers", QStringLiteral("Extension Members"));
    separator(report, "mnuSeparator2");
    reportEntry("mnuReportInactiveMembers", QStringLiteral("Inactive Members"));
    entry(report, "mnuIssued", QStringLiteral("Issued Smart Card by Daily"))->setEnabled(false);
    separator(report, "mnuSeparator");
    reportEntry("mnuPatientCard", QStringLiteral("Patient Card Report"));

    QMenu* security = menu("mnuSecurity", QStringLiteral("Security"));
    entry(security, "mnublocking", QStringLiteral("Blocking Smart Card"))->setEnabled(false);

    // The accounts and the audit trail are for administrators only; others do not see them.
    const bool administrator = modRuvendo::CurrentUser && modRuvendo::CurrentUser->isAdministrator();
    if (administrator) {
        separator(security, "mnuSecuritySeparator1");
        connect(entry(security, "mnuUserAccounts", QStringLiteral("User Accounts")), &QAction::triggered, this,
            &frmMain::mnuUserAccounts_Click);
        QMenu* administration = menu("mnuAdministration", QStringLiteral("Administration"));
        connect(entry(administration, "mnuAuditTrail", QStringLiteral("Audit Trail")), &QAction::triggered, this,
            &frmMain::mnuAuditTrail_Click);
    }
}

void frmMain::mnuUserAccounts_Click()
{
    if (!modRuvendo::CurrentUser || !modRuvendo::CurrentUser->isAdministrator())
        return;
    frmUserAccounts window(modRuvendo::sqlconnection(), modRuvendo::CurrentUser->userid(), this);
    window.exec();
}

void frmMain::mnuAuditTrail_Click()
{
    if (!modRuvendo::CurrentUser || !modRuvendo::CurrentUser->isAdministrator())
        return;
    // Rows kept while another workstation held the lock are shown too, once it is free.
    if (auto* audited = dynamic_cast<AuditedConnection*>(&modRuvendo::sqlconnection()))
        audited->writeKeptRows(false);
    frmAuditTrail window(&modRuvendo::sqlconnection(), this);
    window.exec();
}

void frmMain::buildToolbar()
{
    m_tlbarMain = addToolBar(QStringLiteral("Toolbar"));
    m_tlbarMain->setObjectName(QStringLiteral("tlbarMain"));
    m_tlbarMain->setMovable(false);
    m_tlbarMain->setFloatable(false);
    m_tlbarMain->setIconSize(QSize(32, 32));
    // Disabling the toggle action stops the toolbar from being hidden through its context menu.
    m_tlbarMain->toggleViewAction()->setEnabled(false);

    QStyle* s = style();
    QToolButton* generate = toolButton(m_tlbarMain, QStringLiteral("Generate Card"), "GenerateCard", 1,
        s->standardIcon(QStyle::SP_FileDialogNewFolder));
    QToolButton* reportsButton = toolButton(
        m_tlbarMain, QStringLiteral("Reports"), "Reports", 2, s->standardIcon(QStyle::SP_FileDialogDetailedView));
    QToolButton* exit = toolButton(
        m_tlbarMain, QStringLiteral("Exit      "), "Exit", 3, s->standardIcon(QStyle::SP_DialogCloseButton));

    auto* reportsMenu = new QMenu(this);
    reportsMenu->setObjectName(QStringLiteral("ButtonMenus"));
    // "-" becomes a separator. Object names count every action already added, separators included,
    // so the first item is "ButtonMenus(1)" and the first separator is "ButtonMenus(2)".
    const auto item = [reportsMenu](const QString& text, const char* key) {
        QAction* a = text == QLatin1String("-") ? reportsMenu->addSeparator() : reportsMenu->addAction(text);
        a->setData(QLatin1String(key));
        a->setObjectName(QStringLiteral("ButtonMenus(%1)").arg(reportsMenu->actions().size()));
    };
    item(QStringLiteral("All Qualified Patients"), "AllQualifiedPatients");
    item(QStringLiteral("-"), "Separator1");
    item(QStringLiteral("Primary Members"), "PrimaryMembers");
    item(QStringLiteral("Extension Members"), "ExtensionMembers");
    item(QStringLiteral("Primary with Extension Members"), "PrimaryWithExtension");
    item(QStringLiteral("-"), "mnuSeparator3");
    item(QStringLiteral("Inactive Members"), "INactiveMembers");
    reportsButton->setMenu(reportsMenu);
    // In this popup mode the arrow opens the list, while the face of the button triggers its own
    // action.
    reportsButton->setPopupMode(QToolButton::MenuButtonPopup);

    for (QToolButton* b : { generate, reportsButton, exit }) {
        QAction* a = b->defaultAction();
        // Each button's own action is captured, so tlbarMain_ButtonClick can read its key from the
        // action's data.
        connect(a, &QAction::triggered, this, [this, a] { tlbarMain_ButtonClick(a); });
    }
    connect(reportsMenu, &QMenu::triggered, this, &frmMain::tlbarMain_ButtonMenuClick);
}

void frmMain::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(true);
    auto* text = new QLabel(bar);
    text->setObjectName(QStringLiteral("Panels(1)"));
    m_panelDate = new QLabel(bar);
    m_panelDate->setObjectName(QStringLiteral("Panels(2)"));
    m_panelTime = new QLabel(bar);
    m_panelTime->setObjectName(QStringLiteral("Panels(3)"));
    for (QLabel* l : { m_panelDate, m_panelTime }) {
        l->setAlignment(Qt::AlignCenter);
        l->setMinimumWidth(110);
        l->setFrameShape(QFrame::StyledPanel);
        l->setFrameShadow(QFrame::Sunken);
    }
    bar->addWidget(text, 1);
    bar->addPermanentWidget(m_panelDate);
    bar->addPermanentWidget(m_panelTime);

    m_clockTimer = new QTimer(this);
    m_clockTimer->setObjectName(QStringLiteral("StatusBar1.Clock"));
    // The clock ticks once a second, and refreshStatusBar is also called at once so the panels are
    // never blank for the first second.
    m_clockTimer->setInterval(1000);
    connect(m_clockTimer, &QTimer::timeout, this, &frmMain::refreshStatusBar);
    m_clockTimer->start();
    refreshStatusBar();
}

void frmMain::refreshStatusBar()
{
    const QDateTime now = Clock::now();
    m_panelDate->setText(now.toString(QStringLiteral("MM/dd/yyyy")));
    // The time shows without seconds in 12-hour form, for example "9:05 PM".
    m_panelTime->setText(now.toString(QStringLiteral("h:mm AP")));
}

void frmMain::openModal(const std::function<void(QWidget*)>& opener)
{
    // An unset opener is reported to the clerk rather than ignored.
    if (opener)
        opener(this);
    else
        notAvailableYet(this);
}

void frmMain::mnuExit_Click()
{
    close();
}

void frmMain::mnuGenerateCard_Click()
{
    if (!m_openers.masterSearch) {
        notAvailableYet(this);
        return;
    }
    // Unlike the update search, this request sets the card-number rule instead of picker.
    MasterSearchRequest request;
    request.returnColumn = 3;
    request.cardNumberRule = true;
    m_openers.masterSearch(this, request);
}

void frmMain::mnuConfinementInfo_Click()
{
    openModal(m_openers.confinementInfo);
}

void frmMain::mnuReport_Click(const QString& menuName)
{
    if (m_openers.report)
        m_openers.report(this, menuName);
    else
        notAvailableYet(this);
}

void frmMain::tlbarMain_ButtonClick(QAction* button)
{
    try {
        // A null action gives an empty key, which matches no branch.
        const QString key = button ? button->data().toString() : QString();
        if (key == QLatin1String("GenerateCard"))
            mnuGenerateCard_Click();
        else if (key == QLatin1String("Exit"))
            mnuExit_Click();
        // The face of "Reports" does nothing; its list is the drop-down.
    } catch (...) {
        // The toolbar drops its errors: the click simply ends.
    }
}

void frmMain::tlbarMain_ButtonMenuClick(QAction* buttonMenu)
{
    if (!buttonMenu)
        return;
    // The drop-down's report entries run the report of the Report menu with the same name. A report
    // that fails is not dropped like a toolbar click's error: the clerk must learn it did not run.
    static const QHash<QString, QString> reports = {
        { QStringLiteral("AllQualifiedPatients"), QStringLiteral("mnuReportAllQualified") },
        { QStringLiteral("PrimaryMembers"), QStringLiteral("mnuReportPrimaryMembers") },
        { QStringLiteral("ExtensionMembers"), QStringLiteral("mnuReportExtensionMembers") },
        { QStringLiteral("PrimaryWithExtension"), QStringLiteral("mnuReportPrimaryWithExtension") },
        { QStringLiteral("INactiveMembers"), QStringLiteral("mnuReportInactiveMembers") },
    };
    const QString key = buttonMenu->data().toString();
    // The lookup is exact, so a drop-down key maps only when spelled as in the table, for example
    // "INactiveMembers" to "mnuReportInactiveMembers".
    if (const auto it = reports.constFind(key); it != reports.constEnd()) {
        mnuReport_Click(it.value());
        return;
    }
    try {
        if (key == QLatin1String("GenerateCard"))
            mnuGenerateCard_Click();
    } catch (...) {
    }
}

void frmMain::OpenPrimaryApplication()
{
    // The primary and extension entries differ only in MemberType ("P" or "E"). Both clear
    // ApplicationMode before the same opener runs.
    modRuvendo::MemberType = QStringLiteral("P");
    modRuvendo::ApplicationMode.clear();
    openModal(m_openers.application);
}

void frmMain::OpenExtensionApplication()
{
    modRuvendo::MemberType = QStringLiteral("E");
    modRuvendo::ApplicationMode.clear();
    openModal(m_openers.application);
}

void frmMain::OpenApplicationUpdate()
{
    // Both openers are needed here, so the missing one is reported before anything is changed.
    if (!m_openers.masterSearch || !m_openers.application) {
        notAvailableYet(this);
        return;
    }
    modRuvendo::ApplicationMode = QStringLiteral("U");
    // The selection is cleared before the search. If it is still empty afterwards, no patient was
    // picked, and nothing is opened.
    modRuvendo::SelectedHospNum.clear();
    modRuvendo::MemberType.clear();
    MasterSearchRequest request;
    request.returnColumn = 3;
    // The patient is only picked here: the application window follows, not the card window.
    request.picker = true;
    m_openers.masterSearch(this, request);
    if (modRuvendo::SelectedHospNum.isEmpty())
        return;
    openApplicationUpdate(m_openers, this, modRuvendo::SelectedHospNum);
}

void frmMain::OpenRegisteredMembers()
{
    openModal(m_openers.registeredMembers);
}

void frmMain::OpenNewRegistration()
{
    openModal(m_openers.newRegistration);
}

void frmMain::OpenUpdateStatus()
{
    openModal(m_openers.updateStatus);
}

void frmMain::OpenUpgradeMembership()
{
    openModal(m_openers.upgradeMembership);
}

} // namespace kinmora
