-- The rows of the member lists: members of one kind ("P"/"E") that are active ("1") or not ("0"),
-- by name; another kind fails with 50140, another flag with 50141. Heading is taken, not used.
CREATE OR REPLACE FUNCTION patient_data.sp_card_rptmembers(membertype text, active text DEFAULT NULL, heading text DEFAULT '')
RETURNS TABLE ("HospNum" text, "CardNumber" text, "PatientName" text, "Gender" text, "BirthDate" text, "Age" integer,
               "Address" text, "Registered" text, "PrimaryHospNum" text, "PrimaryName" text)
LANGUAGE plpgsql STABLE SET search_path = patient_data, public AS $$
#variable_conflict use_column
DECLARE
    _type text := upper(btrim(coalesce(membertype, '')));
    _flag text := btrim(coalesce(active, ''));
    _today text := kn_today();
BEGIN
    IF _type NOT IN ('P', 'E') THEN
        PERFORM kn_raise(50140, 'The membership kind ''' || coalesce(membertype, '') || ''' is not P or E.');
    END IF;
    IF _flag NOT IN ('0', '1') THEN
        PERFORM kn_raise(50141, 'The active flag ''' || coalesce(active, '') || ''' is not 1 (active) or 0 (inactive).');
    END IF;
    RETURN QUERY SELECT m.hospnum, coalesce(p.cardnumber, ''), kn_person_name(p.lastname, p.firstname, p.middlename),
           coalesce(p.gender, ''), p.birthdate, kn_age_on(p.birthdate, _today),
           kn_address(p.housestreet, p.barangay, z.town, z.province), substr(m.registered, 1, 10),
           coalesce(x.primaryhospnum, ''), coalesce(kn_person_name(pp.lastname, pp.firstname, pp.middlename), '')
    FROM tbmembers m
    JOIN tbmaster p ON p.hospnum = m.hospnum
    LEFT JOIN tbzipcodes z ON z.zipcode = p.zipcode
    LEFT JOIN tbmemberextension x ON x.hospnum = m.hospnum AND m.membershiptype = 'E'
    LEFT JOIN tbmaster pp ON pp.hospnum = x.primaryhospnum
    WHERE m.membershiptype = _type AND m.active = _flag::integer
    ORDER BY p.lastname, p.firstname, p.middlename, m.hospnum;
END $$;
