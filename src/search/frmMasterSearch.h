#pragma once

#include "ui/PatientSearchWindow.h"
#include "ui/WindowOpeners.h"

#include <array>

class QGroupBox;
class QRadioButton;
class QTableView;

namespace kinmora {

class RecordsetModel;
class WindowKeyRule;

// Master Patient Search: finds a patient in the master patient file by name or hospital number and
// picks one. Choosing a row gives the patient a card number if he has none, leaves the hospital
// number in SelectedHospNum and, unless the window was opened as a picker, shows the card window;
// then the window closes.
class frmMasterSearch : public PatientSearchWindow
{
    Q_OBJECT
public:
    explicit frmMasterSearch(QWidget* parent = nullptr);

    // The one window that Generate Card and the pickers show, created on first use. Each opening
    // starts afresh (empty fields and grid, " New Health Card", SelectedHospNum empty).
    static frmMasterSearch* instance(QWidget* parent);
    // The window opener: sets the request's properties on the one window and shows it modally.
    static void open(QWidget* parent, const MasterSearchRequest& request);

    // Properties the opener sets before showing the window.
    void setReturnColumn(int column) { m_returnColumn = column; }
    void setLastName(const QString& v) { m_lastName = v; }
    void setFirstName(const QString& v) { m_firstName = v; }
    void setMiddleName(const QString& v) { m_middleName = v; }
    void setHospNumber(const QString& v) { m_hospNumber = v; }
    // A picker hands the patient back and closes without showing the card window.
    void setPicker(bool on) { m_picker = on; }
    bool picker() const { return m_picker; }

    // Back to the state of a fresh window, then the values handed in are written into the fields
    // (the hospital number brings its tab to the front).
    void Form_Load();

    // The controls, by their names.
    QRadioButton* optPrintOption(int index) const { return m_optPrintOption.at(index); }
    QTableView* gridPatients() const { return m_panel->grid(); }
    RecordsetModel* patientsModel() const { return m_panel->model(); }

    // The search statement for the fields as they stand.
    QString searchStatementText() const;

    void gridPatients_DblClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    // True when the rows found took the focus.
    bool search();
    void newSearch();
    void chooseRow();
    void giveCardNumber(const QString& hospNum);

    QGroupBox* m_frame1 = nullptr;
    std::array<QRadioButton*, 2> m_optPrintOption {};
    WindowKeyRule* m_keyRule = nullptr;

    int m_returnColumn = 0;
    QString m_lastName;
    QString m_firstName;
    QString m_middleName;
    QString m_hospNumber;
    bool m_picker = false;
    bool m_cardNumberRule = true;
};

} // namespace kinmora
