-- The patient's display name (LAST, FIRST MIDDLE) and hospital number.
CREATE OR REPLACE FUNCTION patient_data.sp_card_patientname(hospnum text)
RETURNS TABLE ("PatientName" text, "HospNum" text)
LANGUAGE plpgsql STABLE SET search_path = patient_data, public AS $$
#variable_conflict use_column
DECLARE
    _hosp text := hospnum;
BEGIN
    RETURN QUERY SELECT kn_person_name(p.lastname, p.firstname, p.middlename), p.hospnum FROM tbmaster p WHERE p.hospnum = _hosp;
END $$;
