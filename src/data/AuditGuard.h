#pragma once

#include <QString>
#include <sqlite3.h>

namespace kinmora {

class EmbeddedConnection;

// What keeps the audit trail from being emptied, cut short or rewritten unseen, beyond the hash
// chain of its rows:
// - triggers refuse UPDATE, DELETE and any INSERT that is not the next row of the chain (so
//   INSERT OR REPLACE of an existing row is refused too); the program puts them back when it
//   finds them missing or changed, and records that in the trail;
// - an anchor outside the database file: the number and hash of the last row this workstation
//   saw committed, kept with the workstation's settings, and the last row at the time of a backup,
//   kept in the backup's files. A trail that no longer reaches an anchor was cut short, emptied,
//   dropped or replaced.
namespace audit::guard {

// The event of the row that records guards found missing and put back.
inline const QString GuardsRestored = QStringLiteral("guards restored");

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

// At opening, after the trail's table exists: the triggers are in place as the program makes
// them. An older file gets them silently; a file whose triggers (or whose trail's table:
// `tableWasMissing`) were taken away gets them back and a row saying so.
void ensureGuards(EmbeddedConnection& db, bool tableWasMissing);

// Whether the trail still reaches the anchors: "" when it does, else what is wrong. `rowId`
// receives the row concerned.
QString anchorProblem(EmbeddedConnection& db, qint64& rowId);

} // namespace audit::guard
} // namespace kinmora
