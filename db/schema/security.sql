-- Account state, sign-on attempts and the audit trail. Made with every new database and added
-- to an older one the first time the program opens it.

-- What an administrator sets on an account, beside tbKinmoraUsers. A removed account keeps
-- its row there without a password, so its user ID and employee code are never reused.
CREATE TABLE IF NOT EXISTS tbKinmoraUserState (
    UserID   TEXT PRIMARY KEY COLLATE NOCASE,
    IsAdmin  INTEGER NOT NULL DEFAULT 0,
    Disabled INTEGER NOT NULL DEFAULT 0,
    Removed  INTEGER NOT NULL DEFAULT 0
);

-- Failed sign-ons by the user ID typed (known or not): five within fifteen minutes make the
-- ID wait, longer with each further failure.
CREATE TABLE IF NOT EXISTS tbKinmoraSignOnFailures (
    UserID      TEXT PRIMARY KEY COLLATE NOCASE,
    Failures    INTEGER NOT NULL,
    FirstFailed TEXT NOT NULL,
    LastFailed  TEXT NOT NULL,
    LockedUntil TEXT
);

-- The audit trail: one row for each write, print, report run, sign-on and opening of a
-- patient's record. Rows are only ever added; each carries the SHA-256 of its own values and
-- of the row before it, so a row changed or taken out breaks the chain (kinmora-admin audit --verify).
CREATE TABLE IF NOT EXISTS tbAuditTrail (
    AuditID      INTEGER PRIMARY KEY,
    At           TEXT NOT NULL,     -- yyyy-mm-dd hh:mm:ss.zzz, the workstation's clock
    UserID       TEXT NOT NULL,
    EmployeeCode TEXT NOT NULL,
    Workstation  TEXT NOT NULL,
    Event        TEXT NOT NULL,     -- write, read, print, report, signon, signon-failed, account
    Object       TEXT NOT NULL,     -- the procedure, statement, report or account concerned
    HospNum      TEXT NOT NULL,
    Outcome      TEXT NOT NULL,     -- ok, failed, rolled back
    ErrorNumber  INTEGER NOT NULL,  -- 0 when it went through
    PrevHash     TEXT NOT NULL,
    Hash         TEXT NOT NULL,
    Details      TEXT NOT NULL DEFAULT ''  -- the values the statement was given (older rows: '')
);
CREATE INDEX IF NOT EXISTS ixAuditTrailHospNum ON tbAuditTrail (HospNum);
CREATE INDEX IF NOT EXISTS ixAuditTrailUserID ON tbAuditTrail (UserID COLLATE NOCASE);
CREATE INDEX IF NOT EXISTS ixAuditTrailAt ON tbAuditTrail (At);
-- The triggers that keep the trail append-only are put in place (and put back, should they be
-- found missing) by the program when it opens the file: src/data/AuditGuard.cpp.
