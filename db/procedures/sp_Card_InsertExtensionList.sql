-- Adds one family member to a primary member's list. The birth date arrives as mm/dd/yyyy or
-- "/  /" for none. Note the order of the last three arguments: age, gender, relationship.
-- @access write
-- @param HospNum
-- @param LastName
-- @param FirstName = ''
-- @param MiddleName = ''
-- @param BirthDate = ''
-- @param Address = ''
-- @param Age = ''
-- @param Gender = ''
-- @param Relationship = ''
SELECT kn_raise(50111, 'The birth date ''' || @BirthDate || ''' is not a valid date (mm/dd/yyyy).')
WHERE NOT (trim(replace(IFNULL(@BirthDate, ''), '/', '')) = '') AND IFNULL(date(julianday(CASE WHEN trim(IFNULL(@BirthDate, '')) GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]'
            THEN substr(trim(@BirthDate), 7, 4) || '-' || substr(trim(@BirthDate), 1, 2) || '-' || substr(trim(@BirthDate), 4, 2) END)) = (CASE WHEN trim(IFNULL(@BirthDate, '')) GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]'
            THEN substr(trim(@BirthDate), 7, 4) || '-' || substr(trim(@BirthDate), 1, 2) || '-' || substr(trim(@BirthDate), 4, 2) END), 0) = 0;
INSERT INTO tbMemberFamily (HospNum, LastName, FirstName, MiddleName, BirthDate, Address, Age, Gender, Relationship)
VALUES (trim(@HospNum), trim(IFNULL(@LastName, '')), trim(IFNULL(@FirstName, '')), trim(IFNULL(@MiddleName, '')),
        CASE WHEN trim(IFNULL(@BirthDate, '')) GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]'
            THEN substr(trim(@BirthDate), 7, 4) || '-' || substr(trim(@BirthDate), 1, 2) || '-' || substr(trim(@BirthDate), 4, 2) END,
        trim(IFNULL(@Address, '')), trim(IFNULL(@Age, '')), trim(IFNULL(@Gender, '')), trim(IFNULL(@Relationship, '')));
