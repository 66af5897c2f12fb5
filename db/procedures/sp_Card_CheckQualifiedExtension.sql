-- May the patient apply as an extension of the given primary member? No row for a number not
-- in the master file; Qualified 1 when he is not yet a member, is not the primary member
-- himself and the primary is an active primary member; else 0. The healthcare code is taken
-- for the call's sake: the primary member's own coverage applies.
-- @access lookup
-- @param HospNum
-- @param HealthCare = NULL
-- @param PrimaryHospNum = ''
SELECT CASE WHEN NOT EXISTS (SELECT 1 FROM tbMembers m WHERE m.HospNum = p.HospNum)
                 AND p.HospNum <> trim(IFNULL(@PrimaryHospNum, ''))
                 AND EXISTS (SELECT 1 FROM tbMembers m WHERE m.HospNum = trim(IFNULL(@PrimaryHospNum, ''))
                                                         AND m.MembershipType = 'P' AND m.Active = 1)
            THEN 1 ELSE 0 END AS Qualified,
       rtrim(p.LastName || ', ' || p.FirstName || ' ' || p.MiddleName) AS PatientName,
       p.HospNum AS HospNum
FROM tbMaster p
WHERE p.HospNum = @HospNum;
