#pragma once

#include "data/AuditTrail.h"

#include <QList>

namespace kinmora {

class Connection;

// The audit trail on SQL Server (dbo.tbAuditTrail, db/sqlserver/tbAuditTrail.sql): the same rows
// and the same hash chain as the embedded trail, so one check verifies both. The table takes no
// INSERT, UPDATE or DELETE from the program's logins; rows go in through two procedures:
// sp_Kinmora_AuditNext tells the next row's number, the hash before it, the server's time and who
// and where the session is (SUSER_SNAME(), HOST_NAME()); the program hashes the row as the
// embedded trail does (audit::rowHash) and sp_Kinmora_AuditAdd adds it only when it is still the
// next row of the chain and names this session's login, workstation and a time close to the
// server's own.
namespace odbcaudit {

// Procedure numbers: another workstation's row went in first (the row is asked for again), a row
// that names another login or workstation, a time far from the server's, a hash that is no hash.
constexpr int NotNextRow = 50160;
constexpr int NotThisSession = 50161;
constexpr int TimeFarOff = 50162;
constexpr int NotAHash = 50163;

// Adds one row: its number, previous hash, time, user, employee code (the login) and workstation
// come from the server; event, object, patient, outcome, error number and details from `record`.
// Inside the caller's transaction when one is open. Asks again when another workstation's row
// went in first; DbError when the trail cannot take the row (e.g. 2812 before install.sql ran).
AuditRecord append(Connection& server, AuditRecord record);

// Every row in order of its number (sp_Kinmora_AuditRead).
QList<AuditRecord> read(Connection& server);

// The rows a reader's filter keeps, as the embedded trail's read selects them (the server's
// procedure gives every row; the chain is checked on all of them).
QList<AuditRecord> filtered(const QList<AuditRecord>& rows, const audit::Filter& filter);

// Walks the server's chain as audit::verify walks the embedded one.
audit::Verification verify(Connection& server);

} // namespace odbcaudit
} // namespace kinmora
