/*
 * Ties the application window's option groups, check boxes and look-up boxes to handlers that keep
 * enabled states in step and leave the chosen codes in modRuvendo. The constructor fetches every
 * control from the ControlSet by name and index. It connects each option button's toggle and each
 * check box's toggle to a handler, and registers the three look-ups with FocusValidation. Each
 * handler is also stored in a hash keyed by its control. This lets select() and setTicked() run it
 * when the control already shows the wanted state and Qt sends no toggle. applyDefaults() relies
 * on this to bring every code and enabled state into line when a window opens.
 */
#include "application/ApplicationOptions.h"

#include "data/modRuvendo.h"
#include "ui/Controls.h"
#include "ui/entry/EntryChecks.h"
#include "ui/entry/FocusValidation.h"
#include "ui/entry/KeyRules.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace kinmora {

namespace {

// A "specify" box is open only while its check box is ticked; clearing the box drops its text.
void followTick(const QCheckBox* box, QLineEdit* specify)
{
    // The text is cleared before the box is disabled, so a specify box that cannot be edited never
    // keeps text from an earlier tick.
    if (box->isChecked()) {
        specify->setEnabled(true);
    } else {
        specify->clear();
        specify->setEnabled(false);
    }
}

// A look-up check; a description it wrote shows from its beginning (a town, then its province).
bool lookUp(const LookupField& lookup)
{
    // A failed check returns at once, leaving the cursor where it was.
    if (!checkLookup(lookup))
        return false;
    lookup.description->setCursorPosition(0);
    return true;
}

} // namespace

// Parented to the window, so this object and its connections go when the window does;
// "txtPersonal" 7 is the religion's description box, and indexes 0 and 1 are the towns of the two
// zip codes.
ApplicationOptions::ApplicationOptions(const ControlSet& controls, FocusValidation& validation, QWidget* window)
    : QObject(window)
    , m_thirdPartyFrame(controls.get<QGroupBox>("fraThirdParty"))
    , m_religion(controls.get<QLineEdit>("txtReligion"))
    , m_religionName(controls.get<QLineEdit>("txtPersonal", 7))
    , m_healthCareId(controls.get<QLineEdit>("txtHealthCareID"))
    , m_healthCareName(controls.get<QLineEdit>("txtHealthCare"))
    , m_otherMedHistory(controls.get<QLineEdit>("txtOtherMedHistory"))
    , m_specificFacility(controls.get<QLineEdit>("txtSpecificFacility"))
    , m_specialService(controls.get<QLineEdit>("txtSpecialService"))
    , m_otherReasons(controls.get<QLineEdit>("txtOtherReasons"))
{
    // Health care and utilisation both have five buttons, so one loop fills both arrays.
    for (int i = 0; i < 5; ++i) {
        m_healthCare[i] = controls.get<QRadioButton>("OptHealthCare", i);
        m_utilization[i] = controls.get<QRadioButton>("optUtilization", i);
    }
    for (int i = 0; i < 2; ++i) {
        m_thirdParty[i] = controls.get<QRadioButton>("OptThirdParty", i);
        m_personalDoc[i] = controls.get<QRadioButton>("optPersonalDoc", i);
        m_zipcode[i] = controls.get<QLineEdit>("txtZipcode", i);
        m_town[i] = controls.get<QLineEdit>("txtPersonal", i);
    }
    for (int i = 0; i < 4; ++i)
        m_search[i] = controls.get<QPushButton>("cmdSearch", i);
    // The groups are wired only after every array is filled, because wireGroup reads the button
    // pointers from them.
    wireGroup(m_healthCare.data(), 5, &ApplicationOptions::OptHealthCare_Click);
    wireGroup(m_thirdParty.data(), 2, &ApplicationOptions::OptThirdParty_Click);
    wireGroup(m_personalDoc.data(), 2, &ApplicationOptions::optPersonalDoc_Click);
    wireGroup(m_utilization.data(), 5, &ApplicationOptions::optUtilization_Click);

    for (int i = 0; i < 7; ++i) {
        m_medHistory[i] = controls.get<QCheckBox>("chkMedHistory", i);
        // Each lambda captures its own box index, though both check-box handlers look only at
        // fixed boxes.
        m_tickHandlers.insert(m_medHistory[i], [this, i] { chkMedHistory_Click(i); });
    }
    for (int i = 0; i < 13; ++i) {
        m_reasons[i] = controls.get<QCheckBox>("chkReasonforChoosing", i);
        m_tickHandlers.insert(m_reasons[i], [this, i] { chkReasonforChoosing_Click(i); });
    }
    // A tick by the clerk or by the program.
    for (auto it = m_tickHandlers.cbegin(); it != m_tickHandlers.cend(); ++it)
        connect(it.key(), &QCheckBox::toggled, this, it.value());

    for (QLineEdit* specify : { m_otherMedHistory, m_specificFacility, m_specialService, m_otherReasons })
        FieldKeyRule::install(specify);

    // Search button 0 and 1 browse the two zip codes, 2 the religion, 3 the health-care account.
    for (int i = 0; i < 4; ++i)
        connect(m_search[i], &QPushButton::clicked, this, [this, i] { cmdSearch_Click(i); });
    // FocusValidation receives a lambda per box and gets back its bool; the zip codes pass their
    // index so each pairs with its own town box.
    validation.add(m_zipcode[0], [this] { return txtZipcode_Validate(0); });
    validation.add(m_zipcode[1], [this] { return txtZipcode_Validate(1); });
    validation.add(m_religion, [this] { return txtReligion_Validate(); });
    validation.add(m_healthCareId, [this] { return txtHealthCareID_Validate(); });
}

