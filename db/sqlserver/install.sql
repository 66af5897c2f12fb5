-- Installs on the hospital's SQL Server what Kinmora adds to PATIENT_DATA: the table and the
-- procedures its membership reports read. Every script can run again: procedures are created or
-- altered, tables only created when missing. Run with sqlcmd from this folder (see README.md):
--
--     sqlcmd -S DBHOST -U USER -d PATIENT_DATA -b -i install.sql
--
-- A procedure the program adds later gets its script here and one ":r" line below.
:On Error exit
:r tbAllQualified.sql
:r sp_Card_RptAllQualified.sql
:r sp_Card_RptMembers.sql
:r sp_Card_RptPrimaryWithExtension.sql
:r sp_Card_RptPrintHospitalCard.sql
:r sp_Card_RegisteredMembers.sql
