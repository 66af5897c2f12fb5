// The report engine through what it reads, lays out and writes: locations and logons, parameter
// values, the membership report files on a small hospital, format hooks, PDF and CSV.
#include "ReportFixture.h"

#include "common/ErrorNumber.h"
#include "common/SharedState.h"
#include "data/Clock.h"
#include "data/CsvFile.h"
#include "data/DbError.h"
#include "data/modRuvendo.h"
#include "reports/ReportOpening.h"
#include "reports/engine/RecordSpill.h"
#include "reports/engine/Report.h"
#include "reports/engine/ReportLayout.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QProcess>
#include <gtest/gtest.h>

using namespace kinmora;
using namespace kinmora::report;
using kinmora::test::errorNumberOf;
using kinmora::test::reportFile;
using kinmora::test::ReportHospital;

namespace {

// Runs pdftotext -layout to standard output. The text keeps the page layout, and the pages are
// separated by form feeds, which the tests below split on.
QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), path, QStringLiteral("-") });
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Reads pdfinfo's "Pages:" line; mid(6) skips the six characters of that label. It returns -1 when
// no such line appears, for example when pdfinfo is missing or the file is unreadable, so
// page-count expectations then fail.
int pdfPages(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), { path });
    p.waitForFinished(30000);
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

// Opens a report file the way the Report menu does: every table on Patient_Data with the
// signed-on user's logon, the values in parameter order.
std::shared_ptr<Report> openSignedOn(const QString& file, const QStringList& values)
{
    // reportFile turns the bare name into the path of the test's copy of the report. The later
    // loops use 0-based table(i) and parameterField(i) indexes.
    auto report = Report::openFile(reportFile(file));
    report->setReportTitle(modRuvendo::HospitalName);
    report->setConnectionResolver(modRuvendo::SignedOnConnection());
    for (int i = 0; i < report->tableCount(); ++i) {
        DatabaseTable& t = report->table(i);
        t.setLocation(relocate(t.Location(), QStringLiteral("Patient_Data")));
        t.SetLogOnInfo(QStringLiteral("HOSPSRV01"), QStringLiteral("Patient_Data"), QStringLiteral("frontdesk"),
            QStringLiteral("pw-Secret-7"));
    }
    // Extra values beyond the report's parameter count are dropped. With fewer values, the
    // trailing fields stay empty, which the missing-parameter test relies on.
    for (int i = 0; i < values.size() && i < report->parameterFieldCount(); ++i)
        report->parameterField(i).AddCurrentValue(values[i]);
    return report;
}

} // namespace

