-- Patients already registered with the same last, first and middle name (trimmed, any letter
-- case) and the same birth date, or with no birth date when none is given ("  /  /    ").
-- @access lookup
-- @param LastName = ''
-- @param FirstName = ''
-- @param MiddleName = ''
-- @param BirthDate = ''
SELECT p.HospNum
FROM tbMaster p
WHERE p.LastName = trim(IFNULL(@LastName, '')) AND p.FirstName = trim(IFNULL(@FirstName, ''))
  AND p.MiddleName = trim(IFNULL(@MiddleName, ''))
  AND p.BirthDate IS (CASE WHEN trim(IFNULL(@BirthDate, '')) GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]'
            THEN substr(trim(@BirthDate), 7, 4) || '-' || substr(trim(@BirthDate), 1, 2) || '-' || substr(trim(@BirthDate), 4, 2) END)
ORDER BY p.HospNum;
