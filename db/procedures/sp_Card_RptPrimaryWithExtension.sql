-- The rows of "Primary Members with Registered Extension": one row per extension member, under
-- his primary member, for primary members of the given kind and active flag that have at least
-- one registered (linked, not ended) extension member. Sorted by primary member, so the report
-- groups on PrimaryHospNum.
-- @param MemberType = 'P'
-- @param Active = '1'
-- @param Heading = ''
SELECT kn_raise(50141, 'The active flag ''' || IFNULL(@Active, '') || ''' is not 1 (active) or 0 (inactive).')
WHERE trim(IFNULL(@Active, '')) NOT IN ('0', '1');
SELECT m.HospNum AS PrimaryHospNum,
       IFNULL(p.CardNumber, '') AS PrimaryCardNumber,
       rtrim(p.LastName || ', ' || p.FirstName || ' ' || p.MiddleName) AS PrimaryName,
       x.HospNum AS HospNum,
       IFNULL(e.CardNumber, '') AS CardNumber,
       rtrim(e.LastName || ', ' || e.FirstName || ' ' || e.MiddleName) AS PatientName,
       IFNULL(e.Gender, '') AS Gender,
       e.BirthDate AS BirthDate,
       kn_age(e.BirthDate) AS Age,
       CASE WHEN IFNULL(em.Active, 0) = 1 THEN 'Active' ELSE 'Inactive' END AS Status,
       substr(x.Linked, 1, 10) AS Linked,
       IFNULL(@Heading, '') AS Heading
FROM tbMembers m
JOIN tbMaster p ON p.HospNum = m.HospNum
JOIN tbMemberExtension x ON x.PrimaryHospNum = m.HospNum AND x.Active = 1 AND x.Ended IS NULL
JOIN tbMaster e ON e.HospNum = x.HospNum
LEFT JOIN tbMembers em ON em.HospNum = x.HospNum
WHERE m.MembershipType = upper(trim(IFNULL(@MemberType, 'P')))
  AND m.Active = CAST(trim(@Active) AS INTEGER)
ORDER BY p.LastName, p.FirstName, p.MiddleName, m.HospNum, e.LastName, e.FirstName, e.MiddleName, x.HospNum;
