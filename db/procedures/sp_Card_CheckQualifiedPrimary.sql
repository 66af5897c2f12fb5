-- May the patient apply as a primary member? No row for a number not in the master file;
-- otherwise Qualified 1 when he is not yet a member of either kind, else 0.
-- @access lookup
-- @param HospNum
SELECT CASE WHEN EXISTS (SELECT 1 FROM tbMembers m WHERE m.HospNum = p.HospNum) THEN 0 ELSE 1 END AS Qualified,
       rtrim(p.LastName || ', ' || p.FirstName || ' ' || p.MiddleName) AS PatientName,
       p.HospNum AS HospNum
FROM tbMaster p
WHERE p.HospNum = @HospNum;
