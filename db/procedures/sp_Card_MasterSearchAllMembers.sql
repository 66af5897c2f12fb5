-- Every member, active or not, matched as sp_Card_MasterSearch matches (name keys, hospital
-- number; at most 1,000 rows, in the order of the field that leads). Column 6 is the status, "1"
-- active or "0" inactive; column 7 the membership type.
-- @access lookup
-- @param LastName = ''
-- @param FirstName = ''
-- @param MiddleName = ''
-- @param HospNum = ''
-- The ways in exclude one another: one of them gives rows, in the order its index walks (no sort
-- of the rows found), and they are handed on in that order (the found rows are the outer loop).
WITH today AS MATERIALIZED (SELECT kn_today() AS d), -- asked once, not once a row
found AS (
    -- By hospital number: one row at most, through the primary key.
    SELECT p.HospNum, p.LastName, p.FirstName, p.MiddleName, p.BirthDate, p.HouseStreet, p.Barangay, p.ZipCode, m.Active, m.MembershipType FROM tbMaster p
        CROSS JOIN tbMembers m ON m.HospNum = p.HospNum
    WHERE trim(IFNULL(@HospNum, '')) <> '' AND p.HospNum = trim(IFNULL(@HospNum, ''))
      AND p.LastKey >= replace(replace(IFNULL(@LastName, ''), '''', ''), ' ', '') AND p.LastKey < replace(replace(IFNULL(@LastName, ''), '''', ''), ' ', '') || char(1114111)
      AND p.FirstKey >= replace(replace(IFNULL(@FirstName, ''), '''', ''), ' ', '') AND p.FirstKey < replace(replace(IFNULL(@FirstName, ''), '''', ''), ' ', '') || char(1114111)
      AND p.MiddleKey >= replace(replace(IFNULL(@MiddleName, ''), '''', ''), ' ', '') AND p.MiddleKey < replace(replace(IFNULL(@MiddleName, ''), '''', ''), ' ', '') || char(1114111)
    UNION ALL
    -- By last name (or no name at all): a range of the members' last-name key index, walked in its order.
    SELECT * FROM (SELECT p.HospNum, p.LastName, p.FirstName, p.MiddleName, p.BirthDate, p.HouseStreet, p.Barangay, p.ZipCode, m.Active, m.MembershipType
        FROM tbMembers m
        CROSS JOIN tbMaster p ON p.HospNum = m.HospNum
        WHERE trim(IFNULL(@HospNum, '')) = ''
          AND (replace(replace(IFNULL(@LastName, ''), '''', ''), ' ', '') <> '' OR (replace(replace(IFNULL(@FirstName, ''), '''', ''), ' ', '') = '' AND replace(replace(IFNULL(@MiddleName, ''), '''', ''), ' ', '') = ''))
          AND m.LastKey >= replace(replace(IFNULL(@LastName, ''), '''', ''), ' ', '') AND m.LastKey < replace(replace(IFNULL(@LastName, ''), '''', ''), ' ', '') || char(1114111)
          AND m.FirstKey >= replace(replace(IFNULL(@FirstName, ''), '''', ''), ' ', '') AND m.FirstKey < replace(replace(IFNULL(@FirstName, ''), '''', ''), ' ', '') || char(1114111)
          AND m.MiddleKey >= replace(replace(IFNULL(@MiddleName, ''), '''', ''), ' ', '') AND m.MiddleKey < replace(replace(IFNULL(@MiddleName, ''), '''', ''), ' ', '') || char(1114111)
        ORDER BY m.LastKey, m.FirstKey, m.MiddleKey, m.HospNum LIMIT 1000)
    UNION ALL
    -- By first name, no last name: the members' first-name key index, in first then last name order.
    SELECT * FROM (SELECT p.HospNum, p.LastName, p.FirstName, p.MiddleName, p.BirthDate, p.HouseStreet, p.Barangay, p.ZipCode, m.Active, m.MembershipType
        FROM tbMembers m
        CROSS JOIN tbMaster p ON p.HospNum = m.HospNum
        WHERE trim(IFNULL(@HospNum, '')) = '' AND replace(replace(IFNULL(@LastName, ''), '''', ''), ' ', '') = '' AND replace(replace(IFNULL(@FirstName, ''), '''', ''), ' ', '') <> ''
          AND m.FirstKey >= replace(replace(IFNULL(@FirstName, ''), '''', ''), ' ', '') AND m.FirstKey < replace(replace(IFNULL(@FirstName, ''), '''', ''), ' ', '') || char(1114111)
          AND m.MiddleKey >= replace(replace(IFNULL(@MiddleName, ''), '''', ''), ' ', '') AND m.MiddleKey < replace(replace(IFNULL(@MiddleName, ''), '''', ''), ' ', '') || char(1114111)
        ORDER BY m.FirstKey, m.LastKey, m.MiddleKey, m.HospNum LIMIT 1000)
    UNION ALL
    -- By middle name alone: the members' middle-name key index, in middle then last name order.
    SELECT * FROM (SELECT p.HospNum, p.LastName, p.FirstName, p.MiddleName, p.BirthDate, p.HouseStreet, p.Barangay, p.ZipCode, m.Active, m.MembershipType
        FROM tbMembers m
        CROSS JOIN tbMaster p ON p.HospNum = m.HospNum
        WHERE trim(IFNULL(@HospNum, '')) = '' AND replace(replace(IFNULL(@LastName, ''), '''', ''), ' ', '') = '' AND replace(replace(IFNULL(@FirstName, ''), '''', ''), ' ', '') = '' AND replace(replace(IFNULL(@MiddleName, ''), '''', ''), ' ', '') <> ''
          AND m.MiddleKey >= replace(replace(IFNULL(@MiddleName, ''), '''', ''), ' ', '') AND m.MiddleKey < replace(replace(IFNULL(@MiddleName, ''), '''', ''), ' ', '') || char(1114111)
        ORDER BY m.MiddleKey, m.LastKey, m.FirstKey, m.HospNum LIMIT 1000)
)
SELECT f.LastName, f.FirstName, f.MiddleName, f.HospNum,
       CASE WHEN f.BirthDate IS NULL THEN ''
            ELSE substr(f.BirthDate, 6, 2) || '/' || substr(f.BirthDate, 9, 2) || '/' || substr(f.BirthDate, 1, 4) END
           AS BirthDate,
       CAST(substr(t.d, 1, 4) AS INTEGER) - CAST(substr(f.BirthDate, 1, 4) AS INTEGER)
           - (substr(t.d, 6, 5) < substr(f.BirthDate, 6, 5)) AS Age,
       CAST(f.Active AS TEXT) AS Status,
       f.MembershipType
FROM found f
CROSS JOIN today t
LIMIT 1000;
