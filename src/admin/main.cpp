// kinmora-admin: sets up and looks after the embedded hospital database from a shell.
#include "admin/CommandLine.h"
#include "admin/Commands.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <exception>
#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace kinmora::admin;

int main(int argc, char** argv)
{
#ifdef __GLIBC__
    // The PDF engine builds each page's content in a buffer that grows past the allocator's mmap
    // threshold; with the default settings every page maps, faults in and unmaps it again, which
    // costs about a quarter of a long report's time. Keeping such blocks on the heap avoids that.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
#endif
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    QTextStream out(stdout);
    QTextStream err(stderr);
    const ParsedLine parsed = parseArguments(args, commandTable());
    if (parsed.what == ParsedLine::Help) {
        out << parsed.text;
        return ExitOk;
    }
    if (parsed.what == ParsedLine::Wrong) {
        if (!parsed.problem.isEmpty())
            err << "kinmora-admin: " << parsed.problem << "\n";
        if (!parsed.text.isEmpty())
            err << parsed.text << (parsed.text.endsWith(QLatin1Char('\n')) ? "" : "\n");
        return ExitUsage;
    }
    const Command* command = parsed.command;

    std::unique_ptr<QCoreApplication> app;
    if (command->needsGui)
        app = std::make_unique<QGuiApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kinmora-admin"));

    int code = ExitFailure;
    try {
        Context ctx { out, err, parsed.timeout };
        code = command->run(parsed.line, ctx);
    } catch (const std::exception& e) {
        err << "kinmora-admin: " << QString::fromUtf8(e.what()) << "\n";
        code = ExitFailure;
    }
    out.flush();
    err.flush();
    return code;
}
