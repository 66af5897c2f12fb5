#pragma once

#include <memory>
#include <sqlite3.h>
#include <vector>

namespace kinmora {

// SQLite handles and prepared statements owned like any other object: closed and finalized
// when their owner goes, on every path.
struct SqliteCloser
{
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct SqliteFinalizer
{
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using SqliteDb = std::unique_ptr<sqlite3, SqliteCloser>;
using SqliteStatement = std::unique_ptr<sqlite3_stmt, SqliteFinalizer>;
using SqliteStatements = std::vector<SqliteStatement>;

} // namespace kinmora
