-- The rows of "Primary Members with Registered Extension": one row per extension member, under
-- his primary member, for primary members of the given kind and active flag that have at least
-- one registered (linked, not ended) extension member. Sorted by primary member, so the report
-- groups on PrimaryHospNum. Dates go out as yyyy-mm-dd texts.
CREATE OR ALTER PROCEDURE dbo.sp_Card_RptPrimaryWithExtension
    @MemberType varchar(10) = 'P',
    @Active varchar(10) = '1',
    @Heading varchar(200) = ''
AS
BEGIN
    SET NOCOUNT ON;
    DECLARE @Message nvarchar(200);
    IF LTRIM(RTRIM(ISNULL(@Active, ''))) NOT IN ('0', '1')
    BEGIN
        SET @Message = N'The active flag ''' + ISNULL(@Active, '') + N''' is not 1 (active) or 0 (inactive).';
        THROW 50141, @Message, 1;
    END;
    DECLARE @Today date = CAST(GETDATE() AS date);
    SELECT m.HospNum AS PrimaryHospNum,
           ISNULL(p.CardNumber, '') AS PrimaryCardNumber,
           RTRIM(CONCAT(p.LastName, ', ', p.FirstName, ' ', p.MiddleName)) AS PrimaryName,
           x.HospNum AS HospNum,
           ISNULL(e.CardNumber, '') AS CardNumber,
           RTRIM(CONCAT(e.LastName, ', ', e.FirstName, ' ', e.MiddleName)) AS PatientName,
           ISNULL(e.Gender, '') AS Gender,
           CONVERT(char(10), e.BirthDate, 23) AS BirthDate,
           CASE WHEN e.BirthDate IS NULL THEN NULL
                ELSE DATEDIFF(year, e.BirthDate, @Today)
                     - CASE WHEN DATEADD(year, DATEDIFF(year, e.BirthDate, @Today), CAST(e.BirthDate AS date)) > @Today
                            THEN 1 ELSE 0 END END AS Age,
           CASE WHEN ISNULL(em.Active, 0) = 1 THEN 'Active' ELSE 'Inactive' END AS Status,
           CONVERT(char(10), x.Linked, 23) AS Linked,
           ISNULL(@Heading, '') AS Heading
    FROM dbo.tbMembers m
    JOIN dbo.tbMaster p ON p.HospNum = m.HospNum
    JOIN dbo.tbMemberExtension x ON x.PrimaryHospNum = m.HospNum AND x.Active = 1 AND x.Ended IS NULL
    JOIN dbo.tbMaster e ON e.HospNum = x.HospNum
    LEFT JOIN dbo.tbMembers em ON em.HospNum = x.HospNum
    WHERE m.MembershipType = UPPER(LTRIM(RTRIM(ISNULL(@MemberType, 'P'))))
      AND m.Active = CAST(LTRIM(RTRIM(@Active)) AS int)
    ORDER BY p.LastName, p.FirstName, p.MiddleName, m.HospNum, e.LastName, e.FirstName, e.MiddleName, x.HospNum;
END
GO
