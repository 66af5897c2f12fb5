-- Installs on the hospital's SQL Server what Kinmora adds to PATIENT_DATA: the tables and the
-- procedures its windows and reports read that the hospital's own database does not have. Every
-- script can run again: procedures, functions and triggers are created or altered, tables only
-- created when missing (a code list the hospital already keeps is left as it is). Run with
-- sqlcmd from this folder (see db/README.md):
--
--     sqlcmd -S DBHOST -U USER -d PATIENT_DATA -b -i install.sql
--
-- A script the program adds later gets its file here and one ":r" line below.
:On Error exit
-- CREATE OR ALTER came with SQL Server 2016 SP1 (13.0.4001): an older server is told so before
-- anything is installed, rather than failing half-way on the first procedure.
DECLARE @Version nvarchar(128) = CONVERT(nvarchar(128), SERVERPROPERTY('ProductVersion'));
DECLARE @Major int = CONVERT(int, PARSENAME(@Version, 4));
DECLARE @Build int = CONVERT(int, PARSENAME(@Version, 2));
IF CONVERT(int, SERVERPROPERTY('EngineEdition')) NOT IN (5, 8)
   AND (@Major IS NULL OR @Major < 13 OR (@Major = 13 AND @Build < 4001))
BEGIN
    RAISERROR(N'Kinmora needs SQL Server 2016 SP1 (13.0.4001) or later; this server is version %s. Nothing was installed.',
              16, 1, @Version);
    RETURN;
END;
GO
:r tbCodeLists.sql
:r tbAllQualified.sql
:r tbAuditTrail.sql
:r fn_Kinmora_SoundDigits.sql
:r sp_Kinmora_AuditNext.sql
:r sp_Kinmora_AuditAdd.sql
:r sp_Kinmora_AuditRead.sql
:r sp_Kinmora_NearDuplicateCandidates.sql
:r sp_Card_InsertAllQualified.sql
:r sp_Card_RptAllQualified.sql
:r sp_Card_RptMembers.sql
:r sp_Card_RptPrimaryWithExtension.sql
:r sp_Card_RptPrintHospitalCard.sql
:r sp_Card_RegisteredMembers.sql
