#pragma once

#include <QHash>
#include <QObject>
#include <array>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace kinmora {

class ControlSet;
class FocusValidation;

// The multiple-choice questions of the application window and its look-up fields: the four option
// groups and the codes they leave in modRuvendo for the save, the check boxes with their "specify"
// boxes, and the zip code, religion and health-care account look-ups.
//
// Every handler runs when the clerk changes a choice and when the program does; select() and
// setTicked() run it also when the choice was already made, so the codes and enabled states always
// follow what the window shows.
class ApplicationOptions : public QObject
{
    Q_OBJECT
public:
    ApplicationOptions(const ControlSet& controls, FocusValidation& validation, QWidget* window);

    // The choices of a window that opens: "Self-Pay (Cash)" (with its rule: the coverage frame and
    // the account disabled, "Excluding dependents"), "More than once a month", "Yes", every box clear.
    void applyDefaults();

    // Selects the option button as a clerk's click would, running its group's handler even when it
    // was selected already. Any option button of the window may be given.
    void select(QRadioButton* option);
    // Ticks or clears the check box and runs its handler, changed or not.
    void setTicked(QCheckBox* box, bool ticked);

    void OptHealthCare_Click(int index);
    void OptThirdParty_Click(int index);
    void optPersonalDoc_Click(int index);
    void optUtilization_Click(int index);
    void chkMedHistory_Click(int index);
    void chkReasonforChoosing_Click(int index);
    void cmdSearch_Click(int index);
    bool txtZipcode_Validate(int index);
    bool txtReligion_Validate();
    bool txtHealthCareID_Validate();

private:
    void wireGroup(QRadioButton* const* buttons, int count, void (ApplicationOptions::*handler)(int));

    std::array<QRadioButton*, 5> m_healthCare {};
    std::array<QRadioButton*, 2> m_thirdParty {};
    std::array<QRadioButton*, 2> m_personalDoc {};
    std::array<QRadioButton*, 5> m_utilization {};
    std::array<QCheckBox*, 7> m_medHistory {};
    std::array<QCheckBox*, 13> m_reasons {};
    std::array<QPushButton*, 4> m_search {};
    std::array<QLineEdit*, 2> m_zipcode {};
    std::array<QLineEdit*, 2> m_town {};
    QGroupBox* m_thirdPartyFrame;
    QLineEdit* m_religion;
    QLineEdit* m_religionName;
    QLineEdit* m_healthCareId;
    QLineEdit* m_healthCareName;
    QLineEdit* m_otherMedHistory;
    QLineEdit* m_specificFacility;
    QLineEdit* m_specialService;
    QLineEdit* m_otherReasons;
    QHash<QRadioButton*, std::function<void()>> m_clickHandlers;
    QHash<QCheckBox*, std::function<void()>> m_tickHandlers;
};

} // namespace kinmora
