// libFuzzer target for the statement parser (kinmora-admin exec and PatientClass.ExecuteCommand
// read statement texts with it). Any input must either parse or fail with a DbError; a text that
// parses must render back to a text that parses to the same statement. See README.md.
#include "data/DbError.h"
#include "data/Statement.h"
#include "data/StatementParser.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using kinmora::DbError;
using kinmora::Statement;
using kinmora::StatementParser;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    Statement first;
    try {
        first = StatementParser::parse(text);
    } catch (const DbError&) {
        return 0;
    }
    if (first.isNull())
        return 0;
    const QString rendered = first.toText();
    Statement second;
    try {
        second = StatementParser::parse(rendered);
    } catch (const DbError&) {
        std::abort(); // the renderer wrote a text its own parser refuses
    }
    if (second.values() != first.values() || second.name() != first.name() || second.toText() != rendered)
        std::abort(); // the round trip changed the statement
    return 0;
}
