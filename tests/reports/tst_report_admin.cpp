// kinmora-admin report, run as a shell runs it.
#include "ReportFixture.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using kinmora::test::reportFile;
using kinmora::test::ReportHospital;

namespace {

// One run of the admin program: its exit code and both output streams decoded as UTF-8. exitCode
// starts at -1, so a value that was never filled in cannot pass for a success.
struct AdminRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Passes args to the program named by KINMORA_ADMIN as separate arguments, with no shell and no
// quoting. An empty workingDirectory leaves QProcess to start the child in the test's own current
// folder. The result does not say whether the 60-second wait ran out, so a hung program shows up
// only as failed expectations on its output.
AdminRun admin(const QStringList& args, const QString& workingDirectory = QString())
{
    QProcess p;
    p.setWorkingDirectory(workingDirectory);
    p.start(QStringLiteral(KINMORA_ADMIN), args);
    p.waitForFinished(60000);
    return { p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError()) };
}

// Runs pdftotext with -layout and writes to "-", which is standard output, so the page's columns
// stay on one line and can be searched. If the tool is not on PATH, the output is empty and every
// contains check fails.
QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), path, QStringLiteral("-") });
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(ReportCommand, RendersAReportFileWithItsValuesToPdf)
{
    ReportHospital hospital;
    // Adds one patient with membership type "E". The run below asks for type E, so this row is the
    // single record that the "1 records" line counts.
    hospital.addPatient(QStringLiteral("8001"), QStringLiteral("TORRES"), QStringLiteral("LINA"));
    hospital.addMember(QStringLiteral("8001"), QStringLiteral("E"));
    const QString db = hospital.dir.filePath(QStringLiteral("hospital.db"));
    const QString pdf = hospital.dir.filePath(QStringLiteral("out.pdf"));
    // This must come before any admin() call, so the child process is the only one holding
    // hospital.db open.
    hospital.db.reset(); // the tool opens the file itself

    // The three --value arguments fill the report's parameter fields in order: the membership
    // type, "1", and the heading that the PDF text must then contain.
    const AdminRun ok = admin({ QStringLiteral("--db"), db, QStringLiteral("report"),
        reportFile(QStringLiteral("rptRegisteredMembers.rpt")), QStringLiteral("--value"), QStringLiteral("E"),
        QStringLiteral("--value"), QStringLiteral("1"), QStringLiteral("--value"),
        QStringLiteral("ALL REGISTERED EXTENSION MEMBERS"), QStringLiteral("--pdf"), pdf });
    EXPECT_EQ(ok.exitCode, 0) << ok.err.toStdString();
    // The output line must match exactly after trimming the trailing newline. Note that "records"
    // is not made singular for a count of 1.
    EXPECT_EQ(ok.out.trimmed(), QStringLiteral("1 page, 1 records written to %1").arg(pdf));
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("SAINT ARLEN MEDICAL CENTER")));
    EXPECT_TRUE(text.contains(QStringLiteral("ALL REGISTERED EXTENSION MEMBERS")));
    EXPECT_TRUE(text.contains(QStringLiteral("TORRES, LINA")));

    // A parameter field left without a value: nobody can be asked here, so it is an error and
    // no file is written.
    const QString none = hospital.dir.filePath(QStringLiteral("none.pdf"));
    // Only the first of the three values is given. With no one to prompt, the run must fail with
    // message 50104 and leave none.pdf unwritten.
    const AdminRun missing = admin(
        { QStringLiteral("--db"), db, QStringLiteral("report"), reportFile(QStringLiteral("rptRegisteredMembers.rpt")),
            QStringLiteral("--value"), QStringLiteral("E"), QStringLiteral("--pdf"), none });
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("Msg 50104"))) << missing.err.toStdString();
    EXPECT_FALSE(QFile::exists(none));

    // No --value is given here, yet the test expects the missing-file message 50101 and not the
    // missing-parameter one.
    const AdminRun noFile = admin({ QStringLiteral("--db"), db, QStringLiteral("report"),
        QStringLiteral("/nonexistent.rpt"), QStringLiteral("--pdf"), none });
    EXPECT_EQ(noFile.exitCode, 1);
    EXPECT_TRUE(noFile.err.contains(QStringLiteral("Msg 50101")));
}

