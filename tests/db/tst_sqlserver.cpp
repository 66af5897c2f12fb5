// The scripts that install on SQL Server what the program adds to the hospital's database
// (db/sqlserver, listed by the ":r" lines of install.sql): each procedure has the name, the
// parameters and the result columns of the embedded one, every script has the shape sqlcmd and
// the server need, and every procedure a report file reads is installed. No server runs here:
// what the procedures do on a real server is not checked.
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
        QStringLiteral("^\\s*CREATE\\s+OR\\s+ALTER\\s+PROC(?:EDURE)?\\s+([\\w.\\[\\]]+)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = create.match(batch);
    if (!m.hasMatch())
        return std::nullopt;
    ServerProcedure p;
    p.name = lastPart(m.captured(1));
    const QString rest = batch.mid(m.capturedEnd());
    const QList<Token> t = tokens(rest);
    int i = 0;
    for (; i < t.size() && !(t[i].depth == 0 && t[i].is("AS")); ++i) {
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
                if (kind.startsWith(QLatin1String("PROC"))) {
                    EXPECT_TRUE(orAlter) << "CREATE OR ALTER PROCEDURE";
                    EXPECT_EQ(i, 0) << "CREATE PROCEDURE must open its batch";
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
