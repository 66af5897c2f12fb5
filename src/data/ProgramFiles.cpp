/*
 * Resolves the names of run-time files to paths. It tries the program's folder, then the share
 * folder found relative to it, and falls back to the expected path when neither holds the file.
 */
#include "data/ProgramFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef KINMORA_SHARE_FROM_BIN
#define KINMORA_SHARE_FROM_BIN "../share/kinmora"
#endif

namespace kinmora {

namespace {

QString relativeName(const QString& name)
{
    QString tail = name;
    tail.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Backslashes become slashes and leading slashes go, so "\Reports\X.rpt" becomes
    // "Reports/X.rpt" and joins under a folder.
    while (tail.startsWith(QLatin1Char('/')))
        tail.remove(0, 1);
    return tail;
}

} // namespace

QStringList programFileFolders(const QString& programDir)
{
    // The share folder is found from the program's own folder, so an installation under another
    // prefix (/usr/local, /opt/kinmora) finds its files too.
    const QDir dir(programDir);
    // cleanPath resolves the "..", so /usr/bin gives /usr/share/kinmora.
    return { dir.absolutePath(), QDir::cleanPath(dir.absoluteFilePath(QStringLiteral(KINMORA_SHARE_FROM_BIN))) };
}

QString findProgramFile(const QString& name, const QString& programDir)
{
    const QString tail = relativeName(name);
    for (const QString& folder : programFileFolders(programDir)) {
        const QString path = folder + QLatin1Char('/') + tail;
        // Only a file counts; a folder of that name is skipped.
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

QString findProgramFile(const QString& name)
{
    return findProgramFile(name, QCoreApplication::applicationDirPath());
}

QString programFile(const QString& name, const QString& programDir)
{
    const QString found = findProgramFile(name, programDir);
    if (!found.isEmpty())
        return found;
    const QStringList folders = programFileFolders(programDir);
    // The share folder when it exists as a folder, else the program's folder.
    const QString& layout = QFileInfo(folders.last()).isDir() ? folders.last() : folders.first();
    return layout + QLatin1Char('/') + relativeName(name);
}

QString programFile(const QString& name)
{
    return programFile(name, QCoreApplication::applicationDirPath());
}

} // namespace kinmora
