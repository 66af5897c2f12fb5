-- The rows of "Primary Members with Registered Extension": one row per extension member, under
-- his primary member, for primary members of the given kind and active flag that have at least
-- one registered (linked, not ended) extension member. Sorted by primary member, so the report
-- groups on PrimaryHospNum. Ages are whole years as of today, from one reading of the date.
-- @access lookup
-- @param MemberType = 'P'
-- @param Active = '1'
-- @param Heading = ''
SELECT kn_raise(50141, 'The active flag ''' || IFNULL(@Active, '') || ''' is not 1 (active) or 0 (inactive).')
WHERE trim(IFNULL(@Active, '')) NOT IN ('0', '1');
WITH today(day) AS MATERIALIZED (SELECT kn_today())
SELECT m.HospNum AS PrimaryHospNum,
       IFNULL(p.CardNumber, '') AS PrimaryCardNumber,
       rtrim(p.LastName || ', ' || p.FirstName || ' ' || p.MiddleName) AS PrimaryName,
       x.HospNum AS HospNum,
       IFNULL(e.CardNumber, '') AS CardNumber,
       rtrim(e.LastName || ', ' || e.FirstName || ' ' || e.MiddleName) AS PatientName,
       IFNULL(e.Gender, '') AS Gender,
       e.BirthDate AS BirthDate,
       CASE WHEN e.BirthDate GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*'
            THEN CAST(substr(t.day, 1, 4) AS INTEGER) - CAST(substr(e.BirthDate, 1, 4) AS INTEGER)
                 - (substr(t.day, 6, 5) < substr(e.BirthDate, 6, 5)) END AS Age,
       CASE WHEN IFNULL(em.Active, 0) = 1 THEN 'Active' ELSE 'Inactive' END AS Status,
       substr(x.Linked, 1, 10) AS Linked,
       IFNULL(@Heading, '') AS Heading
FROM today t, tbMembers m
JOIN tbMaster p ON p.HospNum = m.HospNum
JOIN tbMemberExtension x ON x.PrimaryHospNum = m.HospNum AND x.Active = 1 AND x.Ended IS NULL
JOIN tbMaster e ON e.HospNum = x.HospNum
LEFT JOIN tbMembers em ON em.HospNum = x.HospNum
WHERE m.MembershipType = upper(trim(IFNULL(@MemberType, 'P')))
  AND m.Active = CAST(trim(@Active) AS INTEGER)
ORDER BY p.LastName, p.FirstName, p.MiddleName, m.HospNum, e.LastName, e.FirstName, e.MiddleName, x.HospNum;
