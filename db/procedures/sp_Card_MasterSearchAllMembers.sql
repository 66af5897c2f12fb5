-- Every member, active or not, matched as sp_Card_MasterSearch matches. Column 6 is the
-- status, "1" active or "0" inactive; column 7 the membership type.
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
       CAST(m.Active AS TEXT) AS Status,
       m.MembershipType
FROM tbMembers m
JOIN tbMaster p ON p.HospNum = m.HospNum
CROSS JOIN today t
WHERE p.LastName >= trim(IFNULL(@LastName, '')) AND p.LastName < trim(IFNULL(@LastName, '')) || char(1114111)
  AND p.FirstName >= trim(IFNULL(@FirstName, '')) AND p.FirstName < trim(IFNULL(@FirstName, '')) || char(1114111)
  AND p.MiddleName >= trim(IFNULL(@MiddleName, '')) AND p.MiddleName < trim(IFNULL(@MiddleName, '')) || char(1114111)
  AND (trim(IFNULL(@HospNum, '')) = '' OR p.HospNum = trim(@HospNum))
ORDER BY p.LastName, p.FirstName, p.MiddleName, p.HospNum
LIMIT 1000;
