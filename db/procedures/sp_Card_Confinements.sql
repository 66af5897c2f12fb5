-- A patient's in-patient confinements, latest first: admission number, date (mm/dd/yyyy),
-- complaint or illnesses, attending doctor(s).
-- @access view
-- @param HospNum
SELECT a.AdmissionNum,
       substr(a.AdmissionDate, 6, 2) || '/' || substr(a.AdmissionDate, 9, 2) || '/' || substr(a.AdmissionDate, 1, 4) AS AdmissionDate,
       a.Complaint, a.Doctors
FROM tbAdmissions a
WHERE a.HospNum = @HospNum
ORDER BY a.AdmissionDate DESC, a.AdmissionNum DESC;
