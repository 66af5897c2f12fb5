-- The All Qualified list counted afresh from the service history: for a file made before the
-- database kept the list, and after the training data generator, which loads without the
-- triggers. The triggers of patient_data.sql keep the list equal to what this gives.
DELETE FROM tbAllQualified;
WITH stamp(at) AS MATERIALIZED (SELECT datetime('now', 'localtime'))
INSERT INTO tbAllQualified (HospNum, Confinements, OutPatientServices, Refreshed)
SELECT p.HospNum,
       (SELECT COUNT(*) FROM tbAdmissions a WHERE a.HospNum = p.HospNum),
       (SELECT COUNT(DISTINCT o.AdmissionNum) FROM tbOutPatientCharges o WHERE o.HospNum = p.HospNum),
       stamp.at
FROM stamp, (SELECT HospNum FROM tbAdmissions UNION SELECT HospNum FROM tbOutPatientCharges) s
JOIN tbMaster p ON p.HospNum = s.HospNum
WHERE NOT EXISTS (SELECT 1 FROM tbMembers m WHERE m.HospNum = p.HospNum);
