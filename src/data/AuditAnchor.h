#pragma once

#include "data/SqliteHandles.h"

#include <QString>

namespace kinmora {

// The anchors of the audit trail, beyond the hash chain of its rows: the number and hash of the
// last row this workstation saw committed, kept with the workstation's settings, and the last row
// at the time of a backup, kept in the backup's files. A trail that no longer reaches an anchor
// was cut short, emptied, dropped or replaced. (The triggers that guard the trail: AuditGuard.h.)
namespace audit::guard {

struct Anchor
{
    qint64 id = 0; // 0: none
    QString hash;
    QString pairId; // the files' pair id when the anchor was taken (workstation anchors)
};

// The last row of the trail on a handle ({0, ""} for an empty trail or none at all).
Anchor lastRow(sqlite3* db);

// The workstation's anchor for the database at PATH. storeAnchor only moves it forward, unless
// `reset` (a new database, a restore).
Anchor storedAnchor(const QString& path);
void storeAnchor(const QString& path, const Anchor& anchor, bool reset = false);

// The anchor a backup (or a restore) writes into the files it makes, and reads back.
Anchor fileAnchor(sqlite3* db);
void setFileAnchor(sqlite3* db, const Anchor& anchor);

// Whether the trail of the database at PATH (open on DB, its files' pair id PAIRID) still reaches
// the anchors: "" when it does, else what is wrong. `rowId` receives the row concerned.
QString anchorProblem(sqlite3* db, const QString& path, const QString& pairId, qint64& rowId);

// The first column of the first row of a fixed statement on DB (with VALUE bound to ?1), "" when
// there is none or the statement fails.
QString firstText(sqlite3* db, const char* sql, qint64 value = 0);

} // namespace audit::guard
} // namespace kinmora
