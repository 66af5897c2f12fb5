/*
 * Builds the first-run dialog that collects a starting data set, the hospital's name and address,
 * and a first user account, then passes them to the SignOnSession. The constructor stacks three
 * group boxes, and in account-only mode it hides the data and hospital boxes. Toggling the data
 * choice runs optData_Click, which keeps the hospital fields in step with the training choice. The
 * create button runs cmdOK_Click. It checks the account first and then, unless the dialog is
 * account-only, the hospital identity. It then calls addFirstAccount or createDatabase and accepts
 * the dialog on success; otherwise it shows the session's last error.
 */
#include "app/components/frmNewDatabase.h"

#include "data/Users.h"
#include "ui/DialogButtons.h"

#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kinmora {

frmNewDatabase::frmNewDatabase(SignOnSession& user, bool accountOnly, QWidget* parent)
    : QDialog(parent)
    , m_user(user)
    , m_accountOnly(accountOnly)
{
    setObjectName(QStringLiteral("frmNewDatabase"));
    setWindowTitle(accountOnly ? QStringLiteral("Kinmora - First User Account")
                               : QStringLiteral("Kinmora - New Hospital Database"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* layout = new QVBoxLayout(this);
    auto* where = new QLabel(
        QStringLiteral("Hospital database: %1").arg(QDir::toNativeSeparators(user.settings().databaseFile)), this);
    where->setWordWrap(true);
    layout->addWidget(where);

    // createDataFrame makes m_optEmpty, so the toggled connection further down can only be made
    // after this call.
    QGroupBox* fraData = createDataFrame();
    layout->addWidget(fraData);
    fraData->setVisible(!accountOnly);
    QGroupBox* fraHospital = createHospitalFrame();
    layout->addWidget(fraHospital);
    fraHospital->setVisible(!accountOnly);
    // Only the empty option is connected: both radio buttons share one parent, so they are
    // auto-exclusive, and checking training unchecks empty, which emits toggled(false). One
    // connection therefore catches both moves. It is made after createDataFrame has already
    // checked empty, so the initial state never fills the hospital fields.
    connect(m_optEmpty, &QRadioButton::toggled, this, &frmNewDatabase::optData_Click);
    layout->addWidget(createAccountFrame());

    m_lblMessage = new QLabel(this);
    m_lblMessage->setObjectName(QStringLiteral("lblMessage"));
    m_lblMessage->setWordWrap(true);
    m_lblMessage->setStyleSheet(QStringLiteral("color: #b00020;"));
    layout->addWidget(m_lblMessage);

    const OkCancelRow buttons
        = okCancelRow(this, accountOnly ? QStringLiteral("Create Account") : QStringLiteral("Create"));
    layout->addLayout(buttons.layout);
    // A fixed-size constraint makes the window fit its visible children, so the boxes hidden in
    // account-only mode leave no empty space.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Cancel simply rejects, and nothing is sent to the session.
    connect(buttons.ok, &QPushButton::clicked, this, &frmNewDatabase::cmdOK_Click);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    (accountOnly ? static_cast<QWidget*>(m_txtUserID) : m_optEmpty)->setFocus();
}

QGroupBox* frmNewDatabase::createDataFrame()
{
    auto* fraData = new QGroupBox(QStringLiteral("Start with"), this);
    fraData->setObjectName(QStringLiteral("fraData"));
    m_optEmpty = new QRadioButton(QStringLiteral("An &empty database"), fraData);
    m_optEmpty->setObjectName(QStringLiteral("optData(0)"));
    m_optTraining = new QRadioButton(QStringLiteral("The &training data set (1,000 fictional patients)"), fraData);
    m_optTraining->setObjectName(QStringLiteral("optData(1)"));
    // Empty is the default, so the hospital fields start blank and the clerk has to fill them in.
    m_optEmpty->setChecked(true);
    auto* dataLayout = new QVBoxLayout(fraData);
    dataLayout->addWidget(m_optEmpty);
    dataLayout->addWidget(m_optTraining);
    return fraData;
}

// The hospital's name and address head every card and report the database prints.
QGroupBox* frmNewDatabase::createHospitalFrame()
{
    auto* fraHospital = new QGroupBox(QStringLiteral("Hospital"), this);
    fraHospital->setObjectName(QStringLiteral("fraHospital"));
    m_txtHospitalName = new QLineEdit(fraHospital);
    m_txtHospitalName->setObjectName(QStringLiteral("txtHospitalName"));
    // The length caps bound what can be typed; cmdOK_Click later trims both values and requires
    // them to be non-empty.
    m_txtHospitalName->setMaxLength(100);
    m_txtHospitalName->setMinimumWidth(320);
    m_txtHospitalAddress = new QLineEdit(fraHospital);
    m_txtHospitalAddress->setObjectName(QStringLiteral("txtHospitalAddress"));
    m_txtHospitalAddress->setMaxLength(200);
    auto* hospitalForm = new QFormLayout(fraHospital);
    hospitalForm->addRow(QStringLiteral("&Hospital name:"), m_txtHospitalName);
    hospitalForm->addRow(QStringLiteral("A&ddress:"), m_txtHospitalAddress);
    return fraHospital;
}

QGroupBox* frmNewDatabase::createAccountFrame()
{
    auto* fraAccount = new QGroupBox(QStringLiteral("First user account"), this);
    fraAccount->setObjectName(QStringLiteral("fraAccount"));
    // Each account field is a line edit parented to the frame, with its object name and a
    // per-field length cap.
    auto lineEdit = [fraAccount](const char* name, int maxLength) {
        auto* e = new QLineEdit(fraAccount);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(maxLength);
        return e;
    };
    m_txtUserID = lineEdit("txtNewUserID", 64);
    m_txtName = lineEdit("txtNewName", 100);
    m_txtEmployeeCode = lineEdit("txtNewEmployeeCode", 20);
    m_txtPassword = lineEdit("txtNewPassword", 128);
    m_txtPasswordAgain = lineEdit("txtNewPasswordAgain", 128);
    // Both password fields echo as dots, tell input methods to keep the text hidden and out of
    // prediction, and offer no right-click menu.
    for (QLineEdit* e : { m_txtPassword, m_txtPasswordAgain }) {
        e->setEchoMode(QLineEdit::Password);
        e->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
        e->setContextMenuPolicy(Qt::NoContextMenu);
    }
    auto* form = new QFormLayout(fraAccount);
    form->addRow(QStringLiteral("&User ID:"), m_txtUserID);
    form->addRow(QStringLiteral("&Name:"), m_txtName);
    form->addRow(QStringLiteral("Employee &code:"), m_txtEmployeeCode);
    form->addRow(QStringLiteral("&Password:"), m_txtPassword);
    form->addRow(QStringLiteral("&Again:"), m_txtPasswordAgain);
    // The rule text sits in a row with no label, so it lines up under the fields.
    auto* hint = new QLabel(users::passwordRule(), fraAccount);
    hint->setWordWrap(true);
    form->addRow(QString(), hint);
    return fraAccount;
}

void frmNewDatabase::optData_Click()
{
    const QString trainingName = QString::fromLatin1(HospitalSetup::TrainingHospitalName);
    const QString trainingAddress = QString::fromLatin1(HospitalSetup::TrainingHospitalAddress);
    const bool training = m_optTraining->isChecked();
    for (const auto& [box, value] :
        { std::pair { m_txtHospitalName, trainingName }, std::pair { m_txtHospitalAddress, trainingAddress } }) {
        // Filling tests the trimmed text for emptiness, but clearing needs an exact match.
        // Example: choosing training with the name blank (or only spaces) fills in the training
        // name. Switching back clears it only if it is still unedited; any typed change keeps it.
        // The address box follows the same rule on its own.
        if (training && box->text().trimmed().isEmpty())
            box->setText(value);
        else if (!training && box->text() == value)
            box->clear();
    }
}

void frmNewDatabase::cmdOK_Click()
{
    // The account fields are read untrimmed; SignOnSession::checkFirstAccount decides what counts
    // as valid and returns an empty string when nothing is wrong.
    const FirstAccount account { m_txtUserID->text(), m_txtName->text(), m_txtEmployeeCode->text(),
        m_txtPassword->text(), m_txtPasswordAgain->text() };
    // The account is checked before the hospital fields, so an account problem is reported first,
    // even in full-creation mode.
    const QString problem = SignOnSession::checkFirstAccount(account);
    if (!problem.isEmpty()) {
        m_lblMessage->setText(problem);
        return;
    }
    const HospitalIdentity hospital { m_txtHospitalName->text().trimmed(), m_txtHospitalAddress->text().trimmed() };
    // The hospital identity is required only when a new database is being created. Focus goes to
    // the name when it is empty, and to the address otherwise.
    if (!m_accountOnly && (hospital.name.isEmpty() || hospital.address.isEmpty())) {
        m_lblMessage->setText(
            QStringLiteral("Enter the hospital's name and address: they head every card and report."));
        (hospital.name.isEmpty() ? m_txtHospitalName : m_txtHospitalAddress)->setFocus();
        return;
    }
    bool ok = false;
    {
        m_lblMessage->setText(m_accountOnly ? QStringLiteral("Creating the account...")
                                            : QStringLiteral("Creating the hospital database..."));
        // repaint draws the label at once, because the blocking call that follows does not return
        // to the event loop until it finishes.
        m_lblMessage->repaint();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ok = m_accountOnly ? m_user.addFirstAccount(account)
                           : m_user.createDatabase(account, m_optTraining->isChecked(), hospital);
        QApplication::restoreOverrideCursor();
    }
    // The password fields are emptied whether or not creation succeeded, so a failure means the
    // password must be typed again.
    m_txtPassword->clear();
    m_txtPasswordAgain->clear();
    if (ok) {
        accept();
        return;
    }
    // On failure the dialog stays open and shows the session's own error text in place of the
    // progress message.
    m_lblMessage->setText(m_user.LastError());
}

} // namespace kinmora
