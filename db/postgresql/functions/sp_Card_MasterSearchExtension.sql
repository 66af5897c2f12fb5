-- Qualified extensions of a primary member: patients of the master file on his family list (the
-- same name keys, the same birth date or none on both sides) who are not yet members.
CREATE OR REPLACE FUNCTION patient_data.sp_card_mastersearchextension(primaryhospnum text, healthcare text DEFAULT NULL)
RETURNS TABLE ("LastName" text, "FirstName" text, "MiddleName" text, "HospNum" text, "BirthDate" text,
               "Age" integer, "Address" text)
LANGUAGE plpgsql STABLE SET search_path = patient_data, public AS $$
#variable_conflict use_column
DECLARE
    _primary text := btrim(primaryhospnum);
    _today text := kn_today();
BEGIN
    RETURN QUERY
    SELECT p.lastname::text, p.firstname::text, p.middlename::text, p.hospnum, kn_mdy(p.birthdate),
           kn_age_on(p.birthdate, _today), kn_address(p.housestreet, p.barangay, z.town, z.province)
    FROM tbmaster p
    LEFT JOIN tbzipcodes z ON z.zipcode = p.zipcode
    WHERE p.hospnum IN (SELECT q.hospnum FROM tbmemberfamily f
                        JOIN tbmaster q ON q.lastkey = kn_key(f.lastname)::citext AND q.firstkey = kn_key(f.firstname)::citext
                                       AND q.middlekey = kn_key(f.middlename)::citext
                                       AND q.birthdate IS NOT DISTINCT FROM f.birthdate
                        WHERE f.hospnum = _primary AND q.hospnum <> f.hospnum)
      AND NOT EXISTS (SELECT 1 FROM tbmembers m WHERE m.hospnum = p.hospnum)
    ORDER BY p.lastname, p.firstname, p.middlename, p.hospnum;
END $$;
