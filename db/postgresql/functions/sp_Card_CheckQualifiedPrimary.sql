-- May the patient apply as a primary member? No row for an unknown number; Qualified 1 when he
-- is not yet a member of either kind.
CREATE OR REPLACE FUNCTION patient_data.sp_card_checkqualifiedprimary(hospnum text)
RETURNS TABLE ("Qualified" integer, "PatientName" text, "HospNum" text)
LANGUAGE plpgsql STABLE SET search_path = patient_data, public AS $$
#variable_conflict use_column
DECLARE
    _hosp text := hospnum;
BEGIN
    RETURN QUERY SELECT CASE WHEN EXISTS (SELECT 1 FROM tbmembers m WHERE m.hospnum = p.hospnum) THEN 0 ELSE 1 END,
                        kn_person_name(p.lastname, p.firstname, p.middlename), p.hospnum
    FROM tbmaster p WHERE p.hospnum = _hosp;
END $$;
