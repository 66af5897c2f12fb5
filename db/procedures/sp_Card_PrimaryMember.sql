-- The primary member's name; no row when the number is not a primary member's.
-- @access lookup
-- @param HospNum
SELECT rtrim(p.LastName || ', ' || p.FirstName || ' ' || p.MiddleName) AS PrimaryName, p.HospNum AS HospNum
FROM tbMembers m JOIN tbMaster p ON p.HospNum = m.HospNum
WHERE m.HospNum = @HospNum AND m.MembershipType = 'P';
