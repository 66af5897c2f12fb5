/*
 * Refuses a hospital database whose file, or the folder it would be created in, lies on a network
 * filesystem. requireLocalDisk finds the nearest place that exists and reads its filesystem type,
 * either through the reader a test installed or through statfs. It then maps that type to a
 * network kind, and only a listed network kind throws; an unreadable or unlisted type passes.
 */
#include "data/LocalDisk.h"

#include "data/DbError.h"

#include <QFileInfo>
#include <sys/vfs.h>

namespace kinmora::localdisk {

namespace {

// Empty until a test sets one; requireLocalDisk then falls back to statfs.
TypeReader g_reader;

std::optional<quint64> statfsType(const QString& path)
{
    struct statfs info
    {
    };
    if (statfs(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    // Keeps only the low 32 bits, so a type with its top bit set matches its case label below
    // whether f_type is signed or wider.
    return quint64(static_cast<unsigned long>(info.f_type)) & 0xFFFFFFFFu;
}

// The folder a file would be created in when the file does not exist yet.
QString existingPlace(const QString& path)
{
    const QFileInfo info(path);
    // For a missing /data/new.db this gives /data, whose disk statfs can read.
    return info.exists() ? info.absoluteFilePath() : info.absolutePath();
}

} // namespace

void setTypeReader(TypeReader reader)
{
    g_reader = std::move(reader);
}

QString networkFilesystemName(quint64 type)
{
    switch (type) {
    case 0x6969:
        return QStringLiteral("NFS");
    case 0x517B: // smbfs
    case 0xFF534D42: // cifs
    case 0xFE534D42: // smb3
        return QStringLiteral("SMB/CIFS");
    case 0x65735546:
        return QStringLiteral("FUSE (sshfs and the like)");
    case 0x01021997:
        return QStringLiteral("9P");
    case 0x00C36400:
        return QStringLiteral("Ceph");
    case 0x5346414F:
        return QStringLiteral("AFS");
    case 0x73757245:
        return QStringLiteral("Coda");
    case 0x564C:
        return QStringLiteral("NCP");
    case 0x0BD00BD0:
        return QStringLiteral("Lustre");
    case 0x47504653:
        return QStringLiteral("GPFS");
    default:
        return {};
    }
}

void requireLocalDisk(const QString& path)
{
    const QString place = existingPlace(path);
    const std::optional<quint64> type = g_reader ? g_reader(place) : statfsType(place);
    if (!type)
        return;
    const QString kind = networkFilesystemName(*type);
    // A type the switch does not list counts as a local disk.
    if (kind.isEmpty())
        return;
    throw DbError(err::DatabaseFile,
        QStringLiteral("The hospital database %1 is on a network filesystem (%2). An embedded database must "
                       "stay on this workstation's own disk: its journal does not work over a network, and a "
                       "file shared through a network folder can be damaged without warning. Move it to a local "
                       "disk, or let several desks share a PostgreSQL server: kinmora-admin --server "
                       "postgresql://HOST/DATABASE init, then sign on through \"PostgreSQL server\".")
            .arg(path, kind));
}

} // namespace kinmora::localdisk
