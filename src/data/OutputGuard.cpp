#include "data/OutputGuard.h"

#include "data/DbError.h"
#include "data/EmbeddedStorage.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace kinmora {

namespace {

QMutex g_mutex;
QStringList g_files; // as registered; a file may be listed once per open connection

// The file as the file system resolves it: links followed, "." and ".." gone. A file that does
// not exist yet is resolved through its folder.
QString resolved(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    const QString folder = info.absoluteDir().canonicalPath();
    return folder.isEmpty() ? info.absoluteFilePath() : QDir(folder).filePath(info.fileName());
}

bool sameFile(const QString& a, const QString& b)
{
    struct stat sa
    {
    };
    struct stat sb
    {
    };
    const QByteArray fa = QFile::encodeName(a);
    const QByteArray fb = QFile::encodeName(b);
    if (::stat(fa.constData(), &sa) == 0 && ::stat(fb.constData(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return resolved(a) == resolved(b);
}

// An SQLite database starts with "SQLite format 3\0"; a WAL file with 0x377f0682 or 0x377f0683.
bool looksLikeDatabase(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(16);
    if (head == QByteArray("SQLite format 3\0", 16))
        return true;
    return head.size() >= 4 && quint8(head[0]) == 0x37 && quint8(head[1]) == 0x7f && quint8(head[2]) == 0x06
        && (quint8(head[3]) == 0x82 || quint8(head[3]) == 0x83);
}

[[noreturn]] void refuse(const QString& path, const QString& why)
{
    throw DbError(err::OutputWouldReplaceDatabase,
        QStringLiteral("%1 is %2; nothing was written. Choose another file name.")
            .arg(QDir::toNativeSeparators(path), why));
}

} // namespace

void checkOutputPath(const QString& path)
{
    QStringList files;
    {
        QMutexLocker lock(&g_mutex);
        files = g_files;
    }
    for (const QString& f : files)
        if (sameFile(path, f))
            refuse(path, QStringLiteral("a file of the open hospital database"));
    if (QFileInfo(path).isFile() && looksLikeDatabase(path))
        refuse(path, QStringLiteral("a database file"));
    const QFileInfo info(path);
    if (info.isSymLink() && !info.exists())
        refuse(path, QStringLiteral("a link to a file that does not exist"));
}

bool makeOwnerOnly(QFileDevice& file)
{
    const int fd = file.handle();
    return fd >= 0 ? ::fchmod(fd, S_IRUSR | S_IWUSR) == 0
                   : file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

namespace {

// True when `pid` names no running process (so whatever it left is a leftover).
bool processGone(const QString& pid)
{
    bool isNumber = false;
    const qint64 owner = pid.toLongLong(&isNumber);
    return isNumber && owner > 0 && ::kill(pid_t(owner), 0) != 0 && errno == ESRCH;
}

} // namespace

void removeLeftovers(const QString& path)
{
    const QFileInfo info(path);
    const QDir dir = info.absoluteDir();
    // A database being created: ".h.new-PID.db", ".h.new-PID.inventory.db" and their -wal, -shm.
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    const QString created = QStringLiteral(".%1.new-").arg(base);
    for (const QFileInfo& f :
        dir.entryInfoList({ created + QLatin1Char('*') }, QDir::Files | QDir::Hidden | QDir::System)) {
        if (processGone(f.fileName().mid(created.size()).section(QLatin1Char('.'), 0, 0)))
            QFile::remove(f.absoluteFilePath());
    }
    // A backup being written: "b.db.part-PID", "b.inventory.db.part-PID" and their -journal.
    for (const QString& file : { info.fileName(), QFileInfo(EmbeddedStorage::inventoryPath(path)).fileName() }) {
        const QString part = file + QStringLiteral(".part-");
        for (const QFileInfo& f :
            dir.entryInfoList({ part + QLatin1Char('*') }, QDir::Files | QDir::Hidden | QDir::System)) {
            if (processGone(f.fileName().mid(part.size()).section(QLatin1Char('-'), 0, 0)))
                QFile::remove(f.absoluteFilePath());
        }
    }
}

void registerDatabaseFiles(const QStringList& files)
{
    QMutexLocker lock(&g_mutex);
    for (const QString& f : files)
        g_files << QFileInfo(f).absoluteFilePath();
}

void unregisterDatabaseFiles(const QStringList& files)
{
    QMutexLocker lock(&g_mutex);
    for (const QString& f : files)
        g_files.removeOne(QFileInfo(f).absoluteFilePath());
}

} // namespace kinmora
