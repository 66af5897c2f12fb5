// The program a crash test kills: it runs one restore or one card print on a hospital database,
// with every write SQLite makes (and every place the program marks with crash::point) counted,
// and KINMORA_CRASH_AT=N kills it with SIGKILL at the N-th (see data/CrashPoint.h).
//   crash_child restore DB BACKUP
//   crash_child card DB HOSPNUM PDF
#include "data/AuditTrail.h"
#include "data/AuditedConnection.h"
#include "data/CardPrints.h"
#include "data/CrashPoint.h"
#include "data/DatabaseBackup.h"
#include "data/DbError.h"
#include "data/EmbeddedOpener.h"
#include "data/Statement.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>

using namespace kinmora;

namespace {

// A VFS in front of the default one that marks each write, truncation, sync and deletion as a
// crash point, so a kill can land between any two of SQLite's own writes.
sqlite3_vfs* g_real = nullptr;

// SQLite allocates one block of szOsFile bytes per open file, and that size is set to this struct.
// So base must come first: SQLite hands back a pointer to base, and it is cast back to
// CountedFile. The field real points to a separate file block of the default VFS.
struct CountedFile
{
    sqlite3_file base;
    sqlite3_file* real;
};

// Works only because base sits at offset zero of CountedFile.
sqlite3_file* realOf(sqlite3_file* f)
{
    return reinterpret_cast<CountedFile*>(f)->real;
}

// Closes the wrapped file when the default VFS gave it methods, then frees the block that vOpen
// allocated.
int xClose(sqlite3_file* f)
{
    sqlite3_file* r = realOf(f);
    const int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
    sqlite3_free(r);
    return rc;
}
int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o)
{
    return realOf(f)->pMethods->xRead(realOf(f), b, n, o);
}
// The crash point comes before the call is forwarded, so a kill at this point means this write
// never reaches the file, while every earlier write has.
int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o)
{
    crash::point("sqlite write");
    return realOf(f)->pMethods->xWrite(realOf(f), b, n, o);
}
// Truncation is counted too, so a kill can fall between shrinking a file and the writes around it.
int xTruncate(sqlite3_file* f, sqlite3_int64 s)
{
    crash::point("sqlite truncate");
    return realOf(f)->pMethods->xTruncate(realOf(f), s);
}
// A kill here leaves the writes before it issued but this sync not done.
int xSync(sqlite3_file* f, int flags)
{
    crash::point("sqlite sync");
    return realOf(f)->pMethods->xSync(realOf(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* s)
{
    return realOf(f)->pMethods->xFileSize(realOf(f), s);
}
int xLock(sqlite3_file* f, int l)
{
    return realOf(f)->pMethods->xLock(realOf(f), l);
}
int xUnlock(sqlite3_file* f, int l)
{
    return realOf(f)->pMethods->xUnlock(realOf(f), l);
}
int xCheckReservedLock(sqlite3_file* f, int* r)
{
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), r);
}
int xFileControl(sqlite3_file* f, int op, void* a)
{
    return realOf(f)->pMethods->xFileControl(realOf(f), op, a);
}
int xSectorSize(sqlite3_file* f)
{
    return realOf(f)->pMethods->xSectorSize(realOf(f));
}
int xDeviceCharacteristics(sqlite3_file* f)
{
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}
int xShmMap(sqlite3_file* f, int i, int s, int e, void volatile** p)
{
    return realOf(f)->pMethods->xShmMap(realOf(f), i, s, e, p);
}
int xShmLock(sqlite3_file* f, int o, int n, int fl)
{
    return realOf(f)->pMethods->xShmLock(realOf(f), o, n, fl);
}
void xShmBarrier(sqlite3_file* f)
{
    realOf(f)->pMethods->xShmBarrier(realOf(f));
}
int xShmUnmap(sqlite3_file* f, int d)
{
    return realOf(f)->pMethods->xShmUnmap(realOf(f), d);
}

// Version 2 of the methods table: the shared-memory calls are forwarded and the two version 3
// slots stay null, which SQLite does not call at this version.
const sqlite3_io_methods kMethods
    = { 2, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock, xCheckReservedLock, xFileControl,
          xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier, xShmUnmap, nullptr, nullptr };

// Allocates and zeroes a block of the default VFS's file size and opens the real file into it. On
// failure the block is freed and base.pMethods stays null. SQLite then never calls xClose, which
// would free the same block a second time.
int vOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* counted = reinterpret_cast<CountedFile*>(f);
    // Cleared first so a failed open leaves no methods behind.
    counted->base.pMethods = nullptr;
    counted->real = static_cast<sqlite3_file*>(sqlite3_malloc(g_real->szOsFile));
    std::memset(counted->real, 0, size_t(g_real->szOsFile));
    const int rc = g_real->xOpen(g_real, name, counted->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        sqlite3_free(counted->real);
        return rc;
    }
    counted->base.pMethods = &kMethods;
    return rc;
}
// Deleting a file, such as a journal, is marked as a crash point before the default VFS does it.
int vDelete(sqlite3_vfs*, const char* name, int sync)
{
    crash::point("sqlite delete");
    return g_real->xDelete(g_real, name, sync);
}
int vAccess(sqlite3_vfs*, const char* n, int f, int* r)
{
    return g_real->xAccess(g_real, n, f, r);
}
int vFullPathname(sqlite3_vfs*, const char* n, int s, char* o)
{
    return g_real->xFullPathname(g_real, n, s, o);
}
void* vDlOpen(sqlite3_vfs*, const char* n)
{
    return g_real->xDlOpen(g_real, n);
}
void vDlError(sqlite3_vfs*, int n, char* m)
{
    g_real->xDlError(g_real, n, m);
}
void (*vDlSym(sqlite3_vfs*, void* h, const char* s))(void)
{
    return g_real->xDlSym(g_real, h, s);
}
void vDlClose(sqlite3_vfs*, void* h)
{
    g_real->xDlClose(g_real, h);
}
int vRandomness(sqlite3_vfs*, int n, char* o)
{
    return g_real->xRandomness(g_real, n, o);
}
int vSleep(sqlite3_vfs*, int us)
{
    return g_real->xSleep(g_real, us);
}
int vCurrentTime(sqlite3_vfs*, double* t)
{
    return g_real->xCurrentTime(g_real, t);
}
int vGetLastError(sqlite3_vfs*, int n, char* o)
{
    return g_real->xGetLastError(g_real, n, o);
}
int vCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* t)
{
    return g_real->xCurrentTimeInt64(g_real, t);
}

