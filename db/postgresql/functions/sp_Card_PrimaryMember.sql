-- The primary member's name; no row when the number is not a primary member's.
CREATE OR REPLACE FUNCTION patient_data.sp_card_primarymember(hospnum text)
RETURNS TABLE ("PrimaryName" text, "HospNum" text)
LANGUAGE plpgsql STABLE SET search_path = patient_data, public AS $$
#variable_conflict use_column
DECLARE
    _hosp text := hospnum;
BEGIN
    RETURN QUERY SELECT kn_person_name(p.lastname, p.firstname, p.middlename), p.hospnum
    FROM tbmembers m JOIN tbmaster p ON p.hospnum = m.hospnum
    WHERE m.hospnum = _hosp AND m.membershiptype = 'P';
END $$;
