// The hospital database's hot calls on a training database of a million patients (or as many as
// KINMORA_BENCH_PATIENTS says), each beside the same SQL run straight through SQLite on the same
// connection (the limit the procedure layer is measured against). See bench/README.md for how to
// run it and the figures.

#include "BenchStatements.h"
#include "TypicalApplication.h"
#include "application/ApplicationSave.h"
#include "data/EmbeddedOpener.h"
#include "data/ProcedureCatalog.h"
#include "data/Statement.h"
#include "data/hospital/HospitalSetup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sqlite3.h>

using namespace kinmora;

namespace {

int patientCount()
{
    const char* env = std::getenv("KINMORA_BENCH_PATIENTS");
    return env && *env ? std::atoi(env) : 1000000;
}

QString benchPath()
{
    const char* env = std::getenv("KINMORA_BENCH_DB");
    return env && *env ? QString::fromLocal8Bit(env)
                       : QDir::temp().filePath(QStringLiteral("kinmora-bench/hospital.db"));
}

// The training database, generated once and reused by later runs.
struct Hospital
{
    std::unique_ptr<EmbeddedConnection> db;
    QString member; // a primary member with a family list and service history
    QString hospNum; // any patient
    QString last, first, middle, birth; // that patient's names and birth date (mm/dd/yyyy)

    Hospital()
    {
        const QString path = benchPath();
        if (!QFileInfo::exists(path)) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QElapsedTimer timer;
            timer.start();
            db = EmbeddedOpener::createFile(path);
            initializeHospitalDatabase(*db, HospitalSetup { .trainingPatients = patientCount() });
            std::fprintf(stderr, "Generated %d training patients into %s in %.1f s\n", patientCount(), qPrintable(path),
                timer.elapsed() / 1000.0);
        } else {
            db = EmbeddedOpener::openFile(path);
        }
        Recordset m
            = db->query(QStringLiteral("SELECT m.HospNum FROM tbMembers m WHERE m.MembershipType = 'P' "
                                       "AND EXISTS (SELECT 1 FROM tbMemberFamily f WHERE f.HospNum = m.HospNum) "
                                       "AND EXISTS (SELECT 1 FROM tbOutPatientCharges o WHERE o.HospNum = m.HospNum) "
                                       "AND EXISTS (SELECT 1 FROM tbMemberMedicalHistory h WHERE h.HospNum = "
                                       "m.HospNum) ORDER BY m.HospNum LIMIT 1"));
        member = m.text(QStringLiteral("HospNum"));
        Recordset p = db->query(QStringLiteral(
            "SELECT HospNum, LastName, FirstName, MiddleName, BirthDate FROM tbMaster WHERE HospNum = '1500000'"));
        hospNum = p.text(QStringLiteral("HospNum"));
        last = p.text(QStringLiteral("LastName"));
        first = p.text(QStringLiteral("FirstName"));
        middle = p.text(QStringLiteral("MiddleName"));
        const QString iso = p.text(QStringLiteral("BirthDate"));
        birth = iso.isEmpty() ? QStringLiteral("  /  /    ") : iso.mid(5, 2) + '/' + iso.mid(8, 2) + '/' + iso.left(4);
    }
};

Hospital& hospital()
{
    static Hospital h;
    return h;
}

// The body of a procedure prepared straight on the connection's SQLite handle, its parameters
// bound by name: the same SQL the procedure runs, without the procedure layer around it.
class Direct
{
public:
    Direct(const char* procedure)
    {
        const Procedure* p = ProcedureCatalog::builtIn().find(QString::fromLatin1(procedure));
        const QByteArray sql = p->sql.toUtf8();
        for (const Procedure::Parameter& param : p->parameters)
            m_names << param.name;
        if (sqlite3_prepare_v3(
                hospital().db->handle(), sql.constData(), -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr)
            != SQLITE_OK)
            std::abort();
    }
    ~Direct() { sqlite3_finalize(m_stmt); }

    // Runs with the values in parameter order; reads every column of every row, as a grid would.
    int run(const QStringList& values)
    {
        sqlite3_reset(m_stmt);
        for (int i = 0; i < m_names.size(); ++i) {
            const QByteArray name = '@' + m_names[i].toUtf8();
            const int index = sqlite3_bind_parameter_index(m_stmt, name.constData());
            if (index == 0)
                continue;
            const QByteArray value = values.value(i).toUtf8();
            sqlite3_bind_text(m_stmt, index, value.constData(), value.size(), SQLITE_TRANSIENT);
        }
        int rows = 0;
        const int columns = sqlite3_column_count(m_stmt);
        while (sqlite3_step(m_stmt) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(m_stmt, c));
            ++rows;
        }
        return rows;
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
    QStringList m_names;
};

