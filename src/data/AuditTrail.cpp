/*
 * Writes, reads and checks the hash-chained audit trail in tbAuditTrail. append numbers each new
 * row after the current last one, chains it to that row's hash and hashes it with rowHash. read
 * builds a filtered query and turns the rows back into records through fromRow. verifyRows walks
 * records checking numbering, chaining and hashes, and verify adds the anchor check. keptValue
 * prepares values for storage, and exportCsv writes rows out.
 */
#include "data/AuditTrail.h"

#include "data/AuditAnchor.h"
#include "data/Clock.h"
#include "data/CsvFile.h"
#include "data/DbError.h"
#include "data/EmbeddedConnection.h"
#include "data/OutputGuard.h"

#include <QCryptographicHash>
#include <QSaveFile>
#include <QStringConverter>
#include <QSysInfo>
#include <QTextStream>
#include <optional>

namespace kinmora::audit {

namespace {

// These values, in this order, define every stored hash. Reordering them or adding a field changes
// the hash of every existing row, and verifyRows would then report row 1 as changed.
QStringList hashedValues(const AuditRecord& r)
{
    // prevHash comes first, so each hash depends on the row before it, and numbers are hashed as
    // decimal text. A row with empty details hashes exactly as an older row did.
    QStringList values { r.prevHash, QString::number(r.id), r.at, r.userId, r.employeeCode, r.workstation, r.event,
        r.object, r.hospNum, r.outcome, QString::number(r.errorNumber) };
    // Rows written before the values were kept have none: their hash stays what it was.
    if (!r.details.isEmpty())
        values << r.details;
    return values;
}

// The column indexes follow kColumns, from 0 (AuditID) to 12 (Details), so the two must change
// together.
AuditRecord fromRow(const QVariantList& row)
{
    AuditRecord r;
    r.id = row[0].toLongLong();
    r.at = row[1].toString();
    r.userId = row[2].toString();
    r.employeeCode = row[3].toString();
    r.workstation = row[4].toString();
    r.event = row[5].toString();
    r.object = row[6].toString();
    r.hospNum = row[7].toString();
    r.outcome = row[8].toString();
    r.errorNumber = row[9].toInt();
    r.prevHash = row[10].toString();
    r.hash = row[11].toString();
    r.details = row[12].toString();
    return r;
}

// append's INSERT (placeholders ?1 to ?13 in this order), read and verify all use this list, which
// keeps fromRow's indexes valid.
const QString kColumns = QStringLiteral("AuditID, At, UserID, EmployeeCode, Workstation, Event, Object, HospNum, "
                                        "Outcome, ErrorNumber, PrevHash, Hash, Details");

} // namespace

AuditRecord recordBy(const AuditWho& who, const QString& event, const QString& object, const QString& hospNum,
    const QString& outcome, int errorNumber, const QString& details)
{
    AuditRecord r;
    r.userId = who.userId;
    r.employeeCode = who.employeeCode;
    r.workstation = who.workstation;
    r.event = event;
    r.object = object;
    r.hospNum = hospNum;
    r.outcome = outcome;
    r.errorNumber = errorNumber;
    r.details = details;
    return r;
}

QString rowHash(const AuditRecord& record)
{
    // The values joined by the unit separator, which no stored text holds (statements take
    // control characters out).
    const QByteArray bytes = hashedValues(record).join(QChar(0x1F)).toUtf8();
    // The hex of a 32-byte digest is always 64 characters.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

void append(EmbeddedConnection& db, AuditRecord record)
{
    if (record.at.isEmpty())
        record.at = Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // The id and the previous hash are read and the row added in one transaction, so two
    // workstations adding at once still make one chain.
    std::optional<TransactionGuard> tx;
    if (!db.inTransaction())
        tx.emplace(db);
    const Recordset last
        = db.query(QStringLiteral("SELECT AuditID, Hash FROM tbAuditTrail ORDER BY AuditID DESC LIMIT 1"));
    // Example: a last row 41 with hash H gives id 42 and prevHash H. An empty trail gives id 1 and
    // an empty prevHash, which is what the append-only trigger and verifyRows expect of the first
    // row.
    record.id = last.eof() ? 1 : last.field(0).toLongLong() + 1;
    record.prevHash = last.eof() ? QString() : last.text(QStringLiteral("Hash"));
    record.hash = rowHash(record);
    db.exec(
        QStringLiteral("INSERT INTO tbAuditTrail (%1) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)")
            .arg(kColumns),
        { record.id, record.at, record.userId, record.employeeCode, record.workstation, record.event, record.object,
            record.hospNum, record.outcome, record.errorNumber, record.prevHash, record.hash, record.details });
    db.auditRowAdded(record.id, record.hash);
    // Commits only a transaction opened here. Inside the caller's transaction, the row is kept or
    // lost together with it.
    if (tx)
        tx->commit();
}

QList<AuditRecord> read(EmbeddedConnection& db, const Filter& filter)
{
    QStringList where;
    QVariantList values;
    // Each value is appended before its condition is formatted, so the placeholder number is the
    // value's position. Filtering by since and hospNum gives "At >= ?1 AND HospNum = ?2".
    auto add = [&](const QString& condition, const QVariant& value) {
        values.append(value);
        where << condition.arg(values.size());
    };
    // At is stored as "yyyy-MM-dd HH:mm:ss.zzz" text and the bound dates are "yyyy-MM-dd", so text
    // comparison works. A day's date sorts before every time on that day, and the day after until
    // bounds the whole of the until day.
    if (filter.since.isValid())
        add(QStringLiteral("At >= ?%1"), filter.since.toString(Qt::ISODate));
    if (filter.until.isValid())
        add(QStringLiteral("At < ?%1"), filter.until.addDays(1).toString(Qt::ISODate));
    if (!filter.hospNum.trimmed().isEmpty())
        add(QStringLiteral("HospNum = ?%1"), filter.hospNum.trimmed());
    if (!filter.userId.trimmed().isEmpty())
        add(QStringLiteral("UserID = ?%1 COLLATE NOCASE"), filter.userId.trimmed());
    // kindNamed is used only for views, so " read ", "READ" and "view" all reach Event = 'read',
    // while the other kinds must match exactly. Failed ignores Event, and sign-ons include refused
    // ones. Write, Print, Report and Account are stored under the same words as their kinds, so
    // the kind itself is bound as the Event.
    if (!filter.kind.isEmpty()) {
        // The kinds are fixed conditions; only known ones are accepted.
        if (filter.kind == kind::Failed)
            where << QStringLiteral("Outcome <> 'ok'");
        else if (kindNamed(filter.kind) == kind::View)
            where << QStringLiteral("Event = 'read'");
        else if (filter.kind == kind::SignOn)
            where << QStringLiteral("Event IN ('signon', 'signon-failed')");
        else if (kinds().contains(filter.kind))
            add(QStringLiteral("Event = ?%1"), filter.kind);
        else
            throw DbError(
                err::InvalidArgument, QStringLiteral("There is no kind of audit row called %1.").arg(filter.kind));
    }
    // Rows always come back in AuditID order, which is the order verifyRows needs.
    const Recordset r = db.query(
        QStringLiteral("SELECT %1 FROM tbAuditTrail%2 ORDER BY AuditID")
            .arg(kColumns,
                where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "))),
        values);
    QList<AuditRecord> out;
    out.reserve(r.recordCount());
    for (const QVariantList& row : r.rows())
        out.append(fromRow(row));
    return out;
}

// Stops at the first broken row, and v.rows then counts the rows up to and including it. Example:
// ids 1, 2, 4 stop at 4 with "row 3 is missing (the next row is 4)".
Verification verifyRows(const QList<AuditRecord>& rows)
{
    Verification v;
    QString previous;
    qint64 expectedId = 1;
    for (const AuditRecord& rec : rows) {
        ++v.rows;
        QString problem;
        if (rec.id != expectedId)
            problem = QStringLiteral("row %1 is missing (the next row is %2)").arg(expectedId).arg(rec.id);
        else if (rec.prevHash != previous)
            problem = QStringLiteral("row %1 does not follow the row before it").arg(rec.id);
        else if (rowHash(rec) != rec.hash)
            problem = QStringLiteral("row %1 was changed after it was written").arg(rec.id);
        if (!problem.isEmpty()) {
            v.intact = false;
            v.firstBroken = rec.id;
            v.problem = problem;
            return v;
        }
        // The next row must carry this row's stored hash as its prevHash and this id plus one as
        // its own.
        previous = rec.hash;
        expectedId = rec.id + 1;
    }
    return v;
}

Verification verify(EmbeddedConnection& db)
{
    const Recordset r = db.query(QStringLiteral("SELECT %1 FROM tbAuditTrail ORDER BY AuditID").arg(kColumns));
    QList<AuditRecord> rows;
    rows.reserve(r.recordCount());
    for (const QVariantList& row : r.rows())
        rows.append(fromRow(row));
    Verification v = verifyRows(rows);
    // The anchors are checked only when the chain itself holds, so a chain problem is always the
    // one reported.
    if (!v.intact)
        return v;
    // Rows taken from the end, a trail emptied or dropped, or guards taken away: the anchors say.
    qint64 row = 0;
    if (const QString problem = guard::anchorProblem(db.handle(), db.path(), db.pairId(), row); !problem.isEmpty()) {
        v.intact = false;
        v.firstBroken = row;
        v.problem = problem;
    }
    return v;
}

// The Values column carries details, and PrevHash is not among the exported columns.
void exportCsv(const QList<AuditRecord>& rows, const QString& path)
{
    CsvFile file(path);
    file.writeRow({ QStringLiteral("AuditID"), QStringLiteral("At"), QStringLiteral("UserID"),
        QStringLiteral("EmployeeCode"), QStringLiteral("Workstation"), QStringLiteral("Event"),
        QStringLiteral("Object"), QStringLiteral("HospNum"), QStringLiteral("Outcome"), QStringLiteral("ErrorNumber"),
        QStringLiteral("Hash"), QStringLiteral("Values") });
    for (const AuditRecord& r : rows)
        file.writeRow({ QString::number(r.id), r.at, r.userId, r.employeeCode, r.workstation, r.event, r.object,
            r.hospNum, r.outcome, QString::number(r.errorNumber), r.hash, r.details });
    file.commit();
}

QStringList kinds()
{
    return { kind::Write, kind::View, kind::Print, kind::Report, kind::SignOn, kind::Account, kind::Failed };
}

// The word is trimmed and lower-cased, so " Read " names view. Any other word not in kinds() gives
// "".
QString kindNamed(const QString& word)
{
    const QString w = word.trimmed().toLower();
    if (w == event::Read)
        return kind::View;
    return kinds().contains(w) ? w : QString();
}

QString keptValue(const QString& value, int maxChars)
{
    QString out;
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (u == '\\')
            out += QLatin1String("\\\\");
        else if (u == '\n')
            out += QLatin1String("\\n");
        else if (u == '\r')
            out += QLatin1String("\\r");
        else if (u == '\t')
            out += QLatin1String("\\t");
        else if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else if (u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E)
            || (u >= 0x2066 && u <= 0x2069))
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
        // The length is checked after each character is added. With maxChars 200 the result is at
        // most 203 characters, and an escape at the end may be cut midway.
        if (out.size() > maxChars)
            return out.left(maxChars) + QLatin1String("...");
    }
    return out;
}

QString appendWithoutWaiting(EmbeddedConnection& db, const AuditRecord& record)
{
    // The busy timeout is put back whether append succeeded or threw a DbError. While it is 0, a
    // database locked by another writer fails at once instead of waiting.
    const int busyTimeout = db.busyTimeoutMs();
    db.setBusyTimeout(0);
    QString problem;
    try {
        append(db, record);
    } catch (const DbError& e) {
        problem = e.description();
    }
    db.setBusyTimeout(busyTimeout);
    return problem;
}

QString workstationName()
{
    // An empty host name is recorded as "(unknown)" rather than left blank.
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? QStringLiteral("(unknown)") : name;
}

} // namespace kinmora::audit