// `buttons` must point to at least `count` buttons. Qt sends toggled(false) to the button left and
// toggled(true) to the one chosen. Filtering on `on` runs the handler once per change, with the
// new choice's index.
void ApplicationOptions::wireGroup(QRadioButton* const* buttons, int count, void (ApplicationOptions::*handler)(int))
{
    for (int i = 0; i < count; ++i) {
        QRadioButton* button = buttons[i];
        m_clickHandlers.insert(button, [this, handler, i] { (this->*handler)(i); });
        // A change of choice, by the clerk or the program; select() covers the choice made already.
        connect(button, &QRadioButton::toggled, this, [this, handler, i](bool on) {
            if (on)
                (this->*handler)(i);
        });
    }
}

// The defaults go through select() and setTicked() so the handlers run even on a fresh window
// where button 0 is already checked. For example, OptHealthCare_Click(0) then disables the
// coverage frame and selects "Excluding dependents". The coverage option itself is never set here.
void ApplicationOptions::applyDefaults()
{
    select(m_healthCare[0]);
    select(m_utilization[0]);
    select(m_personalDoc[0]);
    for (QCheckBox* box : m_medHistory)
        setTicked(box, false);
    for (QCheckBox* box : m_reasons)
        setTicked(box, false);
}

void ApplicationOptions::select(QRadioButton* option)
{
    // Only a change of state makes Qt send toggled.
    if (!option->isChecked()) {
        // The toggle runs the handler.
        option->setChecked(true);
        return;
    }
    // Already checked, no signal comes, so the stored handler is called directly; a button never
    // passed to wireGroup gets no handler.
    if (const auto it = m_clickHandlers.constFind(option); it != m_clickHandlers.constEnd())
        it.value()();
}

void ApplicationOptions::setTicked(QCheckBox* box, bool ticked)
{
    // toggled fires on both ticking and clearing, so the connected handler runs for either change.
    if (box->isChecked() != ticked) {
        box->setChecked(ticked);
        return;
    }
    if (const auto it = m_tickHandlers.constFind(box); it != m_tickHandlers.constEnd())
        it.value()();
}

void ApplicationOptions::OptHealthCare_Click(int index)
{
    // Indexes 0 and 1 pay without a third party and 2 to 4 with one. Index 3, for example, enables
    // the frame, selects "Including dependents" and sets HealthCareCode "4". Index 0 clears the
    // account boxes, disables the account search and sets "1".
    const bool thirdParty = index >= 2;
    m_thirdPartyFrame->setEnabled(thirdParty);
    // A third party covers the dependents unless the clerk says otherwise; self-pay never does.
    select(m_thirdParty[thirdParty ? 0 : 1]);
    if (!thirdParty) {
        m_healthCareId->clear();
        m_healthCareName->clear();
    }
    m_healthCareId->setEnabled(thirdParty);
    m_search[3]->setEnabled(thirdParty);
    modRuvendo::HealthCareCode = QString::number(index + 1);
}

void ApplicationOptions::OptThirdParty_Click(int index)
{
    // The coverage code is the button index itself: "0" including dependents, "1" excluding.
    modRuvendo::CoverageThirdPartyCode = QString::number(index);
}

void ApplicationOptions::optPersonalDoc_Click(int index)
{
    modRuvendo::OtherDoctorCode = QString::number(index);
}

void ApplicationOptions::optUtilization_Click(int index)
{
    // Stored as index plus one, so the five buttons give "1" to "5".
    modRuvendo::UtilizationCode = QString::number(index + 1);
}

void ApplicationOptions::chkMedHistory_Click(int)
{
    // Whichever box changed, only the seventh box ("Other cancer") governs the specify box.
    followTick(m_medHistory[6], m_otherMedHistory);
}

void ApplicationOptions::chkReasonforChoosing_Click(int)
{
    // Boxes 4, 5 and 6 are reasons 5, 6 and 7 of the record, each with its own text.
    followTick(m_reasons[4], m_specificFacility);
    followTick(m_reasons[5], m_specialService);
    followTick(m_reasons[6], m_otherReasons);
}

void ApplicationOptions::cmdSearch_Click(int index)
{
    switch (index) {
    case 0:
    case 1:
        browseLookup(m_zipcode[index]);
        break;
    case 2:
        browseLookup(m_religion);
        break;
    case 3:
        browseLookup(m_healthCareId);
        break;
    // Any other index does nothing.
    default:
        break;
    }
}

bool ApplicationOptions::txtZipcode_Validate(int index)
{
    return lookUp({ m_zipcode[index], m_town[index], LookupField::Describe::Address });
}

bool ApplicationOptions::txtReligion_Validate()
{
    return lookUp({ m_religion, m_religionName, LookupField::Describe::Religion });
}

bool ApplicationOptions::txtHealthCareID_Validate()
{
    return lookUp({ m_healthCareId, m_healthCareName, LookupField::Describe::Company, true });
}

} // namespace kinmora
