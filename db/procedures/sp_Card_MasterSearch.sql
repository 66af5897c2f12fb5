-- Master patient search: patients whose names begin with the given texts (trimmed, any letter
-- case; an empty text matches every name) and, when a hospital number is given, whose number
-- is that one. Option '1' keeps only patients who already have a card number.
-- At most 1,000 rows, in name order, so that an empty search cannot stall the window.
-- @param LastName = ''
-- @param FirstName = ''
-- @param MiddleName = ''
-- @param HospNum = ''
-- @param Option = '0'
WITH today AS MATERIALIZED (SELECT kn_today() AS d), -- asked once, not once a row
found AS (
    -- By hospital number: one row at most, through the primary key.
    SELECT p.* FROM tbMaster p
    WHERE trim(IFNULL(@HospNum, '')) <> '' AND p.HospNum = trim(@HospNum)
      AND p.LastName >= trim(IFNULL(@LastName, '')) AND p.LastName < trim(IFNULL(@LastName, '')) || char(1114111)
      AND p.FirstName >= trim(IFNULL(@FirstName, '')) AND p.FirstName < trim(IFNULL(@FirstName, '')) || char(1114111)
      AND p.MiddleName >= trim(IFNULL(@MiddleName, '')) AND p.MiddleName < trim(IFNULL(@MiddleName, '')) || char(1114111)
    UNION ALL
    -- By names: a range of the name index, walked in name order.
    SELECT p.* FROM tbMaster p
    WHERE trim(IFNULL(@HospNum, '')) = ''
      AND p.LastName >= trim(IFNULL(@LastName, '')) AND p.LastName < trim(IFNULL(@LastName, '')) || char(1114111)
      AND p.FirstName >= trim(IFNULL(@FirstName, '')) AND p.FirstName < trim(IFNULL(@FirstName, '')) || char(1114111)
      AND p.MiddleName >= trim(IFNULL(@MiddleName, '')) AND p.MiddleName < trim(IFNULL(@MiddleName, '')) || char(1114111)
)
SELECT p.LastName, p.FirstName, p.MiddleName, p.HospNum,
       CASE WHEN p.BirthDate IS NULL THEN ''
            ELSE substr(p.BirthDate, 6, 2) || '/' || substr(p.BirthDate, 9, 2) || '/' || substr(p.BirthDate, 1, 4) END
           AS BirthDate,
       CAST(substr(t.d, 1, 4) AS INTEGER) - CAST(substr(p.BirthDate, 1, 4) AS INTEGER)
           - (substr(t.d, 6, 5) < substr(p.BirthDate, 6, 5)) AS Age,
       substr(CASE WHEN IFNULL(p.HouseStreet, '') <> '' THEN ', ' || p.HouseStreet ELSE '' END
           || CASE WHEN IFNULL(p.Barangay, '') <> '' THEN ', ' || p.Barangay ELSE '' END
           || CASE WHEN IFNULL(z.Town, '') <> '' THEN ', ' || z.Town ELSE '' END
           || CASE WHEN IFNULL(z.Province, '') <> '' THEN ', ' || z.Province ELSE '' END, 3) AS Address
FROM found p
CROSS JOIN today t
LEFT JOIN tbZipCodes z ON z.ZipCode = p.ZipCode
WHERE trim(IFNULL(@Option, '0')) <> '1' OR IFNULL(p.CardNumber, '') <> ''
ORDER BY p.LastName, p.FirstName, p.MiddleName, p.HospNum
LIMIT 1000;
