-- Adds one row to the audit trail, inside the caller's transaction when one is open. The row
-- must be the next one of the chain (its number one past the last row's and its PrevHash that
-- row's hash; else 50160, and the program asks sp_Kinmora_AuditNext again), name this session's
-- login and workstation (50161), carry a time within five minutes of the server's (50162) and a
-- hash that is one (50163). The hash itself is the program's: SHA-256 of the values joined by the
-- unit separator (CHAR(31)) in UTF-8, as the embedded trail computes it; `kinmora-admin audit
-- --verify` recomputes every row's.
CREATE OR ALTER PROCEDURE dbo.sp_Kinmora_AuditAdd
    @AuditID bigint,
    @At varchar(23),
    @UserID nvarchar(128),
    @Workstation nvarchar(128),
    @Event varchar(20),
    @Object nvarchar(400),
    @HospNum nvarchar(20),
    @Outcome varchar(20),
    @ErrorNumber int,
    @Details nvarchar(2000),
    @PrevHash varchar(64),
    @Hash varchar(64)
AS
BEGIN
    SET NOCOUNT ON;
    IF ISNULL(@UserID, N'') <> ISNULL(SUSER_SNAME(), N'') OR ISNULL(@Workstation, N'') <> ISNULL(HOST_NAME(), N'')
        THROW 50161, N'An audit row must name the login and workstation of the session that adds it.', 1;
    DECLARE @When datetime2(3) = TRY_CONVERT(datetime2(3), @At, 121);
    IF @When IS NULL OR ABS(DATEDIFF(second, @When, SYSDATETIME())) > 300
        THROW 50162, N'An audit row must carry the time the server gave it.', 1;
    IF ISNULL(@Hash, '') NOT LIKE REPLICATE('[0-9a-f]', 64)
        THROW 50163, N'An audit row must carry its SHA-256 hash in hexadecimal.', 1;
    -- The row before it is read under an update lock held to the end of the transaction, so two
    -- sessions cannot both chain to it; the key keeps the number unique.
    INSERT INTO dbo.tbAuditTrail (AuditID, At, UserID, EmployeeCode, Workstation, Event, Object, HospNum, Outcome,
                                  ErrorNumber, Details, PrevHash, Hash)
    SELECT @AuditID, @At, @UserID, @UserID, @Workstation, ISNULL(@Event, ''), ISNULL(@Object, N''),
           ISNULL(@HospNum, N''), ISNULL(@Outcome, ''), ISNULL(@ErrorNumber, 0), ISNULL(@Details, N''),
           ISNULL(@PrevHash, ''), @Hash
    WHERE (@AuditID = 1 AND ISNULL(@PrevHash, '') = ''
           AND NOT EXISTS (SELECT 1 FROM dbo.tbAuditTrail WITH (UPDLOCK, HOLDLOCK)))
       OR EXISTS (SELECT 1 FROM dbo.tbAuditTrail t WITH (UPDLOCK, HOLDLOCK)
                  WHERE t.AuditID = @AuditID - 1 AND t.Hash = ISNULL(@PrevHash, '')
                    AND NOT EXISTS (SELECT 1 FROM dbo.tbAuditTrail n WITH (UPDLOCK, HOLDLOCK) WHERE n.AuditID > t.AuditID));
    IF @@ROWCOUNT = 0
        THROW 50160, N'Another row went into the audit trail first.', 1;
END
GO
