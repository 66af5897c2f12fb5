// Where the program finds the files it reads besides the database: beside itself in a build
// folder, in share/kinmora when installed.
#include "data/ProgramFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kinmora;

namespace {

// An installation under a temporary prefix: PREFIX/bin for the program, PREFIX/share/kinmora for
// its files.
class ProgramFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(prefix.isValid());
        ASSERT_TRUE(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
        bin = prefix.filePath(QStringLiteral("bin"));
        share = prefix.filePath(QStringLiteral("share/kinmora"));
    }

    static void write(const QString& path)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

    QTemporaryDir prefix;
    QString bin;
    QString share;
};

} // namespace

TEST_F(ProgramFiles, BesideTheProgramFirstThenTheShareFolder)
{
    EXPECT_EQ(programFileFolders(bin), QStringList({ bin, share }));

    // Installed only: found in the share folder, whichever way the name is written.
    write(share + QStringLiteral("/Reports/rptRegisteredMembers.rpt"));
    write(share + QStringLiteral("/barcode.bmp"));
    for (const QString& name : { QStringLiteral("\\Reports\\rptRegisteredMembers.rpt"),
             QStringLiteral("/Reports/rptRegisteredMembers.rpt"), QStringLiteral("Reports/rptRegisteredMembers.rpt") })
        EXPECT_EQ(findProgramFile(name, bin), share + QStringLiteral("/Reports/rptRegisteredMembers.rpt"))
            << name.toStdString();
    EXPECT_EQ(programFile(QStringLiteral("barcode.bmp"), bin), share + QStringLiteral("/barcode.bmp"));

    // A file dropped beside the program overrides the installed one; the others stay installed.
    write(bin + QStringLiteral("/barcode.bmp"));
    EXPECT_EQ(findProgramFile(QStringLiteral("barcode.bmp"), bin), bin + QStringLiteral("/barcode.bmp"));
    EXPECT_EQ(findProgramFile(QStringLiteral("\\Reports\\rptRegisteredMembers.rpt"), bin),
        share + QStringLiteral("/Reports/rptRegisteredMembers.rpt"));

    // A folder of that name is not the file.
    ASSERT_TRUE(QDir(bin).mkpath(QStringLiteral("Reports/rptX.rpt")));
    EXPECT_EQ(findProgramFile(QStringLiteral("Reports/rptX.rpt"), bin), QString());
}

TEST_F(ProgramFiles, AMissingFileIsNamedWhereTheLayoutKeepsIt)
{
    // A build folder (no share folder): the error names the path beside the program.
    EXPECT_EQ(findProgramFile(QStringLiteral("\\Reports\\rptNothing.rpt"), bin), QString());
    EXPECT_EQ(
        programFile(QStringLiteral("\\Reports\\rptNothing.rpt"), bin), bin + QStringLiteral("/Reports/rptNothing.rpt"));

    // An installation: it names the share folder, where the maintainer would put it.
    ASSERT_TRUE(QDir().mkpath(share));
    EXPECT_EQ(programFile(QStringLiteral("\\Reports\\rptNothing.rpt"), bin),
        share + QStringLiteral("/Reports/rptNothing.rpt"));
}
