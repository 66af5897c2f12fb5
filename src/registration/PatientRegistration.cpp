/*
 * Helpers for registering a new patient: a check for missing entries, the civil status code, and
 * the statements for the duplicate check, the registration and the near-duplicate search.
 * registerPatient runs in one transaction: if a patient with the same names and birth date exists,
 * it returns that hospital number with registered left false; otherwise it calls the registration
 * procedure and reads the new number from its result or, failing that, by the names.
 * findNearDuplicates and registeredHospNum are separate lookups on the given connection. The two
 * message functions build the texts that report either outcome.
 */
#include "registration/PatientRegistration.h"

#include "data/Connection.h"
#include "data/DbError.h"

namespace kinmora::registration {

QString civilStatusCode(const QString& civilStatus)
{
    static const char* const statuses[] = { "Child", "Single", "Married", "Widow", "Separated", "Divorced" };
    // The code is the position in the list: "Married" gives "2". The match is exact and
    // case-sensitive, so "married" or an unknown status gives an empty code.
    for (int i = 0; i < int(std::size(statuses)); ++i) {
        if (civilStatus == QLatin1String(statuses[i]))
            return QString::number(i);
    }
    return {};
}

void AppendMessage(QString& message, const QString& line)
{
    // A message holding only spaces is replaced, not added to.
    if (message.trimmed().isEmpty())
        message = line;
    else
        message += QStringLiteral("\r\n") + line;
}

QString missingEntries(const QString& lastName, const QString& firstName, const QString& zipCode,
    const QString& nationality, const QString& religion, const QString& civilStatus)
{
    QString message;
    // The name check runs first and assigns, since the message is still empty then. With only the
    // zip code and religion blank, the result is "Zip Code is required.", a CR-LF, then "Religion
    // is required."; an empty result means every entry is present.
    if (lastName.trimmed().isEmpty() || firstName.trimmed().isEmpty())
        message = QStringLiteral("Patient Name is invalid.");
    if (zipCode.trimmed().isEmpty())
        AppendMessage(message, QStringLiteral("Zip Code is required."));
    if (nationality.trimmed().isEmpty())
        AppendMessage(message, QStringLiteral("Nationality is required."));
    if (religion.trimmed().isEmpty())
        AppendMessage(message, QStringLiteral("Religion is required."));
    if (civilStatus.trimmed().isEmpty())
        AppendMessage(message, QStringLiteral("Civil Status is required."));
    return message;
}

Statement duplicateCheck(const NewPatient& p)
{
    // A patient counts as registered when all three names and the birth date match.
    return Statement::call(QStringLiteral("PATIENT_DATA..sp_Card_CheckExistHospNum"))
        .text(p.lastName)
        .text(p.firstName)
        .text(p.middleName)
        .text(p.birthDate);
}

Statement registerStatement(const NewPatient& p)
{
    // The first argument is the hospital number box's place; the database gives the number.
    return Statement::call(QStringLiteral("PATIENT_DATA..sp_Card_RegisterNewHospNum"))
        .text(QString())
        .text(p.lastName)
        .text(p.firstName)
        .text(p.middleName)
        .text(p.houseStreet)
        .text(p.barangay)
        .text(p.zipCode)
        .text(p.gender)
        .text(p.birthDate)
        .text(p.civilStatusCode)
        .text(p.occupation)
        .text(p.age)
        .text(p.telephone)
        .text(p.birthPlace)
        .text(p.nationalityCode)
        .text(p.religionCode)
        .text(p.contactName)
        .text(p.contactAddress)
        .text(p.contactTelephone)
        .text(p.contactRelation);
}

Statement nearDuplicatesStatement(const NewPatient& p)
{
    return Statement::call(QStringLiteral("PATIENT_DATA..sp_Card_SearchNearDuplicates"))
        .text(p.lastName)
        .text(p.firstName)
        .text(p.middleName)
        .text(p.birthDate);
}

Recordset findNearDuplicates(Connection& connection, const NewPatient& p)
{
    try {
        return connection.open(nearDuplicatesStatement(p));
    } catch (const DbError& e) {
        // The hospital's server has no such procedure: the registration goes on without the warning.
        if (e.number() == err::NoSuchProcedure)
            return Recordset();
        throw;
    }
}

QString registeredHospNum(Connection& connection, const NewPatient& p)
{
    Recordset existing = connection.open(duplicateCheck(p));
    // Only the first row's number is read; with no row the result is empty.
    const QString hospNum = existing.eof() ? QString() : existing.text(QStringLiteral("HospNum"));
    existing.close();
    return hospNum;
}

Outcome registerPatient(Connection& connection, const NewPatient& p)
{
    Outcome outcome;
    // The check and the registration share one transaction; a throw before commit leaves the
    // rollback to the guard, as the early return does.
    TransactionGuard transaction(connection);
    Recordset existing = connection.open(duplicateCheck(p));
    if (!existing.eof()) {
        outcome.hospNum = existing.text(QStringLiteral("HospNum"));
        existing.close();
        return outcome; // the guard rolls the (empty) transaction back
    }
    existing.close();

    Recordset added = connection.open(registerStatement(p));
    // The number is read only if the procedure gave an open result with a row and a HospNum
    // column.
    if (added.isOpen() && !added.eof() && added.columnIndex(QStringLiteral("HospNum")) >= 0)
        outcome.hospNum = added.text(QStringLiteral("HospNum"));
    added.close();
    if (outcome.hospNum.isEmpty()) {
        // A procedure that returns no row: the number is looked up by the names.
        Recordset byNames = connection.open(Statement::hospNumByNames(p.lastName, p.firstName, p.middleName));
        if (!byNames.eof())
            outcome.hospNum = byNames.text(QStringLiteral("HospNum"));
        byNames.close();
    }
    transaction.commit();
    // registered is true even when neither lookup found a number; registeredMessage then leaves
    // the number out.
    outcome.registered = true;
    return outcome;
}

QString alreadyRegisteredMessage(const NewPatient& p, const QString& hospNum)
{
    // The text reads: last name, comma, first and middle names, the birth date in parentheses,
    // then the hospital number.
    return p.lastName + QStringLiteral(", ") + p.firstName + QLatin1Char(' ') + p.middleName + QStringLiteral(" (")
        + p.birthDate + QStringLiteral(") with Hospital Number ") + hospNum + QStringLiteral(" is already registered.");
}

QString registeredMessage(const NewPatient& p, const QString& hospNum)
{
    const QString name = p.lastName + QStringLiteral(", ") + p.firstName + QLatin1Char(' ') + p.middleName;
    // With no number the parentheses are left out, and the text ends right after the name.
    if (hospNum.isEmpty())
        return name + QStringLiteral(" registered successfully.");
    return name + QStringLiteral(" (") + hospNum + QStringLiteral(") registered successfully.");
}

} // namespace kinmora::registration
