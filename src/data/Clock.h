#pragma once

#include <QDate>
#include <QDateTime>

namespace kinmora {

// The workstation's clock. Ages, time stamps and "today" all come from here, so tests can fix the date.
class Clock
{
public:
    static QDateTime now();
    static QDate today() { return now().date(); }

    static void setFixed(const QDateTime& at);
    static void reset();
};

} // namespace kinmora
