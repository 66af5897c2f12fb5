// kinmora-report-preview: shows a report file in the program's report window, on an embedded
// hospital database, for whoever writes or changes report files.
//
//   kinmora-report-preview --db FILE PATH.rpt [VALUE]...
#include "data/DbError.h"
#include "data/EmbeddedOpener.h"
#include "data/modRuvendo.h"
#include "reports/ReportViewer.h"
#include "reports/engine/Report.h"
#include "reports/frmReportViewer.h"

#include <QApplication>
#include <QTextStream>

using namespace kinmora;

int main(int argc, char** argv)
{
    // QApplication rather than a core application, since the report window is a widget.
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTextStream err(stderr);
    // At least three words are needed: --db, the database file and the report path, with any
    // parameter values after them.
    if (args.size() < 3 || args[0] != QLatin1String("--db")) {
        err << "usage: kinmora-report-preview --db FILE PATH.rpt [VALUE]...\n";
        return 2;
    }
    try {
        auto db = EmbeddedOpener::openFile(args[1]);
        auto report = report::Report::openFile(args[2]);
        const Recordset info = db->open(Statement::hospitalInfo());
        // The hospital record's Company becomes the report title; when there is no record, the
        // title is left empty.
        report->setReportTitle(info.eof() ? QString() : info.text(QStringLiteral("Company")));
        EmbeddedConnection* connection = db.get();
        // Every table is relocated to Patient_Data, and the resolver hands the one embedded
        // connection to any log-on a table asks for.
        for (int i = 0; i < report->tableCount(); ++i) {
            report::DatabaseTable& t = report->table(i);
            t.setLocation(report::relocate(t.Location(), QStringLiteral("Patient_Data")));
            t.SetLogOnInfo(QString(), QStringLiteral("Patient_Data"), QString(), QString());
        }
        report->setConnectionResolver([connection](const report::LogOnInfo&) -> Connection* { return connection; });
        const QStringList values = args.mid(3);
        // Values fill parameters in order; values beyond the report's parameter count are dropped,
        // and parameters with no value get none.
        for (int i = 0; i < values.size() && i < report->parameterFieldCount(); ++i)
            report->parameterField(i).AddCurrentValue(values[i]);

        auto* window = new frmReportViewer;
        window->setWindowTitle(report->definition().name);
        // The group tree shows only when the report defines groups.
        window->setShowGroupTree(!report->definition().groups.isEmpty());
        // The report is handed over through modRuvendo::CurrentReport before the window shows.
        modRuvendo::CurrentReport = report;
        window->showMaximized();
        return app.exec();
    } catch (const DbError& e) {
        err << "Msg " << e.number() << ": " << e.description() << "\n";
        return 1;
    }
}