using bench::call;

void viaProcedure(benchmark::State& state, const char* procedure, const QStringList& values)
{
    EmbeddedConnection& db = *hospital().db;
    const Statement s = call(procedure, values);
    int rows = 0;
    for (auto _ : state) {
        Recordset r = db.open(s);
        rows = r.recordCount();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
}

void viaSqlite(benchmark::State& state, const char* procedure, const QStringList& values)
{
    Direct direct(procedure);
    int rows = 0;
    for (auto _ : state) {
        rows = direct.run(values);
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
}

QStringList lastNamePrefix()
{
    return { hospital().last.left(4), "", "", "", "0" };
}
QStringList lastAndFirst()
{
    return { hospital().last, hospital().first.left(3), "", "", "0" };
}
QStringList byHospNum()
{
    return { "", "", "", hospital().hospNum, "0" };
}
QStringList knownSurname()
{
    return { hospital().middle.isEmpty() ? hospital().last : hospital().middle };
}
QStringList unknownSurname()
{
    return { "SANTOSX" };
}
QStringList duplicate()
{
    return { hospital().last, hospital().first, hospital().middle, hospital().birth };
}
// A first name no patient has: the search must not walk the name index to find that out.
QStringList firstNameNoMatch()
{
    return { "", "JOSEPHINE", "", "", "0" };
}
QStringList firstNamePrefix()
{
    return { "", hospital().first.left(3), "", "", "0" };
}
QStringList middleNameAlone()
{
    return { "", "", hospital().middle.left(4), "", "0" };
}
QStringList firstAndMiddle()
{
    return { "", hospital().first, hospital().middle, "", "0" };
}
// Typed without the apostrophe the windows refuse: finds O'BRIEN.
QStringList apostropheName()
{
    return { "OBRIEN", "", "", "", "0" };
}
QStringList membersFirstNameNoMatch()
{
    return { "", "JOSEPHINE", "", "" };
}
QStringList membersFirstNamePrefix()
{
    return { "", hospital().first.left(3), "", "" };
}
QStringList membersLastNamePrefix()
{
    return { hospital().last.left(4), "", "", "" };
}
QStringList membersMiddleName()
{
    return { "", "", hospital().middle.left(4), "" };
}
QStringList noValues()
{
    return {};
}

#define KINMORA_PAIR(name, procedure, values)                                                                          \
    void BM_##name##_Procedure(benchmark::State& state)                                                                \
    {                                                                                                                  \
        viaProcedure(state, "PATIENT_DATA.." procedure, values());                                                     \
    }                                                                                                                  \
    void BM_##name##_Sqlite(benchmark::State& state)                                                                   \
    {                                                                                                                  \
        viaSqlite(state, procedure, values());                                                                         \
    }                                                                                                                  \
    BENCHMARK(BM_##name##_Procedure)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);                               \
    BENCHMARK(BM_##name##_Sqlite)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);

KINMORA_PAIR(MasterSearchLastNamePrefix, "sp_Card_MasterSearch", lastNamePrefix)
KINMORA_PAIR(MasterSearchLastAndFirst, "sp_Card_MasterSearch", lastAndFirst)
KINMORA_PAIR(MasterSearchHospNum, "sp_Card_MasterSearch", byHospNum)
KINMORA_PAIR(ValidateLastNameKnown, "sp_Adm_ValidateLastName", knownSurname)
KINMORA_PAIR(ValidateLastNameUnknown, "sp_Adm_ValidateLastName", unknownSurname)
KINMORA_PAIR(CheckExistHospNum, "sp_Card_CheckExistHospNum", duplicate)
KINMORA_PAIR(MasterSearchFirstNameNoMatch, "sp_Card_MasterSearch", firstNameNoMatch)
KINMORA_PAIR(MasterSearchFirstNamePrefix, "sp_Card_MasterSearch", firstNamePrefix)
KINMORA_PAIR(MasterSearchMiddleName, "sp_Card_MasterSearch", middleNameAlone)
KINMORA_PAIR(MasterSearchFirstAndMiddle, "sp_Card_MasterSearch", firstAndMiddle)
KINMORA_PAIR(MasterSearchApostrophe, "sp_Card_MasterSearch", apostropheName)
KINMORA_PAIR(AllMembersFirstNameNoMatch, "sp_Card_MasterSearchAllMembers", membersFirstNameNoMatch)
KINMORA_PAIR(AllMembersFirstNamePrefix, "sp_Card_MasterSearchAllMembers", membersFirstNamePrefix)
KINMORA_PAIR(AllMembersLastNamePrefix, "sp_Card_MasterSearchAllMembers", membersLastNamePrefix)
KINMORA_PAIR(AllMembersMiddleName, "sp_Card_MasterSearchAllMembers", membersMiddleName)
KINMORA_PAIR(ExtensionMemberFirstNamePrefix, "sp_Card_MasterSearchExtensionMember", membersFirstNamePrefix)
// The All Qualified refresh the Report menu sends: the database keeps the list, so it only counts.
KINMORA_PAIR(AllQualifiedRefresh, "sp_Card_InsertAllQualified", noValues)

// What the refresh did before the list was kept, for comparison: the whole list counted afresh
// (the statements of all_qualified_rebuild.sql, rolled back after each run).
void BM_AllQualifiedFullCount_Sqlite(benchmark::State& state)
{
    sqlite3* h = hospital().db->handle();
    const QByteArray script = EmbeddedConnection::schemaScript(QStringLiteral("all_qualified_rebuild.sql")).toUtf8();
    for (auto _ : state) {
        sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (sqlite3_exec(h, script.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            std::abort();
        state.PauseTiming();
        sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AllQualifiedFullCount_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(2);

// The All Qualified report's rows as its window reads them: the first 2,000 (page 1 shows after
// them), and all of them, through the connection's row cursor; beside the same SQL stepped bare.
void allQualifiedProcedure(benchmark::State& state, int rows)
{
    EmbeddedConnection& db = *hospital().db;
    const Statement s = Statement::call(QStringLiteral("Patient_Data.dbo.sp_Card_RptAllQualified"));
    for (auto _ : state) {
        auto cursor = db.openCursor(s);
        QList<QVariantList> got;
        qsizetype total = 0;
        bool more = true;
        while (more) {
            more = cursor->fetch(rows > 0 ? rows : 5000, got);
            total += got.size();
            got.clear();
            if (rows > 0)
                break; // page 1 shows; the rest is read later
        }
        benchmark::DoNotOptimize(total);
        state.counters["rows"] = double(total);
    }
}

void allQualifiedSqlite(benchmark::State& state, int rows)
{
    const Procedure* p = ProcedureCatalog::builtIn().find(QStringLiteral("sp_Card_RptAllQualified"));
    const QByteArray sql = p->sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(hospital().db->handle(), sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        std::abort();
    const int columns = sqlite3_column_count(stmt);
    for (auto _ : state) {
        sqlite3_reset(stmt);
        int n = 0;
        while ((rows <= 0 || n < rows) && sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
            ++n;
        }
        benchmark::DoNotOptimize(n);
    }
    sqlite3_finalize(stmt);
}

void BM_AllQualifiedFirstPage_Procedure(benchmark::State& state)
{
    allQualifiedProcedure(state, 2000);
}
void BM_AllQualifiedFirstPage_Sqlite(benchmark::State& state)
{
    allQualifiedSqlite(state, 2000);
}
void BM_AllQualifiedWhole_Procedure(benchmark::State& state)
{
    allQualifiedProcedure(state, 0);
}
void BM_AllQualifiedWhole_Sqlite(benchmark::State& state)
{
    allQualifiedSqlite(state, 0);
}
BENCHMARK(BM_AllQualifiedFirstPage_Procedure)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);
BENCHMARK(BM_AllQualifiedFirstPage_Sqlite)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);
BENCHMARK(BM_AllQualifiedWhole_Procedure)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AllQualifiedWhole_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

// The registration's near-duplicate check: the patient's last name run together and written
// with another letter of the same sound, his first name, his birth date with day and month
// swapped (the typing slips it is there to catch), and the most common pair of name sounds of the
// training file with a birth date before the oldest patient (the most index entries the check reads).
QStringList nearDuplicate()
{
    QString last = hospital().last;
    last.remove(QLatin1Char(' '));
    const QString b = hospital().birth;
    return { last, hospital().first, "", b.mid(3, 2) + '/' + b.left(2) + '/' + b.mid(6) };
}
QStringList commonNearDuplicate()
{
    static const QStringList values = [] {
        Recordset r = hospital().db->query(QStringLiteral(
            "SELECT LastName, FirstName FROM tbMaster WHERE (LastNameSound, FirstNameSound) = (SELECT LastNameSound, "
            "FirstNameSound FROM tbMaster GROUP BY LastNameSound, FirstNameSound ORDER BY COUNT(*) DESC LIMIT 1) LIMIT "
            "1"));
        return QStringList { r.text(QStringLiteral("LastName")), r.text(QStringLiteral("FirstName")), "",
            "06/15/1930" };
    }();
    return values;
}
KINMORA_PAIR(NearDuplicates, "sp_Card_SearchNearDuplicates", nearDuplicate)
KINMORA_PAIR(NearDuplicatesCommonName, "sp_Card_SearchNearDuplicates", commonNearDuplicate)

// Loading one member: the 24 statements the application window sends for an update.
void BM_LoadMember_Procedure(benchmark::State& state)
{
    EmbeddedConnection& db = *hospital().db;
    const QString h = hospital().member;
    std::vector<Statement> statements;
    statements.push_back(call("PATIENT_DATA..sp_Card_SearchMember", { h }));
    for (int n = 1; n <= 7; ++n)
        statements.push_back(call("PATIENT_DATA..sp_Card_GetMedicalHistory", { h, QString::number(n) }));
    for (int n = 1; n <= 13; ++n)
        statements.push_back(call("PATIENT_DATA..sp_Card_GetReasons", { h, QString::number(n) }));
    statements.push_back(call("PATIENT_DATA..sp_Card_GetExtensionList", { h }));
    statements.push_back(call("PATIENT_DATA..sp_Card_Confinements", { h }));
    statements.push_back(call("PATIENT_DATA..sp_Card_OutPatientServices", { h }));
    int rows = 0;
    for (auto _ : state) {
        rows = 0;
        for (const Statement& s : statements)
            rows += db.open(s).recordCount();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
}

void BM_LoadMember_Sqlite(benchmark::State& state)
{
    const QString h = hospital().member;
    Direct member("sp_Card_SearchMember"), history("sp_Card_GetMedicalHistory"), reasons("sp_Card_GetReasons"),
        family("sp_Card_GetExtensionList"), confinements("sp_Card_Confinements"),
        outpatient("sp_Card_OutPatientServices");
    int rows = 0;
    for (auto _ : state) {
        rows = member.run({ h });
        for (int n = 1; n <= 7; ++n)
            rows += history.run({ h, QString::number(n) });
        for (int n = 1; n <= 13; ++n)
            rows += reasons.run({ h, QString::number(n) });
        rows += family.run({ h }) + confinements.run({ h }) + outpatient.run({ h });
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_LoadMember_Procedure)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);
BENCHMARK(BM_LoadMember_Sqlite)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);

// Saving one typical application (TypicalApplication.h): the ten kinds of statement of the
// application window's save, 14 in all, in one transaction.
void BM_SaveApplication_Procedure(benchmark::State& state)
{
    EmbeddedConnection& db = *hospital().db;
    const QList<Statement> statements = bench::typicalSave();
    for (auto _ : state)
        application::runSave(db, statements);
    state.counters["statements"] = statements.size();
}

// The same procedure bodies prepared once on the handle, every statement of each body stepped,
// the values bound by name, between BEGIN IMMEDIATE and COMMIT.
void BM_SaveApplication_Sqlite(benchmark::State& state)
{
    sqlite3* h = hospital().db->handle();
    const QList<Statement> statements = bench::typicalSave();
    struct Body
    {
        std::vector<sqlite3_stmt*> parts;
        QStringList names;
    };
    std::map<QString, Body> bodies;
    for (const Statement& s : statements) {
        Body& body = bodies[s.name()];
        if (!body.parts.empty())
            continue;
        const Procedure* p = ProcedureCatalog::builtIn().find(s.name());
        for (const Procedure::Parameter& param : p->parameters)
            body.names << param.name;
        const QByteArray sql = p->sql.toUtf8();
        const char* tail = sql.constData();
        while (tail && *tail) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v3(h, tail, -1, SQLITE_PREPARE_PERSISTENT, &stmt, &tail) != SQLITE_OK)
                std::abort();
            if (stmt)
                body.parts.push_back(stmt);
        }
    }
    const auto exec = [h](const char* sql) {
        if (sqlite3_exec(h, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            std::abort();
    };
    for (auto _ : state) {
        exec("BEGIN IMMEDIATE");
        for (const Statement& s : statements) {
            const Body& body = bodies[s.name()];
            const QStringList values = s.values();
            for (sqlite3_stmt* stmt : body.parts) {
                for (int i = 0; i < body.names.size(); ++i) {
                    const QByteArray name = '@' + body.names[i].toUtf8();
                    const int index = sqlite3_bind_parameter_index(stmt, name.constData());
                    if (index == 0)
                        continue;
                    const QByteArray value = values.value(i).toUtf8();
                    sqlite3_bind_text(stmt, index, value.constData(), value.size(), SQLITE_TRANSIENT);
                }
                while (sqlite3_step(stmt) == SQLITE_ROW) { }
                sqlite3_reset(stmt);
            }
        }
        exec("COMMIT");
    }
    for (auto& [name, body] : bodies)
        for (sqlite3_stmt* stmt : body.parts)
            sqlite3_finalize(stmt);
    state.counters["statements"] = statements.size();
}
BENCHMARK(BM_SaveApplication_Procedure)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);
BENCHMARK(BM_SaveApplication_Sqlite)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);

} // namespace

BENCHMARK_MAIN();
