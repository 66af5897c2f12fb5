-- A member's stored application with his master-file data, work address and primary member.
-- Texts are never NULL; BirthDate is mm/dd/yyyy ('' when unknown); Age in whole years today.
-- LastChanged and LastChangedBy: the last save of the application (its registration when it was
-- never changed), yyyy-mm-dd hh:mm:ss and the clerk's employee code.
-- A server set up before these two columns has the function with fewer: its result type changes.
DROP FUNCTION IF EXISTS patient_data.sp_card_searchmember(text);
CREATE OR REPLACE FUNCTION patient_data.sp_card_searchmember(hospnum text)
RETURNS TABLE ("HospitalNumber" text, "LastName" text, "FirstName" text, "MiddleName" text, "BirthDate" text,
               "Age" text, "Sex" text, "CivilStatus" text, "CellNum" text, "EmailAddr" text, "EducAttain" text,
               "MonthlyIncome" text, "HealthCare" text, "CompanyID" text, "ThirdPartyCompany" text,
               "CoverageThirdParty" text, "OtherDoctor" text, "UtilizationOutPatient" text, "MembershipType" text,
               "Status" text, "BirthPlace" text, "ReligionID" text, "Religion" text, "HomeStreet" text,
               "HomeBarangay" text, "HomeZipCode" text, "HomeTown" text, "HomeProvince" text, "HomeTelNum" text,
               "Company" text, "CompanyStreet" text, "CompanyBarangay" text, "CompanyZipCode" text,
               "CompanyTown" text, "CompanyProvince" text, "CompanyTelNum" text, "CompanyFax" text,
               "PrimaryID" text, "PrimaryName" text, "LastChanged" text, "LastChangedBy" text)
LANGUAGE plpgsql VOLATILE SET search_path = patient_data, public AS $$
#variable_conflict use_column
DECLARE
    _hosp text := hospnum;
BEGIN
    RETURN QUERY SELECT p.hospnum, p.lastname::text, p.firstname::text, p.middlename::text, kn_mdy(p.birthdate),
           coalesce(kn_age(p.birthdate)::text, ''), coalesce(p.gender, ''),
           CASE p.civilstatus WHEN '0' THEN 'Child' WHEN '1' THEN 'Single' WHEN '2' THEN 'Married'
                WHEN '3' THEN 'Widow' WHEN '4' THEN 'Separated' WHEN '5' THEN 'Divorced'
                ELSE coalesce(p.civilstatus, '') END,
           m.cellnum, m.emailaddr, m.educattain, m.monthlyincome, m.healthcare, m.companyid,
           coalesce(c.companyname, ''), m.coveragethirdparty, m.otherdoctor, m.utilizationoutpatient,
           m.membershiptype, m.active::text, coalesce(p.birthplace, ''), coalesce(p.religioncode, ''),
           coalesce(r.religion, ''), coalesce(p.housestreet, ''), coalesce(p.barangay, ''), coalesce(p.zipcode, ''),
           coalesce(z.town, ''), coalesce(z.province, ''), coalesce(p.hometelnum, ''), coalesce(p.employer, ''),
           coalesce(w.street, ''), coalesce(w.barangay, ''), coalesce(w.zipcode, ''), coalesce(wz.town, ''),
           coalesce(wz.province, ''), coalesce(w.telnum, ''), coalesce(w.fax, ''), coalesce(x.primaryhospnum, ''),
           coalesce(kn_person_name(pp.lastname, pp.firstname, pp.middlename), ''),
           coalesce(m.changed, m.registered), coalesce(m.changedby, m.registeredby)
    FROM tbmembers m
    JOIN tbmaster p ON p.hospnum = m.hospnum
    LEFT JOIN tbzipcodes z ON z.zipcode = p.zipcode
    LEFT JOIN tbreligions r ON r.religioncode = p.religioncode
    LEFT JOIN tbcompanies c ON c.accountnumber = m.companyid
    LEFT JOIN tbmembercompany w ON w.hospnum = m.hospnum
    LEFT JOIN tbzipcodes wz ON wz.zipcode = w.zipcode
    LEFT JOIN tbmemberextension x ON x.hospnum = m.hospnum AND x.active = 1
    LEFT JOIN tbmaster pp ON pp.hospnum = x.primaryhospnum
    WHERE m.hospnum = _hosp;
    -- The trail's row of this call, under the signed-on user.
    PERFORM kn_audit_call('read', 'PATIENT_DATA..sp_Card_SearchMember', $1,
        ARRAY['HospNum'], ARRAY[$1]);
END $$;
