-- Registers a new patient under the next hospital number and returns that number (HospNum).
-- The number comes from tbSequences, bumped inside this call's write transaction, so
-- concurrent registrations get distinct numbers. The first argument is not used (the window
-- sends an empty text). Names and codes are stored trimmed; the birth date as yyyy-mm-dd.
-- @access write
-- @param HospNum = ''
-- @param LastName
-- @param FirstName
-- @param MiddleName = ''
-- @param HouseStreet = ''
-- @param Barangay = ''
-- @param ZipCode = ''
-- @param Gender = 'M'
-- @param BirthDate = ''
-- @param CivilStatus = ''
-- @param Occupation = ''
-- @param Age = ''
-- @param TelNum = ''
-- @param BirthPlace = ''
-- @param NationalityCode = ''
-- @param ReligionCode = ''
-- @param ContactName = ''
-- @param ContactAddress = ''
-- @param ContactTelNum = ''
-- @param ContactRelation = ''
SELECT kn_raise(50110, 'The last name and the first name of the patient are required.')
WHERE trim(IFNULL(@LastName, '')) = '' OR trim(IFNULL(@FirstName, '')) = '';
SELECT kn_raise(50111, 'The birth date ''' || @BirthDate || ''' is not a valid date (mm/dd/yyyy).')
WHERE NOT (trim(replace(IFNULL(@BirthDate, ''), '/', '')) = '') AND IFNULL(date(julianday(CASE WHEN trim(IFNULL(@BirthDate, '')) GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]'
            THEN substr(trim(@BirthDate), 7, 4) || '-' || substr(trim(@BirthDate), 1, 2) || '-' || substr(trim(@BirthDate), 4, 2) END)) = (CASE WHEN trim(IFNULL(@BirthDate, '')) GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]'
            THEN substr(trim(@BirthDate), 7, 4) || '-' || substr(trim(@BirthDate), 1, 2) || '-' || substr(trim(@BirthDate), 4, 2) END), 0) = 0;
UPDATE tbSequences SET LastValue = LastValue + 1 WHERE Name = 'HospNum';
INSERT INTO tbMaster (HospNum, LastName, FirstName, MiddleName, BirthDate, Gender, CivilStatus,
                      HouseStreet, Barangay, ZipCode, HomeTelNum, Occupation, BirthPlace,
                      NationalityCode, ReligionCode, Age, ContactName, ContactAddress,
                      ContactTelNum, ContactRelation, Registered)
SELECT CAST(s.LastValue AS TEXT), trim(@LastName), trim(@FirstName), trim(IFNULL(@MiddleName, '')),
       CASE WHEN trim(IFNULL(@BirthDate, '')) GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]'
            THEN substr(trim(@BirthDate), 7, 4) || '-' || substr(trim(@BirthDate), 1, 2) || '-' || substr(trim(@BirthDate), 4, 2) END,
       CASE WHEN upper(trim(IFNULL(@Gender, ''))) = 'F' THEN 'F' ELSE 'M' END,
       trim(IFNULL(@CivilStatus, '')), trim(IFNULL(@HouseStreet, '')), trim(IFNULL(@Barangay, '')),
       trim(IFNULL(@ZipCode, '')), trim(IFNULL(@TelNum, '')), trim(IFNULL(@Occupation, '')),
       trim(IFNULL(@BirthPlace, '')), trim(IFNULL(@NationalityCode, '')), trim(IFNULL(@ReligionCode, '')),
       trim(IFNULL(@Age, '')), trim(IFNULL(@ContactName, '')), trim(IFNULL(@ContactAddress, '')),
       trim(IFNULL(@ContactTelNum, '')), trim(IFNULL(@ContactRelation, '')), kn_now()
FROM tbSequences s WHERE s.Name = 'HospNum';
SELECT CAST(LastValue AS TEXT) AS HospNum FROM tbSequences WHERE Name = 'HospNum';
