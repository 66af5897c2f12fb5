/*
 * Builds the ordered procedure calls that store one application and sends them in one transaction.
 * saveStatements() only turns an ApplicationRecord into Statement values; nothing reaches the
 * database until runSave() executes them over a Connection under a TransactionGuard. Each child
 * table is first emptied for the hospital number, then refilled with one insert per ticked box or
 * named family member. A save therefore replaces what was stored instead of adding to it.
 */
#include "application/ApplicationSave.h"

#include "data/Connection.h"

namespace kinmora::application {

namespace {

Statement call(const char* name)
{
    // Every procedure name is qualified by the PATIENT_DATA database.
    return Statement::call(QStringLiteral("PATIENT_DATA..") + QLatin1String(name));
}

} // namespace

QString saveTimeStamp(const QDateTime& at)
{
    const int hour = at.time().hour();
    // Midnight and noon map to 12, the rest to hour mod 12. For example, 00:05 gives "12:05 AM"
    // and 13:34 gives "01:34 PM".
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    return at.date().toString(QStringLiteral("MM/dd/yyyy"))
        + QStringLiteral(" %1:%2 %3")
              .arg(hour12, 2, 10, QLatin1Char('0'))
              .arg(at.time().minute(), 2, 10, QLatin1Char('0'))
              .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QList<Statement> saveStatements(const ApplicationRecord& r, const QString& timeStamp, const QString& employeeCode)
{
    const QString& hosp = r.applicant.hospNum;
    QList<Statement> out;

    // The coverage and personal-doctor codes go unquoted, the active flag follows the utilisation
    // code with no blank: 'H', 'C', 'E', '6', '3', '3', 'A', 0, 'P', 1, '2',1, 'stamp', 'K'.
    out << call("sp_Card_InsertUpdateMaster")
               .text(hosp)
               .text(r.cellphone)
               .text(r.email)
               .text(r.educAttain)
               .text(r.monthlyIncome)
               .text(r.healthCare)
               .text(r.accountCode)
               .number(r.coverageThirdParty)
               .text(r.memberType)
               .number(r.otherDoctor)
               .text(r.utilization)
               .number(1, QStringLiteral(","))
               .text(timeStamp)
               .text(employeeCode);

    out << call("sp_Card_DeleteMedicalHistory").text(hosp);
    // Illness k is stored as the number k. Only illness 7 sends its trimmed text; the others send
    // an empty one.
    for (int k = 1; k <= 7; ++k)
        if (r.medicalHistory[std::size_t(k - 1)])
            out << call("sp_Card_InsertMedicalHistory")
                       .text(hosp)
                       .text(QString::number(k))
                       .text(k == 7 ? r.otherMedHistory.trimmed() : QString());

    out << call("sp_Card_DeleteReasons").text(hosp);
    for (int k = 1; k <= 13; ++k) {
        if (!r.reasons[std::size_t(k - 1)])
            continue;
        // Only reasons 5, 6 and 7 carry their trimmed specify text.
        const QString text = k == 5 ? r.specificFacility.trimmed()
            : k == 6                ? r.specialService.trimmed()
            : k == 7                ? r.otherReasons.trimmed()
                                    : QString();
        out << call("sp_Card_InsertReasons").text(hosp).text(QString::number(k)).text(text);
    }

    out << call("sp_Card_DeleteExtensionList").text(hosp);
    for (const FamilyMember& f : r.family) {
        // A blank last name skips the row, so the grid's empty last row is never sent.
        if (f.lastName.trimmed().isEmpty())
            continue;
        // Note the order of the last three: age, gender, relationship.
        out << call("sp_Card_InsertExtensionList")
                   .text(hosp.trimmed())
                   .text(f.lastName, QStringLiteral(","))
                   .text(f.firstName)
                   .text(f.middleName)
                   .text(f.birthDate)
                   .text(f.address)
                   .text(f.age)
                   .text(f.gender)
                   .text(f.relationship);
    }

    // A box holding only blanks counts as filled, as it always has.
    if (!r.workStreet.isEmpty() || !r.workBarangay.isEmpty() || !r.workZipCode.isEmpty())
        out << call("sp_Card_InsertUpdateCompany")
                   .text(hosp)
                   .text(r.officePhone.trimmed())
                   .text(r.workStreet.trimmed())
                   .text(r.workBarangay.trimmed())
                   .text(r.fax.trimmed())
                   .text(r.workZipCode.trimmed());

    // Only an extension member links to the primary member's hospital number.
    if (r.memberType == QLatin1String("E"))
        out << call("sp_Card_InsertUpdateExtension").text(hosp).text(r.primaryHospNum).number(1);

    out << call("sp_Card_InsertCardDetails").text(hosp);
    return out;
}

// commit() is reached only when `first` and every statement return normally. An exception from
// either leaves the guard to end the transaction uncommitted and goes on to the caller.
void runSave(Connection& connection, const QList<Statement>& statements, const std::function<void()>& first)
{
    TransactionGuard transaction(connection);
    if (first)
        first();
    for (const Statement& s : statements)
        connection.execute(s);
    transaction.commit();
}

} // namespace kinmora::application
