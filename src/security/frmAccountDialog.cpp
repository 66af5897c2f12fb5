/*
 * Builds an add-account or reset-password form and keeps it open until its entries pass the checks
 * in cmdOK_Click. Add mode shows the user ID, name, employee code, administrator box and both
 * password fields; reset mode shows only the two password fields. Once exec() returns Accepted,
 * the caller reads user() and password(). Nothing here writes to a database.
 */
#include "security/frmAccountDialog.h"

#include "ui/DialogButtons.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kinmora {

frmAccountDialog::frmAccountDialog(Mode mode, const QString& userId, QWidget* parent)
    : QDialog(parent)
    , m_mode(mode)
    , m_userId(userId)
{
    setObjectName(QStringLiteral("frmAccountDialog"));
    setWindowTitle(
        mode == Mode::Add ? QStringLiteral("Add User Account") : QStringLiteral("Reset Password of %1").arg(userId));
    auto* form = new QFormLayout;
    auto line = [this](const char* name, int maxLength) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(maxLength);
        return e;
    };
    // The account fields exist only in Add mode. In reset mode their pointers stay null, which is
    // why user() returns early for that mode.
    if (mode == Mode::Add) {
        m_txtUserID = line("txtUserID", 30);
        m_txtName = line("txtName", 60);
        m_txtEmployeeCode = line("txtEmployeeCode", 20);
        m_chkAdmin = new QCheckBox(QStringLiteral("Manages user accounts and reads the audit trail"), this);
        m_chkAdmin->setObjectName(QStringLiteral("chkAdmin"));
        form->addRow(QStringLiteral("User ID:"), m_txtUserID);
        form->addRow(QStringLiteral("Name:"), m_txtName);
        form->addRow(QStringLiteral("Employee code:"), m_txtEmployeeCode);
        form->addRow(QStringLiteral("Administrator:"), m_chkAdmin);
    }
    m_txtPassword = line("txtPassword", 128);
    m_txtPassword->setEchoMode(QLineEdit::Password);
    m_txtPasswordAgain = line("txtPasswordAgain", 128);
    m_txtPasswordAgain->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Password:"), m_txtPassword);
    form->addRow(QStringLiteral("Password again:"), m_txtPasswordAgain);

    // The label first shows the password rule, then shows the first problem that cmdOK_Click
    // finds.
    m_lblMessage = new QLabel(users::passwordRule(), this);
    m_lblMessage->setObjectName(QStringLiteral("lblMessage"));
    m_lblMessage->setWordWrap(true);

    const OkCancelRow buttons = okCancelRow(this, QStringLiteral("OK"));
    connect(buttons.ok, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_lblMessage);
    layout->addLayout(buttons.layout);
    setMinimumWidth(420);
}

users::User frmAccountDialog::user() const
{
    // Reset mode has no account fields to read, so it returns an empty User and never touches the
    // null pointers.
    if (m_mode != Mode::Add)
        return {};
    return { m_txtUserID->text().trimmed(), m_txtName->text().trimmed(), m_txtEmployeeCode->text().trimmed(),
        m_chkAdmin->isChecked() };
}

QString frmAccountDialog::password() const
{
    // The password is not trimmed, unlike the account fields, so leading and trailing spaces
    // count.
    return m_txtPassword->text();
}

void frmAccountDialog::cmdOK_Click()
{
    QString problem;
    const users::User u = user();
    // The checks run in order and only the first problem is shown: missing account fields, then
    // the password rule, then the mismatch. In Add mode the password is judged against the typed
    // user ID; in reset mode, against the account being reset.
    if (m_mode == Mode::Add && (u.userId.isEmpty() || u.name.isEmpty() || u.employeeCode.isEmpty()))
        problem = QStringLiteral("Enter a user ID, a name and an employee code.");
    else if (const QString weak
             = users::passwordProblem(m_txtPassword->text(), m_mode == Mode::Add ? u.userId : m_userId);
             !weak.isEmpty())
        problem = weak;
    else if (m_txtPassword->text() != m_txtPasswordAgain->text())
        problem = QStringLiteral("The two passwords do not match.");
    // On a problem the repeat field is cleared and the dialog stays open, so the password must be
    // typed twice again.
    if (!problem.isEmpty()) {
        m_lblMessage->setText(problem);
        m_txtPasswordAgain->clear();
        return;
    }
    accept();
}

} // namespace kinmora
