-- PATIENT_DATA: the hospital's master patient file, its code lists, the service history the
-- front desk shows, and the membership tables. Dates are yyyy-mm-dd texts (NULL when unknown),
-- time stamps yyyy-mm-dd hh:mm:ss. Names compare without regard to letter case (NOCASE), as
-- on the hospital's server.

CREATE TABLE tbHospitalInfo (
    Company        TEXT,
    Address1       TEXT,
    MTSServerName  TEXT,
    AdditionalRate REAL
);

-- The last value of each number series (HospNum). Bumped inside the writer's transaction, so
-- two registrations never get the same number.
CREATE TABLE tbSequences (
    Name      TEXT PRIMARY KEY,
    LastValue INTEGER NOT NULL
);
INSERT INTO tbSequences (Name, LastValue) VALUES ('HospNum', 1000000);

-- Code lists, read whole by the code look-up ("Select * From PATIENT_DATA..tbZipCodes").
CREATE TABLE tbZipCodes (
    ZipCode  TEXT PRIMARY KEY,
    Town     TEXT NOT NULL DEFAULT '',
    Province TEXT NOT NULL DEFAULT ''
);
CREATE TABLE tbReligions (
    ReligionCode TEXT PRIMARY KEY,
    Religion     TEXT NOT NULL DEFAULT ''
);
CREATE TABLE tbNationalities (
    NationalityCode TEXT PRIMARY KEY,
    Nationality     TEXT NOT NULL DEFAULT ''
);
CREATE TABLE tbCompanies (
    AccountNumber TEXT PRIMARY KEY,
    CompanyName   TEXT NOT NULL DEFAULT ''
);

-- The master patient file.
CREATE TABLE tbMaster (
    HospNum         TEXT PRIMARY KEY,
    LastName        TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    FirstName       TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    MiddleName      TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    BirthDate       TEXT,             -- yyyy-mm-dd, NULL when unknown
    CardNumber      TEXT,             -- NULL until a card is given
    IDNum           TEXT,             -- the patient's ID number (fn_GetIDNum)
    Gender          TEXT,             -- M or F
    CivilStatus     TEXT,             -- 0 child, 1 single, 2 married, 3 widow, 4 separated, 5 divorced
    HouseStreet     TEXT,
    Barangay        TEXT,
    ZipCode         TEXT,             -- town and province come from tbZipCodes
    HomeTelNum      TEXT,
    Occupation      TEXT,
    Employer        TEXT,
    BirthPlace      TEXT,
    NationalityCode TEXT,
    ReligionCode    TEXT,
    Age             TEXT,             -- as typed at registration; ages shown are computed from BirthDate
    ContactName     TEXT,
    ContactAddress  TEXT,
    ContactTelNum   TEXT,
    ContactRelation TEXT,
    Registered      TEXT              -- when the patient was registered
);
-- Name searches (prefix ranges) and the duplicate check use the first index. It covers every
-- column the master search shows, so a search of a thousand rows reads the index alone instead
-- of a thousand scattered table pages. The surname check looks at last and middle names.
CREATE INDEX ixMasterNames ON tbMaster (LastName, FirstName, MiddleName, HospNum, BirthDate, CardNumber,
                                        HouseStreet, Barangay, ZipCode);
CREATE INDEX ixMasterMiddleName ON tbMaster (MiddleName);

-- ---- Near-duplicate check of the registration (sp_Card_SearchNearDuplicates) ----
-- How the last and first names sound (kn_sound_key), kept by the database itself: generated
-- columns, computed whatever writes the row, and indexed with the birth date so that the check
-- reads a few index entries even on a million patients.
ALTER TABLE tbMaster ADD COLUMN LastNameSound TEXT GENERATED ALWAYS AS (kn_sound_key(LastName)) VIRTUAL;
ALTER TABLE tbMaster ADD COLUMN FirstNameSound TEXT GENERATED ALWAYS AS (kn_sound_key(FirstName)) VIRTUAL;
CREATE INDEX ixMasterNameSounds ON tbMaster (LastNameSound, FirstNameSound, BirthDate);
-- ---- end of the near-duplicate check ----

-- In-patient confinements.
CREATE TABLE tbAdmissions (
    AdmissionNum  TEXT PRIMARY KEY,
    HospNum       TEXT NOT NULL,
    AdmissionDate TEXT NOT NULL,       -- yyyy-mm-dd
    DischargeDate TEXT,
    Complaint     TEXT NOT NULL DEFAULT '',
    Doctors       TEXT NOT NULL DEFAULT ''
);
CREATE INDEX ixAdmissionsPatient ON tbAdmissions (HospNum, AdmissionDate);

-- Outpatient examinations and items charged.
CREATE TABLE tbOutPatientCharges (
    ChargeID     INTEGER PRIMARY KEY,
    HospNum      TEXT NOT NULL,
    AdmissionNum TEXT NOT NULL,        -- the outpatient visit number
    ChargeDate   TEXT NOT NULL,        -- yyyy-mm-dd
    Item         TEXT NOT NULL DEFAULT '',
    Amount       REAL NOT NULL DEFAULT 0
);
CREATE INDEX ixOutPatientPatient ON tbOutPatientCharges (HospNum, ChargeDate);

