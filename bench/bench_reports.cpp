// The member list report on 100,000 active primary members: time to the first page on screen
// (after the first slice of records), time to read the rest in slices, time to the whole PDF and
// peak memory, beside the bare query read whole. And the All Qualified report of the training
// database bench_hospital makes (a million patients, about 500,000 listed), written to PDF page by
// page. See bench/README.md for how to run it and the figures.

#include "data/EmbeddedOpener.h"
#include "data/Statement.h"
#include "data/hospital/HospitalSetup.h"
#include "reports/engine/Report.h"
#include "reports/engine/ReportLayout.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace kinmora;

namespace {

constexpr int kMembers = 100000;
// The viewer's slices: the first before page 1 shows, then the others from the event loop.
constexpr int kFirstSlice = 2000;
constexpr int kNextSlice = 5000;

QString benchDir()
{
    const char* env = std::getenv("KINMORA_BENCH_REPORT_DIR");
    return env && *env ? QString::fromLocal8Bit(env) : QDir::temp().filePath(QStringLiteral("kinmora-bench-reports"));
}

QString reportsDir()
{
    const char* env = std::getenv("KINMORA_REPORTS_DIR");
    return env && *env ? QString::fromLocal8Bit(env)
                       : QCoreApplication::applicationDirPath() + QStringLiteral("/Reports");
}

// Peak resident memory of the process so far (VmHWM), in MB.
double peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// 100,000 patients, all active primary members, generated once by SQL and reused by later runs.
struct Hospital
{
    std::unique_ptr<EmbeddedConnection> db;

