-- The patient's ID number: always one row, NULL when the patient has none (or is unknown).
-- @access lookup
-- @param HospNum
SELECT (SELECT NULLIF(trim(IDNum), '') FROM tbMaster WHERE HospNum = @HospNum) AS IDNum;
