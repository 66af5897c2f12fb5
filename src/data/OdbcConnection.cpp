#include "data/OdbcConnection.h"

#include "data/DbError.h"
#include "data/OdbcAudit.h"
#include "data/OdbcNearDuplicates.h"

#include <QAtomicInt>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <cstdio>
#include <sql.h>
#include <sqlext.h>

namespace kinmora {

namespace {

QAtomicInt g_nextConnection;

struct Diagnostic
{
    QString state;
    int native = 0;
    QString message;
};

// Drops the "[vendor][driver]" prefixes a driver puts before each message.
QString withoutDriverPrefix(const QString& message)
{
    static const QRegularExpression prefix(QStringLiteral(R"(^(\[[^\[\]]*\])+)"));
    return message.trimmed().remove(prefix).trimmed();
}

// The records the driver left on a statement handle, errors before warnings and notes.
QList<Diagnostic> diagnostics(SQLHANDLE statement)
{
    QList<Diagnostic> errors, others;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR text[1024] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRecW(
            SQL_HANDLE_STMT, statement, i, state, &native, text, SQLSMALLINT(sizeof text / sizeof text[0]), &length);
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
            break;
        Diagnostic d;
        d.state = QString::fromUtf16(reinterpret_cast<const char16_t*>(state), 5);
        d.native = int(native);
        d.message = withoutDriverPrefix(QString::fromUtf16(
            reinterpret_cast<const char16_t*>(text), qMin<int>(length, int(sizeof text / sizeof text[0]) - 1)));
        (d.state.startsWith(QLatin1String("01")) ? others : errors).append(d);
    }
    return errors + others;
}

bool calls(const Statement& s, const char* procedure)
{
    return s.kind() == Statement::Kind::Call && s.name().compare(QLatin1String(procedure), Qt::CaseInsensitive) == 0;
}

// The same object in the same database and schema as `s`, under another name.
QString besides(const Statement& s, const QString& name)
{
    if (!s.database().isEmpty())
        return s.database() + QLatin1Char('.') + s.owner() + QLatin1Char('.') + name;
    return s.owner().isEmpty() ? name : s.owner() + QLatin1Char('.') + name;
}

SQLHANDLE statementHandle(const QSqlQuery& query)
{
    const QVariant v = query.result() ? query.result()->handle() : QVariant();
    return v.isValid() ? *static_cast<void* const*>(v.constData()) : nullptr;
}

// The statement's error as the server numbered it; the Qt error when the driver left no record.
DbError statementError(const QSqlQuery& query)
{
    const SQLHANDLE h = statementHandle(query);
    const QList<Diagnostic> records = h ? diagnostics(h) : QList<Diagnostic>();
    if (records.isEmpty())
        return OdbcConnection::toDbError(query.lastError());
    const Diagnostic& d = records.first();
    // HYT00 in ODBC 3; FreeTDS reports the ODBC 2 name S1T00 to Qt.
    static const QStringList timeouts = { QStringLiteral("HYT00"), QStringLiteral("HYT01"), QStringLiteral("S1T00") };
    if (timeouts.contains(d.state))
        return DbError(err::Timeout, QStringLiteral("Query timeout expired"));
    return DbError(d.native != 0 ? d.native : OdbcConnection::UnspecifiedError,
        d.message.isEmpty() ? query.lastError().text() : d.message);
}

} // namespace

// ---- OdbcDialect ----

QString OdbcDialect::sql(const Statement& s) const
{
    switch (s.kind()) {
    case Statement::Kind::Call:
        return callSql(s);
    case Statement::Kind::Query:
        return queryTemplate(s.query()).arg(objectName(s));
    case Statement::Kind::Table:
        return tableSql(s);
    }
    return {};
}

QVariantList OdbcDialect::values(const Statement& s)
{
    QVariantList out;
    for (const Argument& a : s.arguments()) {
        switch (a.kind) {
        case Argument::Kind::Text:
            // Qt binds a null QString as NULL; the program always meant an empty text ('').
            out.append(a.value.isNull() ? QString(QLatin1String("")) : a.value);
            break;
        case Argument::Kind::Number:
            out.append(a.value.toLongLong());
            break;
        case Argument::Kind::Date:
            // Bound as a date: the server reads no text, so its language cannot swap day and month.
            out.append(QDate::fromString(a.value, Qt::ISODate));
            break;
        case Argument::Kind::Empty:
            break;
        }
    }
    return out;
}

