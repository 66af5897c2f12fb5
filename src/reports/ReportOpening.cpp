#include "reports/ReportOpening.h"

#include "data/AuditTrail.h"
#include "data/DbError.h"
#include "data/EmbeddedConnection.h"
#include "data/ProgramFiles.h"
#include "data/modRuvendo.h"
#include "reports/engine/Report.h"
#include "reports/frmReportDate.h"
#include "reports/frmReportViewer.h"
#include "ui/BusyWait.h"
#include "ui/StatementProgressDialog.h"
#include "ui/WindowOpeners.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <functional>

namespace kinmora::modRuvendo {

report::ConnectionResolver SignedOnConnection()
{
    return [](const report::LogOnInfo& logon) -> Connection* {
        auto user = CurrentUser;
        if (!user || !user->Connected())
            return nullptr;
        // The shared connection is the signed-on user's logon to the hospital database.
        if (logon.database.compare(QLatin1String("Patient_Data"), Qt::CaseInsensitive) != 0
            || logon.server.compare(user->ServerName(), Qt::CaseInsensitive) != 0
            || logon.user.compare(user->userid(), Qt::CaseInsensitive) != 0 || logon.password != user->serverpassword())
            return nullptr;
        return &sqlconnection();
    };
}

void OpenReportWithLogon(const QString& path, const QStringList& values)
{
    // 1. A new report object on a working copy of the file.
    std::shared_ptr<report::Report> opened = report::Report::openFile(path);
    CurrentReport = opened;
    opened->setConnectionResolver(SignedOnConnection());
    // 2. The hospital's name goes into the report's title.
    opened->setReportTitle(HospitalName);
    // 3. Every table is pointed at Patient_Data and logged on as the signed-on user.
    for (int i = 0; i < opened->tableCount(); ++i) {
        report::DatabaseTable& table = opened->table(i);
        table.setLocation(report::relocate(table.Location(), QStringLiteral("Patient_Data")));
        if (!CurrentUser)
            throw DbError(err::LoginFailed, QStringLiteral("Nobody is signed on to the hospital database."));
        table.SetLogOnInfo(CurrentUser->ServerName(), QStringLiteral("Patient_Data"), CurrentUser->userid(),
            CurrentUser->serverpassword());
    }
    // 4. The values go to the parameter fields in order; extra values are not used, and parameter
    //    fields beyond the values get none.
    if (!values.isEmpty()) {
        for (int index = 0; index < opened->parameterFieldCount(); ++index) {
            if (index > values.size() - 1)
                break;
            opened->parameterField(index).AddCurrentValue(values[index]);
        }
    }
    // 5. The run goes into the audit trail with its values.
    if (Connection* connection = CurrentUser ? CurrentUser->sqlconnection() : nullptr)
        connection->recordEvent(audit::event::Report,
            QFileInfo(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName()
                + (values.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(values.join(QStringLiteral(", ")))),
            QString());
}

void ShowReport(bool showGroupTree, const QString& caption, bool directPrint, bool modal)
{
    frmReportViewer* window = modal ? new frmReportViewervbModal : new frmReportViewer;
    window->setShowGroupTree(showGroupTree);
    window->setWindowTitle(caption);
    window->setDirectPrint(directPrint);
    if (modal) {
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
        window->exec();
    } else {
        window->showMaximized();
    }
}

} // namespace kinmora::modRuvendo

namespace kinmora::reports {

QString programPath(const QString& relative)
{
    return programFile(relative);
}

namespace {

struct MemberList
{
    const char* menu;
    const char* file;
    QStringList values;
    const char* caption;
};

// Opens a report of the menu and shows it. What comes first (`before`, and the run's entry in the
// audit trail) may take a while or wait for another workstation's write: then the clerk sees
// `waiting` with Cancel, which opens nothing.
void openAndShow(QWidget* parent, const QString& file, const QStringList& values, const QString& caption,
    const QString& waiting = QStringLiteral("Opening the report..."), const std::function<void()>& before = {})
{
    try {
        StatementProgressDialog progress(parent, modRuvendo::sqlconnection(), waiting);
        if (before)
            before();
        modRuvendo::OpenReportWithLogon(programPath(file), values);
    } catch (const DbError& e) {
        if (e.number() == err::Cancelled)
            return;
        // Another workstation kept the database busy, the statement ran out of time, or the
        // database lacks the report's procedure or table: the clerk is told and may go on.
        if (busy::isAnswer(e.number())) {
            busy::tell(parent, e);
            return;
        }
        throw;
    }
    modRuvendo::ShowReport(false, caption, false, false);
}

} // namespace

void openReportEntry(QWidget* parent, const QString& menuName)
{
    using namespace modRuvendo;
    static const QList<MemberList> lists {
        { "mnuReportPrimaryMembers", "\\Reports\\rptRegisteredMembers.rpt",
            { QStringLiteral("P"), QStringLiteral("1"), QStringLiteral("ALL REGISTERED PRIMARY MEMBERS") },
            "Primary Members" },
        { "mnuReportExtensionMembers", "\\Reports\\rptRegisteredMembers.rpt",
            { QStringLiteral("E"), QStringLiteral("1"), QStringLiteral("ALL REGISTERED EXTENSION MEMBERS") },
            "Extension Members" },
        { "mnuReportInactiveMembers", "\\Reports\\rptRegisteredMembers.rpt",
            { QStringLiteral("P"), QStringLiteral("0"), QStringLiteral("ALL INACTIVE MEMBERS") }, "Inactive Members" },
        // Active primary members, each with the extension members registered under him.
        { "mnuReportPrimaryWithExtension", "\\Reports\\rptPrimaryWithExtension.rpt",
            { QStringLiteral("P"), QStringLiteral("1"), QStringLiteral("PRIMARY MEMBERS WITH REGISTERED EXTENSION") },
            "Primary Members with Registered Extension" },
    };

    if (menuName == QLatin1String("mnuReportAllQualified")) {
        // The list is refreshed first; should that take a while (a large master file), the clerk
        // sees what is going on and may cancel.
        openAndShow(parent, QStringLiteral("\\Reports\\rptAllQualifiedPatient.rpt"), {},
            QStringLiteral("All Qualified Patient"), QStringLiteral("Refreshing the list of qualified patients..."),
            [] {
                sqlconnection().execute(Statement::call(QStringLiteral("PATIENT_DATA..sp_Card_InsertAllQualified")));
            });
        return;
    }
    for (const MemberList& list : lists) {
        if (menuName == QLatin1String(list.menu)) {
            openAndShow(parent, QString::fromLatin1(list.file), list.values, QString::fromLatin1(list.caption));
            return;
        }
    }
    if (menuName == QLatin1String("mnuPatientCard")) {
        frmReportDate& dates = frmReportDate::instance();
        dates.exec();
        const QString startDate = dates.startDate();
        const QString endDate = dates.endDate();
        if (startDate.isEmpty() && endDate.isEmpty())
            return;
        if (!CurrentUser)
            throw DbError(err::LoginFailed, QStringLiteral("Nobody is signed on to the hospital database."));
        openAndShow(parent, QStringLiteral("\\Reports\\rptPrintHospitalCard.rpt"),
            { CurrentUser->EmployeeCode(), startDate, endDate }, QStringLiteral("Patient Card Report"));
        return;
    }
    notAvailableYet(parent);
}

} // namespace kinmora::reports
