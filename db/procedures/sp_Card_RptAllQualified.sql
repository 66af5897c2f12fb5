-- The rows of the "All Qualified Patient" report: the patients of tbAllQualified, by name, with
-- their names, birth date and address as the master file holds them now. The walk follows the
-- name index, so the first page's rows come at once however long the list is (no sort of the
-- whole list first). Age is whole years as of today, from one reading of the date.
-- @access lookup
WITH today(day) AS MATERIALIZED (SELECT kn_today())
SELECT p.HospNum AS HospNum,
       rtrim(p.LastName || ', ' || p.FirstName || ' ' || p.MiddleName) AS PatientName,
       p.BirthDate AS BirthDate,
       CASE WHEN p.BirthDate GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*'
            THEN CAST(substr(t.day, 1, 4) AS INTEGER) - CAST(substr(p.BirthDate, 1, 4) AS INTEGER)
                 - (substr(t.day, 6, 5) < substr(p.BirthDate, 6, 5)) END AS Age,
       substr(CASE WHEN IFNULL(p.HouseStreet, '') <> '' THEN ', ' || p.HouseStreet ELSE '' END
           || CASE WHEN IFNULL(p.Barangay, '') <> '' THEN ', ' || p.Barangay ELSE '' END
           || CASE WHEN IFNULL(z.Town, '') <> '' THEN ', ' || z.Town ELSE '' END
           || CASE WHEN IFNULL(z.Province, '') <> '' THEN ', ' || z.Province ELSE '' END, 3) AS Address,
       q.Confinements AS Confinements,
       q.OutPatientServices AS OutPatientServices,
       q.Refreshed AS Refreshed
FROM tbMaster p INDEXED BY ixMasterNames
CROSS JOIN tbAllQualified q ON q.HospNum = p.HospNum
CROSS JOIN today t
LEFT JOIN tbZipCodes z ON z.ZipCode = p.ZipCode
ORDER BY p.LastName, p.FirstName, p.MiddleName, p.HospNum;
