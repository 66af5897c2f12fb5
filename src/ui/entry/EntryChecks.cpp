/*
 * Implements the checks run when the focus leaves a personal-data field: a birth date against
 * today and the age it yields, a typed age, and code fields resolved through the shared
 * code-lookup component. A false result keeps the focus in the field. checkLookup reads the shared
 * BrowseLookup flag and clears it on every exit, including a throw. browseLookup sets that flag,
 * then sends a Tab so the field's check runs at once.
 */
#include "ui/entry/EntryChecks.h"

#include "data/DbError.h"
#include "data/modRuvendo.h"
#include "data/rules/DataEntryRules.h"
#include "ui/BusyWait.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace kinmora {

namespace {

// An untouched masked box has its mask blanks, which trim to "/  /". That counts as blank, just
// like an empty text.
bool isBlankBirthText(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() || trimmed == QLatin1String("/  /");
}

// The integer part of a numeric text, as the old Val() read it (leading digits, optional sign).
long long wholeNumber(const QString& text)
{
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        negative = t[i++] == QLatin1Char('-');
    long long value = 0;
    // Digits stop being added once the value reaches 1000000000, so long input never overflows.
    // For example, "-12abc" gives -12 and "abc" gives 0.
    for (; i < t.size() && t[i].isDigit() && value < 1000000000LL; ++i)
        value = value * 10 + t[i].digitValue();
    return negative ? -value : value;
}

} // namespace

bool checkBirthDate(QLineEdit* birthBox, const QString& birthText, QLineEdit* ageBox)
{
    // The age box starts disabled, and only a blank birth date enables it again for a typed age.
    ageBox->setEnabled(false);
    const QString today = rules::todayText();
    // A blank text passes whichever way the range test goes. Only a non-blank text reaches the
    // computed age or the invalid-date message.
    if (modRuvendo::IsDateInRange(birthText, QString(), today, true)) {
        if (isBlankBirthText(birthText)) {
            ageBox->setEnabled(true);
            return true;
        }
        ageBox->setText(QString::number(modRuvendo::ComputeAge(birthText, today)));
        // The age is read back from the box's own text, so the 0..140 test judges exactly what the
        // clerk sees.
        const long long age = wholeNumber(ageBox->text());
        if (age > 140 || age < 0) {
            MessageBox::show(QStringLiteral("Invalid age..."), MessageBox::Icon::Exclamation);
            birthBox->setFocus();
            return false;
        }
        return true;
    }
    if (!isBlankBirthText(birthText)) {
        MessageBox::show(QStringLiteral("Invalid date..."), MessageBox::Icon::Exclamation);
        birthBox->setFocus();
        return false;
    }
    ageBox->setEnabled(true);
    return true;
}

bool checkTypedAge(QLineEdit* ageBox, QComboBox* civilStatus)
{
    // An empty box is no age, not 0: the civil status the clerk chose stays.
    if (ageBox->text().trimmed().isEmpty())
        return true;
    const long long age = wholeNumber(ageBox->text());
    // Qt::MatchFixedString matches "Child" without regard to case. If the combo has no such entry,
    // nothing changes and the age still passes.
    if (age == 0) {
        const int child = civilStatus->findText(QStringLiteral("Child"), Qt::MatchFixedString);
        if (child >= 0)
            civilStatus->setCurrentIndex(child);
        return true;
    }
    if (age < 0 || age > 140) {
        MessageBox::show(QStringLiteral("Invalid Age..."));
        return false;
    }
    return true;
}

int LookupField::listKind() const
{
    switch (describe) {
    case Describe::Address:
        return ICodeLookup::Address;
    case Describe::Religion:
        return ICodeLookup::Religion;
    case Describe::Company:
        return ICodeLookup::Company;
    case Describe::Nationality:
        return ICodeLookup::Nationality;
    }
    // This is reached only for a value outside the four enum cases, which falls back to the
    // address list.
    return ICodeLookup::Address;
}

bool checkLookup(const LookupField& lookup)
{
    // Cleared whatever happens below, also when the component raises an error.
    struct ClearBrowse
    {
        ~ClearBrowse() { modRuvendo::BrowseLookup = false; }
    } clearBrowse;

    // With no typed code and no browse request there is nothing to resolve, so the description is
    // emptied and the check passes.
    if (modRuvendo::TrimmedLength(lookup.field->text()) == 0 && !modRuvendo::BrowseLookup) {
        lookup.description->clear();
        return true;
    }
    if (!modRuvendo::CodeLookup)
        throw DbError(err::InvalidArgument, QStringLiteral("The code look-up component is not available."));
    // When browsing, the typed code is ignored and the component is searched with an empty text.
    const QString search = modRuvendo::BrowseLookup ? QString() : lookup.field->text();
    ICodeLookup& component = *modRuvendo::CodeLookup;
    bool found = false;
    try {
        found = component.SearchListing(search, lookup.listKind());
    } catch (const DbError& e) {
        // A busy database, a time-out, or a database without the code list's table: the clerk is
        // told, and the focus stays in the field with what he typed.
        if (!busy::isAnswer(e.number()))
            throw;
        // Errors that busy::isAnswer does not accept are rethrown above. By this point only an
        // answerable one is told to the clerk, and BrowseLookup is still cleared by ClearBrowse.
        busy::tell(lookup.field->window(), e);
        return false;
    }
    if (!found) {
        if (lookup.sayWhenNotFound)
            MessageBox::show(QStringLiteral("Account Code does not exist..."), MessageBox::Icon::Critical);
        return false;
    }
    // The component's chosen code replaces what was typed. Addresses are described as "TOWN,
    // PROVINCE" and companies by their name, both upper-cased; religion and nationality are shown
    // as the component gives them.
    switch (lookup.describe) {
    case LookupField::Describe::Address: {
        const AddressRecordT r = component.AddressRecord();
        lookup.field->setText(r.ResultCode);
        lookup.description->setText((r.Town.trimmed() + QStringLiteral(", ") + r.Province).toUpper());
        break;
    }
    case LookupField::Describe::Religion: {
        const ReligionRecordT r = component.ReligionRecord();
        lookup.field->setText(r.ResultCode);
        lookup.description->setText(r.Religion);
        break;
    }
    case LookupField::Describe::Company: {
        const CompanyRecordT r = component.CompanyRecord();
        lookup.field->setText(r.AccountNumber);
        lookup.description->setText(r.CompanyName.toUpper());
        break;
    }
    case LookupField::Describe::Nationality: {
        const NationalityRecordT r = component.NationalityRecord();
        lookup.field->setText(r.ResultCode);
        lookup.description->setText(r.Nationality);
        break;
    }
    }
    return true;
}

void browseLookup(QLineEdit* field)
{
    // The flag is set before the Tab because the check that the focus move triggers reads it, and
    // that check also clears it.
    modRuvendo::BrowseLookup = true;
    field->setFocus(Qt::OtherFocusReason);
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(field->window(), &tab);
}

} // namespace kinmora
