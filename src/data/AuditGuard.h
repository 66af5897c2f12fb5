#pragma once

#include "data/AuditAnchor.h"

#include <QString>

namespace kinmora {

class EmbeddedConnection;

// What keeps the audit trail from being emptied, cut short or rewritten unseen, beyond the hash
// chain of its rows and its anchors (AuditAnchor.h): triggers refuse UPDATE, DELETE and any INSERT
// that is not the next row of the chain (so INSERT OR REPLACE of an existing row is refused too);
// the program puts them back when it finds them missing or changed, and records that in the trail.
namespace audit::guard {

// The event of the row that records guards found missing and put back.
inline const QString GuardsRestored = QStringLiteral("guards restored");

// At opening, after the trail's table exists: the triggers are in place as the program makes
// them. An older file gets them silently; a file whose triggers (or whose trail's table:
// `tableWasMissing`) were taken away gets them back and a row saying so.
void ensureGuards(EmbeddedConnection& db, bool tableWasMissing);

} // namespace audit::guard
} // namespace kinmora
