/*
 * Runs the program's start-up in a fixed order: it creates the four companion components, signs
 * the user on, reads the connection and the hospital record into the sign-on context, passes those
 * values to the components, shows the main window and then tells of unrecorded cards. A DbError or
 * std::exception from any step ends start-up with one message box and Failed. The two early
 * returns stand for a refused sign-on and a refusing patient finder.
 */
#include "app/Startup.h"

#include "data/CardPrints.h"
#include "data/DbError.h"
#include "data/EmbeddedConnection.h"
#include "data/modRuvendo.h"
#include "ui/MessageBox.h"

#include <QCoreApplication>

namespace kinmora::modRuvendo {

namespace {

// The hospital record's values are read as they come; a NULL where a value is needed is the
// same failure as a missing one.
QVariant requiredField(const Recordset& record, const QString& column)
{
    const QVariant v = record.field(column);
    // A NULL throws InvalidUseOfNull naming the column, so every required read either gives a
    // value or stops start-up.
    if (v.isNull())
        throw DbError(err::InvalidUseOfNull,
            QStringLiteral("Invalid use of Null (column %1 of the hospital record).").arg(column));
    return v;
}

QString requiredText(const Recordset& record, const QString& column)
{
    return requiredField(record, column).toString();
}

QDateTime requiredDateTime(const Recordset& record, const QString& column)
{
    const QVariant v = requiredField(record, column);
    QDateTime at;
    // Date-time and date values are taken as they are, a date at the start of its day. Any other
    // value is parsed as text: first "yyyy-MM-dd HH:mm:ss", then ISO with milliseconds, then plain
    // ISO.
    if (v.typeId() == QMetaType::QDateTime)
        at = v.toDateTime();
    else if (v.typeId() == QMetaType::QDate)
        at = v.toDate().startOfDay();
    else {
        const QString s = v.toString().trimmed();
        at = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!at.isValid())
            at = QDateTime::fromString(s, Qt::ISODateWithMs);
        if (!at.isValid())
            at = QDateTime::fromString(s, Qt::ISODate);
    }
    if (!at.isValid())
        throw DbError(err::TypeMismatch,
            QStringLiteral("Type mismatch (column %1 of the hospital record is not a date).").arg(column));
    return at;
}

double requiredDouble(const Recordset& record, const QString& column)
{
    const QVariant v = requiredField(record, column);
    bool ok = false;
    // Text is trimmed before it is converted, so " 12.5 " gives 12.5, while "abc" fails the ok
    // check and throws TypeMismatch.
    const double d = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    if (!ok)
        throw DbError(err::TypeMismatch,
            QStringLiteral("Type mismatch (column %1 of the hospital record is not a number).").arg(column));
    return d;
}

template <typename T> std::shared_ptr<T> created(const std::function<std::shared_ptr<T>()>& factory, const char* progId)
{
    // An unset factory and a factory that returns null both end in CannotCreateObject naming the
    // progId. A factory that throws passes its own error on to Main.
    std::shared_ptr<T> component = factory ? factory() : nullptr;
    if (!component)
        throw DbError(err::CannotCreateObject,
            QStringLiteral("ActiveX component can't create object (%1).").arg(QLatin1String(progId)));
    return component;
}

void startupFailed(const QString& description)
{
    MessageBox::show(
        description, MessageBox::Icon::None, MessageBox::Buttons::Ok, QString::fromLatin1(MessageBox::AppTitle));
}

} // namespace

QString ServerNameFromConnectionString(const QString& connectionString)
{
    const int found = connectionString.indexOf(QLatin1String("Server"), 0, Qt::CaseInsensitive);
    // Worked number: in "Provider=X;Server=HOSP01;Database=D;" the word is found at 11, p is 12
    // and mid(18) starts at "HOSP01;". q is then 6 and the result is "HOSP01". The first match of
    // the word, in any case, is the one used.
    const int p = found < 0 ? 0 : found + 1; // 1-based, 0 when absent
    // Mid(text, p + 7): after the six letters of the word and the "=" that follows them.
    const QString rest = connectionString.mid(p + 6);
    const int q = rest.indexOf(QLatin1Char(';'));
    if (q < 0)
        throw DbError(err::InvalidArgument,
            QStringLiteral("Invalid procedure call or argument: the connection string has no server entry ending "
                           "with \";\"."));
    return rest.left(q);
}

