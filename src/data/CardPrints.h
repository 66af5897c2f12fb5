#pragma once

#include "data/AuditTrail.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace kinmora {

class Connection;
class EmbeddedConnection;

// A printed card, its stock-card row (Inventory file) and its audit rows (main file) agree after
// a crash at any point, although SQLite does not commit the two WAL files as one:
// 1. before anything is printed, an intent row (tbCardPrints, main file, state "printing") names
//    the card, its ledger values, the clerk and the output file; its transaction takes both
//    files' write locks, so a busy database prints nothing;
// 2. the card is printed;
// 3. one transaction writes the ledger row and its link to the intent (Inventory file), and
//    the audit rows and the state "printed" (main file).
// Whatever part of step 3 a crash kept, settle() at the next opening completes the other part
// from the intent row. An intent still "printing" whose program is gone was killed around the
// print itself: when the card was printed to a file that is there and complete, it is recorded
// as printed; otherwise it is marked "not printed" and the clerk is told at the next sign-on
// that a card may have come out without being recorded.
namespace cardprint {

using Clerk = AuditWho;

// Step 1 on the shared connection's transaction. Returns the intent's id. DbError err::Busy
// when another writer holds either file.
qint64 begin(Connection& shared, EmbeddedConnection& db, const QString& hospNum, const QStringList& ledgerValues,
    const Clerk& clerk, const QString& outputFile);
// The print was cancelled or failed: nothing came out, nothing is recorded.
void abandon(EmbeddedConnection& db, qint64 id);
// Step 3: `postLedger` sends the stock-card statement through the shared connection (which may
// add its own audit row of the write); the print's audit row is added here when `recordPrint`.
void complete(
    Connection& shared, EmbeddedConnection& db, qint64 id, const std::function<void()>& postLedger, bool recordPrint);

// Finishes what crashed card prints left (see above); returns how many intents it settled.
int settle(EmbeddedConnection& db);

// Cards that may have come out unrecorded, not yet shown to a clerk: one text each; shown()
// marks them told.
struct Notice
{
    qint64 id = 0;
    QString text;
};
QList<Notice> untoldNotices(EmbeddedConnection& db);
void shown(EmbeddedConnection& db, qint64 id);

} // namespace cardprint
} // namespace kinmora
