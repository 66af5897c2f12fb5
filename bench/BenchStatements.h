#pragma once

// The statements the benchmarks send, made as the windows make them.
#include "data/Statement.h"

#include <QStringList>

namespace kinmora::bench {

// A call of a procedure with text arguments.
inline Statement call(const char* object, const QStringList& values)
{
    Statement s = Statement::call(QString::fromLatin1(object));
    for (const QString& v : values)
        s.text(v);
    return s;
}

} // namespace kinmora::bench
