/*
 * Connects the program to a PostgreSQL server through Qt's QPSQL driver, then works on the
 * driver's libpq connection directly to send statements with typed parameters, watch for a stop
 * request, and turn results and SQLSTATE codes into Recordset and DbError. A Statement is routed
 * by its kind: a procedure call becomes a SELECT from a schema function, a fixed query maps to a
 * named server function, and a whole table arrives as JSON through kn_read_table. Inside a
 * transaction each statement runs under a savepoint, so a failing one undoes only itself. Audit
 * rows gathered during a transaction are written only after COMMIT or ROLLBACK, one statement per
 * row. The session settings (search path, timeouts, time zone) are sent at open and sent again
 * after a timeout changes or a rollback discards them.
 */
#include "data/PostgresConnection.h"

#include "data/AuditTrail.h"
#include "data/AuditedConnection.h"
#include "data/Clock.h"

#include <QAtomicInt>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDriver>
#include <QSqlError>
#include <QTimeZone>
#include <QUrl>
#include <libpq-fe.h>
#include <poll.h>
#include <utility>

namespace kinmora {

namespace {

// Type numbers of the server's built-in types (pg_type.oid), fixed for every server version.
constexpr Oid kBool = 16;
constexpr Oid kInt8 = 20;
constexpr Oid kInt2 = 21;
constexpr Oid kInt4 = 23;
constexpr Oid kText = 25;
constexpr Oid kOid = 26;
constexpr Oid kFloat4 = 700;
constexpr Oid kFloat8 = 701;
// Lets toRecordset recognise the single column a function returning void yields, so such a call
// gives an empty Recordset.
constexpr Oid kVoid = 2278;
constexpr Oid kNumeric = 1700;

// Doubles each embedded double quote and wraps the whole in double quotes, so ab"c becomes
// "ab""c", which the server reads as one identifier; used for procedure and parameter names placed
// into SQL text.
QString quoteIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A conninfo value in single quotes (libpq's rule: backslash and quote escaped).
QString conninfoValue(const QString& value)
{
    QString v = value;
    // Backslashes are doubled before quotes are escaped; in the other order the backslash put
    // before each quote would be doubled again. Example: a\b'c becomes 'a\\b\'c'.
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    v.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

// The program's fixed SQL writes its values as ?1, ?2 (as on the embedded database) or "?" in
// order; the server reads $1, $2. Quoted texts and names are left as they are.
QString serverPlaceholders(const QString& sql)
{
    QString out;
    out.reserve(sql.size() + 8);
    int next = 1;
    // Example: "a = ? AND b = '?' AND c = ?" becomes "a = $1 AND b = '?' AND c = $2"; numbered
    // marks do not advance the counter, so "?2, ?" becomes "$2, $1".
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        // A quoted span is copied whole up to its matching quote; a doubled quote inside text just
        // opens and closes an empty span, which is copied the same way.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = sql.indexOf(c, i + 1);
            // An unclosed quote runs to the end of the text, so everything after it is copied
            // unchanged.
            const int stop = end < 0 ? int(sql.size()) - 1 : end;
            out += sql.mid(i, stop - i + 1);
            i = stop;
            continue;
        }
        if (c == QLatin1Char('?')) {
            int j = i + 1;
            while (j < sql.size() && sql[j].isDigit())
                ++j;
            // Digits after the mark keep their number; a bare mark takes the next number in order.
            if (j > i + 1) {
                out += QLatin1Char('$') + sql.mid(i + 1, j - i - 1);
                i = j - 1;
            } else {
                out += QLatin1Char('$') + QString::number(next++);
            }
            continue;
        }
        out += c;
    }
    return out;
}

// Reads one field of a text-format result: SQL NULL gives an invalid QVariant, the integer types
// give qlonglong, float and numeric give double, and every other type is kept as a UTF-8 string.
QVariant readValue(PGresult* result, int row, int column)
{
    if (PQgetisnull(result, row, column))
        return QVariant();
    const char* raw = PQgetvalue(result, row, column);
    const int length = PQgetlength(result, row, column);
    switch (PQftype(result, column)) {
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
        // fromRawData only wraps libpq's buffer for parsing; the parsed number is what is kept, so
        // nothing outlives the result.
        return QVariant(QByteArray::fromRawData(raw, length).toLongLong());
    case kFloat4:
    case kFloat8:
    case kNumeric:
        return QVariant(QByteArray::fromRawData(raw, length).toDouble());
    case kBool:
        // In text form a boolean is 't' or 'f'; it becomes 1 or 0 as qlonglong so it reads like an
        // integer column.
        return QVariant(qlonglong(raw[0] == 't' ? 1 : 0));
    default:
        return QVariant(QString::fromUtf8(raw, length));
    }
}

// A result with no columns (a command such as BEGIN or SAVEPOINT) or with one void column gives an
// empty Recordset; otherwise the column names and every row, read field by field.
Recordset toRecordset(PGresult* result)
{
    const int columns = PQnfields(result);
    if (columns == 0 || (columns == 1 && PQftype(result, 0) == kVoid))
        return {};
    QStringList names;
    for (int c = 0; c < columns; ++c)
        names << QString::fromUtf8(PQfname(result, c));
    const int rows = PQntuples(result);
    QList<QVariantList> data;
    data.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row.append(readValue(result, r, c));
        data.append(row);
    }
    return Recordset(names, data);
}

// Lets a unique_ptr free a PGresult with PQclear, so each result is released on every path out of
// send and runScript, throws included.
struct ResultDeleter
{
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Case-insensitive comparison with a Latin-1 literal, used for schema, owner and procedure names
// such as "dbo".
bool sameName(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Shared by toDbError for a lock timeout, a deadlock and a serialization failure, which the user
// sees alike.
const QString kBusyText = QStringLiteral(
    "The hospital database is busy (another workstation or a maintenance task is writing to it); nothing was "
    "changed. Try again in a moment.");

} // namespace

PostgresLogon PostgresLogon::fromUrl(const QString& text)
{
    const auto bad = [&](const QString& why) {
        return DbError(err::InvalidArgument,
            QStringLiteral("'%1' is not a server address of the form postgresql://HOST[:PORT]/DBNAME (%2).")
                .arg(text, why));
    };
    // Either scheme is accepted in any letter case; the prefix found is only used for its length,
    // to cut it off.
    const QString prefix = text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        ? QStringLiteral("postgresql://")
        : (text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive) ? QStringLiteral("postgres://")
                                                                              : QString());
    if (prefix.isEmpty())
        throw bad(QStringLiteral("it must begin with postgresql://"));
    const QString rest = text.mid(prefix.size());
    // The first slash separates host and port from the database name.
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (slash < 0)
        throw bad(QStringLiteral("the database name is missing"));
    QString hostPort = rest.left(slash);
    // The name is percent-decoded first, so a slash or question mark still present afterwards (a
    // further path, a query string) is refused.
    const QString database = QUrl::fromPercentEncoding(rest.mid(slash + 1).toUtf8());
    if (database.isEmpty() || database.contains(QLatin1Char('/')) || database.contains(QLatin1Char('?')))
        throw bad(QStringLiteral("the database name is missing or not a plain name"));
    PostgresLogon logon;
    logon.database = database;
    QString portText;
    // A bracketed host is an IPv6 address; only a ":port" may follow the closing bracket.
    if (hostPort.startsWith(QLatin1Char('['))) {
        const qsizetype close = hostPort.indexOf(QLatin1Char(']'));
        if (close < 0)
            throw bad(QStringLiteral("an address in brackets is not closed"));
        logon.host = hostPort.mid(1, close - 1);
        const QString after = hostPort.mid(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(QLatin1Char(':')))
                throw bad(QStringLiteral("unexpected text after the address"));
            portText = after.mid(1);
        }
    } else {
        // Without brackets the last colon separates the port; the host is percent-decoded, so a
        // socket directory written as %2F... comes back as a path, the form url() writes.
        const qsizetype colon = hostPort.lastIndexOf(QLatin1Char(':'));
        if (colon >= 0) {
            portText = hostPort.mid(colon + 1);
            hostPort = hostPort.left(colon);
        }
        logon.host = QUrl::fromPercentEncoding(hostPort.toUtf8());
    }
    if (logon.host.isEmpty())
        throw bad(QStringLiteral("the host is missing"));
    // Without a port in the text the logon keeps its default port.
    if (!portText.isEmpty()) {
        bool ok = false;
        const int port = portText.toInt(&ok);
        if (!ok || port < 1 || port > 65535)
            throw bad(QStringLiteral("the port is not a number from 1 to 65535"));
        logon.port = port;
    }
    // As for psql, PGSSLMODE and PGSSLROOTCERT say how the server's certificate is checked
    // (verify-full with the hospital's CA); without them TLS is used when the server offers it.
    if (const QString mode = qEnvironmentVariable("PGSSLMODE").trimmed(); !mode.isEmpty())
        logon.sslMode = mode;
    // An empty PGSSLROOTCERT leaves sslRootCert empty, and open then sends no sslrootcert option.
    logon.sslRootCert = qEnvironmentVariable("PGSSLROOTCERT").trimmed();
    return logon;
}