namespace {

// A card the program was printing when it stopped may have come out of the printer without a
// ledger row: the next clerk to sign on hears of each such card once.
void tellOfUnrecordedCards(Connection& connection)
{
    EmbeddedConnection* files = connection.embeddedFiles();
    if (!files)
        return;
    // Notices are handled one at a time: each box is closed before cardprint::shown is called with
    // that notice's id.
    for (const cardprint::Notice& notice : cardprint::untoldNotices(*files)) {
        MessageBox::show(notice.text, MessageBox::Icon::Exclamation, MessageBox::Buttons::Ok,
            QString::fromLatin1(MessageBox::AppTitle));
        cardprint::shown(*files, notice.id);
    }
}

} // namespace

StartupResult Main(const ComponentFactories& create, const std::function<void()>& showMainWindow)
{
    try {
        // 1. The components, in this order.
        CurrentUser = created(create.currentUser, "Vantrel_User.clsCurrentUser");
        CodeLookup = created(create.codeLookup, "CodeLookup.clsCodeLookup");
        PatientFinder = created(create.patientFinder, "PatientFinder.clsPatientFinder");
        BillingLink = created(create.billingLink, "BillingLink.clsBillingLink");

        // 2.-3. Sign-on.
        CurrentUser->ShowMain();
        // A refused sign-on shows the component's LastError text and returns NotSignedOn, with
        // none of the later context filled.
        if (!CurrentUser->Connected()) {
            startupFailed(CurrentUser->LastError());
            return StartupResult::NotSignedOn;
        }

        // 4. Let the sign-on dialog's last events run.
        QCoreApplication::processEvents();

        // 5.-6.
        Connection& connection = sqlconnection();
        connection.setCommandTimeout(120);
        DatabaseServerName = ServerNameFromConnectionString(connection.connectionString());

        // 7. The hospital record.
        {
            // The recordset lives only in this block. A NULL column, a CurDate that is not a date
            // or an AdditionalRate that is not a number throws and ends start-up with Failed.
            Recordset info = connection.open(Statement::hospitalInfo());
            HospitalName = requiredText(info, QStringLiteral("Company"));
            HospitalAddress = requiredText(info, QStringLiteral("Address1"));
            ServerDate = requiredDateTime(info, QStringLiteral("CurDate"));
            ApplicationServerName = requiredText(info, QStringLiteral("MTSServerName"));
            AdditionalRate = requiredDouble(info, QStringLiteral("AdditionalRate"));
        }

        // 8. The code look-up component.
        CodeLookup->setMTS_Server(ApplicationServerName);
        CodeLookup->setSearchMode(true);
        CodeLookup->Initialize_Classes();
        CodeLookup->setConnection(&sqlconnection());
        CodeLookup->setCompanyName(HospitalName);

        // 9.-10.
        EmployeeCode = CurrentUser->EmployeeCode();
        ConnectionString = sqlconnection().connectionString();

        // 11.-12. The patient finder; a refusal ends the program without a word.
        if (!PatientFinder->InitConnection(ApplicationServerName, ConnectionString))
            return StartupResult::FinderRefused;
        PatientClass = PatientFinder->PatientClass();
        Admission = PatientFinder->Admission();

        // 13.
        BillingLink->InitConnection(ConnectionString);
        if (showMainWindow)
            showMainWindow();
        // The notices come after showMainWindow has run. A null showMainWindow skips the window
        // but not the notices.
        tellOfUnrecordedCards(connection);
        return StartupResult::Running;
    } catch (const DbError& e) {
        // Only DbError and std::exception are caught here. Either one shows its text in one box
        // with the program's title and leads to Failed.
        startupFailed(e.description());
    } catch (const std::exception& e) {
        startupFailed(QString::fromLocal8Bit(e.what()));
    }
    return StartupResult::Failed;
}

} // namespace kinmora::modRuvendo
