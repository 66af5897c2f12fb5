-- Qualified extensions of a primary member: patients of the master file who are in his
-- family list (the same names as keys: any letter case, apostrophes and blanks aside; and the
-- same birth date or none on both sides) and are not yet members. The healthcare code is taken for the call's sake.
-- @access lookup
-- @param PrimaryHospNum
-- @param HealthCare = NULL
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
FROM tbMemberFamily f
JOIN tbMaster p ON p.LastKey = replace(replace(f.LastName, '''', ''), ' ', '')
               AND p.FirstKey = replace(replace(f.FirstName, '''', ''), ' ', '')
               AND p.MiddleKey = replace(replace(f.MiddleName, '''', ''), ' ', '')
               AND p.BirthDate IS f.BirthDate
LEFT JOIN tbZipCodes z ON z.ZipCode = p.ZipCode
CROSS JOIN today t
WHERE f.HospNum = trim(@PrimaryHospNum)
  AND p.HospNum <> f.HospNum
  AND NOT EXISTS (SELECT 1 FROM tbMembers m WHERE m.HospNum = p.HospNum)
GROUP BY p.HospNum
ORDER BY p.LastName, p.FirstName, p.MiddleName, p.HospNum;
