-- The data printed on the membership card: one row for the patient, none for an unknown number.
-- BirthDate is yyyy-mm-dd (NULL when unknown); name reads LAST, FIRST MIDDLE.
-- @access lookup
-- @param HospNum
SELECT IFNULL(p.ContactTelNum, '') AS ContactTelNum,
       IFNULL(p.ContactName, '') AS ContactName,
       p.BirthDate AS BirthDate,
       IFNULL(p.HomeTelNum, '') AS TelNum,
       substr(CASE WHEN IFNULL(p.HouseStreet, '') <> '' THEN ', ' || p.HouseStreet ELSE '' END
           || CASE WHEN IFNULL(p.Barangay, '') <> '' THEN ', ' || p.Barangay ELSE '' END
           || CASE WHEN IFNULL(z.Town, '') <> '' THEN ', ' || z.Town ELSE '' END
           || CASE WHEN IFNULL(z.Province, '') <> '' THEN ', ' || z.Province ELSE '' END, 3) AS address,
       rtrim(p.LastName || ', ' || p.FirstName || ' ' || p.MiddleName) AS name
FROM tbMaster p
LEFT JOIN tbZipCodes z ON z.ZipCode = p.ZipCode
WHERE p.HospNum = @HospNum;
