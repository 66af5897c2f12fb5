#pragma once

#include <QString>

// Procedures of the shared module used by every patient search window.
namespace kinmora::modRuvendo {

// True when the name may stand. An empty name gives valueIfEmpty. A name carrying a suffix mark
// (" SR ", " JR ", " II", " IV") is refused with a message asking for it in the first name. A name
// the hospital does not know (sp_Adm_ValidateLastName gives no row) asks whether it is spelled
// correctly: Yes lets it stand. `lastName` says which kind of name the question names.
bool CheckNameSpelling(QString& name, bool valueIfEmpty, bool lastName);

// Replaces a typed character code by its upper-case form; 0 stays 0.
void UpperCaseKey(qint16& keyAscii);

} // namespace kinmora::modRuvendo
