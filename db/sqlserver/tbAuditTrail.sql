-- The audit trail: one row per write, view of a patient's record, print, report run and sign-on
-- of every workstation, each chained to the row before it by a SHA-256 hash computed as the
-- embedded trail computes it (see sp_Kinmora_AuditAdd). Rows are only ever added: the trigger
-- refuses every UPDATE and DELETE, and the program's logins get EXECUTE on the three
-- sp_Kinmora_Audit procedures and no right on the table (db/README.md).
IF OBJECT_ID(N'dbo.tbAuditTrail', N'U') IS NULL
    CREATE TABLE dbo.tbAuditTrail (
        AuditID      bigint         NOT NULL CONSTRAINT PK_tbAuditTrail PRIMARY KEY,
        At           varchar(23)    NOT NULL,
        UserID       nvarchar(128)  NOT NULL,
        EmployeeCode nvarchar(128)  NOT NULL,
        Workstation  nvarchar(128)  NOT NULL,
        Event        varchar(20)    NOT NULL,
        Object       nvarchar(400)  NOT NULL,
        HospNum      nvarchar(20)   NOT NULL,
        Outcome      varchar(20)    NOT NULL,
        ErrorNumber  int            NOT NULL,
        Details      nvarchar(2000) NOT NULL,
        PrevHash     varchar(64)    NOT NULL,
        Hash         varchar(64)    NOT NULL
    );
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixAuditTrailHospNum' AND object_id = OBJECT_ID(N'dbo.tbAuditTrail'))
    CREATE INDEX ixAuditTrailHospNum ON dbo.tbAuditTrail (HospNum);
GO
CREATE OR ALTER TRIGGER dbo.trAuditTrailUnchanged ON dbo.tbAuditTrail
INSTEAD OF UPDATE, DELETE
AS
BEGIN
    SET NOCOUNT ON;
    THROW 50164, N'The audit trail cannot be changed.', 1;
END
GO
