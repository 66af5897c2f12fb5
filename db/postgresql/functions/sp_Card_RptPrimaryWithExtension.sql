-- The rows of "Primary Members with Registered Extension": one row per linked extension member
-- (link active, not ended) of each primary member of the given kind and flag, sorted by primary
-- member then extension member. A flag other than 1/0 fails with 50141.
CREATE OR REPLACE FUNCTION patient_data.sp_card_rptprimarywithextension(
    membertype text DEFAULT 'P', active text DEFAULT '1', heading text DEFAULT '')
RETURNS TABLE ("PrimaryHospNum" text, "PrimaryCardNumber" text, "PrimaryName" text, "HospNum" text, "CardNumber" text,
               "PatientName" text, "Gender" text, "BirthDate" text, "Age" integer, "Status" text, "Linked" text,
               "Heading" text)
LANGUAGE plpgsql STABLE SET search_path = patient_data, public AS $$
#variable_conflict use_column
DECLARE
    _type text := upper(btrim(coalesce(membertype, 'P')));
    _flag text := btrim(coalesce(active, ''));
    _heading text := coalesce(heading, '');
    _today text := kn_today();
BEGIN
    IF _flag NOT IN ('0', '1') THEN
        PERFORM kn_raise(50141, 'The active flag ''' || coalesce(active, '') || ''' is not 1 (active) or 0 (inactive).');
    END IF;
    RETURN QUERY SELECT m.hospnum, coalesce(p.cardnumber, ''), kn_person_name(p.lastname, p.firstname, p.middlename),
           x.hospnum, coalesce(e.cardnumber, ''), kn_person_name(e.lastname, e.firstname, e.middlename),
           coalesce(e.gender, ''), e.birthdate, kn_age_on(e.birthdate, _today),
           CASE WHEN coalesce(em.active, 0) = 1 THEN 'Active' ELSE 'Inactive' END, substr(x.linked, 1, 10), _heading
    FROM tbmembers m
    JOIN tbmaster p ON p.hospnum = m.hospnum
    JOIN tbmemberextension x ON x.primaryhospnum = m.hospnum AND x.active = 1 AND x.ended IS NULL
    JOIN tbmaster e ON e.hospnum = x.hospnum
    LEFT JOIN tbmembers em ON em.hospnum = x.hospnum
    WHERE m.membershiptype = _type AND m.active = _flag::integer
    ORDER BY p.lastname, p.firstname, p.middlename, m.hospnum, e.lastname, e.firstname, e.middlename, x.hospnum;
END $$;
