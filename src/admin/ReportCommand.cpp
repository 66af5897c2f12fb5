#include "admin/Commands.h"

#include "data/DbError.h"
#include "data/EmbeddedConnection.h"
#include "data/OutputGuard.h"
#include "data/ProgramFiles.h"
#include "reports/engine/Report.h"
#include "reports/engine/ReportLayout.h"

#include <QFileInfo>

namespace kinmora::admin {

namespace {

// Painting needs a platform; a shell on a server has no display, so the offscreen one is used
// unless the caller chose another. Set before main creates the application object.
const bool kOffscreenPlatform = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}();

// A path names its file. A bare name (rptRegisteredMembers.rpt) that is no file in the current
// folder is one of the program's reports, looked for where the program itself looks for them.
QString reportPath(const QString& argument)
{
    if (argument.contains(QLatin1Char('/')) || QFileInfo::exists(argument))
        return argument;
    return programFile(QStringLiteral("Reports/") + argument);
}

} // namespace

// Renders a report file with the given values, as the program opens its reports: every table on
// Patient_Data through this database, the hospital's name as the title, the values in the order
// of the report's parameter fields.
int runReportCommand(const CommandLine& line, Context& ctx)
{
    (void)kOffscreenPlatform;
    QTextStream& out = ctx.out;
    QTextStream& err = ctx.err;
    const QString kUsage = usageOf(QStringLiteral("report"));
    if (line.words.size() != 1)
        return usageError(err,
            line.words.isEmpty() ? QStringLiteral("the report file is missing")
                                 : QStringLiteral("give one report file"),
            kUsage);
    if (!line.has(QStringLiteral("--pdf")) && !line.has(QStringLiteral("--csv")))
        return usageError(
            err, QStringLiteral("say where to write the report (--pdf OUT.pdf or --csv OUT.csv)"), kUsage);

    auto db = openDatabase(line.database, ctx);
    if (!db)
        return ExitFailure;
    try {
        // Both outputs are checked before anything is written: neither may replace a database file.
        for (const QString& option : { QStringLiteral("--pdf"), QStringLiteral("--csv") })
            if (line.has(option))
                checkOutputPath(line.option(option));
        auto report = report::Report::openFile(reportPath(line.words.first()));
        const Recordset info = db->open(Statement::hospitalInfo());
        report->setReportTitle(info.eof() ? QString() : info.text(QStringLiteral("Company")));
        for (int i = 0; i < report->tableCount(); ++i) {
            report::DatabaseTable& table = report->table(i);
            table.setLocation(report::relocate(table.Location(), QStringLiteral("Patient_Data")));
            table.SetLogOnInfo(QString(), QStringLiteral("Patient_Data"), QString(), QString());
        }
        EmbeddedConnection* connection = db.get();
        report->setConnectionResolver([connection](const report::LogOnInfo&) -> Connection* { return connection; });
        const QStringList values = line.options.value(QStringLiteral("--value"));
        for (int i = 0; i < report->parameterFieldCount() && i < values.size(); ++i)
            report->parameterField(i).AddCurrentValue(values[i]);
        if (values.size() > report->parameterFieldCount())
            err << "kinmora-admin: the report has " << report->parameterFieldCount() << " parameter field(s); "
                << values.size() - report->parameterFieldCount() << " value(s) not used\n";

        // No one can be asked here: a parameter field without a value is an error (no prompt).
        // The PDF is written page by page as the records are read (the memory of a page or two,
        // however long the report).
        if (line.has(QStringLiteral("--pdf"))) {
            const QString pdf = line.option(QStringLiteral("--pdf"));
            report::exportPdf(*report, pdf);
            const int pages = report->layout().pageCount();
            out << pages << (pages == 1 ? " page" : " pages") << ", " << report->recordCount() << " records written to "
                << QFileInfo(pdf).filePath() << "\n";
        }
        if (line.has(QStringLiteral("--csv"))) {
            const QString csv = line.option(QStringLiteral("--csv"));
            report::exportCsv(*report, csv);
            out << report->recordCount() << " records written to " << QFileInfo(csv).filePath() << "\n";
        }
    } catch (const DbError& e) {
        return databaseError(ctx, e);
    }
    return ExitOk;
}

} // namespace kinmora::admin
