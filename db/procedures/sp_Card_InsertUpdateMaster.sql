-- Stores a member's application: inserts the member, or updates his stored application.
-- An update keeps who registered the member and when, and records who changed it and when;
-- the active flag is set only when the member is registered (sp_Card_UpdateStatus changes it).
-- The time stamp arrives as "MM/dd/yyyy hh:mm AM" and is stored as yyyy-mm-dd hh:mm:00.
-- @access write
-- @param HospNum
-- @param CellNum = ''
-- @param EmailAddr = ''
-- @param EducAttain = ''
-- @param MonthlyIncome = ''
-- @param HealthCare = ''
-- @param CompanyID = ''
-- @param CoverageThirdParty = ''
-- @param MembershipType = 'P'
-- @param OtherDoctor = ''
-- @param UtilizationOutPatient = ''
-- @param Active = 1
-- @param TimeStamp = ''
-- @param EmployeeCode = ''
SELECT kn_raise(50122, 'Hospital number ' || IFNULL(@HospNum, '') || ' is not in the master patient file.')
WHERE NOT EXISTS (SELECT 1 FROM tbMaster WHERE HospNum = @HospNum);
SELECT kn_raise(50123, 'The membership type ''' || IFNULL(@MembershipType, '') || ''' is not P or E.')
WHERE IFNULL(@MembershipType, '') NOT IN ('P', 'E');
INSERT INTO tbMembers (HospNum, MembershipType, Active, CellNum, EmailAddr, EducAttain, MonthlyIncome,
                       HealthCare, CompanyID, CoverageThirdParty, OtherDoctor, UtilizationOutPatient,
                       Registered, RegisteredBy)
VALUES (@HospNum, @MembershipType, CASE WHEN CAST(@Active AS INTEGER) = 0 THEN 0 ELSE 1 END,
        IFNULL(@CellNum, ''), IFNULL(@EmailAddr, ''), CAST(IFNULL(@EducAttain, '') AS TEXT),
        CAST(IFNULL(@MonthlyIncome, '') AS TEXT), CAST(IFNULL(@HealthCare, '') AS TEXT),
        trim(IFNULL(@CompanyID, '')), CAST(IFNULL(@CoverageThirdParty, '') AS TEXT),
        CAST(IFNULL(@OtherDoctor, '') AS TEXT), CAST(IFNULL(@UtilizationOutPatient, '') AS TEXT),
        CASE WHEN trim(IFNULL(@TimeStamp, '')) GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9] [0-9][0-9]:[0-9][0-9] [AaPp][Mm]'
             THEN substr(trim(@TimeStamp), 7, 4) || '-' || substr(trim(@TimeStamp), 1, 2) || '-'
                  || substr(trim(@TimeStamp), 4, 2) || ' '
                  || printf('%02d', CAST(substr(trim(@TimeStamp), 12, 2) AS INTEGER) % 12
                                    + CASE WHEN upper(substr(trim(@TimeStamp), 18, 1)) = 'P' THEN 12 ELSE 0 END)
                  || ':' || substr(trim(@TimeStamp), 15, 2) || ':00'
             ELSE kn_now() END,
        IFNULL(@EmployeeCode, ''))
ON CONFLICT (HospNum) DO UPDATE SET
    MembershipType = excluded.MembershipType,
    CellNum = excluded.CellNum,
    EmailAddr = excluded.EmailAddr,
    EducAttain = excluded.EducAttain,
    MonthlyIncome = excluded.MonthlyIncome,
    HealthCare = excluded.HealthCare,
    CompanyID = excluded.CompanyID,
    CoverageThirdParty = excluded.CoverageThirdParty,
    OtherDoctor = excluded.OtherDoctor,
    UtilizationOutPatient = excluded.UtilizationOutPatient,
    Changed = excluded.Registered,
    ChangedBy = excluded.RegisteredBy;