// relocate swaps only the text before the first dot for the given database name. "patient_data"
// becomes "Patient_Data", an empty first part (".dbo...") gets the name put in front, and in
// "Srv.OtherDb..." the leading "Srv" is what is replaced.
TEST(ReportLocation, TheDatabaseBeforeTheFirstDotIsReplaced)
{
    const struct
    {
        const char* from;
        const char* to;
    } cases[] = {
        { "OtherDb.dbo.tbMaster", "Patient_Data.dbo.tbMaster" },
        { "patient_data.dbo.Proc(sp_PatientCard)", "Patient_Data.dbo.Proc(sp_PatientCard)" },
        { "OtherDb..Proc(sp_X)", "Patient_Data..Proc(sp_X)" },
        { ".dbo.tbMaster", "Patient_Data.dbo.tbMaster" },
        { "Srv.OtherDb.dbo.tbMaster", "Patient_Data.OtherDb.dbo.tbMaster" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(relocate(QString::fromLatin1(c.from), QStringLiteral("Patient_Data")), QString::fromLatin1(c.to))
            << c.from;
    // A location with no dot at all has no database part, and the test expects the numbered error
    // BadLocation rather than an unchanged string.
    EXPECT_EQ(errorNumberOf([] { relocate(QStringLiteral("tbMaster"), QStringLiteral("Patient_Data")); }),
        reporterr::BadLocation);
}

TEST(ReportTables, LocationsBecomeTheStatementsThatReadThem)
{
    const QString path = reportFile(QStringLiteral("rptRegisteredMembers.rpt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file's bytes are kept so that, at the end, the test can show that opening and editing
    // the report never wrote back to it.
    const QByteArray before = file.readAll();
    file.close();

    auto report = openSignedOn(QStringLiteral("rptRegisteredMembers.rpt"),
        { QStringLiteral("P"), QStringLiteral("1"), QStringLiteral("ALL REGISTERED PRIMARY MEMBERS") });
    ASSERT_EQ(report->tableCount(), 2);
    // Tables() is 1-based, while tableCount() is 2 and openSignedOn's table(i) is 0-based.
    // Tables(1) and Tables(2) are therefore the first and second table.
    EXPECT_EQ(report->Tables(1).Location(), QStringLiteral("Patient_Data.dbo.Proc(sp_Card_RptMembers)"));
    const QStringList values { QStringLiteral("P"), QStringLiteral("1"),
        QStringLiteral("ALL REGISTERED PRIMARY MEMBERS") };
    // A Proc(...) location becomes a call to that procedure under the relocated database, with
    // each value single-quoted and separated by ", " in parameter order. A plain table location
    // becomes the same statement that Statement::table builds.
    EXPECT_EQ(report->Tables(1).statement(values).toText(),
        QStringLiteral("Patient_Data.dbo.sp_Card_RptMembers 'P', '1', 'ALL REGISTERED PRIMARY MEMBERS'"));
    EXPECT_EQ(report->Tables(2).statement(values).toText(),
        Statement::table(QStringLiteral("Patient_Data.dbo.tbHospitalInfo")).toText());

    // A table whose location lost its "." cannot be read.
    report->Tables(2).setLocation(QStringLiteral("tbHospitalInfo"));
    // An empty value list still fails on the location, so the dot check does not depend on the
    // parameters.
    EXPECT_EQ(errorNumberOf([&] { report->Tables(2).statement({}); }), reporterr::BadLocation);

    // The report worked on its own copy: the file is as it was.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST(ReportFile, MissingAndMalformedFilesAreNumberedErrors)
{
    // Four numbered failures. A missing path gives FileNotFound. Text that is not JSON, JSON
    // without the "kinmora-report" format marker, and a group header pointing at group 0 when no
    // groups are declared all give BadFile.
    EXPECT_EQ(errorNumberOf([] { Report::openFile(QStringLiteral("/nonexistent/Reports/rptNothing.rpt")); }),
        reporterr::FileNotFound);
    EXPECT_EQ(errorNumberOf([] { Report::fromJson("{ not json"); }), reporterr::BadFile);
    EXPECT_EQ(errorNumberOf([] { Report::fromJson(R"({"name": "no format marker"})"); }), reporterr::BadFile);
    EXPECT_EQ(errorNumberOf([] {
        Report::fromJson(R"({"format": "kinmora-report", "sections": [{"kind": "groupHeader", "group": 0}]})");
    }),
        reporterr::BadFile);
}

// A fixture that fixes the clock, so the "Run:" stamp on printed pages is predictable, and signs a
// user on, so SignedOnConnection has someone to connect as. TearDown resets shared state, which
// also undoes the sign-off that one test performs.
class ReportData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(9, 30)));
        hospital.signOn();
    }
    void TearDown() override { test::resetSharedState(); }
    QString out(const QString& name) const { return hospital.dir.filePath(name); }

    ReportHospital hospital;
};

TEST_F(ReportData, TheLogonDecidesWhichConnectionReadsTheTables)
{
    auto report = openSignedOn(QStringLiteral("rptAllQualifiedPatient.rpt"), {});
    // With the right logon, reading runs the report's stored procedure under the relocated name,
    // as the fixture's recording of statement texts shows.
    report->readData();
    EXPECT_TRUE(hospital.recording->texts.contains(QStringLiteral("Patient_Data.dbo.sp_Card_RptAllQualified")));

    // Another password, or nobody signed on: the logon fails, and the message never shows the password.
    report->Tables(1).SetLogOnInfo(QStringLiteral("HOSPSRV01"), QStringLiteral("Patient_Data"),
        QStringLiteral("frontdesk"), QStringLiteral("wrong-pw"));
    // Only the first table's password is changed, and that is enough for readData to fail with
    // LogonFailed. The message must not echo the password it was given.
    try {
        report->readData();
        FAIL() << "a wrong password was accepted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.number(), reporterr::LogonFailed);
        EXPECT_FALSE(e.description().contains(QStringLiteral("wrong-pw")));
    }
    // This second report is opened while the user is still signed on. Because it fails after
    // CurrentUser is cleared, the logon is checked when data is read, not when the file is opened.
    auto second = openSignedOn(QStringLiteral("rptAllQualifiedPatient.rpt"), {});
    modRuvendo::CurrentUser.reset();
    EXPECT_EQ(errorNumberOf([&] { second->readData(); }), reporterr::LogonFailed);
}

TEST_F(ReportData, AParameterFieldWithoutAValueIsAskedForOrRefused)
{
    // Only the first of three values is set. Reading with no callback fails with MissingParameter,
    // and a callback that returns false gives Cancelled.
    auto report = openSignedOn(QStringLiteral("rptRegisteredMembers.rpt"), { QStringLiteral("P") });
    EXPECT_EQ(errorNumberOf([&] { report->readData(); }), reporterr::MissingParameter);
    EXPECT_EQ(errorNumberOf([&] { report->readData([](Report&, const QList<ParameterField*>&) { return false; }); }),
        reporterr::Cancelled);

    QStringList asked;
    // The callback receives only the unfilled fields. It fills each one and returns true, which
    // lets the read go ahead.
    report->readData([&](Report&, const QList<ParameterField*>& missing) {
        for (ParameterField* f : missing) {
            asked.append(f->name());
            f->AddCurrentValue(f->name() == QLatin1String("@Active") ? QStringLiteral("1") : QStringLiteral("HEADING"));
        }
        return true;
    });
    // The two missing fields arrive in parameter order, named with their "@" prefix.
    EXPECT_EQ(asked, (QStringList { QStringLiteral("@Active"), QStringLiteral("@Heading") }));
    EXPECT_TRUE(report->hasData());
}

TEST_F(ReportData, TheMemberListPrintsEveryMatchingMemberWithPageNumbersAndACount)
{
    // Adds 40 primary members. HospNum is zero-padded, so i=7 gives "200007", and the names run
    // MEMBER00 to MEMBER39, which keeps name order equal to i.
    for (int i = 0; i < 40; ++i) {
        const QString h = QStringLiteral("20%1").arg(i, 4, 10, QLatin1Char('0'));
        hospital.addPatient(h, QStringLiteral("MEMBER%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("ANA"),
            QStringLiteral("CRUZ"));
        hospital.addMember(h, QStringLiteral("P"));
    }
    // SLEEPER is added with a final 0 and KINSMAN as an extension member. Neither matches the "P",
    // "1" values, so neither may appear in the list.
    hospital.addPatient(QStringLiteral("300001"), QStringLiteral("SLEEPER"), QStringLiteral("INA"));
    hospital.addMember(QStringLiteral("300001"), QStringLiteral("P"), 0);
    hospital.addPatient(QStringLiteral("300002"), QStringLiteral("KINSMAN"), QStringLiteral("EXT"));
    hospital.addMember(QStringLiteral("300002"), QStringLiteral("E"));

    auto report = openSignedOn(QStringLiteral("rptRegisteredMembers.rpt"),
        { QStringLiteral("P"), QStringLiteral("1"), QStringLiteral("ALL REGISTERED PRIMARY MEMBERS") });
    exportPdf(*report, out(QStringLiteral("members.pdf")));
    // The 40 rows fill two pages, which the "Page n of 2" checks below confirm.
    EXPECT_EQ(pdfPages(out(QStringLiteral("members.pdf"))), 2);
    const QString text = pdfText(out(QStringLiteral("members.pdf")));
    EXPECT_TRUE(text.contains(QStringLiteral("SAINT ARLEN MEDICAL CENTER")));
    EXPECT_TRUE(text.contains(QStringLiteral("12 RIZAL AVENUE, CABRERA CITY")));
    EXPECT_TRUE(text.contains(QStringLiteral("ALL REGISTERED PRIMARY MEMBERS")));
    EXPECT_TRUE(text.contains(QStringLiteral("Run: 12/13/2026 9:30 AM")));
    for (int i = 0; i < 40; ++i)
        EXPECT_TRUE(text.contains(QStringLiteral("MEMBER%1, ANA CRUZ").arg(i, 2, 10, QLatin1Char('0')))) << i;
    EXPECT_FALSE(text.contains(QStringLiteral("SLEEPER")));
    EXPECT_FALSE(text.contains(QStringLiteral("KINSMAN")));
    EXPECT_TRUE(text.contains(QStringLiteral("Page 1 of 2")));
    EXPECT_TRUE(text.contains(QStringLiteral("Page 2 of 2")));
    // simplified() collapses the layout spacing between the label and the count, so they can be
    // matched as one phrase.
    EXPECT_TRUE(QString(text).simplified().contains(QStringLiteral("Total number of members: 40")));
    // Rows in name order, the first on page 1 and the last on page 2.
    const QStringList pages = text.split(QLatin1Char('\f'));
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("MEMBER00")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("MEMBER39")));
    EXPECT_LT(text.indexOf(QStringLiteral("MEMBER07")), text.indexOf(QStringLiteral("MEMBER08")));

    // Stopped at page 2 (the Cancel of the progress box): no half report is left behind.
    EXPECT_FALSE(exportPdf(*report, out(QStringLiteral("stopped.pdf")), [](int page, int) { return page < 2; }));
    EXPECT_FALSE(QFile::exists(out(QStringLiteral("stopped.pdf"))));
    // Nor does it replace a good file of that name, nor leave its working file beside it.
    QFile good(out(QStringLiteral("members.pdf")));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray before = good.readAll();
    good.close();
    // Stopping while writing over an existing file leaves its bytes as they were.
    EXPECT_FALSE(exportPdf(*report, good.fileName(), [](int page, int) { return page < 2; }));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    EXPECT_EQ(good.readAll(), before);
    // Hidden files are listed too, so a leftover working file whose name contains "members" would
    // make the list longer than one entry.
    EXPECT_EQ(
        QDir(QFileInfo(good).absolutePath()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("members")),
        QStringList { QStringLiteral("members.pdf") });
}

