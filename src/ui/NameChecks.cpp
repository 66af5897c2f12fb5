/*
 * Checks a typed name against the names the hospital knows, asks the clerk about unknown ones, and
 * upper-cases typed character codes.
 */
#include "ui/NameChecks.h"

#include "data/DbError.h"
#include "data/Statement.h"
#include "data/modRuvendo.h"
#include "data/rules/DataEntryRules.h"
#include "ui/MessageBox.h"

namespace kinmora::modRuvendo {

namespace {

IPatientClass& patientClass()
{
    // A missing patient component is thrown to the caller as an error, not shown as a message box.
    if (!PatientClass)
        throw DbError(err::InvalidArgument, QStringLiteral("The patient finder component is not available."));
    return *PatientClass;
}

} // namespace

bool CheckNameSpelling(QString& name, bool valueIfEmpty, bool lastName)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return valueIfEmpty;
    if (rules::hasSuffixMark(name)) {
        MessageBox::show(QStringLiteral("Please enter labels like Jr, Sr, II, VI or the like in the patient's "
                                        "firstname..."),
            MessageBox::Icon::Critical, MessageBox::Buttons::Ok, QStringLiteral("Kinmora"));
        // A suffix is refused outright; the clerk gets no chance to keep it.
        return false;
    }
    const Statement check = Statement::call(QStringLiteral("Patient_Data..sp_Adm_ValidateLastName")).text(trimmed);
    Recordset known = patientClass().ExecuteCommand(check.toText());
    // Any returned row means the name is known; a recordset that did not open counts as unknown
    // and leads to the question.
    const bool found = known.isOpen() && !known.eof();
    known.close();
    if (found)
        return true;
    const QString kind = lastName ? QStringLiteral("last name") : QStringLiteral("middle name");
    const MessageBox::Answer answer = MessageBox::show(QStringLiteral("The ") + kind + QStringLiteral(" '") + trimmed
            + QStringLiteral("' may not be spelled correctly. Select the 'Yes' botton if correct or 'No' botton if "
                             "not..."),
        MessageBox::Icon::Critical, MessageBox::Buttons::YesNo, QStringLiteral("Kinmora"));
    // In scripted mode with nothing queued, YesNo answers Yes, so the name stands.
    return answer == MessageBox::Answer::Yes;
}

void UpperCaseKey(qint16& keyAscii)
{
    if (keyAscii == 0)
        return;
    // Example: 97 ('a') becomes 65 ('A'); a code without an upper-case form comes back unchanged.
    const QChar upper = QChar(char16_t(keyAscii)).toUpper();
    keyAscii = qint16(upper.unicode());
}

} // namespace kinmora::modRuvendo
