-- The refresh before the "All Qualified Patient" report: tbAllQualified counted afresh from the
-- service history (patients who are not members and have at least one confinement or outpatient
-- visit, with the number of each), in one transaction, so the report reads the old list or the
-- new one and never half of one; one refresh at a time. Returns the number of patients listed.
-- It replaces a procedure of this name that the hospital's database may have: the list it fills
-- is Kinmora's own table, which nothing else reads.
CREATE OR ALTER PROCEDURE dbo.sp_Card_InsertAllQualified
AS
BEGIN
    SET NOCOUNT ON;
    SET XACT_ABORT ON;
    DECLARE @Now datetime = GETDATE();
    BEGIN TRANSACTION;
    EXEC sp_getapplock @Resource = N'Kinmora tbAllQualified', @LockMode = 'Exclusive', @LockOwner = 'Transaction';
    DELETE FROM dbo.tbAllQualified;
    INSERT INTO dbo.tbAllQualified (HospNum, LastName, FirstName, MiddleName, BirthDate, Address, Confinements,
                                    OutPatientServices, Refreshed)
    SELECT p.HospNum,
           LEFT(ISNULL(p.LastName, ''), 50),
           LEFT(ISNULL(p.FirstName, ''), 50),
           LEFT(ISNULL(p.MiddleName, ''), 50),
           p.BirthDate,
           LEFT(ISNULL(STUFF(CONCAT(', ' + NULLIF(LTRIM(RTRIM(p.HouseStreet)), ''),
                                    ', ' + NULLIF(LTRIM(RTRIM(p.Barangay)), ''),
                                    ', ' + NULLIF(LTRIM(RTRIM(z.Town)), ''),
                                    ', ' + NULLIF(LTRIM(RTRIM(z.Province)), '')), 1, 2, ''), ''), 250),
           (SELECT COUNT(*) FROM dbo.tbAdmissions a WHERE a.HospNum = p.HospNum),
           (SELECT COUNT(DISTINCT o.AdmissionNum) FROM dbo.tbOutPatientCharges o WHERE o.HospNum = p.HospNum),
           @Now
    FROM (SELECT HospNum FROM dbo.tbAdmissions UNION SELECT HospNum FROM dbo.tbOutPatientCharges) s
    JOIN dbo.tbMaster p ON p.HospNum = s.HospNum
    LEFT JOIN dbo.tbZipCodes z ON z.ZipCode = p.ZipCode
    WHERE NOT EXISTS (SELECT 1 FROM dbo.tbMembers m WHERE m.HospNum = p.HospNum);
    COMMIT TRANSACTION;
    SELECT COUNT(*) AS Qualified FROM dbo.tbAllQualified;
END
GO