// Writes the logon back in the form fromUrl reads: a host starting with '/' is percent-encoded, a
// host containing ':' is put in brackets; the database name is written as it is.
QString PostgresLogon::url() const
{
    const QString h = host.startsWith(QLatin1Char('/'))
        ? QString::fromUtf8(QUrl::toPercentEncoding(host))
        : (host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host);
    return QStringLiteral("postgresql://%1:%2/%3").arg(h, QString::number(port), database);
}

PostgresConnection::PostgresConnection(const PostgresLogon& logon, const ProcedureCatalog& catalog)
    : m_logon(logon)
    , m_catalog(catalog)
{
    // Qt keeps its connections in one registry by name, so each object needs its own; the counter
    // is atomic so objects made on several threads get distinct names, the first being
    // kinmora-postgresql-0.
    static QAtomicInt counter;
    m_name = QStringLiteral("kinmora-postgresql-%1").arg(counter.fetchAndAddRelaxed(1));
}

PostgresConnection::~PostgresConnection()
{
    // The PGconn belongs to the driver, so only the borrowed pointer is dropped here.
    m_conn = nullptr;
    if (m_db.isValid()) {
        // The object's own copy of the QSqlDatabase is closed and replaced before removeDatabase,
        // which Qt expects to find no copy of the connection still held.
        m_db.close();
        m_db = QSqlDatabase();
    }
    QSqlDatabase::removeDatabase(m_name);
}

