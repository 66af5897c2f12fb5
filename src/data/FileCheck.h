#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace kinmora {

// The full check of the hospital database's two files (SQLite's quick_check), run after sign-on on
// read-only handles of its own, in a thread of its own: signing on does not wait for a read of the
// whole file (13 s for ten million patients with a warm cache, minutes with a cold one). Until the
// check has passed, the shared connection holds its writes (EmbeddedConnection::requireWritable);
// once it finds damage, or any statement meets a damaged page, no write is let through again.
class FileCheck
{
public:
    enum class State { NotStarted, Running, Sound, Damaged };
    using Finished = std::function<void(State, const QString& damage)>;

    FileCheck() = default;
    FileCheck(const FileCheck&) = delete;
    FileCheck& operator=(const FileCheck&) = delete;
    // Stops a running check and waits for its thread.
    ~FileCheck();

    // Starts the check of FILE and of its Inventory file (once; later calls do nothing).
    void start(const QString& path);
    State state() const;
    // What the check (or a statement) found: file and problem.
    QString damage() const;
    // Damage met elsewhere (a statement that read a damaged page): no write from now on.
    void markDamaged(const QString& damage);
    // Waits while the check runs, up to `milliseconds`, asking `ask` every 50 ms (false stops the
    // wait). The state at the end.
    State wait(int milliseconds, const std::function<bool()>& ask = {});
    // Called once the check is over (at once, in the caller's thread, when it is over already;
    // otherwise in the check's thread): the window that says so posts to its own thread.
    void whenFinished(Finished finished);
    // Pages of the file being checked read so far, of how many (for a progress line).
    std::pair<qint64, qint64> pagesRead() const { return { m_pagesRead.load(), m_pagesTotal.load() }; }

    // The check itself, on one file, in the caller's thread: "" when it is sound, else what the
    // first problems are. `progress(pagesRead, pagesOfTheFile)` is asked now and then; false stops
    // the check (then "" and `stopped` set).
    // Thorough: SQLite's integrity_check (indexes against their tables too: kinmora-admin check).
    enum class Thorough { No, Yes };
    static QString checkFile(const QString& file, const std::function<bool(qint64 read, qint64 pages)>& progress,
        bool* stopped, Thorough thorough = Thorough::No);

    // For tests: runs in the check's thread before the files are read.
    static void setBeforeCheckHook(std::function<void()> hook);

private:
    void run(const QString& path);
    void finish(State state, const QString& damage);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    State m_state = State::NotStarted;
    QString m_damage;
    Finished m_finished;
    std::atomic<bool> m_stop { false };
    std::atomic<qint64> m_pagesRead { 0 };
    std::atomic<qint64> m_pagesTotal { 0 };
    std::thread m_thread;
};

} // namespace kinmora
