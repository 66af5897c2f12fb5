// A slow test (ctest -C slow -L slow): a writer killed with SIGKILL at random moments, forty
// times over, never leaves a torn database, a registration without its stock card, or a lost
// registration that it had reported committed.
#include "data/EmbeddedOpener.h"
#include "data/hospital/HospitalSetup.h"

#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>
#include <signal.h>
#include <thread>

using namespace kinmora;

TEST(KillLoop, AWriterKilledMidWriteLeavesEveryCommittedRegistrationWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("hospital.db");
    EmbeddedOpener::createFile(path, ProcedureCatalog::builtIn(),
        [](EmbeddedConnection& db) { initializeHospitalDatabase(db, HospitalSetup {}); });
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> wait(20, 400);
    QSet<QString> reported;
    int killedMidRun = 0;
    const int rounds = 40;
    for (int round = 0; round < rounds; ++round) {
        QProcess child;
        child.start(KINMORA_KILLLOOP_CHILD, { path });
        ASSERT_TRUE(child.waitForStarted());
        std::this_thread::sleep_for(std::chrono::milliseconds(wait(random)));
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished();
        killedMidRun += child.exitStatus() == QProcess::CrashExit ? 1 : 0;
        for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                reported.insert(QString::fromUtf8(line));

        auto db = EmbeddedOpener::openFile(path);
        ASSERT_EQ(db->integrityCheck(), "") << "round " << round;
        // Registrations and stock cards come in pairs, and every one reported is there.
        const int patients = db->query("SELECT COUNT(*) FROM tbMaster WHERE LastName LIKE 'KILLED%'").field(0).toInt();
        const int cards = db->query("SELECT COUNT(*) FROM inventory.tbStockCard").field(0).toInt();
        ASSERT_EQ(patients, cards) << "round " << round;
        for (const QString& h : reported)
            ASSERT_EQ(db->query("SELECT COUNT(*) FROM tbMaster WHERE HospNum = ?1", { h }).field(0).toInt(), 1)
                << h.toStdString();
    }
    EXPECT_EQ(killedMidRun, rounds);
    EXPECT_GT(reported.size(), rounds);
    std::printf("%d writers killed; %lld registrations reported committed, all present, none torn\n", killedMidRun,
        qlonglong(reported.size()));
}
