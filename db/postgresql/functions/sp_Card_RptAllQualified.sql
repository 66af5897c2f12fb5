-- The rows of the "All Qualified Patient" report: the patients of tballqualified, by name, with
-- names, birth date and address as the master file holds them now.
CREATE OR REPLACE FUNCTION patient_data.sp_card_rptallqualified()
RETURNS TABLE ("HospNum" text, "PatientName" text, "BirthDate" text, "Age" integer, "Address" text,
               "Confinements" integer, "OutPatientServices" integer, "Refreshed" text)
LANGUAGE plpgsql STABLE SET search_path = patient_data, public AS $$
#variable_conflict use_column
DECLARE
    _today text := kn_today();
BEGIN
    RETURN QUERY SELECT p.hospnum, kn_person_name(p.lastname, p.firstname, p.middlename), p.birthdate,
           kn_age_on(p.birthdate, _today), kn_address(p.housestreet, p.barangay, z.town, z.province),
           q.confinements, q.outpatientservices, q.refreshed
    FROM tballqualified q
    JOIN tbmaster p ON p.hospnum = q.hospnum
    LEFT JOIN tbzipcodes z ON z.zipcode = p.zipcode
    ORDER BY p.lastname, p.firstname, p.middlename, p.hospnum;
END $$;
