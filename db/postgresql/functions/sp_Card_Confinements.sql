-- A patient's confinements, latest first.
CREATE OR REPLACE FUNCTION patient_data.sp_card_confinements(hospnum text)
RETURNS TABLE ("AdmissionNum" text, "AdmissionDate" text, "Complaint" text, "Doctors" text)
LANGUAGE plpgsql VOLATILE SET search_path = patient_data, public AS $$
#variable_conflict use_column
DECLARE
    _hosp text := hospnum;
BEGIN
    RETURN QUERY SELECT a.admissionnum, kn_mdy(a.admissiondate), a.complaint, a.doctors
    FROM tbadmissions a WHERE a.hospnum = _hosp
    ORDER BY a.admissiondate DESC, a.admissionnum DESC;
    -- The trail's row of this call, under the signed-on user.
    PERFORM kn_audit_call('read', 'PATIENT_DATA..sp_Card_Confinements', $1,
        ARRAY['HospNum'], ARRAY[$1]);
END $$;
