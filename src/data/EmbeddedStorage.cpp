#include "data/EmbeddedStorage.h"

#include "data/Clock.h"
#include "data/DbError.h"
#include "data/rules/NameSound.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace kinmora {

namespace {

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// kn_now(): the workstation's date and time, as the server's GetDate() would give it.
// The text is made once a second: procedures that stamp many rows still read the clock once a
// statement, and a stray per-row call costs a clock reading, not a date formatting.
void fnNow(sqlite3_context* ctx, int, sqlite3_value**)
{
    thread_local QDateTime last;
    thread_local QByteArray text;
    const QDateTime now = Clock::now();
    if (text.isEmpty() || now.toSecsSinceEpoch() != last.toSecsSinceEpoch()
        || now.offsetFromUtc() != last.offsetFromUtc()) {
        last = now;
        text = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
    }
    sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// kn_today(): today as yyyy-mm-dd.
void fnToday(sqlite3_context* ctx, int, sqlite3_value**)
{
    const QByteArray s = Clock::today().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
    sqlite3_result_text(ctx, s.constData(), s.size(), SQLITE_TRANSIENT);
}

// kn_age(birth): whole years from a yyyy-mm-dd birth date to today; NULL for no date.
void fnAge(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const QDate birth = text ? QDate::fromString(QString::fromUtf8(text).left(10), Qt::ISODate) : QDate();
    if (!birth.isValid()) {
        sqlite3_result_null(ctx);
        return;
    }
    const QDate today = Clock::today();
    int years = today.year() - birth.year();
    if (today.month() < birth.month() || (today.month() == birth.month() && today.day() < birth.day()))
        --years;
    sqlite3_result_int(ctx, years);
}

// kn_sound_key(name): how a name sounds (rules::nameSoundKey), for the near-duplicate check and
// the indexed columns of tbMaster that keep it.
void fnSoundKey(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const QByteArray s = rules::nameSoundKey(text ? QString::fromUtf8(text) : QString()).toUtf8();
    sqlite3_result_text(ctx, s.constData(), s.size(), SQLITE_TRANSIENT);
}

// kn_dates_close(a, b): 1 when two yyyy-mm-dd birth dates (NULL for unknown) may be one date typed
// twice (rules::birthDatesClose), else 0.
void fnDatesClose(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const auto date = [](sqlite3_value* v) {
        const char* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return text ? QDate::fromString(QString::fromUtf8(text).left(10), Qt::ISODate) : QDate();
    };
    sqlite3_result_int(ctx, rules::birthDatesClose(date(argv[0]), date(argv[1])) ? 1 : 0);
}

// kn_raise(number, message): fails the running procedure with a numbered error, as RAISERROR does.
void fnRaise(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const QByteArray msg = QByteArray(EmbeddedStorage::RaisePrefix) + QByteArray::number(sqlite3_value_int(argv[0]))
        + ':' + QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(argv[1])));
    sqlite3_result_error(ctx, msg.constData(), msg.size());
}

// SQLite's progress handler: stops the running statement when its time is up or when whoever
// watches it (a progress window's Cancel) says so.
int progress(void* self)
{
    StatementWatch& watch = *static_cast<StatementWatch*>(self);
    if (watch.deadline != 0 && nowMs() > watch.deadline)
        return 1;
    if (watch.ask && !watch.ask()) {
        watch.cancelled = true;
        return 1;
    }
    return 0;
}

} // namespace

QString EmbeddedStorage::inventoryPath(const QString& path)
{
    const QFileInfo info(path);
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return info.dir().filePath(
        base + QStringLiteral(".inventory.") + (info.suffix().isEmpty() ? QStringLiteral("db") : info.suffix()));
}

QStringList EmbeddedStorage::databaseFiles(const QString& path)
{
    QStringList files;
    for (const QString& file : { path, inventoryPath(path) })
        for (const QString& suffix :
            { QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal") })
            files << file + suffix;
    return files;
}

SqliteDb EmbeddedStorage::openRawHandle(const QString& path, int flags)
{
    static StatementWatch unwatched;
    return openHandle(path, flags, &unwatched);
}

void EmbeddedStorage::watchHandle(sqlite3* db, StatementWatch* watch)
{
    sqlite3_progress_handler(db, 1000, &progress, watch);
}

SqliteDb EmbeddedStorage::openHandle(const QString& path, int flags, StatementWatch* watch)
{
    sqlite3* raw = nullptr;
    const QByteArray file = path.toUtf8();
    const int rc = sqlite3_open_v2(file.constData(), &raw, flags, nullptr);
    SqliteDb db(raw);
    if (rc != SQLITE_OK) {
        const QString msg = raw ? QString::fromUtf8(sqlite3_errmsg(raw)) : QStringLiteral("out of memory");
        throw DbError(err::DatabaseFile, QStringLiteral("Cannot open the hospital database %1: %2").arg(path, msg));
    }
    sqlite3* h = db.get();
    sqlite3_extended_result_codes(h, 0);
    sqlite3_busy_timeout(h, DefaultBusyTimeoutMs);
    watchHandle(h, watch);
    sqlite3_create_function_v2(h, "kn_now", 0, SQLITE_UTF8, nullptr, &fnNow, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(h, "kn_today", 0, SQLITE_UTF8, nullptr, &fnToday, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(h, "kn_age", 1, SQLITE_UTF8, nullptr, &fnAge, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(h, "kn_raise", 2, SQLITE_UTF8, nullptr, &fnRaise, nullptr, nullptr, nullptr);
    // Pure functions: the connection's own triggers on tbMaster use the first (keepNameSounds).
    const int pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function_v2(h, "kn_sound_key", 1, pure, nullptr, &fnSoundKey, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(h, "kn_dates_close", 2, pure, nullptr, &fnDatesClose, nullptr, nullptr, nullptr);
    return db;
}

} // namespace kinmora
