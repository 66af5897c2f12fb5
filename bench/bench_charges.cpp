// Outpatient charges of one patient, written one statement each into a new small database: the
// kept All Qualified list must cost the same for the 10,000th charge as for the first (see
// bench/README.md). Each iteration makes its own file, so the numbers do not depend on the last.

#include "data/EmbeddedOpener.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace kinmora;

namespace {

// state.range(0) charges for one patient; state.range(1) charges per visit (1: every charge a
// visit of its own, the worst case for the visit count).
void BM_OutPatientChargesOfOnePatient(benchmark::State& state)
{
    const int charges = int(state.range(0));
    const int perVisit = int(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto db = EmbeddedOpener::createFile(dir.filePath(QStringLiteral("hospital.db")));
        db->exec(QStringLiteral("INSERT INTO tbMaster (HospNum, LastName, FirstName) VALUES ('1000001', 'CRUZ', "
                                "'ANA')"));
        db->beginTrans();
        state.ResumeTiming();
        for (int i = 0; i < charges; ++i)
            db->exec(QStringLiteral("INSERT INTO tbOutPatientCharges (HospNum, AdmissionNum, ChargeDate, Item, "
                                    "Amount) VALUES ('1000001', ?1, '2026-12-13', 'CBC', 250)"),
                { QStringLiteral("OPD-%1").arg(i / perVisit) });
        db->commitTrans();
        state.PauseTiming();
        const Recordset kept = db->query(QStringLiteral("SELECT OutPatientServices FROM tbAllQualified"));
        if (kept.field(0).toInt() != (charges + perVisit - 1) / perVisit)
            state.SkipWithError("the kept list does not count the visits");
        db.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_OutPatientChargesOfOnePatient)
    ->Args({ 1000, 1 })
    ->Args({ 10000, 1 })
    ->Args({ 1000, 20 })
    ->Args({ 10000, 20 })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK_MAIN();