// Opens the connection through QPSQL, borrows its libpq handle and sends the session settings;
// each failure to connect is mapped to a DbError the user can act on.
std::unique_ptr<PostgresConnection> PostgresConnection::open(
    const PostgresLogon& logon, const ProcedureCatalog& catalog)
{
    std::unique_ptr<PostgresConnection> c(new PostgresConnection(logon, catalog));
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        throw DbError(err::CannotCreateObject,
            QStringLiteral("Qt's PostgreSQL driver (QPSQL, package libqt6sql6-psql) is not installed."));
    c->m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), c->m_name);
    c->m_db.setHostName(logon.host);
    c->m_db.setPort(logon.port);
    c->m_db.setDatabaseName(logon.database);
    c->m_db.setUserName(logon.user);
    c->m_db.setPassword(logon.password);
    // QPSQL reads these as libpq conninfo items separated by semicolons, each value quoted by
    // conninfoValue; without a configured mode sslmode is "prefer".
    QStringList options;
    options << QStringLiteral("sslmode=%1")
                   .arg(conninfoValue(logon.sslMode.isEmpty() ? QStringLiteral("prefer") : logon.sslMode));
    if (!logon.sslRootCert.isEmpty())
        options << QStringLiteral("sslrootcert=%1").arg(conninfoValue(logon.sslRootCert));
    if (!logon.passFile.isEmpty())
        options << QStringLiteral("passfile=%1").arg(conninfoValue(logon.passFile));
    // The server's audit trail names the workstation after the "@" of the application's name.
    QString application = logon.applicationName;
    if (!application.contains(QLatin1Char('@')))
        application += QLatin1Char('@') + audit::workstationName();
    // The server keeps at most 63 bytes of application_name, so the text is cut before it is sent.
    options << QStringLiteral("application_name=%1").arg(conninfoValue(application.left(63)));
    // The connect timeout is never below 2 seconds, whatever the logon says.
    options << QStringLiteral("connect_timeout=%1").arg(qMax(2, logon.connectTimeoutSeconds));
    c->m_db.setConnectOptions(options.join(QLatin1Char(';')));
    if (!c->m_db.open()) {
        const QSqlError e = c->m_db.lastError();
        // The errors are told apart by the server's English message text.
        const QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
        // Only a right password reaches the role's own check: the account is disabled (NOLOGIN).
        if (text.contains(QLatin1String("is not permitted to log in")))
            throw DbError(err::AccountDisabled,
                QStringLiteral("The account %1 is disabled. Ask the administrator.").arg(logon.user));
        // `role "` catches an unknown role, so an unknown user and a wrong password give the same
        // LoginFailed message.
        if (text.contains(QLatin1String("password authentication failed"))
            || text.contains(QLatin1String("no password supplied")) || text.contains(QLatin1String("role \"")))
            throw DbError(err::LoginFailed, QStringLiteral("Login failed for user '%1'.").arg(logon.user));
        if (text.contains(QLatin1String("database \"")) && text.contains(QLatin1String("does not exist")))
            throw DbError(err::NoSuchDatabase,
                QStringLiteral("Database '%1' does not exist. Make sure that the name is entered correctly.")
                    .arg(logon.database));
        // A server that fails the TLS check is left before the log-on: say what was checked.
        if (text.contains(QLatin1String("certificate verify failed")))
            throw DbError(err::Unspecified,
                QStringLiteral("The server at %1 is not trusted: its certificate is not signed by the certificate "
                               "authority in %2. No user name or password was sent to it. (%3)")
                    .arg(logon.url(), logon.sslRootCert, text.trimmed()));
        if (text.contains(QLatin1String("does not match host name")))
            throw DbError(err::Unspecified,
                QStringLiteral("The server at %1 is not trusted: its certificate is made out for another name than "
                               "%2. No user name or password was sent to it; use the name its certificate gives. (%3)")
                    .arg(logon.url(), logon.host, text.trimmed()));
        // Any other failure, such as an unreachable host or a timeout, shows the address and the
        // driver's own text.
        throw DbError(err::Unspecified,
            QStringLiteral("Cannot reach the hospital's database server at %1: %2").arg(logon.url(), text.trimmed()));
    }
    // QPSQL gives its libpq connection as a QVariant holding a PGconn pointer.
    const QVariant h = c->m_db.driver()->handle();
    // Qt names the handle's type "PGconn*" or by its struct, "pg_conn*".
    const bool isConnection = qstrcmp(h.typeName(), "PGconn*") == 0 || qstrcmp(h.typeName(), "pg_conn*") == 0;
    // The type name is checked before constData is read as a PGconn*, since reading a QVariant of
    // another type that way would misread its data.
    if (!h.isValid() || !isConnection || !*static_cast<PGconn* const*>(h.constData()))
        throw DbError(err::Unspecified,
            QStringLiteral("Qt's PostgreSQL driver gave no connection handle (%1).")
                .arg(QString::fromLatin1(h.typeName())));
    // A borrowed pointer, good only while m_db stays open; the destructor drops it before closing.
    c->m_conn = *static_cast<PGconn* const*>(h.constData());
    // The server's notices ("already exists, skipping") are not the user's business.
    PQsetNoticeProcessor(
        c->m_conn, [](void*, const char*) {}, nullptr);
    // The settings must be sent before the time zone: applySettings also marks them as sent, so
    // the first runSql does not send them again.
    c->applySettings();
    c->applyTimeZone();
    return c;
}

