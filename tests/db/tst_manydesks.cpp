// Several workstations, each a process of its own with its own connection, writing to one
// hospital database at the same moment.
#include "HospitalFixture.h"

#include <QProcess>
#include <QSet>
#include <memory>
#include <vector>

using namespace kinmora;
using namespace kinmora::test;

namespace {

class ManyDesks : public HospitalDb
{
protected:
    // What the desks open: the test's file, or its database on the server (as a URL).
    QString where() const { return server ? server->url(serverDatabase) : path; }

    // Starts one desk per (last name, first name) pair, lets them all go at once, and returns each
    // desk's lines ("R 1000001", "A 1000001").
    std::vector<QStringList> runDesks(int count, const std::vector<std::pair<QString, QString>>& names)
    {
        db.reset(); // every desk has a connection of its own
        std::vector<std::unique_ptr<QProcess>> desks;
        for (const auto& [last, first] : names) {
            auto p = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            if (server)
                env.insert(QStringLiteral("PGUSER"), server->logon(serverDatabase).user);
            p->setProcessEnvironment(env);
            p->start(QStringLiteral(KINMORA_MANYDESKS_CHILD), { where(), QString::number(count), last, first });
            desks.push_back(std::move(p));
        }
        for (auto& p : desks) {
            EXPECT_TRUE(p->waitForReadyRead(60000)) << p->readAllStandardError().toStdString();
            EXPECT_EQ(p->readLine().trimmed(), "ready") << p->readAllStandardError().toStdString();
        }
        for (auto& p : desks)
            p->write("go\n");
        std::vector<QStringList> lines;
        for (auto& p : desks) {
            EXPECT_TRUE(p->waitForFinished(600000));
            EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
            lines.push_back(QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts));
        }
        db = secondConnection();
        return lines;
    }
};

} // namespace

// Four desks registering a thousand patients each: four thousand numbers, none given twice, none
// skipped, and every patient stored under the number his desk was told.
TEST_F(ManyDesks, FourDesksRegisteringAThousandPatientsEachGetDistinctNumbers)
{
    constexpr int kEach = 1000;
    const std::vector<std::pair<QString, QString>> desks
        = { { "ADMISSIONS", "ANA" }, { "CARDS", "BEA" }, { "RECORDS", "CARLA" }, { "EMERGENCY", "DINA" } };
    const std::vector<QStringList> lines = runDesks(kEach, desks);

    QSet<QString> numbers;
    for (size_t d = 0; d < lines.size(); ++d) {
        ASSERT_EQ(lines[d].size(), kEach) << desks[d].first.toStdString();
        for (const QString& line : lines[d]) {
            ASSERT_TRUE(line.startsWith(QLatin1String("R "))) << line.toStdString();
            numbers.insert(line.mid(2));
        }
    }
    EXPECT_EQ(numbers.size(), 4 * kEach);
    const Recordset stored = db->query("SELECT COUNT(*), MIN(CAST(HospNum AS INTEGER)), MAX(CAST(HospNum AS INTEGER)) "
                                       "FROM tbMaster");
    EXPECT_EQ(stored.field(0).toInt(), 4 * kEach);
    EXPECT_EQ(stored.field(1).toLongLong(), 1000001);
    EXPECT_EQ(stored.field(2).toLongLong(), 1000000 + 4 * kEach);
    // The number each desk was told is the patient it registered.
    const Recordset one
        = db->query("SELECT LastName, FirstName FROM tbMaster WHERE HospNum = ?1", { lines[2].at(kEach / 2).mid(2) });
    EXPECT_EQ(one.field(0).toString(), "RECORDS");
    EXPECT_EQ(one.field(1).toString(), QStringLiteral("CARLA%1").arg(kEach / 2));
}

// Two desks registering the same forty people at the same moment: each person becomes one patient;
// one desk registers him, the other is told he is registered already, under the same number.
TEST_F(ManyDesks, TwoDesksRegisteringTheSamePersonAtOnceMakeOnePatient)
{
    constexpr int kPeople = 40;
    const std::vector<QStringList> lines = runDesks(kPeople, { { "GARCIA", "TWIN" }, { "GARCIA", "TWIN" } });
    ASSERT_EQ(lines[0].size(), kPeople);
    ASSERT_EQ(lines[1].size(), kPeople);
    for (int i = 0; i < kPeople; ++i) {
        SCOPED_TRACE(i);
        const QString a = lines[0][i], b = lines[1][i];
        EXPECT_NE(a.at(0), b.at(0)) << a.toStdString() << " / " << b.toStdString();
        EXPECT_EQ(a.mid(2), b.mid(2));
    }
    EXPECT_EQ(db->query("SELECT COUNT(*) FROM tbMaster WHERE LastName = 'GARCIA'").field(0).toInt(), kPeople);
}
