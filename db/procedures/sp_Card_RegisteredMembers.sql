-- The registered members of one category, for the Registered Members window: "A" every member,
-- "P" primary members, "E" extension members, active or not, by name. Membership and status come
-- as words; Registered as mm/dd/yyyy; an extension member carries his primary member's name.
-- @access lookup
-- @param Category
SELECT kn_raise(50142, 'The category ''' || IFNULL(@Category, '') || ''' is not A (all), P (primary) or E (extension).')
WHERE upper(trim(IFNULL(@Category, ''))) NOT IN ('A', 'P', 'E');
SELECT p.LastName, p.FirstName, p.MiddleName, m.HospNum,
       CASE m.MembershipType WHEN 'P' THEN 'Primary' ELSE 'Extension' END AS Membership,
       CASE m.Active WHEN 1 THEN 'Active' ELSE 'Inactive' END AS Status,
       substr(m.Registered, 6, 2) || '/' || substr(m.Registered, 9, 2) || '/' || substr(m.Registered, 1, 4) AS Registered,
       IFNULL(rtrim(pp.LastName || ', ' || pp.FirstName || ' ' || pp.MiddleName), '') AS PrimaryName
FROM tbMembers m
JOIN tbMaster p ON p.HospNum = m.HospNum
LEFT JOIN tbMemberExtension x ON x.HospNum = m.HospNum AND m.MembershipType = 'E'
LEFT JOIN tbMaster pp ON pp.HospNum = x.PrimaryHospNum
WHERE upper(trim(@Category)) = 'A' OR m.MembershipType = upper(trim(@Category))
ORDER BY p.LastName, p.FirstName, p.MiddleName, m.HospNum;
