-- Every row of the audit trail in order of its number, with the columns of the embedded trail,
-- for `kinmora-admin audit` and its --verify.
CREATE OR ALTER PROCEDURE dbo.sp_Kinmora_AuditRead
AS
BEGIN
    SET NOCOUNT ON;
    SELECT AuditID, At, UserID, EmployeeCode, Workstation, Event, Object, HospNum, Outcome, ErrorNumber,
           PrevHash, Hash, Details
    FROM dbo.tbAuditTrail
    ORDER BY AuditID;
END
GO
