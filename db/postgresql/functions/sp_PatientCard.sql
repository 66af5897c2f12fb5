-- The data printed on the membership card: one row for the patient, none for an unknown number.
-- BirthDate is yyyy-mm-dd (NULL when unknown); name reads LAST, FIRST MIDDLE.
CREATE OR REPLACE FUNCTION patient_data.sp_patientcard(hospnum text)
RETURNS TABLE ("ContactTelNum" text, "ContactName" text, "BirthDate" text, "TelNum" text, "address" text, "name" text)
LANGUAGE plpgsql STABLE SET search_path = patient_data, public AS $$
#variable_conflict use_column
DECLARE
    _hosp text := hospnum;
BEGIN
    RETURN QUERY SELECT coalesce(p.contacttelnum, ''), coalesce(p.contactname, ''), p.birthdate, coalesce(p.hometelnum, ''),
           kn_address(p.housestreet, p.barangay, z.town, z.province), kn_person_name(p.lastname, p.firstname, p.middlename)
    FROM tbmaster p LEFT JOIN tbzipcodes z ON z.zipcode = p.zipcode
    WHERE p.hospnum = _hosp;
END $$;
