-- What the master file knows about a patient. Texts are never NULL; BirthDate is mm/dd/yyyy.
CREATE OR REPLACE FUNCTION patient_data.sp_card_searchinformation(hospnum text)
RETURNS TABLE ("HospNum" text, "LastName" text, "FirstName" text, "MiddleName" text, "BirthDate" text, "Gender" text,
               "HomeTelNum" text, "HouseStreet" text, "Barangay" text, "Town" text, "Province" text, "ZipCode" text,
               "CivilStatus" text, "Occupation" text, "ReligionID" text, "Religion" text, "NationalityID" text,
               "Nationality" text, "Employer" text, "BirthPlace" text, "ContactName" text, "ContactAddress" text,
               "ContactTelNum" text, "ContactRelation" text, "CardNumber" text)
LANGUAGE plpgsql VOLATILE SET search_path = patient_data, public AS $$
#variable_conflict use_column
DECLARE
    _hosp text := hospnum;
BEGIN
    RETURN QUERY SELECT p.hospnum, p.lastname::text, p.firstname::text, p.middlename::text, kn_mdy(p.birthdate),
           coalesce(p.gender, ''), coalesce(p.hometelnum, ''), coalesce(p.housestreet, ''), coalesce(p.barangay, ''),
           coalesce(z.town, ''), coalesce(z.province, ''), coalesce(p.zipcode, ''),
           CASE p.civilstatus WHEN '0' THEN 'Child' WHEN '1' THEN 'Single' WHEN '2' THEN 'Married'
                WHEN '3' THEN 'Widow' WHEN '4' THEN 'Separated' WHEN '5' THEN 'Divorced'
                ELSE coalesce(p.civilstatus, '') END,
           coalesce(p.occupation, ''), coalesce(p.religioncode, ''), coalesce(r.religion, ''),
           coalesce(p.nationalitycode, ''), coalesce(n.nationality, ''), coalesce(p.employer, ''),
           coalesce(p.birthplace, ''), coalesce(p.contactname, ''), coalesce(p.contactaddress, ''),
           coalesce(p.contacttelnum, ''), coalesce(p.contactrelation, ''), coalesce(p.cardnumber, '')
    FROM tbmaster p
    LEFT JOIN tbzipcodes z ON z.zipcode = p.zipcode
    LEFT JOIN tbreligions r ON r.religioncode = p.religioncode
    LEFT JOIN tbnationalities n ON n.nationalitycode = p.nationalitycode
    WHERE p.hospnum = _hosp;
    -- The trail's row of this call, under the signed-on user.
    PERFORM kn_audit_call('read', 'PATIENT_DATA..sp_Card_SearchInformation', $1,
        ARRAY['HospNum'], ARRAY[$1]);
END $$;
