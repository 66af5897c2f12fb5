/*
 * Keeps a printed patient card, its stock-card ledger row and its audit rows in step across two
 * SQLite files that do not commit as one. begin() writes a "printing" intent row before the print,
 * and complete() posts the ledger, links it to the intent, records the print and marks it
 * "printed" in one transaction. settle(), run at the next opening, reads every intent left half
 * done and finishes or closes it from what each file kept. untoldNotices() and shown() then tell a
 * clerk, once per intent, about cards marked "not printed".
 */
#include "data/CardPrints.h"

#include "data/AuditTrail.h"
#include "data/CrashPoint.h"
#include "data/DbError.h"
#include "data/EmbeddedConnection.h"
#include "data/Statement.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace kinmora::cardprint {

namespace {

// Joins the ledger values into the one LedgerValues column on write and splits them back in
// openIntents(), so no value may contain it.
const QChar kSeparator(0x1F);
const QString kLedgerProcedure = QStringLiteral("Inventory.dbo.Drug_AddStockCard");

void ensureTables(EmbeddedConnection& db)
{
    db.runScript(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS main.tbCardPrints (CardPrintID INTEGER PRIMARY KEY, HospNum TEXT NOT NULL, "
        "LedgerValues TEXT NOT NULL, UserID TEXT NOT NULL, EmployeeCode TEXT NOT NULL, Workstation TEXT NOT NULL, "
        "ProcessID INTEGER NOT NULL, OutputFile TEXT NOT NULL, Started TEXT NOT NULL, State TEXT NOT NULL, "
        "Settled TEXT, Told INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE IF NOT EXISTS inventory.tbCardPrintLedger (CardPrintID INTEGER PRIMARY KEY, "
        "StockCardID INTEGER NOT NULL);"));
}

// The intent table is made with the first card print; its Inventory partner in the same
// transaction, which a crash may have kept in one file only.
bool hasTables(EmbeddedConnection& db)
{
    // No intent table in the main file means no card was ever printed here, so there is nothing to
    // settle or tell.
    if (db.query(QStringLiteral("SELECT count(*) FROM main.sqlite_master WHERE name = 'tbCardPrints'")).field(0).toInt()
        == 0)
        return false;
    // The main table exists but the Inventory one does not: both are made again, which leaves the
    // existing main table as it is because ensureTables() uses IF NOT EXISTS.
    if (db.query(QStringLiteral("SELECT count(*) FROM inventory.sqlite_master WHERE name = 'tbCardPrintLedger'"))
            .field(0)
            .toInt()
        == 0)
        ensureTables(db);
    return true;
}

// One intent row as read back by openIntents(); `linked` is true when the Inventory file holds its
// ledger link.
struct Intent
{
    qint64 id = 0;
    QString hospNum;
    QStringList values;
    Clerk clerk;
    qint64 pid = 0;
    QString outputFile;
    QString started;
    QString state;
    bool linked = false;
};

// Rebuilds the stock-card call from the stored values, the first after a space and each later one
// after a comma, so settle() can post the same row the print would have.
Statement ledgerStatement(const QStringList& values)
{
    Statement statement = Statement::call(kLedgerProcedure);
    for (int i = 0; i < values.size(); ++i)
        statement.text(values[i], i == 0 ? QStringLiteral(" ") : QStringLiteral(","));
    return statement;
}

void link(EmbeddedConnection& db, qint64 id)
{
    // Inside the transaction that holds the Inventory file's write lock: the newest row is ours.
    db.exec(QStringLiteral("INSERT INTO inventory.tbCardPrintLedger (CardPrintID, StockCardID) "
                           "SELECT ?1, MAX(StockCardID) FROM inventory.tbStockCard"),
        { id });
}

// Writes one audit row in the caller's transaction, in the clerk's name as stored in the intent
// rather than the signed-on user's.
void recordRow(EmbeddedConnection& db, const Clerk& clerk, const QString& event, const QString& object,
    const QString& hospNum, const QString& outcome, int error = 0)
{
    audit::append(db, audit::recordBy(clerk, event, object, hospNum, outcome, error));
}

// `withLedgerWrite` adds the Write row that the shared connection's audit would have made for the
// ledger statement; settle() passes true because it posts the ledger directly on the embedded
// database.
void recordPrinted(EmbeddedConnection& db, const Intent& intent, bool withLedgerWrite)
{
    if (withLedgerWrite)
        recordRow(db, intent.clerk, audit::event::Write, ledgerStatement(intent.values).object(), intent.hospNum,
            audit::outcome::Ok);
    recordRow(
        db, intent.clerk, audit::event::Print, QStringLiteral("Patient card"), intent.hospNum, audit::outcome::Ok);
}

void setState(EmbeddedConnection& db, qint64 id, const QString& state)
{
    db.exec(QStringLiteral("UPDATE main.tbCardPrints SET State = ?2, Settled = kn_now() WHERE CardPrintID = ?1"),
        { id, state });
}

// The program that started the print is still running (on this workstation; or elsewhere, where
// it cannot be asked, when the print began less than a day ago).
bool ownerRunning(const Intent& intent)
{
    // A process on another workstation cannot be checked, so it counts as running for a day after
    // the start: begun yesterday at 10:00 and checked today at 09:00, it is still skipped.
    if (intent.clerk.workstation != audit::workstationName())
        return QDateTime::fromString(intent.started, QStringLiteral("yyyy-MM-dd HH:mm:ss")).addDays(1)
            > QDateTime::currentDateTime();
    if (intent.pid == qint64(::getpid()))
        return true;
    // Signal 0 only tests whether the process exists; EPERM means it exists but belongs to another
    // user, so it still counts as running.
    return ::kill(pid_t(intent.pid), 0) == 0 || errno == EPERM;
}

// A card printed to a file that was written whole after the print began.
bool printedToFile(const Intent& intent)
{
    if (intent.outputFile.isEmpty())
        return false;
    QFile f(intent.outputFile);
    const QFileInfo info(intent.outputFile);
    const QDateTime started = QDateTime::fromString(intent.started, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Anything under 8 bytes, or a file last changed more than a second before the print began, is
    // taken as not written by this print.
    if (!info.isFile() || info.size() < 8 || info.lastModified() < started.addSecs(-1) || !f.open(QIODevice::ReadOnly))
        return false;
    // Only the last 64 bytes are read, since the PDF end marker is written last and its presence
    // means the file was finished.
    f.seek(qMax<qint64>(0, info.size() - 64));
    return f.readAll().contains("%%EOF");
}

QList<Intent> openIntents(EmbeddedConnection& db)
{
    const Recordset r = db.query(QStringLiteral(
        "SELECT p.CardPrintID, p.HospNum, p.LedgerValues, p.UserID, p.EmployeeCode, p.Workstation, p.ProcessID, "
        "p.OutputFile, p.Started, p.State, l.CardPrintID IS NOT NULL FROM main.tbCardPrints p "
        "LEFT JOIN inventory.tbCardPrintLedger l ON l.CardPrintID = p.CardPrintID "
        "WHERE p.State = 'printing' OR (p.State = 'printed' AND l.CardPrintID IS NULL) ORDER BY p.CardPrintID"));
    QList<Intent> out;
    for (const QVariantList& row : r.rows()) {
        Intent i;
        i.id = row[0].toLongLong();
        i.hospNum = row[1].toString();
        i.values = row[2].toString().split(kSeparator);
        i.clerk = { row[3].toString(), row[4].toString(), row[5].toString() };
        i.pid = row[6].toLongLong();
        i.outputFile = row[7].toString();
        i.started = row[8].toString();
        i.state = row[9].toString();
        i.linked = row[10].toBool();
        out.append(i);
    }
    return out;
}

} // namespace

qint64 begin(Connection& shared, EmbeddedConnection& db, const QString& hospNum, const QStringList& ledgerValues,
    const Clerk& clerk, const QString& outputFile)
{
    // BEGIN IMMEDIATE takes the write locks of both files: a ledger another writer holds stops
    // the print here, before anything comes out.
    TransactionGuard tx(shared);
    ensureTables(db);
    db.exec(QStringLiteral("INSERT INTO main.tbCardPrints (HospNum, LedgerValues, UserID, EmployeeCode, Workstation, "
                           "ProcessID, OutputFile, Started, State) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, kn_now(), "
                           "'printing')"),
        { hospNum, ledgerValues.join(kSeparator), clerk.userId, clerk.employeeCode, clerk.workstation,
            qint64(::getpid()), outputFile });
    // Read inside the transaction, before another insert on this connection can change it.
    const qint64 id = db.query(QStringLiteral("SELECT last_insert_rowid()")).field(0).toLongLong();
    tx.commit();
    crash::point("card: intent committed");
    return id;
}

void abandon(EmbeddedConnection& db, qint64 id)
{
    db.exec(QStringLiteral("DELETE FROM main.tbCardPrints WHERE CardPrintID = ?1 AND State = 'printing'"), { id });
}

void complete(
    Connection& shared, EmbeddedConnection& db, qint64 id, const std::function<void()>& postLedger, bool recordPrint)
{
    // The ledger row, its link and the "printed" state commit together or not at all, so link()'s
    // MAX(StockCardID) names the row postLedger() just added.
    TransactionGuard tx(shared);
    postLedger();
    link(db, id);
    if (recordPrint) {
        Intent intent;
        const Recordset r
            = db.query(QStringLiteral("SELECT HospNum, UserID, EmployeeCode, Workstation FROM main.tbCardPrints WHERE "
                                      "CardPrintID = ?1"),
                { id });
        intent.hospNum = r.field(0).toString();
        intent.clerk = { r.field(1).toString(), r.field(2).toString(), r.field(3).toString() };
        // Passes false because the ledger write's own audit row, if any, comes from the shared
        // connection inside postLedger().
        recordPrinted(db, intent, false);
    }
    setState(db, id, QStringLiteral("printed"));
    tx.commit();
    crash::point("card: ledger committed");
}

int settle(EmbeddedConnection& db)
{
    if (!hasTables(db))
        return 0;
    int settled = 0;
    for (const Intent& intent : openIntents(db)) {
        // An intent whose program is still printing is left for a later settle() and is not
        // counted.
        if (intent.state == QLatin1String("printing") && ownerRunning(intent))
            continue;
        // Each intent settles in its own transaction, so a crash midway keeps the ones already
        // done and the rest are picked up next time.
        TransactionGuard tx(db);
        if (intent.state == QLatin1String("printed")) {
            // The main file kept the print, the Inventory file lost its row: the row is written now.
            db.execute(ledgerStatement(intent.values));
            link(db, intent.id);
        } else if (intent.linked) {
            // The Inventory file kept the row, the main file lost the audit rows.
            recordPrinted(db, intent, true);
            setState(db, intent.id, QStringLiteral("printed"));
        } else if (printedToFile(intent)) {
            // Killed after the card was written whole, before anything was recorded.
            db.execute(ledgerStatement(intent.values));
            link(db, intent.id);
            recordPrinted(db, intent, true);
            setState(db, intent.id, QStringLiteral("printed"));
        } else {
            // Neither file nor ledger shows the card: it is recorded as a failed print and kept
            // for untoldNotices() to report.
            recordRow(db, intent.clerk, audit::event::Print,
                QStringLiteral("Patient card (the program stopped while printing; not in the ledger)"), intent.hospNum,
                audit::outcome::Failed);
            setState(db, intent.id, QStringLiteral("not printed"));
        }
        tx.commit();
        crash::point("card: settled");
        ++settled;
    }
    return settled;
}

QList<Notice> untoldNotices(EmbeddedConnection& db)
{
    QList<Notice> out;
    if (!hasTables(db))
        return out;
    // Told = 0 keeps each notice until shown() marks it, so a clerk who closes the program first
    // sees it again next time.
    const Recordset r = db.query(QStringLiteral("SELECT CardPrintID, HospNum, Started, UserID FROM main.tbCardPrints "
                                                "WHERE State = 'not printed' AND Told = 0 ORDER BY CardPrintID"));
    for (const QVariantList& row : r.rows())
        out.append({ row[0].toLongLong(),
            QStringLiteral("The program stopped while the card of patient %1 was being printed (%2, by %3). The card "
                           "is not in the stock-card ledger: if it came out of the printer, destroy it and print the "
                           "card again.")
                .arg(row[1].toString(), row[2].toString().left(16), row[3].toString()) });
    return out;
}

void shown(EmbeddedConnection& db, qint64 id)
{
    db.exec(QStringLiteral("UPDATE main.tbCardPrints SET Told = 1 WHERE CardPrintID = ?1"), { id });
}

} // namespace kinmora::cardprint
