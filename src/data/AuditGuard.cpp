#include "data/AuditGuard.h"

#include "data/AuditTrail.h"
#include "data/DbError.h"
#include "data/EmbeddedConnection.h"
#include "data/FilePair.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <array>
#include <cstdio>

namespace kinmora::audit::guard {

namespace {

struct Trigger
{
    const char* name;
    const char* sql;
};

// The trail takes rows only at its end: the next number, chained to the last row's hash.
// An INSERT OR REPLACE of a row that exists names a number already taken and is refused
// before SQLite would delete the old row (which fires no DELETE trigger).
const std::array<Trigger, 3> kTriggers { {
    { "trAuditTrailNoUpdate",
        "CREATE TRIGGER trAuditTrailNoUpdate BEFORE UPDATE ON tbAuditTrail BEGIN "
        "SELECT RAISE(ABORT, 'The audit trail cannot be changed.'); END" },
    { "trAuditTrailNoDelete",
        "CREATE TRIGGER trAuditTrailNoDelete BEFORE DELETE ON tbAuditTrail BEGIN "
        "SELECT RAISE(ABORT, 'The audit trail cannot be changed.'); END" },
    { "trAuditTrailAppendOnly",
        "CREATE TRIGGER trAuditTrailAppendOnly BEFORE INSERT ON tbAuditTrail "
        "WHEN NEW.AuditID IS NOT (SELECT IFNULL(MAX(AuditID), 0) + 1 FROM tbAuditTrail) "
        "OR NEW.PrevHash IS NOT IFNULL((SELECT Hash FROM tbAuditTrail ORDER BY AuditID DESC LIMIT 1), '') BEGIN "
        "SELECT RAISE(ABORT, 'The audit trail takes rows only at its end.'); END" },
} };

const QString kGuardMark = QStringLiteral("AuditGuard");
const QString kAnchorId = QStringLiteral("AuditAnchorID");
const QString kAnchorHash = QStringLiteral("AuditAnchorHash");

QString anchorFile(const QString& path)
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath();
    const QByteArray key = QFileInfo(path).absoluteFilePath().toUtf8();
    const QString name
        = QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32));
    return QDir(base).filePath(QStringLiteral("Kinmora/audit-anchors/%1.anchor").arg(name));
}

QString text(sqlite3* db, const char* sql, qint64 value = 0)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK)
        return {};
    const SqliteStatement stmt(raw);
    sqlite3_bind_int64(raw, 1, value);
    if (sqlite3_step(raw) != SQLITE_ROW)
        return {};
    const char* t = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
    return t ? QString::fromUtf8(t) : QString();
}

} // namespace

Anchor lastRow(sqlite3* db)
{
    Anchor a;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(
            db, "SELECT AuditID, Hash FROM main.tbAuditTrail ORDER BY AuditID DESC LIMIT 1", -1, &raw, nullptr)
        != SQLITE_OK)
        return a;
    const SqliteStatement stmt(raw);
    if (sqlite3_step(raw) == SQLITE_ROW) {
        a.id = sqlite3_column_int64(raw, 0);
        a.hash = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, 1)));
    }
    return a;
}

Anchor storedAnchor(const QString& path)
{
    QFile f(anchorFile(path));
    Anchor a;
    if (!f.open(QIODevice::ReadOnly))
        return a;
    const QList<QByteArray> lines = f.readAll().split('\n');
    if (lines.size() >= 3 && QString::fromUtf8(lines[0]) == QFileInfo(path).absoluteFilePath()) {
        a.id = lines[1].toLongLong();
        a.hash = QString::fromLatin1(lines[2]);
        a.pairId = QString::fromLatin1(lines.value(3));
    }
    return a;
}

void storeAnchor(const QString& path, const Anchor& anchor, bool reset)
{
    if (!reset && anchor.id <= storedAnchor(path).id)
        return;
    const QString file = anchorFile(path);
    QDir().mkpath(QFileInfo(file).absolutePath());
    // Beside the anchor, then over it: a kill leaves the old anchor or the new one.
    const QString temp = file + QStringLiteral(".new");
    QFile f(temp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return; // a workstation that cannot keep anchors still keeps the chain and the backups' anchors
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    f.write(QFileInfo(path).absoluteFilePath().toUtf8() + '\n' + QByteArray::number(anchor.id) + '\n'
        + anchor.hash.toLatin1() + '\n' + anchor.pairId.toLatin1() + '\n');
    f.close();
    ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(file).constData());
}

