#pragma once

namespace kinmora {

// Follows the background check of the embedded database that sign-on started: once it has
// passed, the writes kept for it (the sign-on's audit row) go in; when it finds damage, the clerk
// is told at once that nothing more is saved (writes are refused from that moment). Nothing to
// follow on SQL Server or before sign-on.
void followFileCheck();

} // namespace kinmora
