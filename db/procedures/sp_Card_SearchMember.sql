-- A member's stored application with his master-file data, work address and primary member.
-- Texts are never NULL; BirthDate is mm/dd/yyyy ('' when unknown); Age in whole years today.
-- LastChanged and LastChangedBy: the last save of the application (its registration when it was
-- never changed), yyyy-mm-dd hh:mm:ss and the clerk's employee code.
-- @access view
-- @param HospNum
SELECT p.HospNum AS HospitalNumber, p.LastName, p.FirstName, p.MiddleName,
       CASE WHEN p.BirthDate IS NULL THEN ''
            ELSE substr(p.BirthDate, 6, 2) || '/' || substr(p.BirthDate, 9, 2) || '/' || substr(p.BirthDate, 1, 4) END AS BirthDate,
       IFNULL(kn_age(p.BirthDate), '') AS Age,
       IFNULL(p.Gender, '') AS Sex,
       CASE p.CivilStatus WHEN '0' THEN 'Child' WHEN '1' THEN 'Single' WHEN '2' THEN 'Married'
            WHEN '3' THEN 'Widow' WHEN '4' THEN 'Separated' WHEN '5' THEN 'Divorced'
            ELSE IFNULL(p.CivilStatus, '') END AS CivilStatus,
       m.CellNum, m.EmailAddr, m.EducAttain, m.MonthlyIncome, m.HealthCare,
       m.CompanyID, IFNULL(c.CompanyName, '') AS ThirdPartyCompany,
       m.CoverageThirdParty, m.OtherDoctor, m.UtilizationOutPatient,
       m.MembershipType, CAST(m.Active AS TEXT) AS Status,
       IFNULL(p.BirthPlace, '') AS BirthPlace,
       IFNULL(p.ReligionCode, '') AS ReligionID,
       IFNULL(r.Religion, '') AS Religion,
       IFNULL(p.HouseStreet, '') AS HomeStreet,
       IFNULL(p.Barangay, '') AS HomeBarangay,
       IFNULL(p.ZipCode, '') AS HomeZipCode,
       IFNULL(z.Town, '') AS HomeTown,
       IFNULL(z.Province, '') AS HomeProvince,
       IFNULL(p.HomeTelNum, '') AS HomeTelNum,
       IFNULL(p.Employer, '') AS Company,
       IFNULL(w.Street, '') AS CompanyStreet,
       IFNULL(w.Barangay, '') AS CompanyBarangay,
       IFNULL(w.ZipCode, '') AS CompanyZipCode,
       IFNULL(wz.Town, '') AS CompanyTown,
       IFNULL(wz.Province, '') AS CompanyProvince,
       IFNULL(w.TelNum, '') AS CompanyTelNum,
       IFNULL(w.Fax, '') AS CompanyFax,
       IFNULL(x.PrimaryHospNum, '') AS PrimaryID,
       IFNULL(rtrim(pp.LastName || ', ' || pp.FirstName || ' ' || pp.MiddleName), '') AS PrimaryName,
       IFNULL(m.Changed, m.Registered) AS LastChanged,
       IFNULL(m.ChangedBy, m.RegisteredBy) AS LastChangedBy
FROM tbMembers m
JOIN tbMaster p ON p.HospNum = m.HospNum
LEFT JOIN tbZipCodes z ON z.ZipCode = p.ZipCode
LEFT JOIN tbReligions r ON r.ReligionCode = p.ReligionCode
LEFT JOIN tbCompanies c ON c.AccountNumber = m.CompanyID
LEFT JOIN tbMemberCompany w ON w.HospNum = m.HospNum
LEFT JOIN tbZipCodes wz ON wz.ZipCode = w.ZipCode
LEFT JOIN tbMemberExtension x ON x.HospNum = m.HospNum AND x.Active = 1
LEFT JOIN tbMaster pp ON pp.HospNum = x.PrimaryHospNum
WHERE m.HospNum = @HospNum;
