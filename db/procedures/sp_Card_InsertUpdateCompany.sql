-- Inserts or updates a member's work address.
-- @access write
-- @param HospNum
-- @param TelNum = ''
-- @param Street = ''
-- @param Barangay = ''
-- @param Fax = ''
-- @param ZipCode = ''
INSERT INTO tbMemberCompany (HospNum, TelNum, Street, Barangay, Fax, ZipCode)
VALUES (@HospNum, trim(IFNULL(@TelNum, '')), trim(IFNULL(@Street, '')), trim(IFNULL(@Barangay, '')),
        trim(IFNULL(@Fax, '')), trim(IFNULL(@ZipCode, '')))
ON CONFLICT (HospNum) DO UPDATE SET
    TelNum = excluded.TelNum, Street = excluded.Street, Barangay = excluded.Barangay,
    Fax = excluded.Fax, ZipCode = excluded.ZipCode;
