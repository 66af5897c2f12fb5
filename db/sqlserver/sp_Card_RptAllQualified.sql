-- The rows of the "All Qualified Patient" report: the list sp_Card_InsertAllQualified left in
-- tbAllQualified, by name. Dates go out as yyyy-mm-dd texts; Age is whole years as of today.
CREATE OR ALTER PROCEDURE dbo.sp_Card_RptAllQualified
AS
BEGIN
    SET NOCOUNT ON;
    DECLARE @Today date = CAST(GETDATE() AS date);
    SELECT q.HospNum AS HospNum,
           RTRIM(CONCAT(q.LastName, ', ', q.FirstName, ' ', q.MiddleName)) AS PatientName,
           CONVERT(char(10), q.BirthDate, 23) AS BirthDate,
           CASE WHEN q.BirthDate IS NULL THEN NULL
                ELSE DATEDIFF(year, q.BirthDate, @Today)
                     - CASE WHEN DATEADD(year, DATEDIFF(year, q.BirthDate, @Today), CAST(q.BirthDate AS date)) > @Today
                            THEN 1 ELSE 0 END END AS Age,
           q.Address AS Address,
           q.Confinements AS Confinements,
           q.OutPatientServices AS OutPatientServices,
           CONVERT(char(19), q.Refreshed, 120) AS Refreshed
    FROM dbo.tbAllQualified q
    ORDER BY q.LastName, q.FirstName, q.MiddleName, q.HospNum;
END
GO
