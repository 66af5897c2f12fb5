#pragma once

#include "registration/PatientRegistration.h"

#include <QDialog>
#include <memory>
#include <span>

class QComboBox;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kinmora {

class ControlSet;
class FocusValidation;
class MaskedDateBox;
class WindowKeyRule;
struct ControlDef;

// New Registration: a patient who is not yet in the master patient file gets a new hospital
// number. The window checks the required fields, warns of patients who may be the same person,
// refuses the same names with the same birth date, registers and reports the new number. It closes
// after a registration or on Cancel (or its close box); Esc does nothing, so a stray key never
// throws away a typed registration.
class frmNewRegistration : public QDialog
{
    Q_OBJECT
public:
    explicit frmNewRegistration(QWidget* parent = nullptr);
    ~frmNewRegistration() override;

    // The window opener (Membership > New Patient Registration): a fresh window, shown modally.
    static void open(QWidget* parent);
    // The controls of the window, as data (the test walks the same table).
    static std::span<const ControlDef> controlTable();

    void Form_Load();
    void cmdRegister_Click();
    void cmdCancel_Click();
    bool ValidateEntries();
    void cmdSearch_Click(int index);

    // What the controls hold, as the statements send it.
    NewPatient typedPatient() const;

    const ControlSet& controls() const { return *m_controls; }
    QLineEdit* txtPatientName(int index) const;
    MaskedDateBox* txtBirthDate() const;
    QLineEdit* txtAge() const;
    QRadioButton* optSex(int index) const;
    QLineEdit* txtHospNum() const;
    QLineEdit* txtPersonal(int index) const;
    QComboBox* cboCivilStatus() const;
    QLineEdit* txtZipcode() const;
    QLineEdit* txtNationality() const;
    QLineEdit* txtReligion() const;
    QPushButton* cmdSearch(int index) const;
    QLineEdit* txtNotify(int index) const;
    QPushButton* cmdRegister() const;
    QPushButton* cmdCancel() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();

    std::unique_ptr<ControlSet> m_controls;
    WindowKeyRule* m_keyRule = nullptr;
    FocusValidation* m_validation = nullptr;
};

} // namespace kinmora
