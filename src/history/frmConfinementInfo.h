#pragma once

#include <QDialog>
#include <QString>
#include <memory>

class QKeyEvent;
class QLineEdit;
class QPushButton;

namespace kinmora {

class ControlSet;
class ServiceHistoryGrids;
class WindowKeyRule;

// In and Out-Patient Services: any patient of the master patient file, found through the master
// patient search as a picker, with his confinements, outpatient services and their total. The
// clerk may look up as many patients as he likes; each opening starts empty.
class frmConfinementInfo : public QDialog
{
    Q_OBJECT
public:
    explicit frmConfinementInfo(QWidget* parent = nullptr);
    ~frmConfinementInfo() override;

    // The window opener (Report > Confinement Info): a fresh window, shown modally.
    static void open(QWidget* parent);

    void Form_Load();
    void cmdMainSearch_Click();
    void cmdCancel_Click();

    QLineEdit* txtPatient(int index) const;
    QPushButton* cmdMainSearch() const;
    QPushButton* cmdCancel() const;
    ServiceHistoryGrids* history() const { return m_history; }
    const ControlSet& controls() const { return *m_controls; }
    // The hospital number whose history is on screen (empty before the first search).
    const QString& shownHospNum() const { return m_shownHospNum; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    // The field rule of the two boxes, and Enter in a box that holds something starts a search.
    bool txtPatient_KeyPress(QObject* box, QKeyEvent* key);

    std::unique_ptr<ControlSet> m_controls;
    ServiceHistoryGrids* m_history = nullptr;
    WindowKeyRule* m_keyRule = nullptr;
    QString m_shownHospNum;
};

} // namespace kinmora
