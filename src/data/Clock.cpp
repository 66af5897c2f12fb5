#include "data/Clock.h"

namespace kinmora {

namespace {
QDateTime g_fixed;

// The local time's offset from UTC, looked up once a minute: a look-up makes the C library check
// the time-zone file, which a statement stamping half a million rows must not do once per row.
// Offsets change on whole minutes, so the cached one is right for the whole minute.
struct LocalOffset
{
    qint64 minute = -1;
    int seconds = 0;
};
thread_local LocalOffset t_offset;
} // namespace

QDateTime Clock::now()
{
    if (g_fixed.isValid())
        return g_fixed;
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    if (ms / 60000 != t_offset.minute) {
        t_offset.minute = ms / 60000;
        t_offset.seconds = QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc();
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, t_offset.seconds);
}

void Clock::setFixed(const QDateTime& at)
{
    g_fixed = at;
}

void Clock::reset()
{
    g_fixed = QDateTime();
}

} // namespace kinmora
