#include "common/ErrorNumber.h"
#include "data/DbError.h"
#include "data/EmbeddedOpener.h"
#include "data/LocalDisk.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

using namespace kinmora;

namespace {

// The disk's type as the test says, whatever the real disk is.
class LocalDisk : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override { localdisk::setTypeReader({}); }

    void pretend(std::optional<quint64> type)
    {
        asked.clear();
        localdisk::setTypeReader([this, type](const QString& place) {
            if (asked.isEmpty())
                asked = place; // the first place asked about
            return type;
        });
    }

    // The message of the refusal, "" when the database was opened or created.
    QString refusalOf(const std::function<void()>& open)
    {
        try {
            open();
        } catch (const DbError& e) {
            EXPECT_EQ(e.number(), err::DatabaseFile);
            return e.description();
        }
        return {};
    }

    QTemporaryDir dir;
    QString asked; // where the first question was about
};

struct DiskCase
{
    quint64 type;
    const char* kind; // "" for a local disk
};

} // namespace

TEST_F(LocalDisk, ANewDatabaseOnANetworkFilesystemIsRefusedWithTheReasonAndTheServerRoad)
{
    const DiskCase cases[] = {
        { 0x6969, "NFS" }, { 0x517B, "SMB/CIFS" }, { 0xFF534D42, "SMB/CIFS" }, { 0xFE534D42, "SMB/CIFS" },
        { 0x65735546, "FUSE" }, // sshfs, and every other FUSE mount
        { 0x01021997, "9P" }, { 0x00C36400, "Ceph" }, { 0xEF53, "" }, // ext4
        { 0x58465342, "" }, // xfs
        { 0x9123683E, "" }, // btrfs
        { 0x01021994, "" }, // tmpfs
        { 0x794C7630, "" }, // overlayfs
    };
    int n = 0;
    for (const DiskCase& c : cases) {
        SCOPED_TRACE(QString::number(c.type, 16).toStdString());
        const QString path = dir.filePath(QStringLiteral("h%1.db").arg(n++));
        pretend(c.type);
        const QString refusal = refusalOf([&] { EmbeddedOpener::createFile(path); });
        // The file does not exist yet: the folder it would be created in is what is asked.
        EXPECT_EQ(QFileInfo(asked).absoluteFilePath(), QFileInfo(dir.path()).absoluteFilePath());
        if (*c.kind == '\0') {
            EXPECT_EQ(refusal, QString());
            EXPECT_TRUE(QFileInfo::exists(path));
            continue;
        }
        EXPECT_TRUE(refusal.contains(QLatin1String(c.kind))) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(QStringLiteral("network filesystem"))) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(QStringLiteral("PostgreSQL server"))) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(QStringLiteral("--server postgresql://"))) << refusal.toStdString();
        // Nothing at all is left in the folder: not the files, not a temporary one.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("h%1").arg(n - 1)),
            QStringList());
    }
}

TEST_F(LocalDisk, AnExistingDatabaseMovedOntoANetworkDiskIsRefusedBeforeAnythingIsWritten)
{
    const QString path = dir.filePath(QStringLiteral("hospital.db"));
    EmbeddedOpener::createFile(path).reset();
    const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);

    pretend(0x6969);
    const QString refusal = refusalOf([&] { EmbeddedOpener::openFile(path); });
    EXPECT_TRUE(refusal.contains(QStringLiteral("NFS"))) << refusal.toStdString();
    EXPECT_EQ(QFileInfo(asked).absoluteFilePath(), QFileInfo(path).absoluteFilePath());
    // No -wal or -shm file was started: the refusal comes before the first read.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before);

    // A type that cannot be read does not stand in the way; the real disk here is local.
    pretend(std::nullopt);
    EXPECT_EQ(refusalOf([&] { EmbeddedOpener::openFile(path); }), QString());
    localdisk::setTypeReader({});
    EXPECT_EQ(refusalOf([&] { EmbeddedOpener::openFile(path); }), QString());
}
