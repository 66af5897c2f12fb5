-- Refreshes tbAllQualified, the list the "All Qualified Patient" report prints: patients who
-- are not yet members and have at least one confinement or outpatient service. Returns the
-- number of patients listed.
DELETE FROM tbAllQualified;
INSERT INTO tbAllQualified (HospNum, LastName, FirstName, MiddleName, BirthDate, Address,
                            Confinements, OutPatientServices, Refreshed)
SELECT p.HospNum, p.LastName, p.FirstName, p.MiddleName, p.BirthDate,
       substr(CASE WHEN IFNULL(p.HouseStreet, '') <> '' THEN ', ' || p.HouseStreet ELSE '' END
           || CASE WHEN IFNULL(p.Barangay, '') <> '' THEN ', ' || p.Barangay ELSE '' END
           || CASE WHEN IFNULL(z.Town, '') <> '' THEN ', ' || z.Town ELSE '' END
           || CASE WHEN IFNULL(z.Province, '') <> '' THEN ', ' || z.Province ELSE '' END, 3),
       (SELECT COUNT(*) FROM tbAdmissions a WHERE a.HospNum = p.HospNum),
       (SELECT COUNT(DISTINCT o.AdmissionNum) FROM tbOutPatientCharges o WHERE o.HospNum = p.HospNum),
       kn_now()
FROM (SELECT HospNum FROM tbAdmissions UNION SELECT HospNum FROM tbOutPatientCharges) s
JOIN tbMaster p ON p.HospNum = s.HospNum
LEFT JOIN tbZipCodes z ON z.ZipCode = p.ZipCode
WHERE NOT EXISTS (SELECT 1 FROM tbMembers m WHERE m.HospNum = p.HospNum);
SELECT COUNT(*) AS Qualified FROM tbAllQualified;
