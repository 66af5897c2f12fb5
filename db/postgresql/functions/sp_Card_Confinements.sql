-- A patient's confinements, latest first.
CREATE OR REPLACE FUNCTION patient_data.sp_card_confinements(hospnum text)
RETURNS TABLE ("AdmissionNum" text, "AdmissionDate" text, "Complaint" text, "Doctors" text)
LANGUAGE plpgsql STABLE SET search_path = patient_data, public AS $$
#variable_conflict use_column
DECLARE
    _hosp text := hospnum;
BEGIN
    RETURN QUERY SELECT a.admissionnum, kn_mdy(a.admissiondate), a.complaint, a.doctors
    FROM tbadmissions a WHERE a.hospnum = _hosp
    ORDER BY a.admissiondate DESC, a.admissionnum DESC;
END $$;
