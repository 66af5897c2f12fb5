-- Master patient search: patients whose names begin with the given texts and, when a hospital
-- number is given, whose number is that one. Option '1' keeps only patients who already have a
-- card number. At most 1,000 rows, so that an empty search cannot stall the window.
-- Names match as keys (see the end of schema/patient_data.sql): apostrophes and blanks aside,
-- any letter case, each typed text a prefix of the name (O'BRIEN is found as OBRIEN, DELA CRUZ
-- as DELACRUZ); an empty text matches every name. Whichever field is filled first (last, first,
-- middle name) leads the search through its own index, and the rows come in that field's order:
-- last name first, or first name first when no last name was typed, or middle name first.
-- @access lookup
-- @param LastName = ''
-- @param FirstName = ''
-- @param MiddleName = ''
-- @param HospNum = ''
-- @param Option = '0'
-- The ways in exclude one another: one of them gives rows, in the order its index walks (no sort
-- of the rows found), and they are handed on in that order (the found rows are the outer loop).
WITH RECURSIVE today AS MATERIALIZED (SELECT kn_today() AS d), -- asked once, not once a row
-- For a first and a middle name without a last name: each first-name key that begins with the
-- typed text, in order, found by a seek of the index that leads with both names (a few seeks,
-- where walking every patient whose first name begins so took 25 ms on ten million).
firsts(f) AS (
    SELECT f FROM (SELECT min(FirstKey) AS f FROM tbMaster
                   WHERE FirstKey >= replace(replace(IFNULL(@FirstName, ''), '''', ''), ' ', '') AND FirstKey < replace(replace(IFNULL(@FirstName, ''), '''', ''), ' ', '') || char(1114111))
    WHERE trim(IFNULL(@HospNum, '')) = '' AND replace(replace(IFNULL(@LastName, ''), '''', ''), ' ', '') = '' AND replace(replace(IFNULL(@FirstName, ''), '''', ''), ' ', '') <> '' AND replace(replace(IFNULL(@MiddleName, ''), '''', ''), ' ', '') <> ''
    UNION ALL
    SELECT (SELECT min(FirstKey) FROM tbMaster WHERE FirstKey > firsts.f AND FirstKey < replace(replace(IFNULL(@FirstName, ''), '''', ''), ' ', '') || char(1114111))
    FROM firsts WHERE firsts.f IS NOT NULL
),
found AS (
    -- By hospital number: one row at most, through the primary key.
    SELECT p.HospNum, p.LastName, p.FirstName, p.MiddleName, p.BirthDate, p.HouseStreet, p.Barangay, p.ZipCode, p.CardNumber FROM tbMaster p
    WHERE trim(IFNULL(@HospNum, '')) <> '' AND p.HospNum = trim(IFNULL(@HospNum, ''))
      AND p.LastKey >= replace(replace(IFNULL(@LastName, ''), '''', ''), ' ', '') AND p.LastKey < replace(replace(IFNULL(@LastName, ''), '''', ''), ' ', '') || char(1114111)
      AND p.FirstKey >= replace(replace(IFNULL(@FirstName, ''), '''', ''), ' ', '') AND p.FirstKey < replace(replace(IFNULL(@FirstName, ''), '''', ''), ' ', '') || char(1114111)
      AND p.MiddleKey >= replace(replace(IFNULL(@MiddleName, ''), '''', ''), ' ', '') AND p.MiddleKey < replace(replace(IFNULL(@MiddleName, ''), '''', ''), ' ', '') || char(1114111)
          AND (trim(IFNULL(@Option, '0')) <> '1' OR IFNULL(p.CardNumber, '') <> '')
    UNION ALL
    -- By last name (or no name at all): a range of the last-name key index, walked in its order.
    SELECT * FROM (SELECT p.HospNum, p.LastName, p.FirstName, p.MiddleName, p.BirthDate, p.HouseStreet, p.Barangay, p.ZipCode, p.CardNumber
        FROM tbMaster p
        WHERE trim(IFNULL(@HospNum, '')) = ''
          AND (replace(replace(IFNULL(@LastName, ''), '''', ''), ' ', '') <> '' OR (replace(replace(IFNULL(@FirstName, ''), '''', ''), ' ', '') = '' AND replace(replace(IFNULL(@MiddleName, ''), '''', ''), ' ', '') = ''))
          AND p.LastKey >= replace(replace(IFNULL(@LastName, ''), '''', ''), ' ', '') AND p.LastKey < replace(replace(IFNULL(@LastName, ''), '''', ''), ' ', '') || char(1114111)
          AND p.FirstKey >= replace(replace(IFNULL(@FirstName, ''), '''', ''), ' ', '') AND p.FirstKey < replace(replace(IFNULL(@FirstName, ''), '''', ''), ' ', '') || char(1114111)
          AND p.MiddleKey >= replace(replace(IFNULL(@MiddleName, ''), '''', ''), ' ', '') AND p.MiddleKey < replace(replace(IFNULL(@MiddleName, ''), '''', ''), ' ', '') || char(1114111)
          AND (trim(IFNULL(@Option, '0')) <> '1' OR IFNULL(p.CardNumber, '') <> '')
        ORDER BY p.LastKey, p.FirstKey, p.MiddleKey, p.HospNum LIMIT 1000)
    UNION ALL
    -- By first name, no last name nor middle name: the first-name key index, in first then last
    -- name order.
    SELECT * FROM (SELECT p.HospNum, p.LastName, p.FirstName, p.MiddleName, p.BirthDate, p.HouseStreet, p.Barangay, p.ZipCode, p.CardNumber
        FROM tbMaster p
        WHERE trim(IFNULL(@HospNum, '')) = '' AND replace(replace(IFNULL(@LastName, ''), '''', ''), ' ', '') = '' AND replace(replace(IFNULL(@FirstName, ''), '''', ''), ' ', '') <> '' AND replace(replace(IFNULL(@MiddleName, ''), '''', ''), ' ', '') = ''
          AND p.FirstKey >= replace(replace(IFNULL(@FirstName, ''), '''', ''), ' ', '') AND p.FirstKey < replace(replace(IFNULL(@FirstName, ''), '''', ''), ' ', '') || char(1114111)
          AND p.MiddleKey >= replace(replace(IFNULL(@MiddleName, ''), '''', ''), ' ', '') AND p.MiddleKey < replace(replace(IFNULL(@MiddleName, ''), '''', ''), ' ', '') || char(1114111)
          AND (trim(IFNULL(@Option, '0')) <> '1' OR IFNULL(p.CardNumber, '') <> '')
        ORDER BY p.FirstKey, p.LastKey, p.MiddleKey, p.HospNum LIMIT 1000)
    UNION ALL
    -- By first and middle name, no last name: for each first-name key found above, the range of
    -- middle names in the index that leads with both; the rows found are few, and sorted into
    -- first then last name order.
    SELECT * FROM (SELECT p.HospNum, p.LastName, p.FirstName, p.MiddleName, p.BirthDate, p.HouseStreet, p.Barangay, p.ZipCode, p.CardNumber
        FROM tbMaster p INDEXED BY ixMasterFirstMiddleKeys
        WHERE p.FirstKey IN (SELECT f FROM firsts) AND p.MiddleKey >= replace(replace(IFNULL(@MiddleName, ''), '''', ''), ' ', '') AND p.MiddleKey < replace(replace(IFNULL(@MiddleName, ''), '''', ''), ' ', '') || char(1114111)
          AND (trim(IFNULL(@Option, '0')) <> '1' OR IFNULL(p.CardNumber, '') <> '')
        ORDER BY p.FirstKey, p.LastKey, p.MiddleKey, p.HospNum LIMIT 1000)
    UNION ALL
    -- By middle name alone: the middle-name key index, in middle then last name order.
    SELECT * FROM (SELECT p.HospNum, p.LastName, p.FirstName, p.MiddleName, p.BirthDate, p.HouseStreet, p.Barangay, p.ZipCode, p.CardNumber
        FROM tbMaster p
        WHERE trim(IFNULL(@HospNum, '')) = '' AND replace(replace(IFNULL(@LastName, ''), '''', ''), ' ', '') = '' AND replace(replace(IFNULL(@FirstName, ''), '''', ''), ' ', '') = '' AND replace(replace(IFNULL(@MiddleName, ''), '''', ''), ' ', '') <> ''
          AND p.MiddleKey >= replace(replace(IFNULL(@MiddleName, ''), '''', ''), ' ', '') AND p.MiddleKey < replace(replace(IFNULL(@MiddleName, ''), '''', ''), ' ', '') || char(1114111)
          AND (trim(IFNULL(@Option, '0')) <> '1' OR IFNULL(p.CardNumber, '') <> '')
        ORDER BY p.MiddleKey, p.LastKey, p.FirstKey, p.HospNum LIMIT 1000)
)
SELECT f.LastName, f.FirstName, f.MiddleName, f.HospNum,
       CASE WHEN f.BirthDate IS NULL THEN ''
            ELSE substr(f.BirthDate, 6, 2) || '/' || substr(f.BirthDate, 9, 2) || '/' || substr(f.BirthDate, 1, 4) END
           AS BirthDate,
       CAST(substr(t.d, 1, 4) AS INTEGER) - CAST(substr(f.BirthDate, 1, 4) AS INTEGER)
           - (substr(t.d, 6, 5) < substr(f.BirthDate, 6, 5)) AS Age,
       substr(CASE WHEN IFNULL(f.HouseStreet, '') <> '' THEN ', ' || f.HouseStreet ELSE '' END
           || CASE WHEN IFNULL(f.Barangay, '') <> '' THEN ', ' || f.Barangay ELSE '' END
           || CASE WHEN IFNULL(z.Town, '') <> '' THEN ', ' || z.Town ELSE '' END
           || CASE WHEN IFNULL(z.Province, '') <> '' THEN ', ' || z.Province ELSE '' END, 3) AS Address
FROM found f
CROSS JOIN today t
LEFT JOIN tbZipCodes z ON z.ZipCode = f.ZipCode
LIMIT 1000;
