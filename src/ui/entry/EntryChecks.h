#pragma once

#include <QString>

class QComboBox;
class QLineEdit;
class QWidget;

namespace kinmora {

// The checks that the windows taking personal data run when the focus leaves a field. Each returns
// false to cancel the validation (the caller's FocusValidation then keeps the focus in the field).

// Birth-date check: a birth date up to today fills the age box with the computed age and leaves it
// disabled; an empty box enables the age box for a typed age; no date, a date after today or an age
// outside 0..140 shows a message and keeps the focus in the birth-date box. `birthText` is the box's
// text with its blanks (MaskedDateBox::maskedText).
bool checkBirthDate(QLineEdit* birthBox, const QString& birthText, QLineEdit* ageBox);

// Age box check of the registration window: 0 sets the civil status to "Child"; an age below 0 or
// above 140 shows "Invalid Age..." and cancels. An empty box passes and changes nothing.
bool checkTypedAge(QLineEdit* ageBox, QComboBox* civilStatus);

// A code field resolved through the code-lookup component, with the read-only field that shows what
// the code stands for.
struct LookupField
{
    enum class Describe { Address, Religion, Company, Nationality };
    QLineEdit* field = nullptr;
    QLineEdit* description = nullptr;
    Describe describe = Describe::Address;
    // The health-care account field says "Account Code does not exist..." when nothing is chosen.
    bool sayWhenNotFound = false;

    int listKind() const;
};

// Look-up check: a filled field (or one browsed with its "..." button) asks the component to choose
// an entry and writes the chosen code and description; nothing chosen cancels. An empty field
// clears its description. BrowseLookup is cleared in every case.
bool checkLookup(const LookupField& lookup);

// The "..." button beside a look-up field: sets BrowseLookup, puts the focus into the field and
// sends a Tab, so that the field's check runs at once and the component offers its whole list.
void browseLookup(QLineEdit* field);

} // namespace kinmora