// Copies the default VFS, swaps in the forwarding functions, and registers the copy as the new
// default (second argument 1). Every connection opened afterwards goes through it, so main must
// call this before anything opens the database. The struct is static because SQLite keeps the
// pointer after registration.
void installCountingVfs()
{
    static sqlite3_vfs vfs;
    g_real = sqlite3_vfs_find(nullptr);
    vfs = *g_real;
    // At version 2 the system-call methods copied from the default VFS are ignored.
    vfs.iVersion = 2;
    vfs.szOsFile = int(sizeof(CountedFile));
    vfs.zName = "counted";
    vfs.pAppData = nullptr;
    vfs.xOpen = vOpen;
    vfs.xDelete = vDelete;
    vfs.xAccess = vAccess;
    vfs.xFullPathname = vFullPathname;
    vfs.xDlOpen = vDlOpen;
    vfs.xDlError = vDlError;
    vfs.xDlSym = vDlSym;
    vfs.xDlClose = vDlClose;
    vfs.xRandomness = vRandomness;
    vfs.xSleep = vSleep;
    vfs.xCurrentTime = vCurrentTime;
    vfs.xGetLastError = vGetLastError;
    vfs.xCurrentTimeInt64 = vCurrentTimeInt64;
    sqlite3_vfs_register(&vfs, 1);
}

// Builds 33 values: five fixed ones, then each added value is its own 1-based position. With size
// 5 it appends "6", and so on until "33" makes 33.
QStringList ledgerValues(const QString& hospNum)
{
    QStringList v { QStringLiteral("CS"), hospNum, QStringLiteral("ID-1"), QStringLiteral("422"),
        QStringLiteral("12/13/26") };
    while (v.size() < 33)
        v << QString::number(v.size() + 1);
    return v;
}

// The card "printer": a PDF written in pieces, as a print engine writes its output file.
void printCard(const QString& pdf)
{
    QFile f(pdf);
    if (!f.open(QIODevice::WriteOnly))
        throw DbError(err::ReportOutput, QStringLiteral("cannot write %1").arg(pdf));
    f.write("%PDF-1.4\n");
    // Each of the three pieces is flushed and then marked. A kill after any piece leaves a file
    // with no "%%EOF" line, which is what the test reads as a card that did not come out whole.
    for (int i = 0; i < 3; ++i) {
        f.write(QByteArray(200, 'x') + '\n');
        f.flush();
        crash::point("card: pdf piece written");
    }
    f.write("%%EOF\n");
    f.close();
    // This point falls after the file is closed but before the ledger write is recorded.
    crash::point("card: pdf complete");
}

int card(const QString& path, const QString& hospNum, const QString& pdf)
{
    auto owned = EmbeddedOpener::openFile(path);
    // The raw pointer is taken before ownership moves into shared. It stays valid only while
    // shared lives.
    EmbeddedConnection* db = owned.get();
    const cardprint::Clerk clerk { QStringLiteral("CLERK1"), QStringLiteral("E0417"), audit::workstationName() };
    AuditedConnection shared(std::move(owned), db, { clerk.userId, clerk.employeeCode, clerk.workstation });
    const QStringList values = ledgerValues(hospNum);
    // The print is recorded before the PDF is written, so a kill during printing leaves a record
    // that begin made.
    const qint64 id = cardprint::begin(shared, *db, hospNum, values, clerk, pdf);
    printCard(pdf);
    cardprint::complete(
        shared, *db, id,
        [&] {
            // The ledger write passes the same 33 values as positional text parameters, and runs
            // through shared.
            Statement s = Statement::call(QStringLiteral("Inventory.dbo.Drug_AddStockCard"));
            for (const QString& v : values)
                s.text(v);
            shared.execute(s);
        },
        true);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The VFS is installed right after the application object and before any database is opened.
    QCoreApplication app(argc, argv);
    installCountingVfs();
    const QStringList args = app.arguments();
    try {
        // args[0] is the program path, so the restore form needs 4 arguments and the card form
        // needs 5.
        if (args.size() == 4 && args[1] == QLatin1String("restore")) {
            auto db = EmbeddedOpener::openFile(args[2]);
            backup::restore(*db, args[3]);
            return 0;
        }
        if (args.size() == 5 && args[1] == QLatin1String("card"))
            return card(args[2], args[3], args[4]);
    } catch (const DbError& e) {
        // A DbError exits with 1 and prints its number and description. A wrong command line falls
        // through to the usage text and exits with 2.
        std::fprintf(stderr, "Msg %d: %s\n", e.number(), e.description().toUtf8().constData());
        return 1;
    }
    std::fprintf(stderr, "usage: crash_child restore DB BACKUP | card DB HOSPNUM PDF\n");
    return 2;
}