Anchor fileAnchor(sqlite3* db)
{
    Anchor a;
    a.id = filepair::value(db, "main", kAnchorId).toLongLong();
    a.hash = filepair::value(db, "main", kAnchorHash);
    return a;
}

void setFileAnchor(sqlite3* db, const Anchor& anchor)
{
    filepair::setValue(db, "main", kAnchorId, QString::number(anchor.id));
    filepair::setValue(db, "main", kAnchorHash, anchor.hash);
}

void ensureGuards(EmbeddedConnection& db, bool tableWasMissing)
{
    sqlite3* h = db.handle();
    QStringList wrong;
    for (const Trigger& t : kTriggers) {
        const QString stored = text(
            h, QByteArray("SELECT sql FROM main.sqlite_master WHERE type = 'trigger' AND name = '") + t.name + "'");
        if (stored.simplified() != QString::fromLatin1(t.sql).simplified())
            wrong << QString::fromLatin1(t.name);
    }
    const bool marked = !filepair::value(h, "main", kGuardMark).isEmpty();
    if (wrong.isEmpty() && !tableWasMissing) {
        if (!marked)
            filepair::setValue(h, "main", kGuardMark, QStringLiteral("1"));
        return;
    }
    // A file that had its guards (marked so, or known to this workstation by an anchor) and lost
    // them was tampered with; an older file simply gets them.
    const bool tampered = marked || storedAnchor(db.path()).id > 0 || fileAnchor(h).id > 0;
    TransactionGuard tx(db);
    for (const QString& name : wrong) {
        db.runScript(QStringLiteral("DROP TRIGGER IF EXISTS main.%1").arg(name));
        for (const Trigger& t : kTriggers)
            if (name == QLatin1String(t.name))
                db.runScript(QString::fromLatin1(t.sql));
    }
    filepair::setValue(h, "main", kGuardMark, QStringLiteral("1"));
    if (tampered) {
        AuditRecord r;
        r.userId = QStringLiteral("(program)");
        r.workstation = workstationName();
        r.event = GuardsRestored;
        r.object = tableWasMissing
            ? QStringLiteral("the audit trail's table was missing and was made again")
            : QStringLiteral("missing or changed, put back: %1").arg(wrong.join(QStringLiteral(", ")));
        r.outcome = outcome::Ok;
        append(db, r);
    }
    tx.commit();
}

QString anchorProblem(EmbeddedConnection& db, qint64& rowId)
{
    sqlite3* h = db.handle();
    Anchor workstation = storedAnchor(db.path());
    const Anchor file = fileAnchor(h);
    // The files were restored (by kinmora-admin run as another user, say) since this workstation
    // took its anchor: a new pair whose trail ends in its own restore row, which the restore
    // recorded as the files' anchor. The workstation's anchor belongs to the files before.
    if (!workstation.pairId.isEmpty() && workstation.pairId != db.pairId() && file.id > 0
        && text(h, "SELECT Event FROM main.tbAuditTrail WHERE AuditID = ?1", file.id) == QLatin1String("restore"))
        workstation = {};
    const struct
    {
        Anchor anchor;
        const char* whose;
    } anchors[] = { { workstation, "this workstation saw written" }, { file, "the last backup or restore recorded" } };
    for (const auto& [anchor, whose] : anchors) {
        if (anchor.id <= 0)
            continue;
        rowId = anchor.id;
        const QString hash = text(h, "SELECT Hash FROM main.tbAuditTrail WHERE AuditID = ?1", anchor.id);
        if (hash.isEmpty())
            return QStringLiteral("the trail no longer holds row %1, which %2: it was cut short, emptied or replaced")
                .arg(anchor.id)
                .arg(QLatin1String(whose));
        if (hash != anchor.hash)
            return QStringLiteral("row %1 is not the row %2: the trail was replaced")
                .arg(anchor.id)
                .arg(QLatin1String(whose));
    }
    const QString restored = text(h,
        "SELECT AuditID || char(31) || At || char(31) || Object FROM main.tbAuditTrail WHERE Event = 'guards restored' "
        "ORDER BY AuditID LIMIT 1");
    if (!restored.isEmpty()) {
        const QStringList parts = restored.split(QChar(0x1F));
        rowId = parts.value(0).toLongLong();
        return QStringLiteral("its guards were found taken away on %1 (%2); rows before that may have been removed "
                              "or changed")
            .arg(parts.value(1).left(19), parts.value(2));
    }
    rowId = 0;
    return {};
}

} // namespace kinmora::audit::guard