// A text describing the connection, in Driver=...;Server=... form, with the user's name and no
// password.
QString PostgresConnection::connectionString() const
{
    return QStringLiteral("Driver=PostgreSQL;Server=%1;Port=%2;Database=%3;UID=%4;")
        .arg(m_logon.host)
        .arg(m_logon.port)
        .arg(m_logon.database, m_logon.user);
}

void PostgresConnection::setCommandTimeout(int seconds)
{
    Connection::setCommandTimeout(seconds);
    // Makes the next runSql send statement_timeout and lock_timeout again with the new value.
    m_settingsSent = false;
}

void PostgresConnection::setBusyTimeout(int milliseconds)
{
    m_busyTimeoutMs = milliseconds;
    // Same as for the command timeout: the lock wait is derived from this value in applySettings.
    m_settingsSent = false;
}

// The session's settings: where unqualified names are found, how long a statement may run and
// how long it waits for a lock.
void PostgresConnection::applySettings()
{
    m_settingsSent = true;
    // A wait for a lock is "busy" (1205), also when it would last as long as the statement may.
    int lockMs = qMax(0, m_busyTimeoutMs);
    if (m_commandTimeout > 0 && (lockMs == 0 || lockMs >= m_commandTimeout * 1000))
        lockMs = qMax(1, m_commandTimeout * 1000 - 250);
    // The last argument, false, makes each setting last for the session rather than for one
    // transaction; a value of 0 means no limit on the server.
    send(QStringLiteral("SELECT set_config('search_path', 'patient_data, inventory, public', false), "
                        "set_config('statement_timeout', $1, false), set_config('lock_timeout', $2, false)"),
        { QString::number(qMax(0, m_commandTimeout) * 1000), QString::number(lockMs) });
}

// "Today" and the time stamps follow the workstation's time zone, as on the embedded database. A
// zone the server does not know leaves the server's own.
void PostgresConnection::applyTimeZone()
{
    // The workstation's IANA zone name; an empty one leaves the session as the server set it.
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    if (zone.isEmpty())
        return;
    try {
        send(QStringLiteral("SELECT set_config('TimeZone', $1, false)"), { zone });
    } catch (const DbError& e) {
        // Only a lost connection is passed on; any other error, such as a zone the server does not
        // know, is dropped.
        if (e.number() == err::ConnectionLost)
            throw;
    }
}

// Maps an SQLSTATE to the program's DbError numbers; the first matching case decides, and a broken
// connection outranks every state.
DbError PostgresConnection::toDbError(const QString& state, const QString& message, bool broken)
{
    // Class 08 is a connection failure; 57P01 to 57P03 are the server shutting down or refusing
    // new sessions.
    if (broken || state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01")
        || state == QLatin1String("57P02") || state == QLatin1String("57P03"))
        return DbError(err::ConnectionLost,
            QStringLiteral("The connection to the hospital's database server was lost (%1). What was being saved may "
                           "not have been stored: sign on again and check it.")
                .arg(message.trimmed().isEmpty() ? QStringLiteral("no answer") : message.trimmed()));
    // The program's own numbers: kn_raise writes 50xxx as SQLSTATE KNxxx.
    if (state.size() == 5 && state.startsWith(QLatin1String("KN"))) {
        bool ok = false;
        const int n = state.mid(2).toInt(&ok);
        if (ok)
            return DbError(50000 + n, message);
    }
    if (state == QLatin1String("22007") || state == QLatin1String("22008"))
        return DbError(err::DateConversion, message);
    if (state == QLatin1String("42883"))
        return DbError(err::NoSuchProcedure, message);
    if (state == QLatin1String("42P01"))
        return DbError(err::InvalidObject, message);
    if (state == QLatin1String("42703"))
        return DbError(err::InvalidColumn, message);
    if (state == QLatin1String("42601"))
        return DbError(err::SyntaxError, message);
    if (state == QLatin1String("55P03") || state == QLatin1String("40P01") || state == QLatin1String("40001"))
        return DbError(err::Busy, kBusyText);
    // 57014 reaches here only when it was not a stop asked for by the user (see fail), so it is a
    // statement timeout.
    if (state == QLatin1String("57014"))
        return DbError(err::Timeout, QStringLiteral("Query timeout expired"));
    // Every class 23 state (unique, foreign key, not null, check) is reported under one number.
    if (state.startsWith(QLatin1String("23")))
        return DbError(err::DuplicateKey, QStringLiteral("Violation of a constraint: %1").arg(message));
    if (state == QLatin1String("22P02"))
        return DbError(err::ConversionFailed, message);
    if (state == QLatin1String("28P01") || state == QLatin1String("28000"))
        return DbError(err::LoginFailed, message);
    if (state == QLatin1String("3D000"))
        return DbError(err::NoSuchDatabase, message);
    if (state == QLatin1String("42501"))
        return DbError(err::PermissionDenied, QStringLiteral("The permission was denied (%1).").arg(message));
    // An unmapped state is kept in the text, for example "some message (SQLSTATE 42P07)".
    return DbError(
        err::Unspecified, state.isEmpty() ? message : QStringLiteral("%1 (SQLSTATE %2)").arg(message, state));
}

