// kinmora-admin: sets up and looks after the embedded hospital database from a shell.
#include "admin/Commands.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <exception>
#include <functional>

using namespace kinmora::admin;

namespace {

struct Command
{
    QString name;
    std::function<int(const QStringList&, QTextStream&, QTextStream&)> run;
    bool needsGui = false; // a command that paints (reports) needs a QGuiApplication
};

const QList<Command>& commands()
{
    static const QList<Command> list = {
        { QStringLiteral("init"), runInitCommand },
        { QStringLiteral("user"), runUserCommand },
        { QStringLiteral("exec"), runExecCommand },
        { QStringLiteral("import"), runImportCommand },
        { QStringLiteral("report"), runReportCommand, true },
    };
    return list;
}

const char* const kUsage = "usage: kinmora-admin --db FILE [--timeout SECONDS] COMMAND ...\n"
                           "  --timeout SECONDS: how long one statement may run before it is stopped\n"
                           "      (default 30; 0 for no limit)\n"
                           "  init [--training-data N] [--hospital-name TEXT] [--hospital-address TEXT]\n"
                           "      create a new hospital database (FILE and its Inventory file beside it)\n"
                           "  user add USERID --name NAME --employee-code CODE\n"
                           "      add a user; the password is read from standard input\n"
                           "  exec \"STATEMENT\"\n"
                           "      run one statement as the program sends it; rows are printed tab-separated\n"
                           "  import zipcodes|religions|nationalities|companies FILE.csv\n"
                           "      load a code list\n"
                           "  report PATH.rpt [--value V]... --pdf OUT.pdf [--csv OUT.csv]\n"
                           "      render a report file with its parameter values\n";

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    QTextStream out(stdout);
    QTextStream err(stderr);
    if (args.size() == 1 && (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h"))) {
        out << kUsage;
        return ExitOk;
    }

    // The command is the first word that is not "--db", "--timeout" or their values.
    int at = -1;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--db") || args[i] == QLatin1String("--timeout")) {
            ++i;
            continue;
        }
        if (!args[i].startsWith(QLatin1String("--")))
            at = i;
        break;
    }
    const Command* command = nullptr;
    for (const Command& c : commands())
        if (at >= 0 && c.name == args[at])
            command = &c;
    if (!command) {
        if (at >= 0)
            err << "kinmora-admin: unknown command " << args[at] << "\n";
        err << kUsage;
        return ExitUsage;
    }
    args.removeAt(at);

    std::unique_ptr<QCoreApplication> app;
    if (command->needsGui)
        app = std::make_unique<QGuiApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kinmora-admin"));

    int code = ExitFailure;
    try {
        code = command->run(args, out, err);
    } catch (const std::exception& e) {
        err << "kinmora-admin: " << QString::fromUtf8(e.what()) << "\n";
        code = ExitFailure;
    }
    out.flush();
    err.flush();
    return code;
}
