-- The patient's ID number: always one row, NULL when the patient has none (or is unknown).
CREATE OR REPLACE FUNCTION patient_data.fn_getidnum(hospnum text)
RETURNS TABLE ("IDNum" text)
LANGUAGE plpgsql STABLE SET search_path = patient_data, public AS $$
#variable_conflict use_column
DECLARE
    _hosp text := hospnum;
BEGIN
    RETURN QUERY SELECT (SELECT nullif(btrim(p.idnum), '') FROM tbmaster p WHERE p.hospnum = _hosp);
END $$;
