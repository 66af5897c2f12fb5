/*
 * Runs the sign-on dialog. The constructor builds the user ID and password fields and a frame with
 * three database choices, each with its own settings box. It then arranges the window, sets the
 * tab order, wires the signals and loads the saved settings into the controls. cmdOK_Click copies
 * the form back into the session with readSettings. For an embedded file that does not exist it
 * offers the first-run dialog, and it refuses an embedded database with no accounts. Otherwise it
 * calls signOn under a progress dialog. Failures are counted in m_failed. Reaching
 * SignOnSession::MaximumAttempts rejects the dialog, and reject hands the last failure reason to
 * the session through giveUp.
 */
#include "app/components/frmSignOn.h"

#include "app/components/SignOnSession.h"
#include "app/components/frmNewDatabase.h"
#include "data/DbError.h"
#include "ui/BusyWait.h"
#include "ui/DialogButtons.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/StatementProgressDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <iterator>

namespace kinmora {

frmSignOn::frmSignOn(SignOnSession& user, QWidget* parent)
    : QDialog(parent)
    , m_user(user)
{
    setObjectName(QStringLiteral("frmSignOn"));
    setWindowTitle(QStringLiteral("Kinmora - Sign On"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // The order matters. setTabOrders needs m_cmdOK and m_cmdCancel, which arrangeWindow creates.
    // connectControls runs before showSettings, so loading the settings already drives the toggled
    // and textChanged slots.
    QFormLayout* fields = createSignOnFields();
    QGroupBox* database = createDatabaseFrame();
    arrangeWindow(fields, database);
    setTabOrders();
    connectControls();
    showSettings();
    m_txtUserID->setFocus();
}

QFormLayout* frmSignOn::createSignOnFields()
{
    m_txtUserID = new QLineEdit(this);
    m_txtUserID->setObjectName(QStringLiteral("txtUserID"));
    m_txtUserID->setMaxLength(64);
    // Key presses in the user ID reach eventFilter below before the line edit handles them.
    m_txtUserID->installEventFilter(this);
    m_txtPassword = new QLineEdit(this);
    m_txtPassword->setObjectName(QStringLiteral("txtPassword"));
    // The password field hides its text, keeps it out of input-method prediction and has no
    // right-click menu.
    m_txtPassword->setEchoMode(QLineEdit::Password);
    m_txtPassword->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    m_txtPassword->setContextMenuPolicy(Qt::NoContextMenu);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&User ID:"), m_txtUserID);
    form->addRow(QStringLiteral("&Password:"), m_txtPassword);
    return form;
}

// The three roads to the hospital database, each with its own box of settings under its button.
QGroupBox* frmSignOn::createDatabaseFrame()
{
    auto* fraDatabase = new QGroupBox(QStringLiteral("Hospital database"), this);
    fraDatabase->setObjectName(QStringLiteral("fraDatabase"));
    m_optEmbedded = new QRadioButton(QStringLiteral("&Embedded database (a file on this computer)"), fraDatabase);
    m_optEmbedded->setObjectName(QStringLiteral("optDatabase(0)"));
    // The three radio buttons share fraDatabase as parent, so they are auto-exclusive.
    m_optServer
        = new QRadioButton(QStringLiteral("&SQL Server (the user ID and password are the SQL login)"), fraDatabase);
    m_optServer->setObjectName(QStringLiteral("optDatabase(1)"));
    m_optPostgres = new QRadioButton(
        QStringLiteral("Post&greSQL server (the user ID and password are the server's login)"), fraDatabase);
    m_optPostgres->setObjectName(QStringLiteral("optDatabase(2)"));

    // Each settings box is placed under its button, and optDatabase_Click enables only the box of
    // the checked choice.
    m_embeddedBox = createEmbeddedBox(fraDatabase);
    m_serverBox = createSqlServerBox(fraDatabase);
    m_postgresBox = createPostgresBox(fraDatabase);

    auto* dbLayout = new QVBoxLayout(fraDatabase);
    dbLayout->addWidget(m_optEmbedded);
    dbLayout->addWidget(m_embeddedBox);
    dbLayout->addWidget(m_optServer);
    dbLayout->addWidget(m_serverBox);
    dbLayout->addWidget(m_optPostgres);
    dbLayout->addWidget(m_postgresBox);
    return fraDatabase;
}

QWidget* frmSignOn::createEmbeddedBox(QWidget* parent)
{
    auto* box = new QWidget(parent);
    m_txtDatabaseFile = new QLineEdit(box);
    m_txtDatabaseFile->setObjectName(QStringLiteral("txtDatabaseFile"));
    m_txtDatabaseFile->setMinimumWidth(300);
    m_cmdBrowse = new QPushButton(QStringLiteral("..."), box);
    m_cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    // With auto-default off, focusing Browse or New Database never makes it the button that Enter
    // presses.
    m_cmdBrowse->setAutoDefault(false);
    m_cmdBrowse->setFixedWidth(32);
    m_cmdCreate = new QPushButton(QStringLiteral("&New Database..."), box);
    m_cmdCreate->setObjectName(QStringLiteral("cmdCreate"));
    m_cmdCreate->setAutoDefault(false);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_txtDatabaseFile, 1);
    fileRow->addWidget(m_cmdBrowse);
    auto* embeddedForm = new QFormLayout(box);
    // The 18-pixel left margin indents each settings box under its radio button.
    embeddedForm->setContentsMargins(18, 0, 0, 0);
    auto* fileLabel = new QLabel(QStringLiteral("&File:"), box);
    fileLabel->setBuddy(m_txtDatabaseFile);
    embeddedForm->addRow(fileLabel, fileRow);
    embeddedForm->addRow(QString(), m_cmdCreate);
    return box;
}

QWidget* frmSignOn::createSqlServerBox(QWidget* parent)
{
    auto* box = new QWidget(parent);
    m_txtServer = new QLineEdit(box);
    m_txtServer->setObjectName(QStringLiteral("txtServer"));
    m_txtDatabaseName = new QLineEdit(box);
    m_txtDatabaseName->setObjectName(QStringLiteral("txtDatabaseName"));
    auto* serverForm = new QFormLayout(box);
    serverForm->setContentsMargins(18, 0, 0, 0);
    serverForm->addRow(QStringLiteral("Se&rver:"), m_txtServer);
    serverForm->addRow(QStringLiteral("&Database:"), m_txtDatabaseName);
    return box;
}

QWidget* frmSignOn::createPostgresBox(QWidget* parent)
{
    auto* box = new QWidget(parent);
    m_txtPgHost = new QLineEdit(box);
    m_txtPgHost->setObjectName(QStringLiteral("txtPgHost"));
    m_txtPgPort = new QLineEdit(box);
    m_txtPgPort->setObjectName(QStringLiteral("txtPgPort"));
    // The validator accepts only 1 to 65535, and the five-character cap matches it. An empty field
    // reads as 0, and readSettings replaces 0 with DefaultPgPort.
    m_txtPgPort->setValidator(new QIntValidator(1, 65535, m_txtPgPort));
    m_txtPgPort->setMaxLength(5);
    m_txtPgPort->setFixedWidth(70);
    m_txtPgDatabase = new QLineEdit(box);
    m_txtPgDatabase->setObjectName(QStringLiteral("txtPgDatabase"));
    auto* hostRow = new QHBoxLayout;
    hostRow->addWidget(m_txtPgHost, 1);
    auto* portLabel = new QLabel(QStringLiteral("Por&t:"), box);
    portLabel->setBuddy(m_txtPgPort);
    hostRow->addWidget(portLabel);
    hostRow->addWidget(m_txtPgPort);
    auto* postgresForm = new QFormLayout(box);
    postgresForm->setContentsMargins(18, 0, 0, 0);
    auto* hostLabel = new QLabel(QStringLiteral("&Host:"), box);
    hostLabel->setBuddy(m_txtPgHost);
    postgresForm->addRow(hostLabel, hostRow);
    postgresForm->addRow(QStringLiteral("Data&base:"), m_txtPgDatabase);
    return box;
}

void frmSignOn::arrangeWindow(QFormLayout* fields, QGroupBox* database)
{
    auto* heading = new QLabel(QStringLiteral("<b>Sign on to Kinmora</b>"), this);

    m_lblMessage = new QLabel(this);
    m_lblMessage->setObjectName(QStringLiteral("lblMessage"));
    m_lblMessage->setWordWrap(true);
    m_lblMessage->setStyleSheet(QStringLiteral("color: #b00020;"));

    // The OK and Cancel buttons are kept as members because setTabOrders and connectControls both
    // need them.
    const OkCancelRow buttons = okCancelRow(this, QStringLiteral("Sign On"));
    m_cmdOK = buttons.ok;
    m_cmdCancel = buttons.cancel;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(fields);
    layout->addWidget(database);
    layout->addWidget(m_lblMessage);
    layout->addLayout(buttons.layout);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void frmSignOn::setTabOrders()
{
    // Each neighbouring pair is chained with setTabOrder, so the 15 widgets take 14 calls,
    // starting from index 1.
    QWidget* const order[] = { m_txtUserID, m_txtPassword, m_optEmbedded, m_txtDatabaseFile, m_cmdBrowse, m_cmdCreate,
        m_optServer, m_txtServer, m_txtDatabaseName, m_optPostgres, m_txtPgHost, m_txtPgPort, m_txtPgDatabase, m_cmdOK,
        m_cmdCancel };
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void frmSignOn::connectControls()
{
    connect(m_cmdOK, &QPushButton::clicked, this, &frmSignOn::cmdOK_Click);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmSignOn::cmdCancel_Click);
    connect(m_cmdBrowse, &QPushButton::clicked, this, &frmSignOn::cmdBrowse_Click);
    connect(m_cmdCreate, &QPushButton::clicked, this, &frmSignOn::cmdCreate_Click);
    // One click in the exclusive group emits toggled on two buttons, one turning off and one on.
    // optDatabase_Click only reapplies the current state, so the second call changes nothing.
    for (QRadioButton* road : { m_optEmbedded, m_optServer, m_optPostgres })
        connect(road, &QRadioButton::toggled, this, &frmSignOn::optDatabase_Click);
    // The missing-database note is re-evaluated on every keystroke in the file box and whenever
    // the embedded choice turns on or off.
    connect(m_optEmbedded, &QRadioButton::toggled, this, &frmSignOn::showMissingDatabase);
    connect(m_txtDatabaseFile, &QLineEdit::textChanged, this, &frmSignOn::showMissingDatabase);
}

// The road and its settings as the last sign-on left them.
void frmSignOn::showSettings()
{
    const SignOnSettings s = m_user.settings();
    m_txtDatabaseFile->setText(QDir::toNativeSeparators(s.databaseFile));
    m_txtServer->setText(s.server);
    m_txtDatabaseName->setText(s.database);
    m_txtPgHost->setText(s.pgHost);
    // The port is shown as a number, so a stored value always appears as digits.
    m_txtPgPort->setText(QString::number(s.pgPort));
    m_txtPgDatabase->setText(s.pgDatabase);
    switch (s.backend) {
    case SignOnSettings::Backend::Server:
        m_optServer->setChecked(true);
        break;
    case SignOnSettings::Backend::Postgres:
        m_optPostgres->setChecked(true);
        break;
    case SignOnSettings::Backend::Embedded:
        m_optEmbedded->setChecked(true);
        break;
    }
    // Both are applied directly, so the boxes and the note match the loaded settings without
    // depending on any toggled signal having fired.
    optDatabase_Click();
    showMissingDatabase();
}

// The note follows the file box: once a file that exists is typed or chosen, it goes.
void frmSignOn::showMissingDatabase()
{
    static const QString missing
        = QStringLiteral("The hospital database does not exist yet. Choose New Database... to create it.");
    // The path is compared in the same trimmed, forward-slash form that readSettings stores. An
    // empty field counts as missing, so the note shows while the embedded choice is checked.
    const QString file = QDir::fromNativeSeparators(m_txtDatabaseFile->text().trimmed());
    // The clearing branch matches this exact text, so leaving the embedded choice or naming an
    // existing file removes only this note. Other messages, such as an attempts count, stay.
    if (m_optEmbedded->isChecked() && !QFileInfo::exists(file))
        m_lblMessage->setText(missing);
    else if (m_lblMessage->text() == missing)
        m_lblMessage->clear();
}

bool frmSignOn::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_txtUserID && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Both the main Return key and the keypad Enter key count, but only without modifiers and
        // only while the password is empty. Returning true swallows the press, so the default Sign
        // On button does not fire. Once a password is typed, Enter passes through and signs on.
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && key->modifiers() == Qt::NoModifier && m_txtPassword->text().isEmpty()) {
            m_txtPassword->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmSignOn::optDatabase_Click()
{
    // Disabling a box also disables every field and button inside it.
    m_embeddedBox->setEnabled(m_optEmbedded->isChecked());
    m_serverBox->setEnabled(m_optServer->isChecked());
    m_postgresBox->setEnabled(m_optPostgres->isChecked());
}

void frmSignOn::readSettings()
{
    // Starting from the session's current settings keeps any values this form does not show.
    // Embedded is the fallback when neither server button is checked.
    SignOnSettings s = m_user.settings();
    s.backend = m_optServer->isChecked() ? SignOnSettings::Backend::Server
        : m_optPostgres->isChecked()     ? SignOnSettings::Backend::Postgres
                                         : SignOnSettings::Backend::Embedded;
    s.databaseFile = QDir::fromNativeSeparators(m_txtDatabaseFile->text().trimmed());
    s.server = m_txtServer->text().trimmed();
    s.database = m_txtDatabaseName->text().trimmed();
    s.pgHost = m_txtPgHost->text().trimmed();
    // An empty port field gives 0 from toInt, which falls back to DefaultPgPort.
    const int port = m_txtPgPort->text().toInt();
    s.pgPort = port > 0 ? port : SignOnSettings::DefaultPgPort;
    s.pgDatabase = m_txtPgDatabase->text().trimmed();
    m_user.setSettings(s);
}

void frmSignOn::cmdOK_Click()
{
    readSettings();
    const SignOnSettings s = m_user.settings();
    // Both embedded checks are skipped when the file path is empty, so the attempt goes straight
    // to signOn.
    if (s.backend == SignOnSettings::Backend::Embedded && !s.databaseFile.isEmpty()
        && !m_user.embeddedDatabaseExists()) {
        // The dialog is accepted only if the first-run dialog created the database and left the
        // session connected. Declining leaves the sign-on window open.
        if (offerFirstRun())
            accept();
        return;
    }
    if (s.backend == SignOnSettings::Backend::Embedded && !s.databaseFile.isEmpty()
        && !m_user.embeddedDatabaseHasUsers()) {
        // Only the administrator adds accounts to a database that has none.
        m_lblMessage->setText(SignOnSession::noAccountsMessage(s.databaseFile));
        return;
    }
    bool signedOn = false;
    {
        // The progress dialog lives only for this block. The statement watch is cleared before the
        // dialog is destroyed, so the session never keeps a watcher that has already gone.
        StatementProgressDialog progress(this, busy::WaitingText);
        m_user.setStatementWatch(progress.watcher());
        signedOn = m_user.signOn(m_txtUserID->text(), m_txtPassword->text());
        m_user.setStatementWatch({});
    }
    if (signedOn) {
        // The password is cleared before accepting, so it does not stay in the dialog.
        m_txtPassword->clear();
        accept();
        return;
    }
    // A busy database (or a time-out, or a missing procedure) is no failed attempt: the clerk tries
    // again with what he typed.
    if (busy::isAnswer(m_user.lastErrorNumber())) {
        // The typed password stays, and m_failed is not increased, so a busy answer never uses up
        // an attempt.
        m_lblMessage->setText(busy::message(DbError(m_user.lastErrorNumber(), m_user.LastError())));
        return;
    }
    // Only failures that are not busy answers reach the attempt counter.
    failed(m_user.LastError());
}

void frmSignOn::failed(const QString& reason)
{
    // The reason is remembered, so reject can hand the session the reason for the last failure.
    ++m_failed;
    m_lastFailure = reason;
    m_txtPassword->clear();
    if (m_failed >= SignOnSession::MaximumAttempts) {
        reject();
        return;
    }
    // For example, with a maximum of 3, the first failure shows the reason and "2 more attempts.",
    // and the second shows "1 more attempt." The third rejects the dialog.
    const int left = SignOnSession::MaximumAttempts - m_failed;
    m_lblMessage->setText(QStringLiteral("%1 %2 more attempt%3.").arg(reason).arg(left).arg(left == 1 ? "" : "s"));
    m_txtPassword->setFocus();
}

bool frmSignOn::offerFirstRun()
{
    // The existence check is repeated here. An existing file means only the first account is
    // missing, and that flag becomes the new dialog's accountOnly argument.
    const bool exists = m_user.embeddedDatabaseExists();
    const QString file = QDir::toNativeSeparators(m_user.settings().databaseFile);
    const QString question = exists
        ? QStringLiteral("The hospital database %1 has no user accounts yet.\n\nDo you want to create the first "
                         "account now?")
              .arg(file)
        : QStringLiteral("The hospital database %1 does not exist.\n\nDo you want to create it now?").arg(file);
    if (MessageBox::show(question, MessageBox::Icon::Question, MessageBox::Buttons::YesNo,
            QString::fromLatin1(MessageBox::AppTitle), this)
        != MessageBox::Answer::Yes)
        return false;
    frmNewDatabase dialog(m_user, exists, this);
    // Both conditions are needed: the dialog must be accepted and the session must be connected
    // before the caller accepts the sign-on.
    return dialog.exec() == QDialog::Accepted && m_user.Connected();
}

void frmSignOn::cmdCreate_Click()
{
    // readSettings first stores the typed file path in the session, which the checks below read
    // back. Checking the embedded choice also enables its box.
    readSettings();
    m_optEmbedded->setChecked(true);
    if (m_user.settings().databaseFile.isEmpty()) {
        m_lblMessage->setText(QStringLiteral("Choose where the hospital database is to be kept."));
        m_txtDatabaseFile->setFocus();
        return;
    }
    const bool exists = m_user.embeddedDatabaseExists();
    // An existing file never opens the dialog. With accounts it is reported as already existing;
    // without accounts the session's no-accounts message is shown.
    if (exists) {
        m_lblMessage->setText(m_user.embeddedDatabaseHasUsers()
                ? QStringLiteral("The hospital database %1 already exists.")
                      .arg(QDir::toNativeSeparators(m_user.settings().databaseFile))
                : SignOnSession::noAccountsMessage(m_user.settings().databaseFile));
        return;
    }
    // Here exists is always false, so the dialog runs in full-creation mode.
    frmNewDatabase dialog(m_user, exists, this);
    if (dialog.exec() == QDialog::Accepted && m_user.Connected())
        accept();
}

void frmSignOn::cmdBrowse_Click()
{
    // A save dialog is used so that a new file name can be typed. It starts from the current
    // field, converted to forward slashes.
    const QString file = FileDialog::getSaveFileName(this,
        { QStringLiteral("Hospital Database"), QDir::fromNativeSeparators(m_txtDatabaseFile->text()),
            QStringLiteral("Hospital databases (*.db);;All files (*)"), false });
    // An empty result means the dialog was cancelled, and the field keeps its old path.
    if (!file.isEmpty())
        m_txtDatabaseFile->setText(QDir::toNativeSeparators(file));
}

void frmSignOn::cmdCancel_Click()
{
    reject();
}

void frmSignOn::reject()
{
    // The start-up message shows the last failed attempt's reason (nothing when none failed).
    m_user.giveUp(m_lastFailure);
    // The session is told first, then the base class closes the dialog with the Rejected result.
    // This happens for Esc and the close box as well as Cancel.
    QDialog::reject();
}

} // namespace kinmora
