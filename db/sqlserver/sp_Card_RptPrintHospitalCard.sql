-- The rows of the "Patient Card Report": one row per membership card printed (stock-card entries
-- of type "CS" in Inventory) from StartDate to EndDate, both days included, oldest first. The days
-- are those on which the cards were recorded (Stored). The program sends the dates as yyyy-mm-dd;
-- older workstations sent their short date form, which is read too: month/day/year (as us_english
-- reads dates), day.month.year, year/month/day and a month written as a name. A date that cannot be
-- read fails with the server's own error 241. EmployeeCode is the clerk who asks for the report,
-- returned for its heading.
CREATE OR ALTER PROCEDURE dbo.sp_Card_RptPrintHospitalCard
    @EmployeeCode varchar(20) = '',
    @StartDate varchar(30),
    @EndDate varchar(30)
AS
BEGIN
    SET NOCOUNT ON;
    -- An empty date is no date (NULL), never the 1900-01-01 that the server makes of ''.
    DECLARE @Start varchar(30) = NULLIF(LTRIM(RTRIM(ISNULL(@StartDate, ''))), '');
    DECLARE @End varchar(30) = NULLIF(LTRIM(RTRIM(ISNULL(@EndDate, ''))), '');
    DECLARE @First date = CASE
        WHEN @Start LIKE '[0-9][0-9][0-9][0-9]-%' THEN TRY_CONVERT(date, @Start, 23)
        WHEN @Start LIKE '[0-9][0-9][0-9][0-9]/%' THEN TRY_CONVERT(date, @Start, 111)
        WHEN @Start LIKE '%.%.%' THEN TRY_CONVERT(date, @Start, 104)
        WHEN @Start LIKE '%/%/%' THEN TRY_CONVERT(date, @Start, 101)
        ELSE TRY_CONVERT(date, @Start) END;
    DECLARE @Last date = CASE
        WHEN @End LIKE '[0-9][0-9][0-9][0-9]-%' THEN TRY_CONVERT(date, @End, 23)
        WHEN @End LIKE '[0-9][0-9][0-9][0-9]/%' THEN TRY_CONVERT(date, @End, 111)
        WHEN @End LIKE '%.%.%' THEN TRY_CONVERT(date, @End, 104)
        WHEN @End LIKE '%/%/%' THEN TRY_CONVERT(date, @End, 101)
        ELSE TRY_CONVERT(date, @End) END;
    -- A text none of the forms reads, or no date at all: the plain conversion raises the
    -- server's error 241 ("Conversion failed when converting date and/or time from character
    -- string"), as the embedded procedure does.
    IF @First IS NULL
        SET @First = CONVERT(date, ISNULL(@Start, 'no date'));
    IF @Last IS NULL
        SET @Last = CONVERT(date, ISNULL(@End, 'no date'));
    SELECT CONVERT(char(19), s.Stored, 120) AS Stored,
           CONVERT(char(10), s.Stored, 23) AS PrintedOn,
           CONVERT(char(5), s.Stored, 108) AS PrintedAt,
           ISNULL(s.TransDate, '') AS TransDate,
           ISNULL(s.HospNum, '') AS HospNum,
           CASE WHEN p.HospNum IS NULL THEN '' ELSE RTRIM(CONCAT(p.LastName, ', ', p.FirstName, ' ', p.MiddleName)) END AS PatientName,
           ISNULL(p.CardNumber, '') AS CardNumber,
           ISNULL(s.IDNum, '') AS IDNum,
           ISNULL(s.EmployeeCode, '') AS EmployeeCode,
           ISNULL(@EmployeeCode, '') AS RequestedBy,
           CONVERT(char(10), @First, 23) AS StartDate,
           CONVERT(char(10), @Last, 23) AS EndDate
    FROM Inventory.dbo.tbStockCard s
    LEFT JOIN dbo.tbMaster p ON p.HospNum = s.HospNum
    WHERE s.TransType = 'CS'
      AND s.Stored >= @First
      AND s.Stored < DATEADD(day, 1, @Last)
    ORDER BY s.Stored, s.StockCardID;
END
GO
