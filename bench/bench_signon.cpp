// Sign-on on a large training database, timed as the clerk waits for it: from the sign-on
// window's OK to the main window (the sign-on itself, then the hospital record the start-up
// reads), and, apart, how long the background check of the whole file takes after it.
//
//     bench_signon FILE [RUNS] [--cold]
//
// --cold empties the operating system's page cache before each run (root only). The first run
// adds the account BENCH to the file when it has none. See bench/README.md for the figures.

#include "app/components/clsCurrentUser.h"
#include "data/AuditedConnection.h"
#include "data/DbError.h"
#include "data/EmbeddedOpener.h"
#include "data/FileCheck.h"
#include "data/Statement.h"
#include "data/Users.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>

using namespace kinmora;

namespace {

const QString kUser = QStringLiteral("BENCH");
const QString kPassword = QStringLiteral("quiet harbor 27");

bool dropCaches()
{
    ::sync();
    QFile f(QStringLiteral("/proc/sys/vm/drop_caches"));
    return f.open(QIODevice::WriteOnly) && f.write("3\n") == 2;
}

// CPU time of the calling thread (the program's own, not the check's), in ms: on a machine shared
// with others' builds the wall time mostly says how long the thread waited for a core.
double threadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_signon FILE [RUNS] [--cold]\n");
        return 2;
    }
    const QString path = args[1];
    const int runs = args.size() > 2 && args[2] != QLatin1String("--cold") ? args[2].toInt() : 5;
    const bool cold = args.contains(QStringLiteral("--cold"));
    {
        auto db = EmbeddedOpener::openFile(path);
        if (!users::findUser(*db, kUser))
            users::addUser(*db, { kUser, QStringLiteral("Bench Clerk"), QStringLiteral("B-0001") }, kPassword);
    }
    QTemporaryDir dir;
    std::vector<double> signOns, cpus, checks;
    for (int run = 1; run <= runs; ++run) {
        if (cold && !dropCaches()) {
            std::fprintf(stderr, "cannot empty the page cache (not root?)\n");
            return 1;
        }
        clsCurrentUser user(dir.filePath(QStringLiteral("Kinmora.conf")));
        SignOnSettings settings = user.settings();
        settings.backend = SignOnSettings::Backend::Embedded;
        settings.databaseFile = path;
        user.setSettings(settings);
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = threadCpuMs();
        if (!user.signOn(kUser, kPassword)) {
            std::fprintf(stderr, "sign-on failed: %s\n", qPrintable(user.LastError()));
            return 1;
        }
        user.sqlconnection()->open(Statement::hospitalInfo());
        const double signOn = timer.nsecsElapsed() / 1e6;
        const double signOnCpu = threadCpuMs() - cpuBefore;
        EmbeddedConnection* db = AuditedConnection::embeddedDatabase(user.sqlconnection());
        const FileCheck::State state = db->fileCheck().wait(3600 * 1000);
        const double check = timer.nsecsElapsed() / 1e9;
        std::printf("run %d%s: sign-on to main window %.1f ms (%.1f ms CPU); background check over after %.1f s (%s)\n",
            run, cold ? " (cold)" : "", signOn, signOnCpu, check,
            state == FileCheck::State::Sound ? "sound" : "not sound");
        std::fflush(stdout);
        signOns.push_back(signOn);
        cpus.push_back(signOnCpu);
        checks.push_back(check);
        db->runDeferred();
    }
    std::printf("median of %d: sign-on %.1f ms (%.1f ms CPU), check %.1f s\n", runs, median(signOns), median(cpus),
        median(checks));
    return 0;
}
