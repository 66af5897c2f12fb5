-- Active extension members, matched as sp_Card_MasterSearch matches (name prefixes, hospital
-- number); the columns of the master search.
-- @param LastName = ''
-- @param FirstName = ''
-- @param MiddleName = ''
-- @param HospNum = ''
WITH today AS MATERIALIZED (SELECT kn_today() AS d) -- asked once, not once a row
SELECT p.LastName, p.FirstName, p.MiddleName, p.HospNum,
       CASE WHEN p.BirthDate IS NULL THEN ''
            ELSE substr(p.BirthDate, 6, 2) || '/' || substr(p.BirthDate, 9, 2) || '/' || substr(p.BirthDate, 1, 4) END AS BirthDate,
       CAST(substr(t.d, 1, 4) AS INTEGER) - CAST(substr(p.BirthDate, 1, 4) AS INTEGER)
           - (substr(t.d, 6, 5) < substr(p.BirthDate, 6, 5)) AS Age,
       substr(CASE WHEN IFNULL(p.HouseStreet, '') <> '' THEN ', ' || p.HouseStreet ELSE '' END
           || CASE WHEN IFNULL(p.Barangay, '') <> '' THEN ', ' || p.Barangay ELSE '' END
           || CASE WHEN IFNULL(z.Town, '') <> '' THEN ', ' || z.Town ELSE '' END
           || CASE WHEN IFNULL(z.Province, '') <> '' THEN ', ' || z.Province ELSE '' END, 3) AS Address
FROM tbMembers m
JOIN tbMaster p ON p.HospNum = m.HospNum
LEFT JOIN tbZipCodes z ON z.ZipCode = p.ZipCode
CROSS JOIN today t
WHERE m.MembershipType = 'E' AND m.Active = 1
  AND p.LastName >= trim(IFNULL(@LastName, '')) AND p.LastName < trim(IFNULL(@LastName, '')) || char(1114111)
  AND p.FirstName >= trim(IFNULL(@FirstName, '')) AND p.FirstName < trim(IFNULL(@FirstName, '')) || char(1114111)
  AND p.MiddleName >= trim(IFNULL(@MiddleName, '')) AND p.MiddleName < trim(IFNULL(@MiddleName, '')) || char(1114111)
  AND (trim(IFNULL(@HospNum, '')) = '' OR p.HospNum = trim(@HospNum))
ORDER BY p.LastName, p.FirstName, p.MiddleName, p.HospNum
LIMIT 1000;
