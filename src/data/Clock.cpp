#include "data/Clock.h"

namespace kinmora {

namespace {
QDateTime g_fixed;
}

QDateTime Clock::now()
{
    return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime();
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
