/*
 * Looks up card data through stored procedures in the PATIENT_DATA database: a primary member's
 * name, a member's healthcare code, whether a patient may apply, and the name for a not-a-member
 * message. Each function builds its statement with the local call helper, which puts the database
 * prefix on the procedure name and binds the hospital number as the first text parameter. Each
 * then reads at most the first row of the result and closes the recordset before it returns. When
 * the qualification check returns no row, a second query fetches the patient's name for the
 * message.
 */
#include "application/Qualification.h"

#include "data/Connection.h"

namespace kinmora::application {

namespace {

Statement call(const char* name, const QString& hospNum)
{
    return Statement::call(QStringLiteral("PATIENT_DATA..") + QLatin1String(name)).text(hospNum);
}

QString notQualified(const QString& name, const QString& hospNum)
{
    // With an empty name only the number is shown: hospNum "123" gives "(123) is not qualified to
    // apply Kinmora.", and a name gives "NAME (123) ...".
    const QString who
        = name.isEmpty() ? QStringLiteral("(%1)").arg(hospNum) : QStringLiteral("%1 (%2)").arg(name, hospNum);
    return who + QStringLiteral(" is not qualified to apply Kinmora.");
}

} // namespace

std::optional<QString> primaryMemberName(Connection& connection, const QString& primaryHospNum)
{
    Recordset rs = connection.open(call("sp_Card_PrimaryMember", primaryHospNum));
    std::optional<QString> name;
    if (!rs.eof())
        name = rs.text(QStringLiteral("PrimaryName"));
    rs.close();
    return name;
}

std::optional<QString> memberHealthCare(Connection& connection, const QString& hospNum)
{
    Recordset rs = connection.open(call("sp_Card_SearchHealthCare", hospNum));
    std::optional<QString> code;
    if (!rs.eof())
        code = rs.text(QStringLiteral("HealthCare")).trimmed();
    rs.close();
    return code;
}

Qualification checkQualification(Connection& connection, const QString& memberType, const QString& hospNum,
    const QString& primaryHealthCare, const QString& primaryHospNum)
{
    const bool primary = memberType == QLatin1String("P");
    // An extension applicant needs both the primary's healthcare code and number. Without them the
    // function returns NoPrimaryMember before any statement is opened.
    if (!primary && (primaryHealthCare.trimmed().isEmpty() || primaryHospNum.trimmed().isEmpty()))
        return { Qualification::Outcome::NoPrimaryMember, QString::fromLatin1(kSearchPrimaryFirst) };

    Statement check = primary ? call("sp_Card_CheckQualifiedPrimary", hospNum)
                              // Trimmed as the extension picker trims it: a server column that pads the code ("4 ")
                              // is still a whole number.
                              : call("sp_Card_CheckQualifiedExtension", hospNum)
                                    .number(primaryHealthCare.trimmed())
                                    .text(primaryHospNum.trimmed());
    Recordset rs = connection.open(check);
    Qualification result;
    // No row means the check has nothing on this patient. The result keeps its default
    // NotQualified outcome, and the message names him through sp_Card_PatientName.
    if (rs.eof()) {
        rs.close();
        Recordset name = connection.open(call("sp_Card_PatientName", hospNum));
        result.message = name.eof()
            ? notQualified(QString(), hospNum)
            : notQualified(name.text(QStringLiteral("PatientName")), name.text(QStringLiteral("HospNum")));
        name.close();
    } else if (rs.field(QStringLiteral("Qualified")).toInt() <= 0) {
        result.message = notQualified(rs.text(QStringLiteral("PatientName")), rs.text(QStringLiteral("HospNum")));
    } else {
        result.outcome = Qualification::Outcome::Qualified;
    }
    rs.close();
    return result;
}

QString notAMemberMessage(Connection& connection, const QString& hospNum)
{
    Recordset rs = connection.open(call("sp_Card_PatientName", hospNum));
    const QString name = rs.eof() ? hospNum : rs.text(QStringLiteral("PatientName"));
    rs.close();
    return name + QStringLiteral(" is not a registered member.");
}

} // namespace kinmora::application
