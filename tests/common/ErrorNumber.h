#pragma once

#include "data/DbError.h"

#include <functional>

namespace kinmora::test {

// The number of the DbError that f raises, or 0 when it raises none.
inline int errorNumberOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const DbError& e) {
        return e.number();
    }
    return 0;
}

} // namespace kinmora::test
