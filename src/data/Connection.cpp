#include "data/Connection.h"

#include "data/StatementParser.h"

namespace kinmora {

void Connection::execute(const QString& text)
{
    execute(StatementParser::parse(text));
}

Recordset Connection::open(const QString& text)
{
    return open(StatementParser::parse(text));
}

} // namespace kinmora