TEST(ReportCommand, ABareNameIsOneOfTheProgramsReports)
{
    ReportHospital hospital;
    hospital.addPatient(QStringLiteral("8001"), QStringLiteral("TORRES"), QStringLiteral("LINA"));
    hospital.addMember(QStringLiteral("8001"), QStringLiteral("P"));
    const QString db = hospital.dir.filePath(QStringLiteral("hospital.db"));
    hospital.db.reset();
    QTemporaryDir elsewhere; // the shell's current folder holds no report
    ASSERT_TRUE(elsewhere.isValid());
    // Every run uses the empty temporary folder as its working folder and writes its CSV there. A
    // bare report name can therefore only resolve against that folder or the Reports folder beside
    // the program.
    auto run = [&](const QString& name) {
        return admin({ QStringLiteral("--db"), db, QStringLiteral("report"), name, QStringLiteral("--value"),
                         QStringLiteral("P"), QStringLiteral("--value"), QStringLiteral("1"), QStringLiteral("--value"),
                         QStringLiteral("ALL REGISTERED PRIMARY MEMBERS"), QStringLiteral("--csv"),
                         elsewhere.filePath(QStringLiteral("out.csv")) },
            elsewhere.path());
    };

    // Found in the Reports folder beside the program, as the program finds it.
    const AdminRun bare = run(QStringLiteral("rptRegisteredMembers.rpt"));
    EXPECT_EQ(bare.exitCode, 0) << bare.err.toStdString();
    // The CSV summary has no page count, unlike the PDF line "1 page, 1 records ...".
    EXPECT_TRUE(bare.out.startsWith(QStringLiteral("1 records written to"))) << bare.out.toStdString();

    // A file of that name in the current folder is the one meant.
    ASSERT_TRUE(QFile::copy(
        reportFile(QStringLiteral("rptRegisteredMembers.rpt")), elsewhere.filePath(QStringLiteral("mine.rpt"))));
    // mine.rpt exists only in the working folder, so this success shows that the current folder is
    // searched for a relative name.
    EXPECT_EQ(run(QStringLiteral("mine.rpt")).exitCode, 0);

    // A name found nowhere is reported with the path where it was looked for.
    const AdminRun nowhere = run(QStringLiteral("rptNothing.rpt"));
    EXPECT_EQ(nowhere.exitCode, 1);
    EXPECT_TRUE(nowhere.err.contains(QStringLiteral("Msg 50101"))) << nowhere.err.toStdString();
    // The message must carry the Reports-folder path, which shows where the last lookup went.
    EXPECT_TRUE(nowhere.err.contains(QStringLiteral("/Reports/rptNothing.rpt"))) << nowhere.err.toStdString();
}

TEST(ReportCommand, NeverWritesOverTheDatabaseOrItsInventoryFile)
{
    ReportHospital hospital;
    const QString db = hospital.dir.filePath(QStringLiteral("hospital.db"));
    const QString inventory = hospital.dir.filePath(QStringLiteral("hospital.inventory.db"));
    hospital.db.reset();
    // Returns an empty array when the file cannot be opened. A missing inventory file therefore
    // compares equal afterwards only if it is still missing.
    const auto contents = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray dbBefore = contents(db);
    const QByteArray inventoryBefore = contents(inventory);
    const QStringList report = { QStringLiteral("--db"), db, QStringLiteral("report"),
        reportFile(QStringLiteral("rptRegisteredMembers.rpt")), QStringLiteral("--value"), QStringLiteral("E"),
        QStringLiteral("--value"), QStringLiteral("1"), QStringLiteral("--value"), QStringLiteral("T") };
    // Three refusals: a PDF aimed at the database, a CSV aimed at the inventory file, and a valid
    // PDF path paired with a CSV aimed at the inventory file. The last case, checked again below,
    // shows the whole command is refused and even the valid ok.pdf is not written.
    for (const QStringList& output :
        { QStringList { QStringLiteral("--pdf"), db }, QStringList { QStringLiteral("--csv"), inventory },
            QStringList { QStringLiteral("--pdf"), hospital.dir.filePath(QStringLiteral("ok.pdf")),
                QStringLiteral("--csv"), inventory } }) {
        const AdminRun run = admin(report + output);
        EXPECT_EQ(run.exitCode, 1) << output.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("Msg 50004"))) << run.err.toStdString();
        // An empty stdout means no "written to" line was printed for any part of the output.
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
    EXPECT_FALSE(QFile::exists(hospital.dir.filePath(QStringLiteral("ok.pdf"))));
    EXPECT_EQ(contents(db), dbBefore);
    EXPECT_EQ(contents(inventory), inventoryBefore);
}