-- Members: one row per member, primary (P) or extension (E).
CREATE TABLE tbMembers (
    HospNum               TEXT PRIMARY KEY,
    MembershipType        TEXT NOT NULL CHECK (MembershipType IN ('P', 'E')),
    Active                INTEGER NOT NULL DEFAULT 1 CHECK (Active IN (0, 1)),
    CellNum               TEXT NOT NULL DEFAULT '',
    EmailAddr             TEXT NOT NULL DEFAULT '',
    EducAttain            TEXT NOT NULL DEFAULT '',  -- list position plus one
    MonthlyIncome         TEXT NOT NULL DEFAULT '',
    HealthCare            TEXT NOT NULL DEFAULT '',  -- 1 to 5
    CompanyID             TEXT NOT NULL DEFAULT '',  -- account number in tbCompanies
    CoverageThirdParty    TEXT NOT NULL DEFAULT '',  -- 0 including, 1 excluding dependents
    OtherDoctor           TEXT NOT NULL DEFAULT '',  -- 0 yes, 1 no
    UtilizationOutPatient TEXT NOT NULL DEFAULT '',  -- 1 to 5
    Registered            TEXT NOT NULL,             -- the application's time stamp
    RegisteredBy          TEXT NOT NULL,             -- employee code of the clerk
    Changed               TEXT,
    ChangedBy             TEXT
);
CREATE INDEX ixMembersType ON tbMembers (MembershipType, Active);

CREATE TABLE tbMemberMedicalHistory (
    HospNum          TEXT NOT NULL,
    MedicalHistoryID INTEGER NOT NULL,     -- 1 to 7
    Others           TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (HospNum, MedicalHistoryID)
);

CREATE TABLE tbMemberReasons (
    HospNum  TEXT NOT NULL,
    ReasonID INTEGER NOT NULL,             -- 1 to 13
    Others   TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (HospNum, ReasonID)
);

-- A primary member's family list, in the order the clerk entered it.
CREATE TABLE tbMemberFamily (
    FamilyID     INTEGER PRIMARY KEY,
    HospNum      TEXT NOT NULL,           -- the primary member
    LastName     TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    FirstName    TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    MiddleName   TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    BirthDate    TEXT,                    -- yyyy-mm-dd, NULL when none was given
    Address      TEXT NOT NULL DEFAULT '',
    Age          TEXT NOT NULL DEFAULT '',
    Gender       TEXT NOT NULL DEFAULT '',
    Relationship TEXT NOT NULL DEFAULT ''
);
CREATE INDEX ixMemberFamily ON tbMemberFamily (HospNum);

-- The member's work address.
CREATE TABLE tbMemberCompany (
    HospNum  TEXT PRIMARY KEY,
    TelNum   TEXT NOT NULL DEFAULT '',
    Street   TEXT NOT NULL DEFAULT '',
    Barangay TEXT NOT NULL DEFAULT '',
    Fax      TEXT NOT NULL DEFAULT '',
    ZipCode  TEXT NOT NULL DEFAULT ''
);

-- The link of an extension member to his primary member. An upgrade ends it (Active 0).
CREATE TABLE tbMemberExtension (
    HospNum        TEXT PRIMARY KEY,      -- the extension member
    PrimaryHospNum TEXT NOT NULL,
    Active         INTEGER NOT NULL DEFAULT 1,
    Linked         TEXT NOT NULL,
    Ended          TEXT
);
CREATE INDEX ixMemberExtensionPrimary ON tbMemberExtension (PrimaryHospNum);

-- One row per saved application: the card details of that moment.
CREATE TABLE tbCardDetails (
    CardDetailID INTEGER PRIMARY KEY,
    HospNum      TEXT NOT NULL,
    CardNumber   TEXT,
    Recorded     TEXT NOT NULL
);
CREATE INDEX ixCardDetails ON tbCardDetails (HospNum);

-- The list the "All Qualified Patient" report prints, refreshed by sp_Card_InsertAllQualified.
CREATE TABLE tbAllQualified (
    HospNum            TEXT PRIMARY KEY,
    LastName           TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    FirstName          TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    MiddleName         TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    BirthDate          TEXT,
    Address            TEXT NOT NULL DEFAULT '',
    Confinements       INTEGER NOT NULL DEFAULT 0,
    OutPatientServices INTEGER NOT NULL DEFAULT 0,
    Refreshed          TEXT NOT NULL
);

-- The program's users on the embedded database (kinmora-admin user add).
CREATE TABLE tbKinmoraUsers (
    UserID       TEXT PRIMARY KEY COLLATE NOCASE,
    Name         TEXT NOT NULL,
    EmployeeCode TEXT NOT NULL,
    PasswordHash TEXT NOT NULL,
    Created      TEXT NOT NULL
);