// Always throws. The state and message come from the failed result when there is one, otherwise
// from the connection's last error.
void PostgresConnection::fail(PGresult* result)
{
    // Read before anything else, so a lost connection is recognised whatever state the result
    // carries.
    const bool broken = !m_conn || PQstatus(m_conn) != CONNECTION_OK;
    QString state;
    QString message;
    if (result) {
        state = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_SQLSTATE));
        message = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY));
    }
    if (message.isEmpty() && m_conn)
        message = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
    // A cancellation becomes Cancelled only when this side asked for it; the flag is reset on
    // every path so the next statement starts clean.
    if (state == QLatin1String("57014") && m_cancelled) {
        m_cancelled = false;
        throw DbError(err::Cancelled, QStringLiteral("Operation cancelled by user."));
    }
    m_cancelled = false;
    throw toDbError(state, message, broken);
}

// Sends one statement and waits for its result; whoever watches the connection (a progress
// window) is asked every 50 ms, and its "stop" cancels the statement on the server.
Recordset PostgresConnection::send(const QString& sql, const QVariantList& values)
{
    // Sends one parameterised statement and waits, polling the socket, while the watcher
    // (m_progress) may ask for a stop; every result is then drained, and the first error or the
    // last good result decides the outcome.
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK)
        fail(nullptr);
    const QByteArray text = sql.toUtf8();
    // The byte arrays hold each value's text for as long as the pointers into them are used.
    std::vector<QByteArray> data(size_t(values.size()));
    std::vector<const char*> pointers(size_t(values.size()), nullptr);
    // Type 0 lets the server infer the type, so strings go untyped and the SQL callers write
    // ::text casts.
    std::vector<Oid> types(size_t(values.size()), 0);
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        // A null value keeps a null pointer, which libpq sends as SQL NULL.
        if (v.isNull())
            continue;
        switch (v.typeId()) {
        case QMetaType::Bool:
            data[size_t(i)] = v.toBool() ? "true" : "false";
            types[size_t(i)] = kBool;
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            data[size_t(i)] = QByteArray::number(v.toLongLong());
            // Every integer kind is sent as int8; unsigned values pass through toLongLong.
            types[size_t(i)] = kInt8;
            break;
        case QMetaType::Double:
            // Seventeen significant digits are enough for a double to come back bit for bit.
            data[size_t(i)] = QByteArray::number(v.toDouble(), 'g', 17);
            types[size_t(i)] = kFloat8;
            break;
        default:
            data[size_t(i)] = v.toString().toUtf8();
            break;
        }
        pointers[size_t(i)] = data[size_t(i)].constData();
    }
    // The final 0 asks for text results, the form readValue parses.
    if (!PQsendQueryParams(
            m_conn, text.constData(), int(values.size()), types.data(), pointers.data(), nullptr, nullptr, 0))
        fail(nullptr);
    m_cancelled = false;
    // The wait lasts at most 50 ms per round, so the watcher is asked about that often even when
    // the server is silent.
    while (PQisBusy(m_conn)) {
        pollfd fd { PQsocket(m_conn), POLLIN, 0 };
        ::poll(&fd, 1, 50);
        // A failed read ends the wait; PQgetResult below then yields the error.
        if (!PQconsumeInput(m_conn))
            break;
        // m_cancelled makes sure the stop request goes to the server at most once per statement.
        if (m_progress && !m_cancelled && PQisBusy(m_conn) && !m_progress()) {
            m_cancelled = true;
            if (PGcancel* cancel = PQgetCancel(m_conn)) {
                char error[256];
                // The outcome of the cancel request is not checked; if it does not take, the loop
                // keeps waiting for the statement's own result.
                PQcancel(cancel, error, int(sizeof error));
                PQfreeCancel(cancel);
            }
        }
    }
    Result last;
    Result failed;
    // libpq takes no new command until every result has been read, so all are drained; the first
    // error is kept, the others are freed, and a good result replaces the one before it.
    while (PGresult* r = PQgetResult(m_conn)) {
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE || status == PGRES_NONFATAL_ERROR) {
            if (!failed)
                failed.reset(r);
            else
                PQclear(r);
        } else {
            last.reset(r);
        }
    }
    // No result at all is also a failure, reported from the connection's error text.
    if (failed || !last)
        fail(failed.get());
    m_cancelled = false;
    return toRecordset(last.get());
}

