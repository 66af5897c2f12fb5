-- A row when the text is a known surname: the last name or the middle name (a mother's
-- surname) of some patient of the master file, in any letter case. No row for an empty text.
-- @param LastName = ''
SELECT trim(IFNULL(@LastName, '')) AS LastName
WHERE trim(IFNULL(@LastName, '')) <> ''
  AND (EXISTS (SELECT 1 FROM tbMaster WHERE LastName = trim(@LastName))
       OR EXISTS (SELECT 1 FROM tbMaster WHERE MiddleName = trim(@LastName)));
