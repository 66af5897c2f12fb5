#pragma once

#include "app/components/SignOnSession.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace kinmora {

// First run: creates the embedded hospital database (empty or with the training data set) and its
// first user account, then signs that account on. With accountOnly it only adds the first account
// to an existing database that has none.
class frmNewDatabase : public QDialog
{
    Q_OBJECT
public:
    frmNewDatabase(SignOnSession& user, bool accountOnly, QWidget* parent = nullptr);

public slots:
    void cmdOK_Click();

private slots:
    // The training data set belongs to its fictional hospital: choosing it fills in that
    // hospital's name and address where nothing was typed; going back to an empty database
    // takes them out again.
    void optData_Click();

private:
    // The steps that build the window, in order.
    QGroupBox* createDataFrame();
    QGroupBox* createHospitalFrame();
    QGroupBox* createAccountFrame();

    SignOnSession& m_user;
    bool m_accountOnly;
    QRadioButton* m_optEmpty;
    QRadioButton* m_optTraining;
    QLineEdit* m_txtHospitalName;
    QLineEdit* m_txtHospitalAddress;
    QLineEdit* m_txtUserID;
    QLineEdit* m_txtName;
    QLineEdit* m_txtEmployeeCode;
    QLineEdit* m_txtPassword;
    QLineEdit* m_txtPasswordAgain;
    QLabel* m_lblMessage;
};

} // namespace kinmora
