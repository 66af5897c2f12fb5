/*
 * Puts one test's SQL on either the embedded database or a PostgreSQL server, depending on which
 * constructor built it. m_inner owns the connection, and exactly one of m_embedded and m_server
 * points at it. query and exec pass SQL to the server through forServer, which rewrites a few
 * SQLite forms. runScript and setBusyTimeout go to either backend unchanged. The conversion to
 * EmbeddedConnection& throws on a server run.
 */
#include "common/TestDatabase.h"

#include <QRegularExpression>
#include <stdexcept>

namespace kinmora::test {

namespace {

// The few SQLite words the tests' own SQL uses, in the server's: INSERT OR IGNORE, IFNULL, IS NOT.
QString forServer(QString sql)
{
    // Matches only at the statement's start; the whole text then gets the clause appended, so
    // "INSERT OR IGNORE INTO t VALUES(1)" becomes "INSERT INTO t VALUES(1) ON CONFLICT DO
    // NOTHING".
    static const QRegularExpression ignore(
        QStringLiteral("^\\s*INSERT\\s+OR\\s+IGNORE\\s+INTO\\b"), QRegularExpression::CaseInsensitiveOption);
    if (sql.contains(ignore)) {
        sql.replace(ignore, QStringLiteral("INSERT INTO"));
        sql += QStringLiteral(" ON CONFLICT DO NOTHING");
    }
    static const QRegularExpression ifnull(
        QStringLiteral("\\bIFNULL\\s*\\("), QRegularExpression::CaseInsensitiveOption);
    sql.replace(ifnull, QStringLiteral("coalesce("));
    // The look-ahead keeps "x IS NOT NULL", "IS NOT DISTINCT" and "IS NOT TRUE/FALSE" as they are,
    // while "a IS NOT b" becomes "a IS DISTINCT FROM b".
    static const QRegularExpression isNot(QStringLiteral("\\bIS\\s+NOT\\s+(?!NULL\\b|DISTINCT\\b|TRUE\\b|FALSE\\b)"),
        QRegularExpression::CaseInsensitiveOption);
    sql.replace(isNot, QStringLiteral("IS DISTINCT FROM "));
    return sql;
}

} // namespace

bool TestDatabase::serverRun()
{
    return qEnvironmentVariable("KINMORA_TEST_BACKEND").compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0;
}

// The raw pointer is taken before the move; it stays valid because m_inner then owns the same
// object.
TestDatabase::TestDatabase(std::unique_ptr<EmbeddedConnection> embedded)
    : m_embedded(embedded.get())
{
    m_inner = std::move(embedded);
}

TestDatabase::TestDatabase(std::unique_ptr<PostgresConnection> server)
    : m_server(server.get())
{
    m_inner = std::move(server);
}

Recordset TestDatabase::query(const QString& sql, const QVariantList& values)
{
    return m_embedded ? m_embedded->query(sql, values) : m_server->query(forServer(sql), values);
}

void TestDatabase::exec(const QString& sql, const QVariantList& values)
{
    if (m_embedded)
        m_embedded->exec(sql, values);
    else
        m_server->exec(forServer(sql), values);
}

void TestDatabase::runScript(const QString& sql)
{
    // Scripts skip forServer, so a script for the server must already be in its dialect.
    if (m_embedded)
        m_embedded->runScript(sql);
    else
        m_server->runScript(sql);
}

void TestDatabase::setBusyTimeout(int milliseconds)
{
    if (m_embedded)
        m_embedded->setBusyTimeout(milliseconds);
    else
        m_server->setBusyTimeout(milliseconds);
}

TestDatabase::operator EmbeddedConnection&() const
{
    // handle() goes through this too, so a server run fails loudly here instead of dereferencing
    // null.
    if (!m_embedded)
        throw std::logic_error("this test needs the embedded database");
    return *m_embedded;
}

} // namespace kinmora::test
