-- The rows of the member lists (rptRegisteredMembers.rpt): members of one kind ("P" primary,
-- "E" extension) that are active ("1") or inactive ("0"), by name. Heading is the report's
-- title line (the report prints its parameter; the procedure takes it and leaves it). Extension
-- members carry their primary member's number and name. Ages are whole years as of today,
-- worked out here rather than by kn_age, which costs more than the rest of the row on long lists.
-- @access lookup
-- @param MemberType
-- @param Active
-- @param Heading = ''
SELECT kn_raise(50140, 'The membership kind ''' || IFNULL(@MemberType, '') || ''' is not P or E.')
WHERE upper(trim(IFNULL(@MemberType, ''))) NOT IN ('P', 'E');
SELECT kn_raise(50141, 'The active flag ''' || IFNULL(@Active, '') || ''' is not 1 (active) or 0 (inactive).')
WHERE trim(IFNULL(@Active, '')) NOT IN ('0', '1');
WITH today(day) AS MATERIALIZED (SELECT kn_today())
SELECT m.HospNum AS HospNum,
       IFNULL(p.CardNumber, '') AS CardNumber,
       rtrim(p.LastName || ', ' || p.FirstName || ' ' || p.MiddleName) AS PatientName,
       IFNULL(p.Gender, '') AS Gender,
       p.BirthDate AS BirthDate,
       CASE WHEN p.BirthDate GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*'
            THEN CAST(substr(t.day, 1, 4) AS INTEGER) - CAST(substr(p.BirthDate, 1, 4) AS INTEGER)
                 - (substr(t.day, 6, 5) < substr(p.BirthDate, 6, 5)) END AS Age,
       substr(CASE WHEN IFNULL(p.HouseStreet, '') <> '' THEN ', ' || p.HouseStreet ELSE '' END
           || CASE WHEN IFNULL(p.Barangay, '') <> '' THEN ', ' || p.Barangay ELSE '' END
           || CASE WHEN IFNULL(z.Town, '') <> '' THEN ', ' || z.Town ELSE '' END
           || CASE WHEN IFNULL(z.Province, '') <> '' THEN ', ' || z.Province ELSE '' END, 3) AS Address,
       substr(m.Registered, 1, 10) AS Registered,
       IFNULL(x.PrimaryHospNum, '') AS PrimaryHospNum,
       IFNULL(rtrim(pp.LastName || ', ' || pp.FirstName || ' ' || pp.MiddleName), '') AS PrimaryName
FROM today t, tbMembers m
JOIN tbMaster p ON p.HospNum = m.HospNum
LEFT JOIN tbZipCodes z ON z.ZipCode = p.ZipCode
LEFT JOIN tbMemberExtension x ON x.HospNum = m.HospNum AND m.MembershipType = 'E'
LEFT JOIN tbMaster pp ON pp.HospNum = x.PrimaryHospNum
WHERE m.MembershipType = upper(trim(@MemberType))
  AND m.Active = CAST(trim(@Active) AS INTEGER)
ORDER BY p.LastName, p.FirstName, p.MiddleName, m.HospNum;