QString OdbcDialect::objectName(const Statement& s) const
{
    auto bracket = [](const QString& part) { return QLatin1Char('[') + part + QLatin1Char(']'); };
    QString out;
    if (!s.database().isEmpty())
        out = bracket(s.database()) + QLatin1Char('.') + (s.owner().isEmpty() ? QString() : bracket(s.owner()))
            + QLatin1Char('.');
    else if (!s.owner().isEmpty())
        out = bracket(s.owner()) + QLatin1Char('.');
    return out + bracket(s.name());
}

QString OdbcDialect::callSql(const Statement& s) const
{
    // NOCOUNT keeps the "rows affected" counts of a procedure's inner statements out of the
    // results, so its rows come first as they do for the program's ADO connection.
    QString out = QStringLiteral("SET NOCOUNT ON; EXEC ") + objectName(s);
    QString separator = QStringLiteral(" ");
    for (const Argument& a : s.arguments()) {
        out += separator + (a.kind == Argument::Kind::Empty ? QStringLiteral("DEFAULT") : QStringLiteral("?"));
        separator = QStringLiteral(", ");
    }
    return out;
}

QString OdbcDialect::queryTemplate(Statement::Query query) const
{
    switch (query) {
    case Statement::Query::HospitalInfo:
        return QStringLiteral("Select *, GetDate() as CurDate From %1");
    case Statement::Query::CardNumber:
        return QStringLiteral("Select ISNULL(CardNumber, '') AS CardNumber from %1 where HospNum = ?");
    case Statement::Query::GiveCardNumber:
        return QStringLiteral("UPDATE %1 SET CardNumber = HospNum WHERE HospNum = ?");
    case Statement::Query::IdNumber:
        return QStringLiteral("select %1 (?) as idnum");
    case Statement::Query::HospNumByNames:
        return QStringLiteral("Select HospNum from %1 Where LastName = ? And FirstName = ? And MiddleName = ?");
    case Statement::Query::None:
        break;
    }
    throw DbError(err::SyntaxError, QStringLiteral("Incorrect syntax near ''."));
}

QString OdbcDialect::tableSql(const Statement& s) const
{
    return QStringLiteral("Select * From ") + objectName(s);
}

// ---- OdbcConnection ----

OdbcConnection::OdbcConnection(std::unique_ptr<OdbcDialect> dialect)
    : m_name(QStringLiteral("kinmora-odbc-%1").arg(g_nextConnection.fetchAndAddRelaxed(1)))
    , m_dialect(dialect ? std::move(dialect) : std::make_unique<OdbcDialect>())
{
}

