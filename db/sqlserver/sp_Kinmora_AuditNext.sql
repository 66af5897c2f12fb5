-- What the next row of the audit trail will be: its number, the hash of the row before it ('' for
-- the first row), the server's time (yyyy-mm-dd hh:mi:ss.mmm) and who and where this session is.
-- The program hashes the row from these and hands it to sp_Kinmora_AuditAdd.
CREATE OR ALTER PROCEDURE dbo.sp_Kinmora_AuditNext
AS
BEGIN
    SET NOCOUNT ON;
    DECLARE @LastID bigint = 0;
    DECLARE @LastHash varchar(64) = '';
    SELECT TOP (1) @LastID = AuditID, @LastHash = Hash FROM dbo.tbAuditTrail ORDER BY AuditID DESC;
    SELECT @LastID + 1 AS AuditID,
           @LastHash AS PrevHash,
           CONVERT(char(23), SYSDATETIME(), 121) AS At,
           ISNULL(SUSER_SNAME(), N'') AS UserID,
           ISNULL(HOST_NAME(), N'') AS Workstation;
END
GO
