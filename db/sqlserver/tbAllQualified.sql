-- The list the "All Qualified Patient" report prints: patients who are no members and have at
-- least one confinement or outpatient service, as sp_Card_InsertAllQualified last counted them.
IF OBJECT_ID(N'dbo.tbAllQualified', N'U') IS NULL
    CREATE TABLE dbo.tbAllQualified (
        HospNum            varchar(20)  NOT NULL CONSTRAINT PK_tbAllQualified PRIMARY KEY,
        LastName           varchar(50)  NOT NULL CONSTRAINT DF_tbAllQualified_LastName DEFAULT (''),
        FirstName          varchar(50)  NOT NULL CONSTRAINT DF_tbAllQualified_FirstName DEFAULT (''),
        MiddleName         varchar(50)  NOT NULL CONSTRAINT DF_tbAllQualified_MiddleName DEFAULT (''),
        BirthDate          datetime     NULL,
        Address            varchar(250) NOT NULL CONSTRAINT DF_tbAllQualified_Address DEFAULT (''),
        Confinements       int          NOT NULL CONSTRAINT DF_tbAllQualified_Confinements DEFAULT (0),
        OutPatientServices int          NOT NULL CONSTRAINT DF_tbAllQualified_OutPatientServices DEFAULT (0),
        Refreshed          datetime     NOT NULL
    );
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixAllQualifiedNames' AND object_id = OBJECT_ID(N'dbo.tbAllQualified'))
    CREATE INDEX ixAllQualifiedNames ON dbo.tbAllQualified (LastName, FirstName, MiddleName, HospNum);
GO