// Sends the settings if they were discarded, then the workstation clock, then the statement,
// inside a transaction wrapped in a savepoint.
Recordset PostgresConnection::runSql(const QString& sql, const QVariantList& values)
{
    if (!m_settingsSent)
        applySettings();
    // Each statement gets the workstation's current time as kinmora.now, in the form 2024-01-31
    // 08:05:00.
    if (m_clockFromWorkstation)
        send(QStringLiteral("SELECT set_config('kinmora.now', $1, false)"),
            { Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) });
    if (!inTransaction())
        return send(sql, values);
    // On the server an error aborts the whole transaction; the savepoint lets a failing statement
    // be undone alone while the rest stays usable.
    send(QStringLiteral("SAVEPOINT kn_call"), {});
    try {
        Recordset r = send(sql, values);
        send(QStringLiteral("RELEASE SAVEPOINT kn_call"), {});
        return r;
    } catch (const DbError& e) {
        // With the connection gone, the rollback to the savepoint could not be sent, so it is
        // skipped.
        if (e.number() != err::ConnectionLost) {
            try {
                send(QStringLiteral("ROLLBACK TO SAVEPOINT kn_call"), {});
                send(QStringLiteral("RELEASE SAVEPOINT kn_call"), {});
            } catch (...) {
            }
        }
        throw;
    }
}

Recordset PostgresConnection::query(const QString& sql, const QVariantList& values)
{
    // The program's ?1 or ? placeholders are turned into $n here; runCall, runQuery and runTable
    // write $n themselves and call runSql directly.
    return runSql(serverPlaceholders(sql), values);
}

void PostgresConnection::exec(const QString& sql, const QVariantList& values)
{
    runSql(serverPlaceholders(sql), values);
}

// Runs SQL text that may hold several statements, without parameters; it skips runSql, so no
// settings, clock or savepoint are sent with it.
void PostgresConnection::runScript(const QString& sql)
{
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK)
        fail(nullptr);
    const Result r(PQexec(m_conn, sql.toUtf8().constData()));
    // A null result from PQexec is treated as a fatal error.
    const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY)
        fail(r.get());
}

// Turns a procedure call into SELECT * FROM schema."name"(...); every argument is cast to text,
// and the server function takes it from there.
Recordset PostgresConnection::runCall(const Statement& s)
{
    // Without a database the call goes to patient_data; only patient_data and inventory are
    // accepted.
    const QString database = s.database().isEmpty() ? QStringLiteral("patient_data") : s.database().toLower();
    if (database != QLatin1String("patient_data") && database != QLatin1String("inventory"))
        throw DbError(err::NoSuchDatabase,
            QStringLiteral("Database '%1' does not exist. Make sure that the name is entered correctly.")
                .arg(s.database()));
    const QString missing = QStringLiteral("Could not find stored procedure '%1'.").arg(s.object());
    const Procedure* p = m_catalog.find(s.name());
    // A catalog procedure named in the wrong schema, or an owner other than dbo, gets the same
    // "could not find" message as an unknown name.
    if ((p && p->database != database) || !(s.owner().isEmpty() || sameName(s.owner(), "dbo")))
        throw DbError(err::NoSuchProcedure, missing);

    const QList<Argument>& args = s.arguments();
    // Argument counts and missing parameters are checked only for procedures the catalog knows;
    // other names go to the server as given.
    if (p) {
        if (args.size() > p->parameters.size())
            throw DbError(err::TooManyArguments,
                QStringLiteral("Procedure or function %1 has too many arguments specified.").arg(p->name));
        for (int i = 0; i < p->parameters.size(); ++i) {
            const bool given = i < args.size() && args[i].kind != Argument::Kind::Empty;
            if (!given && !p->parameters[i].hasDefault)
                throw DbError(err::MissingParameter,
                    QStringLiteral("Procedure or function '%1' expects parameter '@%2', which was not supplied.")
                        .arg(p->name, p->parameters[i].name));
        }
    }
    // Positional while every argument is given; once one is left to its default, the rest by name.
    QStringList placed;
    QVariantList values;
    bool named = false;
    // Example: arguments (a, empty, c) for parameters x, y, z give "$1::text, "z" => $2::text",
    // and values holds only a and c.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i].kind == Argument::Kind::Empty) {
            // Skipping an argument needs the catalog's parameter names, so an unknown procedure
            // cannot skip one.
            if (!p)
                throw DbError(err::NoSuchProcedure, missing);
            named = true;
            continue;
        }
        values << args[i].value;
        const QString place = QStringLiteral("$%1::text").arg(values.size());
        // Parameter names are lowercased to match the names the server keeps for unquoted names.
        placed << (named ? QStringLiteral("%1 => %2").arg(quoteIdentifier(p->parameters[i].name.toLower()), place)
                         : place);
    }
    const QString sql = QStringLiteral("SELECT * FROM %1.%2(%3)")
                            .arg(database, quoteIdentifier(s.name().toLower()), placed.join(QStringLiteral(", ")));
    try {
        Recordset r = runSql(sql, values);
        // A successful write inside a transaction is held as RolledBack; sendCommit drops it and
        // sendRollback reports it.
        if (inTransaction() && AuditedConnection::kindOf(s) == AuditedConnection::Kind::Write)
            auditCall(s, audit::outcome::RolledBack, 0);
        return r;
    } catch (const DbError& e) {
        auditCall(s, audit::outcome::Failed, e.number());
        // The server's own "function does not exist" text is replaced with the catalog-style
        // message.
        if (e.number() == err::NoSuchProcedure)
            throw DbError(err::NoSuchProcedure, missing);
        throw;
    }
}

