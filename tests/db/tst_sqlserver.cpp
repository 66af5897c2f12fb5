// The scripts that install on SQL Server what the program adds to the hospital's database
// (db/sqlserver, listed by the ":r" lines of install.sql): each procedure has the name, the
// parameters and the result columns of the embedded one, every script has the shape sqlcmd and
// the server need, and every procedure a report file reads is installed. No server runs here:
// what the procedures do on a real server is not checked. The slips the scripts must not make
// again are looked for too, and the near-duplicate rules that both roads apply are tested here on
// one table of cases.
#include "HospitalFixture.h"
#include "data/OdbcNearDuplicates.h"
#include "data/ProcedureCatalog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>

using namespace kinmora;

namespace {

const QString kSource = QStringLiteral(KINMORA_TEST_DATA "/../..");

QString readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// A word or a mark of SQL text, with the depth of parentheses it stands at. Comments are left
// out and a string literal is one token.
struct Token
{
    QString text;
    int depth = 0;
    bool is(const char* keyword) const { return text.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0; }
};

QList<Token> tokens(const QString& sql)
{
    QList<Token> out;
    int depth = 0;
    for (int i = 0; i < sql.size();) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (sql.mid(i, 2) == QLatin1String("--")) {
            while (i < sql.size() && sql[i] != '\n')
                ++i;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? int(sql.size()) : end + 2;
        } else if (c == '\'') {
            int j = i + 1;
            while (j < sql.size() && !(sql[j] == '\'' && (j + 1 >= sql.size() || sql[j + 1] != '\'')))
                j += sql[j] == '\'' ? 2 : 1;
            out.append({ sql.mid(i, j + 1 - i), depth });
            i = j + 1;
        } else if (c.isLetterOrNumber() || c == '_' || c == '@' || c == '[') {
            int j = i;
            while (j < sql.size() && (sql[j].isLetterOrNumber() || QStringLiteral("_@#$.[]").contains(sql[j])))
                ++j;
            out.append({ sql.mid(i, j - i), depth });
            i = j;
        } else {
            if (c == ')')
                --depth;
            out.append({ QString(c), depth });
            if (c == '(')
                ++depth;
            ++i;
        }
    }
    return out;
}

QString lastPart(QString name)
{
    name.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    return name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
}

// The column names of a procedure's result: the list of its last SELECT outside parentheses,
// each column by its alias (or, without one, by the column it names).
QStringList resultColumns(const QString& sql)
{
    const QList<Token> t = tokens(sql);
    int select = -1;
    for (int i = 0; i < t.size(); ++i)
        if (t[i].depth == 0 && t[i].is("SELECT"))
            select = i;
    QStringList columns;
    if (select < 0)
        return columns;
    QList<Token> item;
    auto flush = [&] {
        int as = -1;
        for (int k = 0; k < item.size(); ++k)
            if (item[k].depth == 0 && item[k].is("AS"))
                as = k;
        if (as >= 0 && as + 1 < item.size())
            columns << lastPart(item[as + 1].text);
        else if (!item.isEmpty())
            columns << lastPart(item.last().text);
        item.clear();
    };
    for (int i = select + 1; i < t.size(); ++i) {
        if (t[i].depth == 0 && (t[i].is("FROM") || t[i].text == QLatin1String(";")))
            break;
        if (t[i].depth == 0 && t[i].text == QLatin1String(","))
            flush();
        else
            item.append(t[i]);
    }
    flush();
    return columns;
}