// A name the report's font cannot draw letter by letter (a combining accent) sends the whole
// report through Qt's PDF engine: nothing is lost, and the PDF is complete.
TEST_F(ReportData, ANameThatNeedsShapingIsStillWrittenToThePdf)
{
    // The first name ends in E followed by a separate combining acute (U+0301), while PEÑA uses a
    // precomposed letter. Both must survive into the PDF.
    hospital.addPatient(QStringLiteral("4001"), QStringLiteral("ABAD"), QStringLiteral("JOSE\u0301"));
    hospital.addMember(QStringLiteral("4001"), QStringLiteral("P"));
    hospital.addPatient(QStringLiteral("4002"), QStringLiteral("PEÑA"), QStringLiteral("ANA"));
    hospital.addMember(QStringLiteral("4002"), QStringLiteral("P"));
    auto report = openSignedOn(QStringLiteral("rptRegisteredMembers.rpt"),
        { QStringLiteral("P"), QStringLiteral("1"), QStringLiteral("ALL REGISTERED PRIMARY MEMBERS") });
    ASSERT_TRUE(exportPdf(*report, out(QStringLiteral("accents.pdf"))));
    EXPECT_EQ(pdfPages(out(QStringLiteral("accents.pdf"))), 1);
    // Normalising the extracted text to form C joins E with U+0301 into É, so the check does not
    // depend on how pdftotext splits the accent.
    const QString text = pdfText(out(QStringLiteral("accents.pdf"))).normalized(QString::NormalizationForm_C);
    EXPECT_TRUE(text.contains(QStringLiteral("ABAD, JOSÉ"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("PEÑA, ANA")));
    EXPECT_TRUE(text.simplified().contains(QStringLiteral("Total number of members: 2")));
}

TEST_F(ReportData, ExtensionMembersAreGroupedUnderTheirPrimaryMember)
{
    // Three primaries, two of them with linked extensions: BRAVO PEDRO has two and ALCALA JUAN has
    // one. LONER has none and must be left out of this report.
    hospital.addPatient(QStringLiteral("1001"), QStringLiteral("BRAVO"), QStringLiteral("PEDRO"));
    hospital.addPatient(QStringLiteral("1002"), QStringLiteral("ALCALA"), QStringLiteral("JUAN"));
    hospital.addPatient(QStringLiteral("1003"), QStringLiteral("LONER"), QStringLiteral("SOLO"));
    for (const char* h : { "1001", "1002", "1003" })
        hospital.addMember(QString::fromLatin1(h), QStringLiteral("P"));
    hospital.addPatient(QStringLiteral("2001"), QStringLiteral("BRAVO"), QStringLiteral("MARIA"));
    hospital.addPatient(QStringLiteral("2002"), QStringLiteral("BRAVO"), QStringLiteral("JOSE"));
    hospital.addPatient(QStringLiteral("2003"), QStringLiteral("ALCALA"), QStringLiteral("ROSA"));
    for (const char* h : { "2001", "2002", "2003" })
        hospital.addMember(QString::fromLatin1(h), QStringLiteral("E"));
    hospital.linkExtension(QStringLiteral("2001"), QStringLiteral("1001"));
    hospital.linkExtension(QStringLiteral("2002"), QStringLiteral("1001"));
    hospital.linkExtension(QStringLiteral("2003"), QStringLiteral("1002"));

    auto report = openSignedOn(QStringLiteral("rptPrimaryWithExtension.rpt"),
        { QStringLiteral("P"), QStringLiteral("1"), QStringLiteral("PRIMARY MEMBERS WITH REGISTERED EXTENSION") });
    // page(0).text() puts each printed item on its own line, so a label and its value read as
    // "label:\nvalue".
    const QString text = report->layout().page(0).text();
    // Groups follow the primary's name, so ALCALA comes before BRAVO. Within a group, the primary
    // comes first and then the extensions by first name, so JOSE comes before MARIA.
    const QStringList expectedOrder { QStringLiteral("ALCALA, JUAN"), QStringLiteral("ALCALA, ROSA"),
        QStringLiteral("BRAVO, PEDRO"), QStringLiteral("BRAVO, JOSE"), QStringLiteral("BRAVO, MARIA") };
    int at = -1;
    // Each name must be found after the previous one. Because at starts at -1, a name that is
    // missing (indexOf gives -1) also fails.
    for (const QString& name : expectedOrder) {
        const int next = text.indexOf(name);
        EXPECT_GT(next, at) << name.toStdString();
        at = next;
    }
    EXPECT_FALSE(text.contains(QStringLiteral("LONER")));
    EXPECT_EQ(report->layout().groupTree().size(), 2);
    // Each group footer counts its own extension members; the report footer counts both kinds.
    EXPECT_TRUE(text.contains(QStringLiteral("Extension members:\n1")));
    EXPECT_TRUE(text.contains(QStringLiteral("Extension members:\n2")));
    EXPECT_TRUE(text.contains(QStringLiteral("Total number of primary members:\n2")));
    EXPECT_TRUE(text.contains(QStringLiteral("Total number of extension members:\n3")));
}

TEST_F(ReportData, ThePatientCardReportListsTheCardsRecordedInTheRange)
{
    hospital.addPatient(QStringLiteral("5001"), QStringLiteral("DELA CRUZ"), QStringLiteral("JUAN"));
    // The four cards sit around the range: one the evening before the start day, one on the start
    // morning, one in the last second of the 15th, and one at the midnight after it.
    hospital.addPrintedCard(QStringLiteral("5001"), QStringLiteral("EMP007"), QStringLiteral("2026-02-28 17:00:00"));
    hospital.addPrintedCard(QStringLiteral("5001"), QStringLiteral("EMP007"), QStringLiteral("2026-03-01 08:00:00"),
        QStringLiteral("3/1/2026"));
    hospital.addPrintedCard(QStringLiteral("5001"), QStringLiteral("EMP009"), QStringLiteral("2026-03-15 23:59:59"));
    hospital.addPrintedCard(QStringLiteral("5001"), QStringLiteral("EMP009"), QStringLiteral("2026-03-16 00:00:00"));

    const struct
    {
        const char* start;
        const char* end;
        // The field holds the number of cards expected in range, or -1 when the pair of dates must
        // be refused.
        int rows; // -1: the dates are refused
    } cases[] = {
        { "3/1/2026", "3/15/2026", 2 },
        { "03/01/2026", "03/15/2026", 2 },
        { "03/01/26", "03/15/26", 2 }, // two-digit years read as 2026, as the server would
        { "2026-03-01", "2026-03-16", 3 },
        { "1 Mar 2026", "Mar 15, 2026", 2 }, // month names, as the C locale writes short dates
        { "01.03.2026", "15.03.2026", 2 }, // day first where dots separate
        { "2026/03/01", "2026/03/15", 2 }, // year first
        { "3/15/2026", "3/1/2026", 0 }, // start after end: no card, no error
        { "13/45/2026", "3/15/2026", -1 },
        { "2/30/2026", "3/15/2026", -1 },
        { "Foo 1 2026", "3/15/2026", -1 },
        { "", "3/15/2026", -1 },
    };
    for (const auto& c : cases) {
        auto report = openSignedOn(QStringLiteral("rptPrintHospitalCard.rpt"),
            { QStringLiteral("EMP042"), QString::fromLatin1(c.start), QString::fromLatin1(c.end) });
        if (c.rows < 0) {
            // A refused date must come back as error number 241 from readData, not as an empty
            // result.
            EXPECT_EQ(errorNumberOf([&] { report->readData(); }), 241) << c.start;
            continue;
        }
        report->readData();
        EXPECT_EQ(report->records().recordCount(), c.rows) << c.start << " - " << c.end;
        // Only the two-card ranges check the printed page, including the card total shown as
        // "label:\nvalue".
        if (c.rows == 2) {
            const QString text = report->layout().page(0).text();
            EXPECT_TRUE(text.contains(QStringLiteral("EMP007")));
            EXPECT_TRUE(text.contains(QStringLiteral("EMP009")));
            EXPECT_TRUE(text.contains(QStringLiteral("DELA CRUZ, JUAN")));
            EXPECT_TRUE(text.contains(QStringLiteral("Total number of cards printed:\n2")));
            EXPECT_TRUE(text.contains(QStringLiteral("03/01/2026")));
        }
    }
}

TEST_F(ReportData, CsvHoldsTheDetailFieldsWithCommasQuoted)
{
    hospital.addPatient(QStringLiteral("7001"), QStringLiteral("REYES"), QStringLiteral("ANA"));
    hospital.addMember(QStringLiteral("7001"), QStringLiteral("P"));
    // The SQL literal puts a comma and two double quotes into the street, which exercises both
    // quoting rules of the CSV writer.
    hospital.db->exec(QStringLiteral("UPDATE tbMaster SET HouseStreet = 'UNIT 5, \"A\" BLDG' WHERE HospNum = '7001'"));
    auto report = openSignedOn(
        QStringLiteral("rptRegisteredMembers.rpt"), { QStringLiteral("P"), QStringLiteral("1"), QStringLiteral("H") });
    exportCsv(*report, out(QStringLiteral("members.csv")));
    QFile file(out(QStringLiteral("members.csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines
        = QString::fromUtf8(file.readAll()).remove(QChar(0xFEFF)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("HospNum,CardNumber,PatientName,Gender,BirthDate")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("7001,7001,\"REYES, ANA\",F,05/01/1980,")));
    // A field with a comma or a quote is wrapped in double quotes, and each inner quote is
    // doubled.
    EXPECT_TRUE(lines[1].contains(QStringLiteral("\"UNIT 5, \"\"A\"\" BLDG\"")));
}

// A value that begins like a formula would run as one in the spreadsheet the clerk opens.
TEST(Csv, AFieldThatBeginsLikeAFormulaIsWrittenAsText)
{
    // A leading =, +, - or @ gets an apostrophe, unless the whole value is a plain number
    // ("-150.00", "+5"). A phone number with spaces is not a plain number, so it is guarded. The
    // guarded text is then quoted if it holds a comma or a quote. A hyphen inside a value and an
    // empty value pass unchanged.
    const std::pair<const char*, const char*> cases[] = {
        { "=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\"" },
        { "+63 917 555 0101", "'+63 917 555 0101" },
        { "-2+3", "'-2+3" },
        { "@SUM(A1)", "'@SUM(A1)" },
        { "=1,2", "\"'=1,2\"" },
        { "-150.00", "-150.00" }, // a plain number stays a number
        { "+5", "+5" },
        { "DELA CRUZ-REYES", "DELA CRUZ-REYES" },
        { "", "" },
    };
    for (const auto& [value, written] : cases)
        EXPECT_EQ(CsvFile::field(QString::fromUtf8(value)).toStdString(), written) << value;
}

TEST_F(ReportData, CsvOfAReportGuardsFormulasAsTheAuditExportDoes)
{
    hospital.addPatient(QStringLiteral("7001"), QStringLiteral("REYES"), QStringLiteral("ANA"));
    hospital.addMember(QStringLiteral("7001"), QStringLiteral("P"));
    // The doubled single quotes in SQL store one quote each, which gives a street value starting
    // with "=".
    hospital.db->exec(
        QStringLiteral("UPDATE tbMaster SET HouseStreet = '=cmd|'' /C calc''!A0' WHERE HospNum = '7001'"));
    auto report = openSignedOn(
        QStringLiteral("rptRegisteredMembers.rpt"), { QStringLiteral("P"), QStringLiteral("1"), QStringLiteral("H") });
    exportCsv(*report, out(QStringLiteral("members.csv")));
    QFile file(out(QStringLiteral("members.csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(file.readAll());
    // The guarded value has no comma or double quote, so it is written with only the apostrophe in
    // front and no surrounding quotes.
    EXPECT_TRUE(text.contains(QStringLiteral(",'=cmd|' /C calc'!A0,"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral(",=cmd"))) << text.toStdString();
}

TEST(ReportHooks, TheFormatHookRunsOnEveryLayoutAndCanReplaceAPicture)
{
    // The page is 85.6 by 53.98 mm. At 1440 twips per inch (25.4 mm), that is 85.6 × 56.69 ≈ 4853
    // by 53.98 × 56.69 ≈ 3060 twips, which is the size checked next.
    auto report = Report::fromJson(R"({
        "format": "kinmora-report", "name": "Card",
        "page": {"widthMm": 85.6, "heightMm": 53.98, "marginsMm": [3, 3, 3, 3]},
        "sections": [
            {"name": "Section1", "kind": "reportHeader", "height": 1200,
             "items": [{"kind": "picture", "name": "Picture1", "left": 0, "top": 0, "width": 1440, "height": 720},
                       {"kind": "text", "text": "MEMBER", "left": 1500, "top": 0, "width": 2000, "height": 300}]},
            {"name": "Section2", "kind": "pageFooter", "height": 200, "items": []}
        ]})");
    EXPECT_EQ(report->layout().pageSizeTwips(), QSize(4853, 3060));
    int runs = 0;
    // The hook is registered by section name. It counts its runs and gives the picture a red image
    // on the first run and a blue one after that.
    report->setSectionFormat(QStringLiteral("Section1"), [&runs](Report& r) {
        ++runs;
        QImage red(4, 2, QImage::Format_RGB32);
        red.fill(runs == 1 ? Qt::red : Qt::blue);
        r.pictureObject(QStringLiteral("Picture1"))->setPicture(red);
    });
    // An unknown section name is refused with NoSuchItem instead of being stored for later.
    EXPECT_EQ(errorNumberOf([&] { report->setSectionFormat(QStringLiteral("Section9"), [](Report&) {}); }),
        reporterr::NoSuchItem);

    // Each call to page() runs the hook again, so the first layout shows red and the second shows
    // blue. The layout is not cached from one page() call to the next.
    const PageContent first = report->layout().page(0);
    EXPECT_EQ(runs, 1);
    const auto picture = std::find_if(
        first.ops.begin(), first.ops.end(), [](const PageOp& op) { return op.kind == PageOp::Kind::Picture; });
    ASSERT_NE(picture, first.ops.end());
    EXPECT_EQ(picture->picture.pixelColor(0, 0), QColor(Qt::red));
    const PageContent again = report->layout().page(0);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(std::find_if(
                  again.ops.begin(), again.ops.end(), [](const PageOp& op) { return op.kind == PageOp::Kind::Picture; })
                  ->picture.pixelColor(0, 0),
        QColor(Qt::blue));
    QTemporaryDir dir;
    exportPdf(*report, dir.filePath(QStringLiteral("card.pdf")));
    // The PDF export lays the page out once more, which is the third run.
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(pdfPages(dir.filePath(QStringLiteral("card.pdf"))), 1);
}

namespace {

// Hands every report the same rows.
class FixedConnection : public test::FakeConnection
{
public:
    // rows is captured by value, so this connection answers every statement with the same copy,
    // whatever the statement asks for.
    explicit FixedConnection(Recordset rows)
    {
        answer = [rows](const Statement&) { return rows; };
    }
};

// Hands out fixed rows through a cursor and fails with a numbered error at row `failAt` (-1: never),
// as a procedure that raises part way through its rows does.
class StreamingConnection : public FixedConnection
{
public:
    // Keeps its own m_all apart from the rows that FixedConnection captured. replaceRows therefore
    // changes only the cursors opened afterwards.
    StreamingConnection(Recordset rows, int failAt)
        : FixedConnection(rows)
        , m_all(std::move(rows))
        , m_failAt(failAt)
    {
    }
    // Each cursor gets a copy of the rows as they are at opening time. A cursor already open keeps
    // the rows it began with, even if replaceRows is called meanwhile.
    std::unique_ptr<RowCursor> openCursor(const Statement&) override
    {
        struct Cursor : RowCursor
        {
            Recordset all;
            int failAt = -1;
            int next = 0;
            QStringList columns() const override { return all.columns(); }
            // Appends up to maxRows rows to the caller's list and returns true while rows remain.
            // On reaching failAt, it throws before appending that row, and rows already appended
            // in the same call stay in the list. For example, with 5 rows and failAt 4, fetch(2)
            // gives rows 0 and 1, then fetch(10) adds rows 2 and 3 and throws.
            bool fetch(int maxRows, QList<QVariantList>& rows) override
            {
                for (int n = 0; n < maxRows && next < all.recordCount(); ++n, ++next) {
                    if (next == failAt)
                        throw DbError(50021, QStringLiteral("Stopped at row %1.").arg(next));
                    rows.append(all.rows()[next]);
                }
                return next < all.recordCount();
            }
        };
        auto cursor = std::make_unique<Cursor>();
        cursor->all = m_all;
        cursor->failAt = m_failAt;
        return cursor;
    }
    // What the next reading gives (the data changed in between).
    void replaceRows(Recordset rows) { m_all = std::move(rows); }

private:
    Recordset m_all;
    int m_failAt;
};

} // namespace

// With no margins, a page 26.46 mm high is 26.46 × 56.69 ≈ 1500 twips of body.
TEST(ReportPages, AGroupHeaderIsNotLeftAloneAtTheFootOfAPage)
{
    // A body of 1,500 twips holds five 300-twip bands.
    auto report = Report::fromJson(R"json({
        "format": "kinmora-report", "name": "Groups",
        "page": {"widthMm": 100, "heightMm": 26.46, "marginsMm": [0, 0, 0, 0]},
        "tables": [{"location": "X.dbo.Proc(sp_Rows)"}],
        "groups": [{"field": "Family"}],
        "sections": [
            {"kind": "groupHeader", "group": 0, "height": 300,
             "items": [{"kind": "special", "special": "groupValue", "text": "Family ", "width": 3000}]},
            {"kind": "details", "height": 300, "items": [{"kind": "field", "field": "Name", "width": 3000}]}
        ]})json");
    // Family A takes four bands: its header and three rows. B's header would be the fifth and last
    // band with no row under it, so the whole group moves to page 2.
    FixedConnection rows(Recordset({ QStringLiteral("Family"), QStringLiteral("Name") },
        { { "A", "ANNA" }, { "A", "ABEL" }, { "A", "ADA" }, { "B", "BEN" }, { "B", "BELLA" } }));
    report->setConnectionResolver([&rows](const LogOnInfo&) -> Connection* { return &rows; });
    ReportLayout& layout = report->layout();
    ASSERT_EQ(layout.pageCount(), 2);
    EXPECT_EQ(layout.page(0).text(), QStringLiteral("Family A\nANNA\nABEL\nADA"));
    EXPECT_EQ(layout.page(1).text(), QStringLiteral("Family B\nBEN\nBELLA"));
    ASSERT_EQ(layout.groupTree().size(), 2);
    // groupTree entries record the 0-based page where each group starts, so B's page is 1.
    EXPECT_EQ(layout.groupTree()[1].page, 1);
}

TEST(ReportPages, OnlyThePagesAskedForAreLaidOut)
{
    auto report = Report::fromJson(R"json({
        "format": "kinmora-report", "name": "Long",
        "page": {"widthMm": 100, "heightMm": 26.46, "marginsMm": [0, 0, 0, 0]},
        "tables": [{"location": "X.dbo.Proc(sp_Rows)"}],
        "sections": [{"name": "Rows", "kind": "details", "height": 300, "items": [{"kind": "field", "field": "Name", "width": 3000}]}]
        })json");
    // 10,000 rows at five 300-twip bands per 1500-twip page give 2000 pages.
    QList<QVariantList> data;
    for (int i = 0; i < 10000; ++i)
        data.append({ QStringLiteral("ROW%1").arg(i) });
    FixedConnection rows(Recordset({ QStringLiteral("Name") }, data));
    report->setConnectionResolver([&rows](const LogOnInfo&) -> Connection* { return &rows; });
    int laidOut = 0;
    report->setSectionFormat(QStringLiteral("Rows"), [&laidOut](Report&) { ++laidOut; });

    ReportLayout& layout = report->layout();
    // Counting the pages must not run the section hook, so no page has actually been formatted
    // yet.
    EXPECT_EQ(layout.pageCount(), 2000);
    EXPECT_EQ(laidOut, 0);
    // Asking for the last page formats only its five rows, so the hook runs 5 times and not
    // 10,000.
    EXPECT_EQ(layout.page(1999).text(), QStringLiteral("ROW9995\nROW9996\nROW9997\nROW9998\nROW9999"));
    EXPECT_EQ(laidOut, 5);
}

TEST_F(ReportData, ALongListShowsItsFirstPageWhileTheRestIsStillRead)
{
    // Numbers written with leading zeros, in each database's words.
    const bool server = hospital.db->server() != nullptr;
    // The server uses lpad and SQLite uses printf to zero-pad the numbers. HospNum and CardNumber
    // become 2000001 to 2003000, and names become MEMBER0001 to MEMBER3000.
    const QString number
        = server ? QStringLiteral("lpad((2000000 + i)::text, 7, '0')") : QStringLiteral("printf('%07d', 2000000 + i)");
    const QString suffix = server ? QStringLiteral("lpad(i::text, 4, '0')") : QStringLiteral("printf('%04d', i)");
    hospital.db->exec(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                       "INSERT INTO tbMaster (HospNum, LastName, FirstName, MiddleName, BirthDate, CardNumber, Gender) "
                       "SELECT %1, 'MEMBER' || %2, 'ANA', 'CRUZ', '1980-05-01', %1, 'F' FROM n")
            .arg(number, suffix));
    hospital.db->exec(
        QStringLiteral("INSERT INTO tbMembers (HospNum, MembershipType, Active, Registered, RegisteredBy) "
                       "SELECT HospNum, 'P', 1, '2026-01-15 10:00:00', 'EMP001' FROM tbMaster"));
    const QStringList values { QStringLiteral("P"), QStringLiteral("1"), QStringLiteral("ALL MEMBERS") };
    Connection* db = hospital.db.get();
    const auto open = [&] {
        auto report = openSignedOn(QStringLiteral("rptRegisteredMembers.rpt"), values);
        // The connection resolver is replaced so the reads go straight to the fixture's own
        // database.
        report->setConnectionResolver([db](const LogOnInfo&) -> Connection* { return db; });
        return report;
    };
    // This report is read whole only to learn the true page count and last page, which the partial
    // one is later compared against.
    auto whole = open();
    const int pages = whole->layout().pageCount();
    ASSERT_GT(pages, 20);

    auto report = open();
    // The empty first argument means no prompt callback, and 100 is the number of rows read now.
    // The page count then reflects only those rows, and the header shows it with "+" as a lower
    // bound.
    report->readData({}, 100);
    ReportLayout& layout = report->layout();
    EXPECT_FALSE(report->isComplete());
    EXPECT_EQ(report->records().recordCount(), 100);
    const int early = layout.pageCount();
    ASSERT_LT(early, pages);
    EXPECT_TRUE(layout.page(0).text().contains(QStringLiteral("Page 1 of %1+").arg(early)));
    // The report footer with the member total must not appear while rows are still to come.
    EXPECT_FALSE(layout.page(early - 1).text().contains(QStringLiteral("Total number of members")));

    // The clerk registers someone meanwhile: the report reads the rows as they were when it began.
    hospital.addPatient(QStringLiteral("0000001"), QStringLiteral("AAARDVARK"), QStringLiteral("LATE"));
    hospital.addMember(QStringLiteral("0000001"), QStringLiteral("P"));
    int chunks = 0;
    // fetchMore returns how many rows it read. The 2900 remaining rows come as four reads of 700
    // and one of 100, which makes 5, and then 0 ends the loop.
    while (report->fetchMore(700) > 0)
        ++chunks;
    EXPECT_EQ(chunks, 5);
    EXPECT_TRUE(report->isComplete());
    EXPECT_EQ(report->records().recordCount(), 3000);
    EXPECT_EQ(layout.pageCount(), pages);
    EXPECT_TRUE(layout.page(0).text().contains(QStringLiteral("Page 1 of %1").arg(pages)));
    EXPECT_FALSE(layout.page(0).text().contains(QStringLiteral("+")));
    // The last page matches the whole report's, and the count is 3000, so the late member was not
    // read.
    EXPECT_EQ(layout.page(pages - 1).text(), whole->layout().page(pages - 1).text());
    EXPECT_TRUE(layout.page(pages - 1).text().simplified().contains(QStringLiteral("Total number of members: 3,000")));

    // Stopped part way, the report keeps what it read and refuses to pass for the whole list.
    auto stopped = open();
    stopped->readData({}, 100);
    stopped->fetchMore(100);
    stopped->stopReading();
    EXPECT_TRUE(stopped->isStopped());
    EXPECT_FALSE(stopped->isComplete());
    EXPECT_EQ(stopped->records().recordCount(), 200);
    EXPECT_TRUE(stopped->layout().page(0).text().contains(QStringLiteral("+")));
    EXPECT_EQ(errorNumberOf([&] { exportCsv(*stopped, out(QStringLiteral("part.csv"))); }), reporterr::Incomplete);
    EXPECT_FALSE(QFile::exists(out(QStringLiteral("part.csv"))));

    // Export reads whatever is still to come first (the late member is in this one).
    auto pending = open();
    pending->readData({}, 100);
    exportCsv(*pending, out(QStringLiteral("all.csv")));
    EXPECT_TRUE(pending->isComplete());
    QFile csv(out(QStringLiteral("all.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll().count('\n'), 1 + 3001);
}

TEST(ReportPages, GroupsCloseAsTheirRowsArriveAndAFailedReadKeepsWhatCame)
{
    const QByteArray json = R"json({
        "format": "kinmora-report", "name": "Families",
        "page": {"widthMm": 100, "heightMm": 300, "marginsMm": [0, 0, 0, 0]},
        "tables": [{"location": "X.dbo.Proc(sp_Rows)"}],
        "groups": [{"field": "Family"}],
        "sections": [
            {"kind": "groupHeader", "group": 0, "height": 300,
             "items": [{"kind": "special", "special": "groupValue", "text": "Family ", "width": 3000}]},
            {"kind": "details", "height": 300, "items": [{"kind": "field", "field": "Name", "width": 3000}]},
            {"kind": "groupFooter", "group": 0, "height": 300,
             "items": [{"kind": "summary", "function": "count", "field": "Name", "scope": "group", "width": 3000}]},
            {"kind": "reportFooter", "height": 300, "items": [{"kind": "text", "text": "END", "width": 3000}]}
        ]})json";
    const Recordset rows({ QStringLiteral("Family"), QStringLiteral("Name") },
        { { "A", "ANNA" }, { "A", "ABEL" }, { "B", "BEN" }, { "B", "BELLA" }, { "C", "CORA" } });

    // The first three rows close family A only; B, C and the report's end follow the rest.
    StreamingConnection streaming(rows, -1);
    auto report = Report::fromJson(json);
    report->setConnectionResolver([&streaming](const LogOnInfo&) -> Connection* { return &streaming; });
    // After three rows, family A is closed because B's first row has arrived, so A's footer count
    // of 2 is shown. B has no footer yet, since more of its rows may follow.
    report->readData({}, 3);
    ReportLayout& layout = report->layout();
    EXPECT_EQ(layout.page(0).text(), QStringLiteral("Family A\nANNA\nABEL\n2\nFamily B\nBEN"));
    // Two rows remain, so fetchMore(10) returns 2 and the report is complete.
    EXPECT_EQ(report->fetchMore(10), 2);
    EXPECT_TRUE(report->isComplete());
    EXPECT_EQ(layout.page(0).text(),
        QStringLiteral("Family A\nANNA\nABEL\n2\nFamily B\nBEN\nBELLA\n2\nFamily C\nCORA\n1\nEND"));

    // A read that fails part way keeps the rows that came and is never taken for the whole report.
    StreamingConnection failing(rows, 4);
    auto failed = Report::fromJson(json);
    failed->setConnectionResolver([&failing](const LogOnInfo&) -> Connection* { return &failing; });
    failed->readData({}, 2);
    failed->layout();
    EXPECT_EQ(errorNumberOf([&] { failed->fetchMore(10); }), 50021);
    EXPECT_TRUE(failed->isStopped());
    EXPECT_EQ(failed->records().recordCount(), 4);
    // The kept layout ends at BELLA, with no footer for B and no END, because the report is
    // stopped and not complete.
    EXPECT_EQ(failed->layout().page(0).text(), QStringLiteral("Family A\nANNA\nABEL\n2\nFamily B\nBEN\nBELLA"));
    QTemporaryDir dir;
    // A failed read is refused for export just like a stopped one.
    EXPECT_EQ(
        errorNumberOf([&] { exportPdf(*failed, dir.filePath(QStringLiteral("part.pdf"))); }), reporterr::Incomplete);
}

// A report not read yet is written page by page: the same PDF as one read whole, with the values
// of no more than a page or two of records held at any time.
TEST(ReportPages, APdfWrittenPageByPageMatchesOneReadWholeAndHoldsAPageOfRecords)
{
    const QByteArray json = R"json({
        "format": "kinmora-report", "name": "Families",
        "page": {"widthMm": 100, "heightMm": 60, "marginsMm": [0, 0, 0, 0]},
        "tables": [{"location": "X.dbo.Proc(sp_Rows)"}],
        "groups": [{"field": "Family"}],
        "sections": [
            {"kind": "pageHeader", "height": 300,
             "items": [{"kind": "special", "special": "pageNofM", "width": 3000}]},
            {"kind": "groupHeader", "group": 0, "height": 300,
             "items": [{"kind": "special", "special": "groupValue", "text": "Family ", "width": 3000}]},
            {"kind": "details", "height": 300, "items": [{"kind": "field", "field": "Name", "width": 3000}]},
            {"kind": "groupFooter", "group": 0, "height": 300,
             "items": [{"kind": "summary", "function": "count", "field": "Name", "scope": "group", "width": 3000}]},
            {"kind": "reportFooter", "height": 300, "items": [{"kind": "text", "text": "END", "width": 3000}]}
        ]})json";
    QList<QVariantList> list;
    // i * 7 / 20 uses integer division, so i = 0–2 give F000, 3–5 give F001 and 6 gives F002. That
    // forms groups of about three rows, from F000 to F139 over the 400 rows.
    for (int i = 0; i < 400; ++i)
        list.append({ QStringLiteral("F%1").arg(i * 7 / 20, 3, 10, QLatin1Char('0')), QStringLiteral("N%1").arg(i) });
    const Recordset rows({ QStringLiteral("Family"), QStringLiteral("Name") }, list);
    StreamingConnection streaming(rows, -1);
    QTemporaryDir dir;

    // Read whole before exporting, this report stays a full report; isOutline is false.
    auto whole = Report::fromJson(json);
    whole->setConnectionResolver([&streaming](const LogOnInfo&) -> Connection* { return &streaming; });
    whole->readData();
    exportPdf(*whole, dir.filePath(QStringLiteral("whole.pdf")));
    EXPECT_FALSE(whole->isOutline());

    auto paged = Report::fromJson(json);
    paged->setConnectionResolver([&streaming](const LogOnInfo&) -> Connection* { return &streaming; });
    int mostWithValues = 0;
    // This report is never read before the export. At each page, the callback counts records whose
    // Name column still holds a value and keeps the highest count seen.
    exportPdf(*paged, dir.filePath(QStringLiteral("paged.pdf")), [&](int, int) {
        int withValues = 0;
        for (int r = 0; r < paged->recordCount(); ++r)
            withValues += paged->recordValue(r, 1).isNull() ? 0 : 1;
        mostWithValues = std::max(mostWithValues, withValues);
        return true;
    });
    const QString text = pdfText(dir.filePath(QStringLiteral("paged.pdf")));
    EXPECT_EQ(text, pdfText(dir.filePath(QStringLiteral("whole.pdf"))));
    EXPECT_TRUE(text.contains(QStringLiteral("N399")));
    EXPECT_TRUE(text.contains(QStringLiteral("Page 1 of ")));
    // After the paged export, the report is an outline: it holds all 400 records, but only their
    // group values remain.
    EXPECT_TRUE(paged->isOutline());
    EXPECT_EQ(paged->recordCount(), 400);
    EXPECT_GT(paged->layout().pageCount(), 40);
    // A page holds at most 7 records, a group reaches back 2 more, and records are read 64 at a time.
    EXPECT_LE(mostWithValues, 7 + 2 + 64);
    for (int r = 0; r < paged->recordCount(); ++r) {
        // The group value only, once written.
        ASSERT_EQ(paged->recordValue(r, 0).toString(), list[r][0].toString()) << r;
        ASSERT_TRUE(paged->recordValue(r, 1).isNull()) << r;
    }

    // A CSV after it reads the records again.
    exportCsv(*paged, dir.filePath(QStringLiteral("rows.csv")));
    QFile csv(dir.filePath(QStringLiteral("rows.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_TRUE(csv.readAll().contains("N399"));

    // Records that change while the pages are drawn: the pages show the one reading of them.
    const Recordset fewer({ QStringLiteral("Family"), QStringLiteral("Name") }, list.mid(0, 300));
    // Each report made here first restores the full 400 rows. change then swaps in 300 rows once,
    // at the first page, while the PDF is being drawn.
    const auto changingReport = [&] {
        auto changed = Report::fromJson(json);
        changed->setConnectionResolver([&streaming](const LogOnInfo&) -> Connection* { return &streaming; });
        streaming.replaceRows(rows);
        return changed;
    };
    bool replaced = false;
    const auto change = [&](int, int) {
        if (!replaced)
            streaming.replaceRows(fewer);
        replaced = true;
        return true;
    };
    exportPdf(*changingReport(), dir.filePath(QStringLiteral("changed.pdf")), change);
    // The PDF still matches the 400-row text, because every page comes from the one reading made
    // before the rows changed.
    EXPECT_EQ(pdfText(dir.filePath(QStringLiteral("changed.pdf"))), text);

    // A print keeps them in the temporary folder; without one, the records are read again for the
    // drawing, and a change between the two readings is refused.
    const QByteArray tmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", dir.filePath(QStringLiteral("no-such-folder")).toLocal8Bit());
    for (const bool folder : { false, true }) {
        if (folder)
            tmp.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", tmp);
        auto printed = changingReport();
        replaced = false;
        QPdfWriter writer(dir.filePath(QStringLiteral("printed.pdf")));
        const int error = errorNumberOf([&] { renderReport(*printed, writer, 0, 0, change); });
        // Without the folder, the changed second reading is refused with Incomplete. With the
        // folder restored, rendering succeeds and the number is 0.
        EXPECT_EQ(error, folder ? 0 : reporterr::Incomplete) << folder;
    }
    // The successful second pass wrote printed.pdf, and N399 appears on it exactly once.
    EXPECT_EQ(pdfText(dir.filePath(QStringLiteral("printed.pdf"))).count(QStringLiteral("N399")), 1);
}

// The records kept on disk come back as the database gave them: each value's type, null or not,
// and texts that UTF-8 alone could not carry.
TEST(ReportPages, RecordsKeptOnDiskComeBackAsTheyWere)
{
    // The eleven values cover a null, a 64-bit integer beyond a double's exact range (2^53 + 1),
    // an int, a double, a default and an empty QString, accented and CJK text, a lone surrogate
    // that UTF-8 cannot encode, a date, bytes with a NUL, and an int variant built from its type
    // alone.
    const QVariantList record { QVariant(), QVariant(qlonglong(-9007199254740993)), QVariant(42), QVariant(2.5),
        QVariant(QString()), QVariant(QStringLiteral("")), QStringLiteral("DELA CRUZ, JOSÉ ÑIÑO 漢字"),
        QVariant(QString(QChar(0xD800))), QVariant(QDate(2026, 12, 14)), QVariant(QByteArray("\0\1\2", 3)),
        QVariant(QMetaType::fromType<int>()) };
    RecordSpill spill;
    ASSERT_TRUE(spill.open());
    // Enough records to cross the blocks the file is written and read in.
    constexpr int kRecords = 5000;
    for (int i = 0; i < kRecords; ++i) {
        QVariantList r = record;
        // Column 2 carries the record's index, so each record read back can be matched to the one
        // written.
        r[2] = i;
        ASSERT_TRUE(spill.append(r));
    }
    // The spill is read twice, which shows that a finished reading leaves it readable again.
    for (int reading = 0; reading < 2; ++reading) {
        const auto cursor = spill.read({ QStringLiteral("A") });
        QList<QVariantList> back;
        // Rows are read 777 at a time until fetch returns false. 5000 is not a multiple of 777, so
        // the last fetch is a partial one.
        while (cursor->fetch(777, back)) { }
        ASSERT_EQ(back.size(), kRecords);
        // Every 997th record is checked (0, 997, … 4985). For each column, the type, the null
        // state and the value must all match what was written.
        for (int i = 0; i < kRecords; i += 997) {
            QVariantList expected = record;
            expected[2] = i;
            ASSERT_EQ(back[i].size(), expected.size());
            for (int c = 0; c < expected.size(); ++c) {
                EXPECT_EQ(back[i][c].metaType(), expected[c].metaType()) << i << " " << c;
                EXPECT_EQ(back[i][c].isNull(), expected[c].isNull()) << i << " " << c;
                EXPECT_EQ(back[i][c], expected[c]) << i << " " << c;
            }
        }
    }
}
