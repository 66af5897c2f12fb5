/*
 * Turns a stored one-based code into a list position: " 3" in five entries gives 2, while "0", "6"
 * or "x" give -1.
 */
#include "application/ApplicationRecord.h"

namespace kinmora::application {

int listPosition(const QString& code, int entries)
{
    bool ok = false;
    const int value = code.trimmed().toInt(&ok);
    if (!ok || value < 1 || value > entries)
        return -1;
    return value - 1;
}

} // namespace kinmora::application
