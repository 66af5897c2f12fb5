-- The patients who could be the one about to be registered, for the program to rank with its own
-- sound key and close-date rules (it keeps only the rows those accept; see OdbcNearDuplicates.h).
-- Two ways in: a birth date close to the one typed (the same day, day and month swapped, or one
-- digit of it different: at most 74 days, each sought on its own; no date on both sides counts as
-- close) together with the same SOUNDEX digits of the last name; or the same three names with any
-- birth date (SameNames 1). BirthDate comes as mm/dd/yyyy ('' when unknown); Address is house and
-- street, barangay and town, as one line. At most 1000 rows, same names first.
CREATE OR ALTER PROCEDURE dbo.sp_Kinmora_NearDuplicateCandidates
    @LastName varchar(50) = '',
    @FirstName varchar(50) = '',
    @MiddleName varchar(50) = '',
    @BirthDate varchar(30) = ''
AS
BEGIN
    SET NOCOUNT ON;
    DECLARE @Last varchar(50) = LTRIM(RTRIM(ISNULL(@LastName, '')));
    DECLARE @First varchar(50) = LTRIM(RTRIM(ISNULL(@FirstName, '')));
    DECLARE @Middle varchar(50) = LTRIM(RTRIM(ISNULL(@MiddleName, '')));
    DECLARE @Sound varchar(3) = dbo.fn_Kinmora_SoundDigits(@Last);
    -- mm/dd/yyyy as the window sends it; blanks and slashes, or any other text, is no date (NULL).
    DECLARE @Typed varchar(30) = LTRIM(RTRIM(ISNULL(@BirthDate, '')));
    DECLARE @Birth date = CASE WHEN @Typed LIKE '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]'
                               THEN TRY_CONVERT(date, @Typed, 101) END;
    DECLARE @Digits char(8) = CONVERT(char(8), @Birth, 112);
    DECLARE @Close TABLE (Day date PRIMARY KEY);
    IF @Birth IS NOT NULL
    BEGIN
        INSERT INTO @Close (Day)
        SELECT DISTINCT d.Day
        FROM (SELECT @Birth AS Day
              UNION ALL
              -- Day and month swapped (no such day when the day is past 12: NULL).
              SELECT TRY_CONVERT(date, CONCAT(LEFT(@Digits, 4), RIGHT(@Digits, 2), SUBSTRING(@Digits, 5, 2)), 112)
              UNION ALL
              -- One digit of yyyymmdd (so of mm/dd/yyyy) changed; not a day: NULL.
              SELECT TRY_CONVERT(date, STUFF(@Digits, p.Place, 1, CHAR(48 + n.Digit)), 112)
              FROM (VALUES (1), (2), (3), (4), (5), (6), (7), (8)) p(Place)
              CROSS JOIN (VALUES (0), (1), (2), (3), (4), (5), (6), (7), (8), (9)) n(Digit)) d
        WHERE d.Day IS NOT NULL;
    END;

    WITH c AS (
        SELECT m.HospNum, 0 AS SameNames
        FROM dbo.tbMaster m
        JOIN @Close d ON m.BirthDate >= d.Day AND m.BirthDate < DATEADD(day, 1, d.Day)
        WHERE @Sound <> '' AND dbo.fn_Kinmora_SoundDigits(m.LastName) = @Sound
        UNION ALL
        SELECT m.HospNum, 0
        FROM dbo.tbMaster m
        WHERE @Birth IS NULL AND @Sound <> '' AND m.BirthDate IS NULL
          AND dbo.fn_Kinmora_SoundDigits(m.LastName) = @Sound
        UNION ALL
        SELECT m.HospNum, 1
        FROM dbo.tbMaster m
        WHERE m.LastName = @Last AND m.FirstName = @First AND ISNULL(m.MiddleName, '') = @Middle
    ), g AS (
        SELECT HospNum, MAX(SameNames) AS SameNames FROM c GROUP BY HospNum
    )
    SELECT TOP (1000)
           p.HospNum,
           ISNULL(p.LastName, '') AS LastName,
           ISNULL(p.FirstName, '') AS FirstName,
           ISNULL(p.MiddleName, '') AS MiddleName,
           ISNULL(CONVERT(char(10), p.BirthDate, 101), '') AS BirthDate,
           ISNULL(STUFF(CONCAT(', ' + NULLIF(LTRIM(RTRIM(p.HouseStreet)), ''),
                               ', ' + NULLIF(LTRIM(RTRIM(p.Barangay)), ''),
                               ', ' + NULLIF(LTRIM(RTRIM(z.Town)), '')), 1, 2, ''), '') AS Address,
           g.SameNames
    FROM g
    JOIN dbo.tbMaster p ON p.HospNum = g.HospNum
    LEFT JOIN dbo.tbZipCodes z ON z.ZipCode = p.ZipCode
    ORDER BY g.SameNames DESC, p.LastName, p.FirstName, p.MiddleName, p.HospNum;
END
GO
