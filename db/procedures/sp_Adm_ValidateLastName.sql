-- A row when the text is a known surname: the last name or the middle name (a mother's
-- surname) of some patient of the master file, compared as name keys (any letter case,
-- apostrophes and blanks aside: OBRIEN is known when O'BRIEN is). No row for an empty text.
-- @access lookup
-- @param LastName = ''
SELECT trim(IFNULL(@LastName, '')) AS LastName
WHERE replace(replace(IFNULL(@LastName, ''), '''', ''), ' ', '') <> ''
  AND (EXISTS (SELECT 1 FROM tbMaster WHERE LastKey = replace(replace(@LastName, '''', ''), ' ', ''))
       OR EXISTS (SELECT 1 FROM tbMaster WHERE MiddleKey = replace(replace(@LastName, '''', ''), ' ', '')));
