-- The member's healthcare code, "1" to "5"; no row for a non-member.
CREATE OR REPLACE FUNCTION patient_data.sp_card_searchhealthcare(hospnum text)
RETURNS TABLE ("HealthCare" text)
LANGUAGE plpgsql STABLE SET search_path = patient_data, public AS $$
#variable_conflict use_column
DECLARE
    _hosp text := hospnum;
BEGIN
    RETURN QUERY SELECT m.healthcare FROM tbmembers m WHERE m.hospnum = _hosp;
END $$;
