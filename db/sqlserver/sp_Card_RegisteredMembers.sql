-- The registered members of one category, for the Registered Members window: "A" every member,
-- "P" primary members, "E" extension members, active or not, by name. Membership and status come
-- as words; Registered as mm/dd/yyyy; an extension member carries his primary member's name.
CREATE OR ALTER PROCEDURE dbo.sp_Card_RegisteredMembers
    @Category varchar(10)
AS
BEGIN
    SET NOCOUNT ON;
    DECLARE @Message nvarchar(200);
    IF UPPER(LTRIM(RTRIM(ISNULL(@Category, '')))) NOT IN ('A', 'P', 'E')
    BEGIN
        SET @Message = N'The category ''' + ISNULL(@Category, '') + N''' is not A (all), P (primary) or E (extension).';
        THROW 50142, @Message, 1;
    END;
    SELECT p.LastName, p.FirstName, p.MiddleName, m.HospNum,
           CASE m.MembershipType WHEN 'P' THEN 'Primary' ELSE 'Extension' END AS Membership,
           CASE m.Active WHEN 1 THEN 'Active' ELSE 'Inactive' END AS Status,
           CONVERT(char(10), m.Registered, 101) AS Registered,
           CASE WHEN pp.HospNum IS NULL THEN '' ELSE RTRIM(CONCAT(pp.LastName, ', ', pp.FirstName, ' ', pp.MiddleName)) END AS PrimaryName
    FROM dbo.tbMembers m
    JOIN dbo.tbMaster p ON p.HospNum = m.HospNum
    LEFT JOIN dbo.tbMemberExtension x ON x.HospNum = m.HospNum AND m.MembershipType = 'E'
    LEFT JOIN dbo.tbMaster pp ON pp.HospNum = x.PrimaryHospNum
    WHERE UPPER(LTRIM(RTRIM(@Category))) = 'A' OR m.MembershipType = UPPER(LTRIM(RTRIM(@Category)))
    ORDER BY p.LastName, p.FirstName, p.MiddleName, m.HospNum;
END
GO