// Serves the fixed queries through server functions; values missing from the statement are sent as
// empty strings.
Recordset PostgresConnection::runQuery(const Statement& s)
{
    const QStringList v = s.values();
    const bool dbOk = s.database().isEmpty() || sameName(s.database(), "patient_data");
    const bool ownerOk = s.owner().isEmpty() || sameName(s.owner(), "dbo");
    if (!dbOk || !ownerOk)
        throw DbError(err::InvalidObject, QStringLiteral("Invalid object name '%1'.").arg(s.object()));
    // Through the server's functions: a workstation reads no table itself.
    switch (s.query()) {
    case Statement::Query::HospitalInfo:
        return runSql(QStringLiteral("SELECT * FROM patient_data.kn_hospital_info()"), {});
    case Statement::Query::CardNumber:
        return runSql(QStringLiteral("SELECT * FROM patient_data.kn_card_number($1::text)"), { v.value(0) });
    case Statement::Query::GiveCardNumber:
        try {
            Recordset r
                = runSql(QStringLiteral("SELECT * FROM patient_data.kn_give_card_number($1::text)"), { v.value(0) });
            if (inTransaction())
                auditCall(s, audit::outcome::RolledBack, 0);
            return r;
        } catch (const DbError& e) {
            auditCall(s, audit::outcome::Failed, e.number());
            throw;
        }
    case Statement::Query::HospNumByNames:
        return runSql(QStringLiteral("SELECT * FROM patient_data.kn_hospnum_by_names($1::text, $2::text, $3::text)"),
            { v.value(0), v.value(1), v.value(2) });
    case Statement::Query::IdNumber:
        return runSql(
            QStringLiteral("SELECT \"IDNum\" AS idnum FROM patient_data.fn_getidnum($1::text)"), { v.value(0) });
    case Statement::Query::None:
        break;
    }
    // A statement whose query kind is None falls through to here.
    throw DbError(err::SyntaxError, QStringLiteral("Incorrect syntax near '%1'.").arg(s.object()));
}

// Reads a whole table from kn_read_table: a row with Columns set holds a JSON array of the column
// names; every other row holds its values as a JSON array in that order.
Recordset PostgresConnection::runTable(const Statement& s)
{
    const QString database = s.database().isEmpty() ? QStringLiteral("patient_data") : s.database().toLower();
    if (database != QLatin1String("patient_data") && database != QLatin1String("inventory"))
        throw DbError(err::InvalidObject, QStringLiteral("Invalid object name '%1'.").arg(s.object()));
    // The server hands out the tables a workstation reads whole (the code lists, the hospital
    // record): their column names, then each row's values in that order.
    const Recordset rows
        = runSql(QStringLiteral("SELECT \"Columns\", \"Values\" FROM patient_data.kn_read_table($1::text, $2::text)"),
            { database, s.name() });
    QStringList columns;
    QList<QVariantList> data;
    for (const QVariantList& row : rows.rows()) {
        if (!row.value(0).isNull()) {
            for (const QJsonValue v : QJsonDocument::fromJson(row.value(0).toString().toUtf8()).array())
                columns << v.toString();
            continue;
        }
        QVariantList values;
        for (const QJsonValue v : QJsonDocument::fromJson(row.value(1).toString().toUtf8()).array())
            values << (v.isNull() ? QVariant() : v.toVariant());
        data << values;
    }
    return Recordset(columns, data);
}

// Dispatches on the statement's kind; a null statement is reported as a syntax error, a kind not
// listed gives an empty Recordset.
Recordset PostgresConnection::run(const Statement& s)
{
    if (s.isNull())
        throw DbError(err::SyntaxError, QStringLiteral("Incorrect syntax near ''."));
    switch (s.kind()) {
    case Statement::Kind::Call:
        return runCall(s);
    case Statement::Kind::Query:
        return runQuery(s);
    case Statement::Kind::Table:
        return runTable(s);
    }
    return {};
}

void PostgresConnection::execute(const Statement& statement)
{
    // The same path as open; the rows are dropped.
    run(statement);
}

Recordset PostgresConnection::open(const Statement& statement)
{
    return run(statement);
}