    Hospital()
    {
        const QString path = benchDir() + QStringLiteral("/members.db");
        if (QFileInfo::exists(path)) {
            db = EmbeddedOpener::openFile(path);
            return;
        }
        QDir().mkpath(benchDir());
        QElapsedTimer timer;
        timer.start();
        db = EmbeddedOpener::createFile(path);
        initializeHospitalDatabase(*db, HospitalSetup {});
        db->beginTrans();
        db->exec(QStringLiteral(
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
                     "INSERT INTO tbMaster (HospNum, LastName, FirstName, MiddleName, BirthDate, CardNumber, Gender, "
                     "HouseStreet, Barangay) "
                     "SELECT printf('%07d', 2000000 + i), 'SURNAME' || printf('%05d', i % 9973), 'GIVEN' || (i % 211), "
                     "'MIDDLE' || (i % 97), printf('%04d-%02d-%02d', 1940 + i % 70, 1 + i % 12, 1 + i % 28), "
                     "printf('%07d', 2000000 + i), "
                     "CASE i % 2 WHEN 0 THEN 'M' ELSE 'F' END, (i % 3000) || ' RIZAL ST.', 'BRGY. SAN JUAN' FROM n"),
            { kMembers });
        db->exec(QStringLiteral("INSERT INTO tbMembers (HospNum, MembershipType, Active, Registered, RegisteredBy) "
                                "SELECT HospNum, 'P', 1, '2026-01-15 10:00:00', 'EMP001' FROM tbMaster"));
        db->commitTrans();
        std::fprintf(
            stderr, "Generated %d members into %s in %.1f s\n", kMembers, qPrintable(path), timer.elapsed() / 1000.0);
    }
};

Hospital& hospital()
{
    static Hospital h;
    return h;
}

const QStringList kValues { QStringLiteral("P"), QStringLiteral("1"),
    QStringLiteral("ALL REGISTERED PRIMARY MEMBERS") };

std::shared_ptr<report::Report> openMembers()
{
    auto report = report::Report::openFile(reportsDir() + QStringLiteral("/rptRegisteredMembers.rpt"));
    report->setReportTitle(QStringLiteral("LUMERRA MEDICAL CENTER"));
    for (int i = 0; i < report->tableCount(); ++i) {
        report::DatabaseTable& t = report->table(i);
        t.setLocation(report::relocate(t.Location(), QStringLiteral("Patient_Data")));
        t.SetLogOnInfo(QString(), QStringLiteral("Patient_Data"), QString(), QString());
    }
    EmbeddedConnection* db = hospital().db.get();
    report->setConnectionResolver([db](const report::LogOnInfo&) -> Connection* { return db; });
    for (int i = 0; i < kValues.size(); ++i)
        report->parameterField(i).AddCurrentValue(kValues[i]);
    return report;
}

// The limit: the procedure's rows, fetched whole, as the report reads them.
void BM_MembersQuery(benchmark::State& state)
{
    const Statement s = Statement::call(QStringLiteral("Patient_Data.dbo.sp_Card_RptMembers"))
                            .text(kValues[0])
                            .text(kValues[1])
                            .text(kValues[2]);
    for (auto _ : state) {
        Recordset r = hospital().db->open(s);
        benchmark::DoNotOptimize(r.recordCount());
    }
    state.counters["rows"] = kMembers;
    state.counters["peak_MB"] = peakMegabytes();
}

// What the clerk waits for before page 1 is on screen: open the file, read the first slice of
// records as the viewer does (the procedure's sort runs first, then 2,000 rows are stepped), find
// their page breaks and paint page 1 (page width on a 1366-pixel screen).
void BM_MembersFirstPage(benchmark::State& state)
{
    int pages = 0;
    for (auto _ : state) {
        auto report = openMembers();
        report->readData({}, kFirstSlice);
        report::ReportLayout& layout = report->layout();
        QImage image(1300, 1000, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        const double dpi = 1440.0 * 1300 / layout.pageSizeTwips().width();
        layout.paintPage(painter, 0, dpi, dpi);
        pages = layout.pageCount();
        state.PauseTiming();
        report.reset(); // the rest is not read: dropping the report closes its cursor
        state.ResumeTiming();
    }
    state.counters["pages_so_far"] = pages;
    state.counters["peak_MB"] = peakMegabytes();
}

// The rest as the viewer reads it behind page 1: slices of 5,000 records, the page breaks found
// again after each, until the list is complete (time from the first page to "Page 1 of 3,031").
void BM_MembersRestInSlices(benchmark::State& state)
{
    int pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto report = openMembers();
        report->readData({}, kFirstSlice);
        report::ReportLayout& layout = report->layout();
        state.ResumeTiming();
        while (report->fetchMore(kNextSlice) > 0) { }
        pages = layout.pageCount();
    }
    state.counters["pages"] = pages;
    state.counters["peak_MB"] = peakMegabytes();
}

// Every page laid out (texts formatted and placed) without painting: the engine's own share of the PDF.
void BM_MembersAllPagesLaidOut(benchmark::State& state)
{
    auto report = openMembers();
    report::ReportLayout& layout = report->layout();
    for (auto _ : state) {
        for (int i = 0; i < layout.pageCount(); ++i)
            benchmark::DoNotOptimize(layout.page(i).ops.size());
    }
}

void BM_MembersWholePdf(benchmark::State& state)
{
    const QString pdf = benchDir() + QStringLiteral("/members.pdf");
    for (auto _ : state) {
        auto report = openMembers();
        report::exportPdf(*report, pdf);
    }
    state.counters["pdf_MB"] = QFileInfo(pdf).size() / 1048576.0;
    state.counters["peak_MB"] = peakMegabytes();
}

// The training database of bench_hospital (KINMORA_BENCH_DB, as there).
QString trainingPath()
{
    const char* env = std::getenv("KINMORA_BENCH_DB");
    return env && *env ? QString::fromLocal8Bit(env)
                       : QDir::temp().filePath(QStringLiteral("kinmora-bench/hospital.db"));
}

// The All Qualified report as kinmora-admin writes it: read as an outline, then page by page.
void BM_AllQualifiedWholePdf(benchmark::State& state)
{
    if (!QFileInfo::exists(trainingPath())) {
        state.SkipWithError("no training database: run bench_hospital first");
        return;
    }
    auto db = EmbeddedOpener::openFile(trainingPath());
    db->setCommandTimeout(0);
    const QString pdf = benchDir() + QStringLiteral("/all-qualified.pdf");
    QDir().mkpath(benchDir());
    int pages = 0, records = 0;
    for (auto _ : state) {
        auto report = report::Report::openFile(reportsDir() + QStringLiteral("/rptAllQualifiedPatient.rpt"));
        report->setReportTitle(QStringLiteral("LUMERRA MEDICAL CENTER"));
        for (int i = 0; i < report->tableCount(); ++i) {
            report::DatabaseTable& t = report->table(i);
            t.setLocation(report::relocate(t.Location(), QStringLiteral("Patient_Data")));
            t.SetLogOnInfo(QString(), QStringLiteral("Patient_Data"), QString(), QString());
        }
        EmbeddedConnection* c = db.get();
        report->setConnectionResolver([c](const report::LogOnInfo&) -> Connection* { return c; });
        report::exportPdf(*report, pdf);
        pages = report->layout().pageCount();
        records = report->records().recordCount();
    }
    state.counters["pages"] = pages;
    state.counters["records"] = records;
    state.counters["pdf_MB"] = QFileInfo(pdf).size() / 1048576.0;
    state.counters["peak_MB"] = peakMegabytes();
}

} // namespace

BENCHMARK(BM_AllQualifiedWholePdf)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MembersQuery)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MembersFirstPage)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MembersRestInSlices)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MembersAllPagesLaidOut)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MembersWholePdf)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
#ifdef __GLIBC__
    // As the programs that render PDFs do (see src/app/main.cpp).
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
#endif
    // Painting needs fonts, so a GUI application on the offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    hospital();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
