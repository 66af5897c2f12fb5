-- The three SOUNDEX digits of a name, the near-duplicate search's rough filter: blanks,
-- apostrophes, dots and hyphens taken out and the accented capitals read as plain ones (as the
-- program's sound key reads them), the first letter left out (so CRISTINA and KRISTINA, VILLANUEVA
-- and BILLANUEBA, ERNANDEZ and HERNANDEZ share theirs). '' for a name without letters. The
-- program then applies its own sound key to the rows this lets through.
CREATE OR ALTER FUNCTION dbo.fn_Kinmora_SoundDigits (@Name nvarchar(100))
RETURNS varchar(3)
WITH SCHEMABINDING
AS
BEGIN
    DECLARE @Plain nvarchar(100) = UPPER(ISNULL(@Name, N''));
    SET @Plain = REPLACE(REPLACE(REPLACE(REPLACE(@Plain, N' ', N''), N'''', N''), N'.', N''), N'-', N'');
    SET @Plain = REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(@Plain, N'Ñ', N'N'), N'Á', N'A'), N'É', N'E'),
                         N'Í', N'I'), N'Ó', N'O'), N'Ú', N'U');
    SET @Plain = REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(@Plain, N'Ü', N'U'), N'À', N'A'), N'È', N'E'),
                         N'Ì', N'I'), N'Ò', N'O');
    IF @Plain = N''
        RETURN '';
    RETURN RIGHT(SOUNDEX(CONVERT(varchar(100), @Plain)), 3);
END
GO
