#pragma once

#include "data/Recordset.h"
#include "data/Statement.h"

#include <QString>

namespace kinmora {

class Connection;

// What the clerk typed into the registration window, as the controls hold it (untrimmed; the
// birth date as the masked box reads it, "  /  /    " when none was typed).
struct NewPatient
{
    QString lastName, firstName, middleName;
    QString birthDate;
    QString age;
    QString gender = QStringLiteral("M");
    QString civilStatusCode;
    QString birthPlace, telephone, houseStreet, barangay, zipCode, occupation;
    QString nationalityCode, religionCode;
    QString contactName, contactAddress, contactTelephone, contactRelation;
};

// Registering a patient under a new hospital number, without any window: the required fields,
// the statements, and the duplicate check and the registration as one transaction.
namespace registration {

// "Child" "0", "Single" "1", "Married" "2", "Widow" "3", "Separated" "4", "Divorced" "5"; any
// other text (nothing chosen) gives an empty code.
QString civilStatusCode(const QString& civilStatus);

// Adds a line to a message: the first line stands alone, the next ones follow a CR LF.
void AppendMessage(QString& message, const QString& line);

// The lines of the "Validations" box for what is missing, in the window's order; empty when
// everything required is there (last and first name, zip code, nationality, religion, civil status).
QString missingEntries(const QString& lastName, const QString& firstName, const QString& zipCode,
    const QString& nationality, const QString& religion, const QString& civilStatus);

// "PATIENT_DATA..sp_Card_CheckExistHospNum 'L', 'F', 'M', 'mm/dd/yyyy'"
Statement duplicateCheck(const NewPatient& p);
// "PATIENT_DATA..sp_Card_RegisterNewHospNum '', 'L', ..." with its twenty arguments.
Statement registerStatement(const NewPatient& p);
// The likely matches of the embedded database (sp_Card_SearchNearDuplicates).
Statement nearDuplicatesStatement(const NewPatient& p);

// The hospital number of the patient with these three names and birth date, empty when there is
// none: asked before the near matches, so that the same patient is named at once rather than
// offered as a possible match. (registerPatient asks again inside its transaction.)
QString registeredHospNum(Connection& connection, const NewPatient& p);
// Patients who may be this one (same-sounding names with a close birth date, or the same names).
// A database without the procedure (error 2812) gives none; other errors pass.
Recordset findNearDuplicates(Connection& connection, const NewPatient& p);

struct Outcome
{
    bool registered = false;
    // Registered: the new number (empty when the database tells none). Not registered: the number
    // of the patient with the same names and birth date.
    QString hospNum;
};

// The duplicate check and the registration in one transaction, so that two clerks registering
// the same person at the same moment make one patient: the second one finds the first one's row.
// The new number is the one the registration returns; a server's procedure that returns none
// leaves the select by names to find it. Nothing is shown here: the caller reports the outcome
// after the transaction has ended. A failing statement rolls everything back and passes its error.
Outcome registerPatient(Connection& connection, const NewPatient& p);

// "L, F M (mm/dd/yyyy) with Hospital Number N is already registered."
QString alreadyRegisteredMessage(const NewPatient& p, const QString& hospNum);
// "L, F M (N) registered successfully.", without the brackets when there is no number.
QString registeredMessage(const NewPatient& p, const QString& hospNum);

} // namespace registration

} // namespace kinmora
