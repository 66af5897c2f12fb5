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
-- The duplicate check and the All Qualified list walk the names as stored. The index covers the
-- columns those read, so a walk reads the index alone. (The name searches use the name keys of
-- the block at the end of this file.)
CREATE INDEX ixMasterNames ON tbMaster (LastName, FirstName, MiddleName, HospNum, BirthDate, CardNumber,
                                        HouseStreet, Barangay, ZipCode);

-- ---- Near-duplicate check of the registration (sp_Card_SearchNearDuplicates) ----
-- BEGIN name sounds. Run on a new file, and once on a file made before them.
-- How the last and first names sound (the program's rules::nameSoundKey), indexed with the birth
-- date so that the check reads a few index entries even on a million patients. Plain columns that
-- the program writes: every connection it opens keeps them with two temporary triggers of its own
-- (EmbeddedConnection::keepNameSounds), so nothing stored in the file calls a function of the
-- program, and the standard sqlite3 shell, a backup tool or a browser can check, dump and write
-- the file. A row written by such a tool has no sounds yet (NULL), and a name changed by one
-- loses them (the trigger below): the program works them out the next time it opens the file.
ALTER TABLE tbMaster ADD COLUMN LastNameSound TEXT;
ALTER TABLE tbMaster ADD COLUMN FirstNameSound TEXT;
UPDATE tbMaster SET LastNameSound = kn_sound_key(LastName), FirstNameSound = kn_sound_key(FirstName);
CREATE INDEX ixMasterNameSounds ON tbMaster (LastNameSound, FirstNameSound, BirthDate);
CREATE TRIGGER trMasterNameSoundsStale AFTER UPDATE OF LastName, FirstName ON tbMaster
WHEN NEW.LastName IS NOT OLD.LastName OR NEW.FirstName IS NOT OLD.FirstName
BEGIN
    UPDATE tbMaster SET LastNameSound = NULL, FirstNameSound = NULL WHERE HospNum = NEW.HospNum;
END;
-- END name sounds.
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

-- The program's users on the embedded database (kinmora-admin user add).
CREATE TABLE tbKinmoraUsers (
    UserID       TEXT PRIMARY KEY COLLATE NOCASE,
    Name         TEXT NOT NULL,
    EmployeeCode TEXT NOT NULL,
    PasswordHash TEXT NOT NULL,
    Created      TEXT NOT NULL
);

-- ---------------------------------------------------------------------------------------------
-- BEGIN name keys and kept lists. Run on a new file, and once on a file made before them (the
-- statements are written to run on either).
--
-- Name keys: the names without apostrophes and blanks. The windows refuse the apostrophe key, so
-- a clerk types O'BRIEN as OBRIEN, and DELA CRUZ is often typed DELACRUZ: the name searches
-- compare these keys, never the names, so both spellings find the patient. The database keeps
-- them: the triggers below set them whenever a name is written, so no writer can forget them.
-- (Plain columns rather than generated ones: an index holding a generated column is never read
-- alone, and the search grid's index must be.) Each search field leads an index: the last name
-- (covering the search grid's columns, the usual search), the first name and the middle name
-- (for a search without a last name).
ALTER TABLE tbMaster ADD COLUMN LastKey TEXT NOT NULL DEFAULT '' COLLATE NOCASE;
ALTER TABLE tbMaster ADD COLUMN FirstKey TEXT NOT NULL DEFAULT '' COLLATE NOCASE;
ALTER TABLE tbMaster ADD COLUMN MiddleKey TEXT NOT NULL DEFAULT '' COLLATE NOCASE;
UPDATE tbMaster SET LastKey = replace(replace(LastName, '''', ''), ' ', ''),
                    FirstKey = replace(replace(FirstName, '''', ''), ' ', ''),
                    MiddleKey = replace(replace(MiddleName, '''', ''), ' ', '');
CREATE TRIGGER trMasterNameKeysInsert AFTER INSERT ON tbMaster
WHEN NEW.LastKey IS NOT replace(replace(NEW.LastName, '''', ''), ' ', '')
  OR NEW.FirstKey IS NOT replace(replace(NEW.FirstName, '''', ''), ' ', '')
  OR NEW.MiddleKey IS NOT replace(replace(NEW.MiddleName, '''', ''), ' ', '')
BEGIN
    UPDATE tbMaster SET LastKey = replace(replace(LastName, '''', ''), ' ', ''),
                    FirstKey = replace(replace(FirstName, '''', ''), ' ', ''),
                        MiddleKey = replace(replace(MiddleName, '''', ''), ' ', '')
    WHERE HospNum = NEW.HospNum;
END;
CREATE TRIGGER trMasterNameKeysUpdate
AFTER UPDATE OF LastName, FirstName, MiddleName, LastKey, FirstKey, MiddleKey ON tbMaster
WHEN NEW.LastKey IS NOT replace(replace(NEW.LastName, '''', ''), ' ', '')
  OR NEW.FirstKey IS NOT replace(replace(NEW.FirstName, '''', ''), ' ', '')
  OR NEW.MiddleKey IS NOT replace(replace(NEW.MiddleName, '''', ''), ' ', '')
BEGIN
    UPDATE tbMaster SET LastKey = replace(replace(LastName, '''', ''), ' ', ''),
                    FirstKey = replace(replace(FirstName, '''', ''), ' ', ''),
                        MiddleKey = replace(replace(MiddleName, '''', ''), ' ', '')
    WHERE HospNum = NEW.HospNum;
END;
DROP INDEX IF EXISTS ixMasterMiddleName;
CREATE INDEX ixMasterNameKeys ON tbMaster (LastKey, FirstKey, MiddleKey, HospNum, LastName, FirstName, MiddleName,
                                           BirthDate, CardNumber, HouseStreet, Barangay, ZipCode);
CREATE INDEX ixMasterFirstKeys ON tbMaster (FirstKey, LastKey, MiddleKey, HospNum);
CREATE INDEX ixMasterMiddleKeys ON tbMaster (MiddleKey, LastKey, FirstKey, HospNum);

-- The All Qualified list: patients who are no members and have at least one confinement or
-- outpatient visit, with the number of each. The database keeps it: every write of an admission,
-- an outpatient charge, a membership or a master-file row counts that patient again (through the
-- view below, whose INSERT is the recount), so the report's refresh only reads it. Names,
-- birth dates and addresses are read from the master file when the report runs.
DROP TABLE IF EXISTS tbAllQualified;
CREATE TABLE tbAllQualified (
    HospNum            TEXT PRIMARY KEY,
    Confinements       INTEGER NOT NULL DEFAULT 0,
    OutPatientServices INTEGER NOT NULL DEFAULT 0, -- outpatient visits (distinct AdmissionNum)
    Refreshed          TEXT NOT NULL               -- when the patient was last counted
) WITHOUT ROWID;

CREATE VIEW vwAllQualifiedRecount AS SELECT HospNum FROM tbAllQualified;
CREATE TRIGGER trAllQualifiedRecount INSTEAD OF INSERT ON vwAllQualifiedRecount
BEGIN
    DELETE FROM tbAllQualified WHERE HospNum = NEW.HospNum;
    INSERT INTO tbAllQualified (HospNum, Confinements, OutPatientServices, Refreshed)
    SELECT NEW.HospNum, c.confinements, c.visits, datetime('now', 'localtime')
    FROM (SELECT (SELECT COUNT(*) FROM tbAdmissions a WHERE a.HospNum = NEW.HospNum) AS confinements,
                 (SELECT COUNT(DISTINCT o.AdmissionNum) FROM tbOutPatientCharges o
                  WHERE o.HospNum = NEW.HospNum) AS visits) c
    WHERE (c.confinements > 0 OR c.visits > 0)
      AND EXISTS (SELECT 1 FROM tbMaster p WHERE p.HospNum = NEW.HospNum)
      AND NOT EXISTS (SELECT 1 FROM tbMembers m WHERE m.HospNum = NEW.HospNum);
END;

CREATE TRIGGER trAdmissionsQualifiedDelete AFTER DELETE ON tbAdmissions
BEGIN INSERT INTO vwAllQualifiedRecount VALUES (OLD.HospNum); END;
CREATE TRIGGER trAdmissionsQualifiedUpdate AFTER UPDATE OF HospNum ON tbAdmissions
BEGIN INSERT INTO vwAllQualifiedRecount VALUES (OLD.HospNum); INSERT INTO vwAllQualifiedRecount VALUES (NEW.HospNum); END;

CREATE TRIGGER trOutPatientQualifiedDelete AFTER DELETE ON tbOutPatientCharges
BEGIN INSERT INTO vwAllQualifiedRecount VALUES (OLD.HospNum); END;
CREATE TRIGGER trOutPatientQualifiedUpdate AFTER UPDATE OF HospNum, AdmissionNum ON tbOutPatientCharges
BEGIN INSERT INTO vwAllQualifiedRecount VALUES (OLD.HospNum); INSERT INTO vwAllQualifiedRecount VALUES (NEW.HospNum); END;

CREATE TRIGGER trMembersQualifiedInsert AFTER INSERT ON tbMembers
BEGIN INSERT INTO vwAllQualifiedRecount VALUES (NEW.HospNum); END;
CREATE TRIGGER trMembersQualifiedDelete AFTER DELETE ON tbMembers
BEGIN INSERT INTO vwAllQualifiedRecount VALUES (OLD.HospNum); END;
CREATE TRIGGER trMembersQualifiedUpdate AFTER UPDATE OF HospNum ON tbMembers
BEGIN INSERT INTO vwAllQualifiedRecount VALUES (OLD.HospNum); INSERT INTO vwAllQualifiedRecount VALUES (NEW.HospNum); END;

CREATE TRIGGER trMasterQualifiedInsert AFTER INSERT ON tbMaster
BEGIN INSERT INTO vwAllQualifiedRecount VALUES (NEW.HospNum); END;
CREATE TRIGGER trMasterQualifiedDelete AFTER DELETE ON tbMaster
BEGIN INSERT INTO vwAllQualifiedRecount VALUES (OLD.HospNum); END;
CREATE TRIGGER trMasterQualifiedUpdate AFTER UPDATE OF HospNum ON tbMaster
BEGIN INSERT INTO vwAllQualifiedRecount VALUES (OLD.HospNum); INSERT INTO vwAllQualifiedRecount VALUES (NEW.HospNum); END;
-- (The triggers of a new admission or charge are in the block "counted visits" below.)
-- END name keys and kept lists.
-- ---------------------------------------------------------------------------------------------

-- ---------------------------------------------------------------------------------------------
-- BEGIN first and middle name keys. Run on a new file, and once on a file made before it.
-- A search by first and middle name without a last name seeks each first name's range of middle
-- names here, instead of walking every patient of that first name.
CREATE INDEX IF NOT EXISTS ixMasterFirstMiddleKeys ON tbMaster (FirstKey, MiddleKey, LastKey, HospNum);
-- END first and middle name keys.

-- BEGIN member name keys. Run on a new file, and once on a file made before them.
--
-- Each member's name keys, copied from the master file and kept by the triggers below, with an
-- index per search field: a search among the members (the status and upgrade windows' lists)
-- walks the members only. Walking the master file's index and keeping the members found reads
-- some thirty patients for every member, which on ten million patients took a tenth of a second.
ALTER TABLE tbMembers ADD COLUMN LastKey TEXT NOT NULL DEFAULT '' COLLATE NOCASE;
ALTER TABLE tbMembers ADD COLUMN FirstKey TEXT NOT NULL DEFAULT '' COLLATE NOCASE;
ALTER TABLE tbMembers ADD COLUMN MiddleKey TEXT NOT NULL DEFAULT '' COLLATE NOCASE;
UPDATE tbMembers SET LastKey = p.LastKey, FirstKey = p.FirstKey, MiddleKey = p.MiddleKey
FROM tbMaster p WHERE p.HospNum = tbMembers.HospNum;
CREATE TRIGGER trMembersNameKeysInsert AFTER INSERT ON tbMembers
BEGIN
    UPDATE tbMembers SET LastKey = p.LastKey, FirstKey = p.FirstKey, MiddleKey = p.MiddleKey
    FROM tbMaster p WHERE p.HospNum = NEW.HospNum AND tbMembers.HospNum = NEW.HospNum;
END;
CREATE TRIGGER trMembersNameKeysUpdate AFTER UPDATE OF HospNum, LastKey, FirstKey, MiddleKey ON tbMembers
WHEN EXISTS (SELECT 1 FROM tbMaster p WHERE p.HospNum = NEW.HospNum
             AND (p.LastKey IS NOT NEW.LastKey OR p.FirstKey IS NOT NEW.FirstKey OR p.MiddleKey IS NOT NEW.MiddleKey))
BEGIN
    UPDATE tbMembers SET LastKey = p.LastKey, FirstKey = p.FirstKey, MiddleKey = p.MiddleKey
    FROM tbMaster p WHERE p.HospNum = NEW.HospNum AND tbMembers.HospNum = NEW.HospNum;
END;
-- A patient's keys change with his names (trMasterNameKeysUpdate), or come with his row.
CREATE TRIGGER trMasterMemberKeysUpdate AFTER UPDATE OF HospNum, LastKey, FirstKey, MiddleKey ON tbMaster
BEGIN
    UPDATE tbMembers SET LastKey = NEW.LastKey, FirstKey = NEW.FirstKey, MiddleKey = NEW.MiddleKey
    WHERE HospNum = NEW.HospNum;
END;
CREATE TRIGGER trMasterMemberKeysInsert AFTER INSERT ON tbMaster
BEGIN
    UPDATE tbMembers SET LastKey = NEW.LastKey, FirstKey = NEW.FirstKey, MiddleKey = NEW.MiddleKey
    WHERE HospNum = NEW.HospNum;
END;
CREATE INDEX ixMembersNameKeys ON tbMembers (LastKey, FirstKey, MiddleKey, HospNum);
CREATE INDEX ixMembersFirstKeys ON tbMembers (FirstKey, LastKey, MiddleKey, HospNum);
CREATE INDEX ixMembersMiddleKeys ON tbMembers (MiddleKey, LastKey, FirstKey, HospNum);
-- END member name keys.
-- ---------------------------------------------------------------------------------------------

-- ---------------------------------------------------------------------------------------------
-- BEGIN counted visits. Run on a new file, and once on a file made before them.
--
-- A new admission or outpatient charge changes the kept All Qualified list by one at most, so it
-- is counted by one: recounting all of the patient's charges on every insert made a day of
-- charges quadratic (4,000 charges of one patient took 9 s). A further charge of a visit already
-- counted changes nothing; a new visit of a listed patient adds one; a patient not yet listed is
-- counted in full, once, when he may be listed (in the master file and no member). The index
-- finds another charge of the same visit.
CREATE INDEX IF NOT EXISTS ixOutPatientVisits ON tbOutPatientCharges (HospNum, AdmissionNum);
DROP TRIGGER IF EXISTS trAdmissionsQualifiedInsert;
CREATE TRIGGER trAdmissionsQualifiedInsert AFTER INSERT ON tbAdmissions
BEGIN
    UPDATE tbAllQualified SET Confinements = Confinements + 1, Refreshed = datetime('now', 'localtime')
    WHERE HospNum = NEW.HospNum;
    INSERT INTO vwAllQualifiedRecount SELECT NEW.HospNum
    WHERE NOT EXISTS (SELECT 1 FROM tbAllQualified q WHERE q.HospNum = NEW.HospNum)
      AND EXISTS (SELECT 1 FROM tbMaster p WHERE p.HospNum = NEW.HospNum)
      AND NOT EXISTS (SELECT 1 FROM tbMembers m WHERE m.HospNum = NEW.HospNum);
END;
DROP TRIGGER IF EXISTS trOutPatientQualifiedInsert;
CREATE TRIGGER trOutPatientQualifiedInsert AFTER INSERT ON tbOutPatientCharges
BEGIN
    UPDATE tbAllQualified SET OutPatientServices = OutPatientServices + 1, Refreshed = datetime('now', 'localtime')
    WHERE HospNum = NEW.HospNum
      AND NOT EXISTS (SELECT 1 FROM tbOutPatientCharges o
                      WHERE o.HospNum = NEW.HospNum AND o.AdmissionNum = NEW.AdmissionNum AND o.ChargeID <> NEW.ChargeID);
    INSERT INTO vwAllQualifiedRecount SELECT NEW.HospNum
    WHERE NOT EXISTS (SELECT 1 FROM tbAllQualified q WHERE q.HospNum = NEW.HospNum)
      AND EXISTS (SELECT 1 FROM tbMaster p WHERE p.HospNum = NEW.HospNum)
      AND NOT EXISTS (SELECT 1 FROM tbMembers m WHERE m.HospNum = NEW.HospNum);
END;
-- END counted visits.
-- ---------------------------------------------------------------------------------------------
