// The hot calls of the desks on a hospital's PostgreSQL server (a million patients, moved there by
// kinmora-admin migrate), each twice: through the program's own road (PostgresConnection, as the
// windows call it) and as the same SQL text sent bare through libpq on a connection of its own
// (what psql would send: no statement parsing, no savepoints, no rows turned into QVariants).
// See bench/README.md for how to run it and the figures.
//
//   KINMORA_BENCH_PG_URL=postgresql://127.0.0.1:55451/hospital PGUSER=... build/bin/bench_postgres

#include "BenchStatements.h"
#include "TypicalApplication.h"
#include "application/ApplicationSave.h"
#include "data/PostgresConnection.h"
#include "data/ProcedureCatalog.h"
#include "data/Statement.h"

#include <QStringList>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <libpq-fe.h>

using namespace kinmora;

namespace {

PostgresLogon benchLogon()
{
    const char* env = std::getenv("KINMORA_BENCH_PG_URL");
    if (!env || !*env) {
        std::fprintf(stderr, "Set KINMORA_BENCH_PG_URL=postgresql://HOST:PORT/DATABASE (user from PGUSER).\n");
        std::exit(2);
    }
    PostgresLogon logon = PostgresLogon::fromUrl(QString::fromLocal8Bit(env));
    logon.user = QString::fromLocal8Bit(std::getenv("PGUSER") ? std::getenv("PGUSER") : "");
    logon.password = QString::fromLocal8Bit(std::getenv("PGPASSWORD") ? std::getenv("PGPASSWORD") : "");
    return logon;
}

// The server, reached both ways, and the patients the calls are about.
struct Server
{
    std::unique_ptr<PostgresConnection> db; // the program's road
    PGconn* bare = nullptr; // plain libpq
    QString member; // a primary member with a family list and service history
    QString hospNum;
    QString last, first, middle, birth; // that patient's names and birth date (mm/dd/yyyy)

