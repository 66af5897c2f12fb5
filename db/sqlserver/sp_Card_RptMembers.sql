-- The rows of the member lists (rptRegisteredMembers.rpt): members of one kind ("P" primary,
-- "E" extension) that are active ("1") or inactive ("0"), by name. Heading is the report's title
-- line (the report prints its parameter; the procedure takes it and leaves it). Extension members
-- carry their primary member's number and name. Dates go out as yyyy-mm-dd texts.
CREATE OR ALTER PROCEDURE dbo.sp_Card_RptMembers
    @MemberType varchar(10),
    @Active varchar(10),
    @Heading varchar(200) = ''
AS
BEGIN
    SET NOCOUNT ON;
    DECLARE @Message nvarchar(200);
    IF UPPER(LTRIM(RTRIM(ISNULL(@MemberType, '')))) NOT IN ('P', 'E')
    BEGIN
        SET @Message = N'The membership kind ''' + ISNULL(@MemberType, '') + N''' is not P or E.';
        THROW 50140, @Message, 1;
    END;
    IF LTRIM(RTRIM(ISNULL(@Active, ''))) NOT IN ('0', '1')
    BEGIN
        SET @Message = N'The active flag ''' + ISNULL(@Active, '') + N''' is not 1 (active) or 0 (inactive).';
        THROW 50141, @Message, 1;
    END;
    DECLARE @Today date = CAST(GETDATE() AS date);
    SELECT m.HospNum AS HospNum,
           ISNULL(p.CardNumber, '') AS CardNumber,
           RTRIM(CONCAT(p.LastName, ', ', p.FirstName, ' ', p.MiddleName)) AS PatientName,
           ISNULL(p.Gender, '') AS Gender,
           CONVERT(char(10), p.BirthDate, 23) AS BirthDate,
           CASE WHEN p.BirthDate IS NULL THEN NULL
                ELSE DATEDIFF(year, p.BirthDate, @Today)
                     - CASE WHEN DATEADD(year, DATEDIFF(year, p.BirthDate, @Today), CAST(p.BirthDate AS date)) > @Today
                            THEN 1 ELSE 0 END END AS Age,
           -- The parts that are there, each after ", "; the first ", " cut off ('' when none is).
           ISNULL(STUFF(CONCAT(', ' + NULLIF(LTRIM(RTRIM(p.HouseStreet)), ''),
                               ', ' + NULLIF(LTRIM(RTRIM(p.Barangay)), ''),
                               ', ' + NULLIF(LTRIM(RTRIM(z.Town)), ''),
                               ', ' + NULLIF(LTRIM(RTRIM(z.Province)), '')), 1, 2, ''), '') AS Address,
           CONVERT(char(10), m.Registered, 23) AS Registered,
           ISNULL(x.PrimaryHospNum, '') AS PrimaryHospNum,
           CASE WHEN pp.HospNum IS NULL THEN '' ELSE RTRIM(CONCAT(pp.LastName, ', ', pp.FirstName, ' ', pp.MiddleName)) END AS PrimaryName
    FROM dbo.tbMembers m
    JOIN dbo.tbMaster p ON p.HospNum = m.HospNum
    LEFT JOIN dbo.tbZipCodes z ON z.ZipCode = p.ZipCode
    LEFT JOIN dbo.tbMemberExtension x ON x.HospNum = m.HospNum AND m.MembershipType = 'E'
    LEFT JOIN dbo.tbMaster pp ON pp.HospNum = x.PrimaryHospNum
    WHERE m.MembershipType = UPPER(LTRIM(RTRIM(@MemberType)))
      AND m.Active = CAST(LTRIM(RTRIM(@Active)) AS int)
    ORDER BY p.LastName, p.FirstName, p.MiddleName, m.HospNum;
END
GO
