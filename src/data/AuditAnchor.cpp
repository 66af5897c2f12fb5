/*
 * Keeps and checks the audit trail's two anchors. The workstation's anchor is a small file under
 * the user's config directory, named after the database path. The files' anchor is two values
 * stored in the database itself through filepair. storeAnchor and storedAnchor write and read the
 * first, and setFileAnchor and fileAnchor write and read the second. anchorProblem compares both
 * with the trail on an open handle, using firstText to look up rows by id.
 */
#include "data/AuditAnchor.h"

#include "data/FilePair.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>

namespace kinmora::audit::guard {

namespace {

// These are the names of the two values the files' anchor is kept under. fileAnchor and
// setFileAnchor both use them, so renaming one loses every anchor already written under the old
// name.
const QString kAnchorId = QStringLiteral("AuditAnchorID");
const QString kAnchorHash = QStringLiteral("AuditAnchorHash");

// There is one anchor file per database, named by the first 32 hex digits of the SHA-256 of the
// database's absolute path. The same database reached through a relative path therefore finds the
// same file.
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

} // namespace

QString firstText(sqlite3* db, const char* sql, qint64 value)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK)
        return {};
    const SqliteStatement stmt(raw);
    // With the default value 0 and no ?1 in the statement, the bind has nothing to fill, and the
    // statement still runs as written.
    sqlite3_bind_int64(raw, 1, value);
    if (sqlite3_step(raw) != SQLITE_ROW)
        return {};
    const char* t = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
    return t ? QString::fromUtf8(t) : QString();
}

// Takes the highest AuditID, so the result follows the chain's numbering. A statement that cannot
// be prepared, because there is no table, also gives {0, ""}.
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
    // The first line must name this database's absolute path. A file that names another path, or
    // that has fewer than three lines, gives no anchor (id 0). The pair id line may be absent.
    if (lines.size() >= 3 && QString::fromUtf8(lines[0]) == QFileInfo(path).absoluteFilePath()) {
        a.id = lines[1].toLongLong();
        a.hash = QString::fromLatin1(lines[2]);
        a.pairId = QString::fromLatin1(lines.value(3));
    }
    return a;
}

void storeAnchor(const QString& path, const Anchor& anchor, bool reset)
{
    // Only moves forward. With a stored id of 120, an anchor of 118 is dropped unless reset is
    // set, and an anchor equal to the stored id is not rewritten.
    if (!reset && anchor.id <= storedAnchor(path).id)
        return;
    const QString file = anchorFile(path);
    QDir().mkpath(QFileInfo(file).absolutePath());
    // Beside the anchor, then over it: a kill leaves the old anchor or the new one.
    const QString temp = file + QStringLiteral(".new");
    QFile f(temp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return; // a workstation that cannot keep anchors still keeps the chain and the backups' anchors
    // Only the owner may read or write the anchor file.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    f.write(QFileInfo(path).absoluteFilePath().toUtf8() + '\n' + QByteArray::number(anchor.id) + '\n'
        + anchor.hash.toLatin1() + '\n' + anchor.pairId.toLatin1() + '\n');
    f.close();
    ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(file).constData());
}

// A database with no stored anchor values gives id 0, because toLongLong of an empty text is 0.
// anchorProblem treats that as no anchor and skips it.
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

QString anchorProblem(sqlite3* h, const QString& path, const QString& pairId, qint64& rowId)
{
    Anchor workstation = storedAnchor(path);
    const Anchor file = fileAnchor(h);
    // The files were restored (by kinmora-admin run as another user, say) since this workstation
    // took its anchor: a new pair whose trail ends in its own restore row, which the restore
    // recorded as the files' anchor. The workstation's anchor belongs to the files before.
    if (!workstation.pairId.isEmpty() && workstation.pairId != pairId && file.id > 0
        && firstText(h, "SELECT Event FROM main.tbAuditTrail WHERE AuditID = ?1", file.id) == QLatin1String("restore"))
        workstation = {};
    // The workstation's anchor is checked first, so when both anchors fail, the message names the
    // workstation's.
    const struct
    {
        Anchor anchor;
        const char* whose;
    } anchors[] = { { workstation, "this workstation saw written" }, { file, "the last backup or restore recorded" } };
    for (const auto& [anchor, whose] : anchors) {
        if (anchor.id <= 0)
            continue;
        rowId = anchor.id;
        const QString hash = firstText(h, "SELECT Hash FROM main.tbAuditTrail WHERE AuditID = ?1", anchor.id);
        // firstText gives "" when no row has that id, meaning the trail no longer reaches the
        // anchored row.
        if (hash.isEmpty())
            return QStringLiteral("the trail no longer holds row %1, which %2: it was cut short, emptied or replaced")
                .arg(anchor.id)
                .arg(QLatin1String(whose));
        if (hash != anchor.hash)
            return QStringLiteral("row %1 is not the row %2: the trail was replaced")
                .arg(anchor.id)
                .arg(QLatin1String(whose));
    }
    // Even when both anchors are met, the earliest row of the event ensureGuards writes when it
    // puts triggers back (GuardsRestored) is reported. Its At is cut to 19 characters, which drops
    // the milliseconds.
    const QString restored = firstText(h,
        "SELECT AuditID || char(31) || At || char(31) || Object FROM main.tbAuditTrail WHERE Event = 'guards restored' "
        "ORDER BY AuditID LIMIT 1");
    if (!restored.isEmpty()) {
        const QStringList parts = restored.split(QChar(0x1F));
        rowId = parts.value(0).toLongLong();
        return QStringLiteral("its guards were found taken away on %1 (%2); rows before that may have been removed "
                              "or changed")
            .arg(parts.value(1).left(19), parts.value(2));
    }
    // rowId is 0 only when nothing is wrong.
    rowId = 0;
    return {};
}

} // namespace kinmora::audit::guard
