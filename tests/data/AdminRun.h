#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

// Runs the kinmora-admin the build made (KINMORA_ADMIN) with `args`, `input` on its standard
// input; its exit code (-1 when it crashed or did not start) and what it printed.
namespace kinmora::test {

struct Outcome
{
    int code = -1;
    QString out;
    QString err;
};

inline Outcome admin(const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(KINMORA_ADMIN, args);
    if (!p.waitForStarted())
        return { -1, {}, QStringLiteral("kinmora-admin did not start: ") + p.errorString() };
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return { p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
        QString::fromUtf8(p.readAllStandardError()) };
}

} // namespace kinmora::test
