-- The patient's display name (LAST, FIRST MIDDLE) and hospital number.
-- @access lookup
-- @param HospNum
SELECT rtrim(p.LastName || ', ' || p.FirstName || ' ' || p.MiddleName) AS PatientName, p.HospNum AS HospNum FROM tbMaster p WHERE p.HospNum = @HospNum;
