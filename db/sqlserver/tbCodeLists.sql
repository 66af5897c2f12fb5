-- The code lists the look-up windows read (Select * From PATIENT_DATA..tbX), created only when
-- the hospital's database has no object of that name: a table or view the hospital keeps already
-- is left as it is. A hospital whose lists live under other names makes a view of this name over
-- its own table instead (db/README.md shows how) before running install.sql; a list created here
-- starts empty.
IF OBJECT_ID(N'dbo.tbZipCodes') IS NULL
    CREATE TABLE dbo.tbZipCodes (
        ZipCode  varchar(10)  NOT NULL CONSTRAINT PK_tbZipCodes PRIMARY KEY,
        Town     varchar(100) NOT NULL CONSTRAINT DF_tbZipCodes_Town DEFAULT (''),
        Province varchar(100) NOT NULL CONSTRAINT DF_tbZipCodes_Province DEFAULT ('')
    );
GO
IF OBJECT_ID(N'dbo.tbReligions') IS NULL
    CREATE TABLE dbo.tbReligions (
        ReligionCode varchar(10)  NOT NULL CONSTRAINT PK_tbReligions PRIMARY KEY,
        Religion     varchar(100) NOT NULL CONSTRAINT DF_tbReligions_Religion DEFAULT ('')
    );
GO
IF OBJECT_ID(N'dbo.tbNationalities') IS NULL
    CREATE TABLE dbo.tbNationalities (
        NationalityCode varchar(10)  NOT NULL CONSTRAINT PK_tbNationalities PRIMARY KEY,
        Nationality     varchar(100) NOT NULL CONSTRAINT DF_tbNationalities_Nationality DEFAULT ('')
    );
GO
IF OBJECT_ID(N'dbo.tbCompanies') IS NULL
    CREATE TABLE dbo.tbCompanies (
        AccountNumber varchar(20)  NOT NULL CONSTRAINT PK_tbCompanies PRIMARY KEY,
        CompanyName   varchar(200) NOT NULL CONSTRAINT DF_tbCompanies_CompanyName DEFAULT ('')
    );
GO