namespace {

// A list read a page at a time through a function of the server that gives `size` rows after the
// patient of the last row it gave (by hospital number), in the list's order: the first page does
// not wait for the whole list. Each page is a statement of its own.
class PagedCursor : public RowCursor
{
public:
    // Asks for a page of zero rows only to learn the column names; m_key is where HospNum sits, or
    // -1, which gives every row an empty key.
    PagedCursor(PostgresConnection& db, QString function)
        : m_db(db)
        , m_function(std::move(function))
    {
        m_columns = page(0).columns();
        m_key = m_columns.indexOf(QStringLiteral("HospNum"));
    }
    QStringList columns() const override { return m_columns; }
    bool fetch(int maxRows, QList<QVariantList>& rows) override
    {
        if (m_done)
            return false;
        // A request for fewer than one row still asks for one.
        const int size = std::max(1, maxRows);
        const Recordset got = page(size);
        rows.append(got.rows());
        if (!got.rows().isEmpty())
            m_after = got.rows().last().value(m_key).toString();
        // A short page ends the list. Example: 250 rows in pages of 100 come as 100, 100 and 50,
        // and the third call returns false after adding its rows.
        m_done = got.rows().size() < size;
        return !m_done;
    }

private:
    Recordset page(int size)
    {
        // The ?1 and ?2 marks go through query, which turns them into $1 and $2; the first page is
        // asked with an empty m_after.
        return m_db.query(
            QStringLiteral("SELECT * FROM patient_data.%1(?1::text, ?2::integer)").arg(m_function), { m_after, size });
    }

    PostgresConnection& m_db;
    QString m_function;
    QStringList m_columns;
    qsizetype m_key = 0;
    QString m_after;
    bool m_done = false;
};

} // namespace

// Gives a paged cursor only for a listed procedure called with no arguments in patient_data, owned
// by dbo or by no one; everything else uses the base class's cursor.
std::unique_ptr<RowCursor> PostgresConnection::openCursor(const Statement& statement)
{
    // The procedures whose rows the server also gives by pages, and the function that does.
    static const struct
    {
        const char* procedure;
        const char* pages;
    } paged[] = { { "sp_Card_RptAllQualified", "kn_all_qualified_page" } };
    const bool ownSchema = statement.database().isEmpty() || sameName(statement.database(), "patient_data");
    if (statement.kind() == Statement::Kind::Call && statement.arguments().isEmpty() && ownSchema
        && (statement.owner().isEmpty() || sameName(statement.owner(), "dbo")))
        for (const auto& p : paged)
            if (sameName(statement.name(), p.procedure))
                return std::make_unique<PagedCursor>(*this, QString::fromLatin1(p.pages));
    return Connection::openCursor(statement);
}

void PostgresConnection::sendBegin()
{
    send(QStringLiteral("BEGIN"), {});
}

void PostgresConnection::sendCommit()
{
    send(QStringLiteral("COMMIT"), {});
    // The held write rows are dropped, since the writes stood; the rows gathered during the
    // transaction are written now.
    m_writesInTransaction.clear();
    reportAudit(std::exchange(m_auditAfterTransaction, {}));
}

void PostgresConnection::sendRollback()
{
    // With the connection gone nothing can be sent, so the held rows are discarded.
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
        m_auditAfterTransaction.clear();
        m_writesInTransaction.clear();
        return;
    }
    send(QStringLiteral("ROLLBACK"), {});
    // Settings changed inside the transaction went with it.
    m_settingsSent = false;
    // The writes' own rows went with the transaction: they are recorded as not having happened.
    QList<AuditRow> rows = std::exchange(m_auditAfterTransaction, {});
    rows += std::exchange(m_writesInTransaction, {});
    reportAudit(rows);
}

// Records one audited call: a held write inside a transaction, a row kept until the transaction
// ends, or a row written at once.
void PostgresConnection::auditCall(const Statement& s, const QString& outcome, int error)
{
    // After a lost connection nothing could be written, so nothing is recorded.
    if (error == err::ConnectionLost || AuditedConnection::kindOf(s) == AuditedConnection::Kind::None)
        return;
    const bool write = AuditedConnection::kindOf(s) == AuditedConnection::Kind::Write;
    AuditRow row { write ? audit::event::Write : audit::event::Read, s.object(), AuditedConnection::hospNumOf(s),
        outcome, error, AuditedConnection::valuesOf(s) };
    if (outcome == audit::outcome::RolledBack)
        m_writesInTransaction << row;
    else if (inTransaction())
        m_auditAfterTransaction << row;
    else
        reportAudit({ row });
}

void PostgresConnection::recordEvent(
    const QString& event, const QString& object, const QString& hospNum, int errorNumber)
{
    // An error number of 0 records the event as Ok, any other as Failed.
    AuditRow row { event, object, hospNum, errorNumber == 0 ? audit::outcome::Ok : audit::outcome::Failed, errorNumber,
        {} };
    if (inTransaction())
        m_auditAfterTransaction << row;
    else
        reportAudit({ row });
}

// Outside any transaction, each row on its own: a row that cannot be written (a server without
// the trail's functions, a connection gone) never fails what the clerk did.
void PostgresConnection::reportAudit(const QList<AuditRow>& rows)
{
    // Each row is sent as its own statement, and its failure is swallowed.
    for (const AuditRow& r : rows) {
        try {
            send(QStringLiteral("SELECT patient_data.kn_audit_event($1::text, $2::text, $3::text, $4::text, "
                                "$5::integer, $6::text)"),
                { r.event, r.object, r.hospNum, r.outcome, r.error, r.details });
        } catch (const DbError&) {
        }
    }
}

} // namespace kinmora
