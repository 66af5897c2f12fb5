#include "data/FileCheck.h"

#include "data/EmbeddedStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <sys/syscall.h>
#include <unistd.h>

namespace kinmora {

namespace {

std::mutex g_hookMutex;
std::function<void()> g_beforeCheckHook;

// Bytes a thread has read from files so far (its rchar): how far a check is, whether the pages
// come from the disk or the operating system's cache. SQLite's own progress handler is not called
// while it walks a file's trees, which is most of a check.
qint64 bytesReadBy(pid_t thread)
{
    // Read with the C library: Qt takes the file's size (0 for these) for its length.
    const QByteArray path = QStringLiteral("/proc/self/task/%1/io").arg(thread).toLatin1();
    FILE* io = std::fopen(path.constData(), "r");
    if (!io)
        return 0;
    char line[128];
    long long bytes = 0;
    while (std::fgets(line, sizeof line, io)) {
        if (std::sscanf(line, "rchar: %lld", &bytes) == 1)
            break;
    }
    std::fclose(io);
    return bytes;
}

} // namespace

FileCheck::~FileCheck()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void FileCheck::setBeforeCheckHook(std::function<void()> hook)
{
    const std::lock_guard lock(g_hookMutex);
    g_beforeCheckHook = std::move(hook);
}

void FileCheck::start(const QString& path)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_state != State::NotStarted)
            return;
        m_state = State::Running;
    }
    m_thread = std::thread([this, path] { run(path); });
}

FileCheck::State FileCheck::state() const
{
    const std::lock_guard lock(m_mutex);
    return m_state;
}

QString FileCheck::damage() const
{
    const std::lock_guard lock(m_mutex);
    return m_damage;
}

void FileCheck::markDamaged(const QString& damage)
{
    finish(State::Damaged, damage);
}

FileCheck::State FileCheck::wait(int milliseconds, const std::function<bool()>& ask)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, milliseconds));
    std::unique_lock lock(m_mutex);
    while (m_state == State::Running && std::chrono::steady_clock::now() < until) {
        m_changed.wait_for(lock, std::chrono::milliseconds(50));
        if (m_state != State::Running || !ask)
            continue;
        lock.unlock();
        const bool goOn = ask();
        lock.lock();
        if (!goOn)
            break;
    }
    return m_state;
}

void FileCheck::whenFinished(Finished finished)
{
    std::unique_lock lock(m_mutex);
    if (m_state == State::Sound || m_state == State::Damaged) {
        const State state = m_state;
        const QString damage = m_damage;
        lock.unlock();
        if (finished)
            finished(state, damage);
        return;
    }
    m_finished = std::move(finished);
}

void FileCheck::finish(State state, const QString& damage)
{
    Finished finished;
    {
        const std::lock_guard lock(m_mutex);
        // Damage, once found, stays found; a sound check does not undo what a statement met.
        if (m_state == State::Damaged || m_state == state)
            return;
        m_state = state;
        m_damage = damage;
        finished = std::move(m_finished);
        m_finished = {};
    }
    m_changed.notify_all();
    if (finished)
        finished(state, damage);
}

QString FileCheck::checkFile(const QString& file, const std::function<bool(qint64 read, qint64 pages)>& progress,
    bool* stopped, Thorough thorough)
{
    if (stopped)
        *stopped = false;
    SqliteDb handle;
    try {
        handle = EmbeddedStorage::openRawHandle(file, SQLITE_OPEN_READONLY);
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    }
    sqlite3* db = handle.get();
    // However long it takes: a whole-file check is never cut short by a statement's time-out.
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    qint64 pages = 0, pageSize = 4096;
    for (qint64* value : { &pages, &pageSize }) {
        sqlite3_stmt* raw = nullptr;
        const char* pragma = value == &pages ? "PRAGMA page_count" : "PRAGMA page_size";
        if (sqlite3_prepare_v2(db, pragma, -1, &raw, nullptr) == SQLITE_OK && sqlite3_step(raw) == SQLITE_ROW)
            *value = sqlite3_column_int64(raw, 0);
        sqlite3_finalize(raw);
    }
    // The check runs in a thread of its own; this one says how far it is and may stop it.
    std::atomic<bool> done { false };
    std::atomic<pid_t> thread { 0 };
    QStringList problems;
    std::thread worker([&] {
        thread = pid_t(::syscall(SYS_gettid));
        sqlite3_stmt* raw = nullptr;
        int rc = sqlite3_prepare_v2(
            db, thorough == Thorough::Yes ? "PRAGMA integrity_check(5)" : "PRAGMA quick_check(5)", -1, &raw, nullptr);
        const SqliteStatement statement(raw);
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
                const QString row = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)));
                if (row != QLatin1String("ok"))
                    problems << row;
            }
        }
        if (rc != SQLITE_DONE && rc != SQLITE_OK && rc != SQLITE_INTERRUPT)
            problems << QString::fromUtf8(sqlite3_errmsg(db));
        done = true;
    });
    bool interrupted = false;
    // A small file is checked in milliseconds: the first looks come soon.
    for (int wait = 2; !done; wait = std::min(100, wait * 2)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        if (done || interrupted || !progress)
            continue;
        const qint64 read = thread ? bytesReadBy(thread) / std::max<qint64>(pageSize, 1) : 0;
        if (!progress(read, pages)) {
            interrupted = true;
            sqlite3_interrupt(db);
        }
    }
    worker.join();
    if (interrupted) {
        if (stopped)
            *stopped = true;
        return {};
    }
    return problems.join(QStringLiteral("; "));
}

void FileCheck::run(const QString& path)
{
    std::function<void()> hook;
    {
        const std::lock_guard lock(g_hookMutex);
        hook = g_beforeCheckHook;
    }
    if (hook)
        hook();
    const QStringList files { path, EmbeddedStorage::inventoryPath(path) };
    for (const QString& file : files) {
        bool stopped = false;
        const QString problem = checkFile(
            file,
            [this](qint64 read, qint64 pages) {
                m_pagesRead = read;
                m_pagesTotal = pages;
                return !m_stop.load();
            },
            &stopped);
        if (stopped)
            return;
        if (!problem.isEmpty()) {
            finish(State::Damaged, QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file), problem));
            return;
        }
    }
    finish(State::Sound, QString());
}

} // namespace kinmora
