-- What the master file knows about a patient, for the application window and the service
-- history viewer. Texts are never NULL; BirthDate is mm/dd/yyyy ('' when unknown).
-- @access view
-- @param HospNum
SELECT p.HospNum, p.LastName, p.FirstName, p.MiddleName,
       CASE WHEN p.BirthDate IS NULL THEN ''
            ELSE substr(p.BirthDate, 6, 2) || '/' || substr(p.BirthDate, 9, 2) || '/' || substr(p.BirthDate, 1, 4) END AS BirthDate,
       IFNULL(p.Gender, '') AS Gender,
       IFNULL(p.HomeTelNum, '') AS HomeTelNum,
       IFNULL(p.HouseStreet, '') AS HouseStreet,
       IFNULL(p.Barangay, '') AS Barangay,
       IFNULL(z.Town, '') AS Town,
       IFNULL(z.Province, '') AS Province,
       IFNULL(p.ZipCode, '') AS ZipCode,
       CASE p.CivilStatus WHEN '0' THEN 'Child' WHEN '1' THEN 'Single' WHEN '2' THEN 'Married'
            WHEN '3' THEN 'Widow' WHEN '4' THEN 'Separated' WHEN '5' THEN 'Divorced'
            ELSE IFNULL(p.CivilStatus, '') END AS CivilStatus,
       IFNULL(p.Occupation, '') AS Occupation,
       IFNULL(p.ReligionCode, '') AS ReligionID,
       IFNULL(r.Religion, '') AS Religion,
       IFNULL(p.NationalityCode, '') AS NationalityID,
       IFNULL(n.Nationality, '') AS Nationality,
       IFNULL(p.Employer, '') AS Employer,
       IFNULL(p.BirthPlace, '') AS BirthPlace,
       IFNULL(p.ContactName, '') AS ContactName,
       IFNULL(p.ContactAddress, '') AS ContactAddress,
       IFNULL(p.ContactTelNum, '') AS ContactTelNum,
       IFNULL(p.ContactRelation, '') AS ContactRelation,
       IFNULL(p.CardNumber, '') AS CardNumber
FROM tbMaster p
LEFT JOIN tbZipCodes z ON z.ZipCode = p.ZipCode
LEFT JOIN tbReligions r ON r.ReligionCode = p.ReligionCode
LEFT JOIN tbNationalities n ON n.NationalityCode = p.NationalityCode
WHERE p.HospNum = @HospNum;