OdbcConnection::~OdbcConnection()
{
    if (m_db.isValid()) {
        if (inTransaction())
            m_db.rollback();
        m_db.close();
    }
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

QString OdbcConnection::attributeValue(const QString& value, Braces style)
{
    // A value ends at a semicolon unless it is in braces; braces and edge blanks need them too.
    static const QRegularExpression special(QStringLiteral(R"([;{}]|^\s|\s$)"));
    if (!value.contains(special))
        return value;
    if (style == Braces::FreeTds) {
        if (value.contains(QLatin1String("};")))
            throw DbError(
                UnspecifiedError, QStringLiteral("The FreeTDS driver cannot take a logon value that contains \"};\"."));
        return QLatin1Char('{') + value + QLatin1Char('}');
    }
    QString v = value;
    v.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + v + QLatin1Char('}');
}

DbError OdbcConnection::toDbError(const QSqlError& error)
{
    bool numeric = false;
    int number = error.nativeErrorCode().trimmed().toInt(&numeric);
    if (!numeric || number == 0)
        number = UnspecifiedError;

    // Each record of the text starts with "[vendor][driver]"; the same sentence may come twice.
    static const QRegularExpression record(QStringLiteral(R"((?:^|\s)((?:\[[^\[\]]*\])+))"));
    const QString text = error.databaseText();
    QStringList sentences;
    qsizetype from = 0;
    auto take = [&](qsizetype end) {
        const QString s = withoutDriverPrefix(text.mid(from, end - from));
        if (!s.isEmpty() && !sentences.contains(s))
            sentences << s;
    };
    for (auto it = record.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        take(m.capturedStart(1));
        from = m.capturedStart(1);
    }
    take(text.size());
    // Qt's number is the last record's, and so is the server's own sentence: the driver puts its
    // general one first ("Unable to connect to data source", then "Login failed for user 'X'.").
    QString description = sentences.isEmpty() ? QString() : sentences.last();
    if (description.isEmpty())
        description = error.text().trimmed();
    if (description.isEmpty())
        description = QStringLiteral("The database driver reported an error without a description.");
    return DbError(number, description);
}

std::unique_ptr<OdbcConnection> OdbcConnection::open(const OdbcLogon& logon, std::unique_ptr<OdbcDialect> dialect)
{
    std::unique_ptr<OdbcConnection> c(new OdbcConnection(std::move(dialect)));

    const Braces style
        = logon.driver.contains(QLatin1String("tds"), Qt::CaseInsensitive) ? Braces::FreeTds : Braces::Odbc;
    QString attributes = QStringLiteral("Driver={%1};Server=%2;Database=%3;")
                             .arg(QString(logon.driver).replace(QLatin1Char('}'), QLatin1String("}}")),
                                 attributeValue(logon.server, style), attributeValue(logon.database, style));
    if (!logon.user.isEmpty())
        attributes += QStringLiteral("UID=%1;").arg(attributeValue(logon.user, style));
    QString extra = logon.extraAttributes.trimmed();
    if (!extra.isEmpty() && !extra.endsWith(QLatin1Char(';')))
        extra += QLatin1Char(';');
    // Qt hands FreeTDS its texts in UTF-8 whatever the workstation's locale; without this FreeTDS
    // would read them in the locale's character set and fail on a name such as "PEÑA".
    if (style == Braces::FreeTds && !extra.contains(QLatin1String("ClientCharset"), Qt::CaseInsensitive))
        extra = QStringLiteral("ClientCharset=UTF-8;") + extra;
    c->m_connectionString = attributes + extra;
    c->m_auditTrail = logon.auditTrail;

    c->m_db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), c->m_name);
    if (!c->m_db.isValid())
        throw DbError(UnspecifiedError,
            QStringLiteral("The ODBC database driver of Qt (QODBC) is not installed; install libqt6sql6-odbc."));
    // The password goes into the text the driver reads, last and closed by a semicolon (FreeTDS
    // misreads a braced value at the very end); once the connection is open the text without it
    // replaces it, so the password is not kept.
    QString withPassword = c->m_connectionString;
    if (!logon.password.isEmpty())
        withPassword += QStringLiteral("PWD=%1;").arg(attributeValue(logon.password, style));
    c->m_db.setDatabaseName(withPassword);
    withPassword.fill(QLatin1Char(' '));
    c->m_db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=30"));
    const bool ok = c->m_db.open();
    c->m_db.setDatabaseName(c->m_connectionString);
    if (!ok)
        throw toDbError(c->m_db.lastError());
    return c;
}

void OdbcConnection::applyTimeout(QSqlQuery& query)
{
    // Qt has no time-out of its own for a statement; the ODBC statement takes one.
    if (const SQLHANDLE h = statementHandle(query))
        SQLSetStmtAttr(h, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(qMax(0, m_commandTimeout))),
            SQL_IS_UINTEGER);
}

QString OdbcConnection::registrationLockSql()
{
    // Held by the transaction until it ends; the wait is bounded by the statement's time-out.
    return QStringLiteral(
        "DECLARE @Kinmora_Lock int; "
        "EXEC @Kinmora_Lock = sp_getapplock @Resource = N'Kinmora registration', @LockMode = 'Exclusive', "
        "@LockOwner = 'Transaction', @LockTimeout = -1; "
        "IF @Kinmora_Lock < 0 THROW %1, N'The hospital database would not let this workstation register now; "
        "try again.', 1; ")
        .arg(RegistrationLockRefused);
}

Recordset OdbcConnection::run(const Statement& s)
{
    if (s.isNull())
        throw DbError(err::SyntaxError, QStringLiteral("Incorrect syntax near ''."));
    if (calls(s, "sp_Card_SearchNearDuplicates"))
        return nearDuplicates(s);
    const StatementAudit::Kind kind = m_auditTrail ? StatementAudit::kindOf(s) : StatementAudit::Kind::None;
    if (kind == StatementAudit::Kind::None)
        return send(s);
    return m_audit.run(s, kind);
}

