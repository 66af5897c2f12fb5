-- Patients who may be the one about to be registered, so the clerk can stop a second record:
-- last and first names that sound the same (kn_sound_key: "DELA CRUZ" / "DELACRUZ", "JON" /
-- "JOHN") with a birth date that may be the same one typed again (kn_dates_close: the same day,
-- day and month swapped, one digit off; no date on both sides), or the same three names with any
-- birth date. At most 50 rows, the closest first: same names, then by name and number.
-- Address is house and street, barangay and town, as one line.
-- @access lookup
-- @param LastName = ''
-- @param FirstName = ''
-- @param MiddleName = ''
-- @param BirthDate = ''
SELECT p.HospNum, p.LastName, p.FirstName, p.MiddleName,
       CASE WHEN p.BirthDate IS NULL THEN ''
            ELSE substr(p.BirthDate, 6, 2) || '/' || substr(p.BirthDate, 9, 2) || '/' || substr(p.BirthDate, 1, 4) END AS BirthDate,
       ltrim(CASE WHEN trim(IFNULL(p.HouseStreet, '')) <> '' THEN trim(p.HouseStreet) ELSE '' END
             || CASE WHEN trim(IFNULL(p.Barangay, '')) <> '' THEN ', ' || trim(p.Barangay) ELSE '' END
             || CASE WHEN trim(IFNULL(z.Town, '')) <> '' THEN ', ' || trim(z.Town) ELSE '' END, ', ') AS Address
FROM (
    SELECT HospNum, 0 AS SameNames FROM tbMaster
    WHERE LastNameSound = kn_sound_key(trim(IFNULL(@LastName, '')))
      AND FirstNameSound = kn_sound_key(trim(IFNULL(@FirstName, '')))
      AND kn_sound_key(trim(IFNULL(@LastName, ''))) <> '' AND kn_sound_key(trim(IFNULL(@FirstName, ''))) <> ''
      AND kn_dates_close(BirthDate, CASE WHEN trim(IFNULL(@BirthDate, '')) GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]'
            THEN substr(trim(@BirthDate), 7, 4) || '-' || substr(trim(@BirthDate), 1, 2) || '-' || substr(trim(@BirthDate), 4, 2) END) = 1
    UNION
    SELECT HospNum, 1 AS SameNames FROM tbMaster
    WHERE LastName = trim(IFNULL(@LastName, '')) AND FirstName = trim(IFNULL(@FirstName, ''))
      AND MiddleName = trim(IFNULL(@MiddleName, ''))
) m
JOIN tbMaster p ON p.HospNum = m.HospNum
LEFT JOIN tbZipCodes z ON z.ZipCode = p.ZipCode
GROUP BY p.HospNum
ORDER BY MAX(m.SameNames) DESC, p.LastName, p.FirstName, p.MiddleName, p.HospNum
LIMIT 50;
