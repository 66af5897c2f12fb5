-- The rows of the "All Qualified Patient" report: the list sp_Card_InsertAllQualified left in
-- tbAllQualified, by name. Age is computed from BirthDate as of today.
SELECT q.HospNum AS HospNum,
       rtrim(q.LastName || ', ' || q.FirstName || ' ' || q.MiddleName) AS PatientName,
       q.BirthDate AS BirthDate,
       kn_age(q.BirthDate) AS Age,
       q.Address AS Address,
       q.Confinements AS Confinements,
       q.OutPatientServices AS OutPatientServices,
       q.Refreshed AS Refreshed
FROM tbAllQualified q
ORDER BY q.LastName, q.FirstName, q.MiddleName, q.HospNum;