struct Parameter
{
    QString name;
    bool hasDefault = false;
    bool operator==(const Parameter&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Parameter& p)
{
    return os << p.name.toStdString() << (p.hasDefault ? " = default" : "");
}

// The procedure a script creates, its parameters (up to the AS that opens its body) and its body.
struct ServerProcedure
{
    QString name;
    std::vector<Parameter> parameters;
    QString body;
};

std::optional<ServerProcedure> createdProcedure(const QString& batch)
{
    static const QRegularExpression create(
        QStringLiteral("^\\s*CREATE\\s+OR\\s+ALTER\\s+(?:PROC|PROCEDURE|FUNCTION)\\s+([\\w.\\[\\]]+)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = create.match(batch);
    if (!m.hasMatch())
        return std::nullopt;
    ServerProcedure p;
    p.name = lastPart(m.captured(1));
    const QString rest = batch.mid(m.capturedEnd());
    const QList<Token> t = tokens(rest);
    int i = 0;
    for (; i < t.size() && !(t[i].depth == 0 && (t[i].is("AS") || t[i].is("RETURNS"))); ++i) {
        if (t[i].text.startsWith(QLatin1Char('@')))
            p.parameters.push_back({ t[i].text.mid(1), false });
        else if (t[i].text == QLatin1String("=") && !p.parameters.empty())
            p.parameters.back().hasDefault = true;
    }
    p.body = rest;
    return p;
}

// The batches of a script: the text between lines that hold only GO.
QStringList batches(const QString& script, bool* endsWithGo = nullptr)
{
    QStringList out;
    QString current;
    bool lastWasGo = false;
    for (const QString& line : script.split(QLatin1Char('\n'))) {
        if (line.trimmed().compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0) {
            out << current;
            current.clear();
            lastWasGo = true;
        } else {
            current += line + QLatin1Char('\n');
            if (!line.trimmed().isEmpty())
                lastWasGo = false;
        }
    }
    if (!current.trimmed().isEmpty())
        out << current;
    if (endsWithGo)
        *endsWithGo = lastWasGo;
    return out;
}

// The scripts install.sql runs, in order.
QStringList installedScripts()
{
    QStringList files;
    static const QRegularExpression include(QStringLiteral("^:r\\s+(\\S+)\\s*$"), QRegularExpression::MultilineOption);
    for (auto it = include.globalMatch(readFile(kSource + QStringLiteral("/db/sqlserver/install.sql"))); it.hasNext();)
        files << it.next().captured(1);
    return files;
}

bool isServerHelper(const QString& name)
{
    return name.startsWith(QLatin1String("sp_Kinmora_"), Qt::CaseInsensitive)
        || name.startsWith(QLatin1String("fn_Kinmora_"), Qt::CaseInsensitive);
}

std::optional<ServerProcedure> serverProcedure(const QString& name)
{
    return createdProcedure(batches(readFile(kSource + QStringLiteral("/db/sqlserver/") + name + ".sql")).value(0));
}

std::vector<Parameter> parameters(std::initializer_list<const char*> names, bool withDefaults)
{
    std::vector<Parameter> out;
    for (const char* n : names)
        out.push_back({ QString::fromLatin1(n), withDefaults });
    return out;
}

} // namespace

TEST(SqlServerScripts, InstallRunsEveryScriptOfTheFolder)
{
    const QStringList listed = installedScripts();
    ASSERT_FALSE(listed.isEmpty());
    QStringList present = QDir(kSource + QStringLiteral("/db/sqlserver")).entryList({ QStringLiteral("*.sql") });
    present.removeAll(QStringLiteral("install.sql"));
    QStringList sortedListed = listed;
    sortedListed.sort();
    present.sort();
    EXPECT_EQ(sortedListed, present);
}

// Each script is batches ended by GO; a batch creates at most one object; a procedure is created
// or altered (so the script can run again) by the first statement of its batch, under the name of
// its file; a table or index is created only when it is missing.
TEST(SqlServerScripts, EveryScriptHasTheShapeTheServerNeeds)
{
    for (const QString& file : installedScripts()) {
        SCOPED_TRACE(file.toStdString());
        const QString script = readFile(kSource + QStringLiteral("/db/sqlserver/") + file);
        ASSERT_FALSE(script.isEmpty());
        bool endsWithGo = false;
        const QStringList parts = batches(script, &endsWithGo);
        EXPECT_TRUE(endsWithGo) << "the last batch is ended by GO";
        int procedures = 0;
        for (const QString& batch : parts) {
            const QList<Token> t = tokens(batch);
            int creates = 0;
            for (int i = 0; i < t.size(); ++i) {
                if (!t[i].is("CREATE"))
                    continue;
                ++creates;
                const bool orAlter = i + 2 < t.size() && t[i + 1].is("OR") && t[i + 2].is("ALTER");
                const QString kind = (orAlter && i + 3 < t.size() ? t[i + 3] : t[i + 1]).text.toUpper();
                if (kind.startsWith(QLatin1String("PROC")) || kind == QLatin1String("FUNCTION")
                    || kind == QLatin1String("TRIGGER")) {
                    EXPECT_TRUE(orAlter) << "CREATE OR ALTER " << kind.toStdString();
                    EXPECT_EQ(i, 0) << "CREATE " << kind.toStdString() << " must open its batch";
                    if (kind != QLatin1String("TRIGGER"))
                        ++procedures;
                } else {
                    EXPECT_TRUE(i > 0 && (t[0].is("IF")))
                        << "a " << kind.toStdString() << " is created only when it is missing";
                }
            }
            EXPECT_LE(creates, 1) << batch.toStdString();
        }
        if (procedures > 0) {
            EXPECT_EQ(procedures, 1);
            const auto created = createdProcedure(parts.value(0));
            ASSERT_TRUE(created.has_value());
            EXPECT_EQ(created->name + QStringLiteral(".sql"), file);
        }
    }
}

// The program calls the same procedure on both roads: same name, same parameters in the same
// order (with a default where the embedded one has one), same result columns in the same order.
TEST(SqlServerScripts, ProceduresMatchTheEmbeddedOnes)
{
    int compared = 0;
    for (const QString& file : installedScripts()) {
        const auto created
            = createdProcedure(batches(readFile(kSource + QStringLiteral("/db/sqlserver/") + file)).value(0));
        if (!created)
            continue;
        SCOPED_TRACE(created->name.toStdString());
        // The server's own helpers, which the ODBC connection calls (checked below).
        if (isServerHelper(created->name))
            continue;
        const Procedure* embedded = ProcedureCatalog::builtIn().find(created->name);
        ASSERT_NE(embedded, nullptr) << "the embedded database has no " << created->name.toStdString();
        EXPECT_EQ(embedded->name, created->name);
        std::vector<Parameter> expected;
        for (const Procedure::Parameter& p : embedded->parameters)
            expected.push_back({ p.name, p.hasDefault });
        EXPECT_EQ(created->parameters, expected);
        const QStringList columns = resultColumns(embedded->sql);
        EXPECT_FALSE(columns.isEmpty());
        EXPECT_EQ(resultColumns(created->body).join(QStringLiteral(", ")).toStdString(),
            columns.join(QStringLiteral(", ")).toStdString());
        ++compared;
    }
    EXPECT_GE(compared, 4);
}

// Every procedure a membership report reads is installed (the hospital's own tables, such as
// tbHospitalInfo, are already there).
TEST(SqlServerScripts, EveryProcedureTheReportsReadIsInstalled)
{
    QStringList installed;
    for (const QString& file : installedScripts())
        installed << QFileInfo(file).completeBaseName().toLower();
    static const QRegularExpression proc(QStringLiteral("Proc\\((\\w+)\\)"));
    const QStringList reports = QDir(kSource + QStringLiteral("/reports")).entryList({ QStringLiteral("*.rpt") });
    ASSERT_GE(reports.size(), 4);
    for (const QString& report : reports) {
        for (auto it = proc.globalMatch(readFile(kSource + QStringLiteral("/reports/") + report)); it.hasNext();) {
            const QString name = it.next().captured(1);
            EXPECT_TRUE(installed.contains(name.toLower())) << report.toStdString() << " reads " << name.toStdString();
        }
    }
}

// The shape test itself: it sees the columns of the common forms of a result list.
TEST(SqlServerScripts, ResultColumnsAreReadFromTheLastSelect)
{
    EXPECT_EQ(resultColumns(QStringLiteral("SELECT 1 AS x FROM a; WITH t(d) AS (SELECT 2) "
                                           "SELECT q.HospNum, CAST(y AS TEXT) AS [Age], 'a,b' AS Text -- , no\n"
                                           "FROM t ORDER BY 1")),
        (QStringList { QStringLiteral("HospNum"), QStringLiteral("Age"), QStringLiteral("Text") }));
}

// The server's helpers take what the ODBC connection sends and give what it reads: the candidates
// have the near-duplicate search's parameters and columns and SameNames; the audit procedures the
// columns and values of the embedded trail.
TEST(SqlServerScripts, TheServersHelpersFitWhatTheProgramSendsAndReads)
{
    const auto candidates = serverProcedure(neardup::CandidatesProcedure);
    ASSERT_TRUE(candidates.has_value());
    const Procedure* search = ProcedureCatalog::builtIn().find(QStringLiteral("sp_Card_SearchNearDuplicates"));
    ASSERT_NE(search, nullptr);
    std::vector<Parameter> expected;
    for (const Procedure::Parameter& p : search->parameters)
        expected.push_back({ p.name, p.hasDefault });
    EXPECT_EQ(candidates->parameters, expected);
    EXPECT_EQ(
        resultColumns(candidates->body), resultColumns(search->sql) + QStringList { QStringLiteral("SameNames") });

    const auto next = serverProcedure(QStringLiteral("sp_Kinmora_AuditNext"));
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(resultColumns(next->body), QStringList({ "AuditID", "PrevHash", "At", "UserID", "Workstation" }));
    const auto add = serverProcedure(QStringLiteral("sp_Kinmora_AuditAdd"));
    ASSERT_TRUE(add.has_value());
    EXPECT_EQ(add->parameters,
        parameters({ "AuditID", "At", "UserID", "Workstation", "Event", "Object", "HospNum", "Outcome", "ErrorNumber",
                       "Details", "PrevHash", "Hash" },
            false));
    const auto read = serverProcedure(QStringLiteral("sp_Kinmora_AuditRead"));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(resultColumns(read->body).join(", "),
        "AuditID, At, UserID, EmployeeCode, Workstation, Event, Object, "
        "HospNum, Outcome, ErrorNumber, PrevHash, Hash, Details");
}

// ---- The slips the scripts must not make ----

namespace {

// The nullable texts a name or an address is made of.
const QRegularExpression kNullableText(
    QStringLiteral(R"(^(?:\w+\.)?(LastName|FirstName|MiddleName|HouseStreet|Barangay|Town|Province|CompanyName)$)"),
    QRegularExpression::CaseInsensitiveOption);

// What a script does that the server would get wrong, one line each.
QStringList slips(const QString& script)
{
    QStringList out;
    const QList<Token> t = tokens(script);
    const auto at = [&](int i) { return i >= 0 && i < t.size() ? t[i].text : QString(); };
    for (int i = 0; i < t.size(); ++i) {
        // A name part or address part joined with +: NULL when that part is NULL.
        if (t[i].text == QLatin1String("+")
            && (kNullableText.match(at(i - 1)).hasMatch() || kNullableText.match(at(i + 1)).hasMatch()))
            out << QStringLiteral("%1 + %2: use CONCAT (or NULLIF where a part may be missing)")
                       .arg(at(i - 1), at(i + 1));
        // STUFF of a text made of parts that may all be missing (an address) gives NULL when it is empty.
        if (t[i].is("STUFF") && (t.value(i + 2).is("CONCAT") || t.value(i + 2).is("CASE"))
            && !(at(i - 1) == QLatin1String("(") && t.value(i - 2).is("ISNULL")))
            out << QStringLiteral("STUFF outside ISNULL(...): NULL when the text is empty");
        // A text read as a date: '' would be 1900-01-01. The text must have been through
        // NULLIF(..., '') or matched against a date pattern first.
        if ((t[i].is("CONVERT") || t[i].is("TRY_CONVERT") || t[i].is("TRY_CAST") || t[i].is("CAST"))
            && at(i + 1) == QLatin1String("(")) {
            const bool toDate = at(i + 2).startsWith(QLatin1String("date"), Qt::CaseInsensitive)
                || at(i + 2).compare(QLatin1String("smalldatetime"), Qt::CaseInsensitive) == 0;
            const QString value = at(i + 4);
            if (toDate && at(i + 3) == QLatin1String(",") && value.startsWith(QLatin1Char('@'))) {
                const QRegularExpression emptied(
                    QStringLiteral(R"(DECLARE\s+%1\s[^;]*NULLIF\s*\()").arg(QRegularExpression::escape(value)),
                    QRegularExpression::CaseInsensitiveOption);
                const QRegularExpression matched(
                    QStringLiteral(R"(%1\s+LIKE\s+'\[0-9\])").arg(QRegularExpression::escape(value)),
                    QRegularExpression::CaseInsensitiveOption);
                if (!script.contains(emptied) && !script.contains(matched))
                    out << QStringLiteral("%1 read as a date without NULLIF(%1, ''): '' would be 1900-01-01")
                               .arg(value);
            }
            if (toDate && at(i + 3) == QLatin1String(",") && at(i + 4) == QLatin1String("''"))
                out << QStringLiteral("'' read as a date is 1900-01-01");
        }
    }
    return out;
}

} // namespace

// The lint itself, on the slips the scripts once made and on their mended forms.
TEST(SqlServerSlips, TheLintSeesEachSlipAndPassesItsMend)
{
    struct Case
    {
        const char* sql;
        bool slip;
    };
    const Case cases[] = {
        { "SELECT RTRIM(p.LastName + ', ' + p.FirstName + ' ' + p.MiddleName) AS PatientName", true },
        { "SELECT ', ' + MiddleName", true },
        { "SELECT RTRIM(CONCAT(p.LastName, ', ', p.FirstName, ' ', p.MiddleName)) AS PatientName", false },
        { "SELECT STUFF(CONCAT(', ' + NULLIF(p.HouseStreet, ''), ', ' + NULLIF(z.Town, '')), 1, 2, '')", true },
        { "SELECT ISNULL(STUFF(CONCAT(', ' + NULLIF(p.HouseStreet, ''), ', ' + NULLIF(z.Town, '')), 1, 2, ''), '')",
            false },
        { "DECLARE @Start varchar(30) = LTRIM(RTRIM(ISNULL(@StartDate, '')));\n"
          "DECLARE @First date = TRY_CONVERT(date, @Start, 23);",
            true },
        { "DECLARE @Start varchar(30) = NULLIF(LTRIM(RTRIM(ISNULL(@StartDate, ''))), '');\n"
          "DECLARE @First date = TRY_CONVERT(date, @Start, 23);",
            false },
        { "SELECT CASE WHEN @Typed LIKE '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]' THEN TRY_CONVERT(date, @Typed, "
          "101) END",
            false },
        { "SELECT TRY_CONVERT(date, '')", true },
        { "SELECT @a + @b, x.Total + 1", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(!slips(QString::fromLatin1(c.sql)).isEmpty(), c.slip) << c.sql;
}

TEST(SqlServerSlips, NoScriptMakesThem)
{
    for (const QString& file : installedScripts()) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(slips(readFile(kSource + QStringLiteral("/db/sqlserver/") + file)).join("\n").toStdString(), "");
    }
}

// CREATE OR ALTER needs SQL Server 2016 SP1: install.sql says so on an older server before it
// runs a single script, and the README names the version.
TEST(SqlServerSlips, TheMinimumVersionIsCheckedFirstAndStated)
{
    const QString install = readFile(kSource + QStringLiteral("/db/sqlserver/install.sql"));
    const qsizetype check = install.indexOf(QLatin1String("@Build < 4001"));
    ASSERT_GE(check, 0);
    EXPECT_LT(check, install.indexOf(QLatin1String("\n:r ")));
    EXPECT_TRUE(install.contains(QLatin1String("Kinmora needs SQL Server 2016 SP1")));
    EXPECT_TRUE(readFile(kSource + QStringLiteral("/db/README.md")).contains(QLatin1String("SQL Server 2016 SP1")));
}

// ---- The near-duplicate rules, the same on every road ----

namespace {

struct Stored
{
    const char* hospNum;
    const char* last;
    const char* first;
    const char* middle;
    const char* birth; // yyyy-mm-dd, "" unknown
};

const Stored kPatients[] = {
    { "1000001", "DELA CRUZ", "JUAN", "REYES", "1980-03-04" },
    { "1000002", "SANTOS", "MARIA", "LIM", "1975-07-08" },
    { "1000003", "GONZALES", "CRISTINA", "", "1990-12-05" },
    { "1000004", "VILLANUEVA", "JOSE", "", "" },
    { "1000005", "SANTOS", "MARIA", "LIM", "1960-01-01" },
    { "1000006", "O'BRIEN", "JOHN", "", "1985-06-15" },
    { "1000007", "SANTIAGO", "MARIA", "", "1975-07-08" },
};

struct Typed
{
    const char* title;
    const char* last;
    const char* first;
    const char* middle;
    const char* birth; // as the window sends it
    QStringList offered; // in the order offered
};

const Typed kTyped[] = {
    { "blanks in the surname", "DELACRUZ", "JUAN", "", "03/04/1980", { "1000001" } },
    { "day and month swapped", "DELA CRUZ", "JUAN", "", "04/03/1980", { "1000001" } },
    { "one digit off", "DELA CRUZ", "JUAN", "", "03/04/1981", { "1000001" } },
    { "two digits off", "DELA CRUZ", "JUAN", "", "03/04/1991", {} },
    { "S for Z and K for C", "GONZALEZ", "KRISTINA", "", "12/05/1990", { "1000003" } },
    { "B for V, no date on both sides", "BILLANUEBA", "JOSE", "", "  /  /    ", { "1000004" } },
    { "a date on one side only", "BILLANUEBA", "JOSE", "", "01/01/1990", {} },
    { "same names with any date, first", "SANTOS", "MARIA", "LIM", "07/08/1975", { "1000002", "1000005" } },
    { "a vowel typed as Y", "SANTOS", "MARYA", "", "07/08/1975", { "1000002" } },
    { "the apostrophe and a silent H", "OBRIEN", "JON", "", "06/15/1985", { "1000006" } },
    { "SANTOS, of the same SOUNDEX, is not this one", "SANTIAGO", "MARIA", "LIM", "07/08/1975", { "1000007" } },
    { "no surname", "", "MARIA", "", "07/08/1975", {} },
};

QString windowDate(const QString& iso)
{
    return iso.isEmpty() ? QString("") : QDate::fromString(iso, Qt::ISODate).toString("MM/dd/yyyy");
}

QString trimmedUpper(const char* text)
{
    return QString::fromUtf8(text).trimmed().toUpper();
}

} // namespace

class NearDuplicateRules : public test::HospitalDb
{
};

// The embedded procedure (and the PostgreSQL function, in the server run) and the ODBC road's
// ranking of the server's candidates offer the same patients for each case. The candidates here
// are every patient, as a server whose rough filter let them all through would send them.
TEST_F(NearDuplicateRules, EveryRoadOffersThePatientsTheRulesAccept)
{
    for (const Stored& p : kPatients)
        addPatient(p.hospNum, p.last, p.first, p.middle, p.birth);
    for (const Typed& c : kTyped) {
        SCOPED_TRACE(c.title);
        const Recordset database = db->open(Statement::call("PATIENT_DATA..sp_Card_SearchNearDuplicates")
                                                .text(c.last)
                                                .text(c.first)
                                                .text(c.middle)
                                                .text(c.birth));
        EXPECT_EQ(column(database, "HospNum"), c.offered) << "the database's own search";

        QList<QVariantList> rows;
        for (const Stored& p : kPatients) {
            const bool sameNames = trimmedUpper(p.last) == trimmedUpper(c.last)
                && trimmedUpper(p.first) == trimmedUpper(c.first) && trimmedUpper(p.middle) == trimmedUpper(c.middle);
            rows.append({ p.hospNum, p.last, p.first, p.middle, windowDate(p.birth), "", sameNames ? 1 : 0 });
        }
        const Recordset candidates(
            { "HospNum", "LastName", "FirstName", "MiddleName", "BirthDate", "Address", "SameNames" }, rows);
        const Recordset ranked = neardup::rank(candidates, c.last, c.first, c.birth);
        EXPECT_EQ(column(ranked, "HospNum"), c.offered) << "the server's candidates ranked by the program";
        EXPECT_EQ(ranked.columns(), database.columns());
    }
}
