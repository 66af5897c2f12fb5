#pragma once

#include "data/EmbeddedConnection.h"
#include "data/ProcedureCatalog.h"

#include <QString>
#include <functional>
#include <memory>

namespace kinmora {

// Opens and creates the embedded hospital database. What opening involves beyond the connection
// itself lives here, above it: a restore stopped part way is finished, the audit trail's guards
// are put in place, and what a card print killed part way left is settled. The connection knows
// none of them.
class EmbeddedOpener
{
public:
    // Opens an existing database; DbError 50001 when the file is missing or unreadable.
    static std::unique_ptr<EmbeddedConnection> openFile(
        const QString& path, const ProcedureCatalog& catalog = ProcedureCatalog::builtIn());
    // Creates both files with the schema of db/schema, filled by `fill` (the hospital record, the
    // code lists...), under temporary names that become FILE and its Inventory file only once all
    // of it is done: a failure leaves nothing behind. DbError 50001 when either file, or a -wal,
    // -shm or -journal file of theirs, exists already.
    static std::unique_ptr<EmbeddedConnection> createFile(const QString& path,
        const ProcedureCatalog& catalog = ProcedureCatalog::builtIn(),
        const std::function<void(EmbeddedConnection&)>& fill = {});

private:
    static void createInventory(const QString& inventory);
    static void createMain(
        const QString& path, const ProcedureCatalog& catalog, const std::function<void(EmbeddedConnection&)>& fill);
};

} // namespace kinmora