Recordset OdbcConnection::nearDuplicates(const Statement& s)
{
    Statement candidates = Statement::call(besides(s, neardup::CandidatesProcedure));
    for (const Argument& a : s.arguments())
        candidates.add(a);
    const auto argument = [&](int i) {
        const QList<Argument>& args = s.arguments();
        return i < args.size() && args[i].kind != Argument::Kind::Empty ? args[i].value : QString();
    };
    return neardup::rank(send(candidates), argument(0), argument(1), argument(3));
}

void OdbcConnection::appendSoon(AuditRecord row)
{
    try {
        odbcaudit::append(*this, row);
    } catch (const DbError& e) {
        std::fprintf(stderr, "Kinmora: an audit row (%s %s) could not be written on the server: %d %s\n",
            qPrintable(row.event), qPrintable(row.object), e.number(), qPrintable(e.description()));
    }
}

void OdbcConnection::commitTrans()
{
    Connection::commitTrans();
    m_audit.transactionEnded(true);
}

void OdbcConnection::rollbackTrans()
{
    Connection::rollbackTrans();
    m_audit.transactionEnded(false);
}

void OdbcConnection::recordEvent(const QString& event, const QString& object, const QString& hospNum, int errorNumber)
{
    if (!m_auditTrail)
        return;
    m_audit.recordEvent(event, object, hospNum, errorNumber);
}

void OdbcConnection::beginOwnTransaction()
{
    Connection::beginTrans();
}

void OdbcConnection::commitOwnTransaction()
{
    Connection::commitTrans();
}

void OdbcConnection::rollbackOwnTransaction()
{
    Connection::rollbackTrans();
}

void OdbcConnection::appendWithWrite(const AuditRecord& row)
{
    odbcaudit::append(*this, row);
}

Recordset OdbcConnection::send(const Statement& s)
{
    if (!m_db.isOpen())
        throw DbError(err::ObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));

    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    QString sql = m_dialect->sql(s);
    // The duplicate check of a registration waits for any other registration to end first.
    if (calls(s, "sp_Card_CheckExistHospNum") && inTransaction())
        sql.replace(QLatin1String("EXEC "), registrationLockSql() + QLatin1String("EXEC "));
    if (!q.prepare(sql))
        throw statementError(q);
    applyTimeout(q);
    const QVariantList values = OdbcDialect::values(s);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec()) {
        const DbError e = statementError(q);
        if (e.number() == RegistrationLockRefused)
            throw DbError(err::Busy, e.description());
        throw e;
    }

    Recordset result;
    bool haveRows = false;
    do {
        if (!q.isSelect())
            continue;
        const QSqlRecord record = q.record();
        QStringList columns;
        for (int c = 0; c < record.count(); ++c)
            columns << record.fieldName(c);
        QList<QVariantList> rows;
        while (q.next()) {
            QVariantList row;
            row.reserve(columns.size());
            for (int c = 0; c < columns.size(); ++c)
                row.append(q.isNull(c) ? QVariant() : q.value(c));
            rows.append(std::move(row));
        }
        if (q.lastError().isValid())
            throw statementError(q);
        if (!haveRows) {
            result = Recordset(columns, std::move(rows));
            haveRows = true;
        }
    } while (q.nextResult());
    if (q.lastError().isValid())
        throw statementError(q);
    return result;
}

void OdbcConnection::execute(const Statement& statement)
{
    run(statement);
}

Recordset OdbcConnection::open(const Statement& statement)
{
    return run(statement);
}

void OdbcConnection::sendBegin()
{
    if (!m_db.transaction())
        throw toDbError(m_db.lastError());
}

void OdbcConnection::sendCommit()
{
    // When COMMIT fails the driver keeps autocommit off and the server transaction open: the
    // bookkeeping keeps the transaction for the guard's ROLLBACK, which turns autocommit back on.
    if (!m_db.commit())
        throw toDbError(m_db.lastError());
}

void OdbcConnection::sendRollback()
{
    if (!m_db.rollback())
        throw toDbError(m_db.lastError());
}

} // namespace kinmora