    Server()
    {
        const PostgresLogon logon = benchLogon();
        db = PostgresConnection::open(logon);
        db->setCommandTimeout(0);
        const QByteArray conninfo = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 application_name=bench@bare")
                                        .arg(logon.host)
                                        .arg(logon.port)
                                        .arg(logon.database, logon.user)
                                        .toUtf8();
        bare = PQconnectdb(conninfo.constData());
        if (PQstatus(bare) != CONNECTION_OK) {
            std::fprintf(stderr, "%s", PQerrorMessage(bare));
            std::exit(2);
        }
        member = db->query(QStringLiteral(
                               "SELECT m.hospnum FROM patient_data.tbmembers m WHERE m.membershiptype = 'P' "
                               "AND EXISTS (SELECT 1 FROM patient_data.tbmemberfamily f WHERE f.hospnum = m.hospnum) "
                               "AND EXISTS (SELECT 1 FROM patient_data.tboutpatientcharges o WHERE o.hospnum = "
                               "m.hospnum) AND EXISTS (SELECT 1 FROM patient_data.tbmembermedicalhistory h WHERE "
                               "h.hospnum = m.hospnum) ORDER BY m.hospnum LIMIT 1"))
                     .field(0)
                     .toString();
        const Recordset p = db->query(QStringLiteral("SELECT hospnum, lastname::text, firstname::text, "
                                                     "middlename::text, birthdate FROM patient_data.tbmaster WHERE "
                                                     "hospnum = '1500000'"));
        hospNum = p.field(0).toString();
        last = p.field(1).toString();
        first = p.field(2).toString();
        middle = p.field(3).toString();
        const QString iso = p.field(4).toString();
        birth = iso.mid(5, 2) + '/' + iso.mid(8, 2) + '/' + iso.left(4);
    }
};

Server& server()
{
    static Server s;
    return s;
}

using bench::call;

// The SQL the program sends for a call: its function, the values as text parameters (by name once
// one is left to its default).
QByteArray callText(const Statement& s)
{
    const Procedure* p = ProcedureCatalog::builtIn().find(s.name());
    QStringList placed;
    int n = 0;
    bool named = false;
    for (int i = 0; i < s.arguments().size(); ++i) {
        if (s.arguments()[i].kind == Argument::Kind::Empty) {
            named = true;
            continue;
        }
        const QString place = QStringLiteral("$%1::text").arg(++n);
        placed << (named ? QStringLiteral("%1 => %2").arg(p->parameters[i].name.toLower(), place) : place);
    }
    const QString database = s.database().isEmpty() ? QStringLiteral("patient_data") : s.database().toLower();
    return QStringLiteral("SELECT * FROM %1.%2(%3)")
        .arg(database, s.name().toLower(), placed.join(QStringLiteral(", ")))
        .toUtf8();
}

// Sends one statement bare and reads every value of every row, as a grid would; the row count.
int sendBare(const QByteArray& sql, const QStringList& values)
{
    std::vector<QByteArray> data;
    std::vector<const char*> pointers;
    for (const QString& v : values)
        data.push_back(v.toUtf8());
    for (const QByteArray& d : data)
        pointers.push_back(d.constData());
    PGresult* r = PQexecParams(
        server().bare, sql.constData(), int(pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(r);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        std::fprintf(stderr, "%s: %s", sql.constData(), PQresultErrorMessage(r));
        std::abort();
    }
    const int rows = PQntuples(r);
    for (int row = 0; row < rows; ++row)
        for (int c = 0; c < PQnfields(r); ++c)
            benchmark::DoNotOptimize(PQgetvalue(r, row, c));
    PQclear(r);
    return rows;
}

int sendBare(const Statement& s)
{
    QStringList values;
    for (const Argument& a : s.arguments())
        if (a.kind != Argument::Kind::Empty)
            values << a.value;
    return sendBare(callText(s), values);
}

void viaProgram(benchmark::State& state, const QList<Statement>& statements, bool transaction)
{
    PostgresConnection& db = *server().db;
    int rows = 0;
    for (auto _ : state) {
        rows = 0;
        if (transaction)
            db.beginTrans();
        for (const Statement& s : statements)
            rows += db.open(s).recordCount();
        if (transaction)
            db.commitTrans();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
    state.counters["statements"] = double(statements.size());
}

void viaBare(benchmark::State& state, const QList<Statement>& statements, bool transaction)
{
    int rows = 0;
    for (auto _ : state) {
        rows = 0;
        if (transaction)
            sendBare("BEGIN", {});
        for (const Statement& s : statements)
            rows += sendBare(s);
        if (transaction)
            sendBare("COMMIT", {});
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
}

QList<Statement> lastNamePrefix()
{
    return { call("PATIENT_DATA..sp_Card_MasterSearch", { server().last.left(4), "", "", "", "0" }) };
}
QList<Statement> lastAndFirst()
{
    return { call("PATIENT_DATA..sp_Card_MasterSearch", { server().last, server().first.left(3), "", "", "0" }) };
}
QList<Statement> byHospNum()
{
    return { call("PATIENT_DATA..sp_Card_MasterSearch", { "", "", "", server().hospNum, "0" }) };
}
QList<Statement> firstNamePrefix()
{
    return { call("PATIENT_DATA..sp_Card_MasterSearch", { "", server().first.left(3), "", "", "0" }) };
}
// The registration's check: the last name run together, the first name, no middle name, the birth
// date with day and month swapped.
QList<Statement> nearDuplicate()
{
    QString last = server().last;
    last.remove(QLatin1Char(' '));
    const QString b = server().birth;
    return { call("PATIENT_DATA..sp_Card_SearchNearDuplicates",
        { last, server().first, "", b.mid(3, 2) + '/' + b.left(2) + '/' + b.mid(6) }) };
}
// The 24 statements the application window sends to load a member.
QList<Statement> loadMember()
{
    const QString h = server().member;
    QList<Statement> statements { call("PATIENT_DATA..sp_Card_SearchMember", { h }) };
    for (int n = 1; n <= 7; ++n)
        statements << call("PATIENT_DATA..sp_Card_GetMedicalHistory", { h, QString::number(n) });
    for (int n = 1; n <= 13; ++n)
        statements << call("PATIENT_DATA..sp_Card_GetReasons", { h, QString::number(n) });
    statements << call("PATIENT_DATA..sp_Card_GetExtensionList", { h })
               << call("PATIENT_DATA..sp_Card_Confinements", { h })
               << call("PATIENT_DATA..sp_Card_OutPatientServices", { h });
    return statements;
}

#define KINMORA_PG_PAIR(name, statements, transaction)                                                                 \
    void BM_##name##_Program(benchmark::State& state)                                                                  \
    {                                                                                                                  \
        viaProgram(state, statements(), transaction);                                                                  \
    }                                                                                                                  \
    void BM_##name##_Bare(benchmark::State& state)                                                                     \
    {                                                                                                                  \
        viaBare(state, statements(), transaction);                                                                     \
    }                                                                                                                  \
    BENCHMARK(BM_##name##_Program)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);                                 \
    BENCHMARK(BM_##name##_Bare)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);

KINMORA_PG_PAIR(MasterSearchLastNamePrefix, lastNamePrefix, false)
KINMORA_PG_PAIR(MasterSearchLastAndFirst, lastAndFirst, false)
KINMORA_PG_PAIR(MasterSearchHospNum, byHospNum, false)
KINMORA_PG_PAIR(MasterSearchFirstNamePrefix, firstNamePrefix, false)
KINMORA_PG_PAIR(NearDuplicates, nearDuplicate, false)
KINMORA_PG_PAIR(LoadMember, loadMember, false)

// The save goes through the window's own transaction logic (application::runSave); the bare
// limit sends the same calls between BEGIN and COMMIT.
void BM_SaveApplication_Program(benchmark::State& state)
{
    const QList<Statement> statements = bench::typicalSave();
    for (auto _ : state)
        application::runSave(*server().db, statements);
    state.counters["statements"] = double(statements.size());
}
void BM_SaveApplication_Bare(benchmark::State& state)
{
    viaBare(state, bench::typicalSave(), true);
}
BENCHMARK(BM_SaveApplication_Program)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);
BENCHMARK(BM_SaveApplication_Bare)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);

// The All Qualified report's first page as the report window reads it: the refresh, then the
// first 2,000 rows through the connection's row cursor. Bare: the refresh and the function's rows.
void BM_AllQualifiedFirstPage_Program(benchmark::State& state)
{
    PostgresConnection& db = *server().db;
    for (auto _ : state) {
        db.execute(Statement::call(QStringLiteral("Patient_Data.dbo.sp_Card_InsertAllQualified")));
        auto cursor = db.openCursor(Statement::call(QStringLiteral("Patient_Data.dbo.sp_Card_RptAllQualified")));
        QList<QVariantList> rows;
        cursor->fetch(2000, rows);
        state.counters["rows"] = double(rows.size());
    }
}
void BM_AllQualifiedFirstPage_Bare(benchmark::State& state)
{
    for (auto _ : state) {
        sendBare("SELECT * FROM patient_data.sp_card_insertallqualified()", {});
        sendBare("BEGIN", {});
        sendBare("DECLARE page NO SCROLL CURSOR FOR SELECT * FROM patient_data.sp_card_rptallqualified()", {});
        state.counters["rows"] = sendBare("FETCH 2000 FROM page", {});
        sendBare("COMMIT", {});
    }
}
BENCHMARK(BM_AllQualifiedFirstPage_Program)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AllQualifiedFirstPage_Bare)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
