-- A primary member's family list, in the order entered: last, first and middle name, birth
-- date (mm/dd/yyyy, '' when none), address, relationship, gender, age.
-- @access lookup
-- @param HospNum
SELECT f.LastName, f.FirstName, f.MiddleName,
       CASE WHEN f.BirthDate IS NULL THEN ''
            ELSE substr(f.BirthDate, 6, 2) || '/' || substr(f.BirthDate, 9, 2) || '/' || substr(f.BirthDate, 1, 4) END
           AS BirthDate,
       f.Address, f.Relationship, f.Gender, f.Age
FROM tbMemberFamily f
WHERE f.HospNum = @HospNum
ORDER BY f.FamilyID;
