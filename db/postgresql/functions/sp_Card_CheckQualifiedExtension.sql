-- May the patient apply as an extension of the given primary member? No row for an unknown
-- number; Qualified 1 when he is no member, is not the primary himself, and the primary is an
-- active primary member. The healthcare code is taken for the call's sake.
CREATE OR REPLACE FUNCTION patient_data.sp_card_checkqualifiedextension(
    hospnum text, healthcare text DEFAULT NULL, primaryhospnum text DEFAULT '')
RETURNS TABLE ("Qualified" integer, "PatientName" text, "HospNum" text)
LANGUAGE plpgsql STABLE SET search_path = patient_data, public AS $$
#variable_conflict use_column
DECLARE
    _hosp text := hospnum;
    _primary text := btrim(coalesce(primaryhospnum, ''));
BEGIN
    RETURN QUERY SELECT CASE WHEN NOT EXISTS (SELECT 1 FROM tbmembers m WHERE m.hospnum = p.hospnum)
                              AND p.hospnum <> _primary
                              AND EXISTS (SELECT 1 FROM tbmembers m WHERE m.hospnum = _primary
                                                                      AND m.membershiptype = 'P' AND m.active = 1)
                             THEN 1 ELSE 0 END,
                        kn_person_name(p.lastname, p.firstname, p.middlename), p.hospnum
    FROM tbmaster p WHERE p.hospnum = _hosp;
END $$;
