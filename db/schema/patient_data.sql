-- PATIENT_DATA: the hospital's master patient file and the membership tables.

CREATE TABLE tbHospitalInfo (
    Company        TEXT,
    Address1       TEXT,
    MTSServerName  TEXT,
    AdditionalRate REAL
);

CREATE TABLE tbMaster (
    HospNum    TEXT PRIMARY KEY,
    LastName   TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    FirstName  TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    MiddleName TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    BirthDate  TEXT,             -- yyyy-mm-dd, NULL when unknown
    CardNumber TEXT,             -- NULL until a card is given
    IDNum      TEXT
);

-- The program's users on the embedded database (kinmora-admin user add).
CREATE TABLE tbKinmoraUsers (
    UserID       TEXT PRIMARY KEY COLLATE NOCASE,
    Name         TEXT NOT NULL,
    EmployeeCode TEXT NOT NULL,
    PasswordHash TEXT NOT NULL,
    Created      TEXT NOT NULL
);
