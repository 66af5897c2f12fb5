#pragma once

#include "data/Users.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace kinmora {

// Adds an account, or sets a new password for one (then only the two password fields show).
// The administrator's entries are checked by the account rules before the dialog closes.
class frmAccountDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { Add, ResetPassword };
    frmAccountDialog(Mode mode, const QString& userId, QWidget* parent = nullptr);

    users::User user() const;
    QString password() const;

private:
    void cmdOK_Click();

    Mode m_mode;
    QString m_userId; // the account whose password is reset
    QLineEdit* m_txtUserID = nullptr;
    QLineEdit* m_txtName = nullptr;
    QLineEdit* m_txtEmployeeCode = nullptr;
    QCheckBox* m_chkAdmin = nullptr;
    QLineEdit* m_txtPassword = nullptr;
    QLineEdit* m_txtPasswordAgain = nullptr;
    QLabel* m_lblMessage = nullptr;
};

} // namespace kinmora
