#pragma once

#include "data/Statement.h"

namespace kinmora {

// Reads one statement text, as the program and kinmora-admin write them, back into a Statement:
// a procedure call ("PATIENT_DATA..name 'a', 1, , 'b''c'") or one of the program's plain
// statements, recognised by its shape. Anything else raises DbError 102 (syntax) before
// anything runs; no text is ever passed on to a database as SQL.
class StatementParser
{
public:
    static Statement parse(const QString& text);
};

} // namespace kinmora
