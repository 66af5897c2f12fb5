-- Clears a member's medical history before the window stores the ticked items again.
CREATE OR REPLACE FUNCTION patient_data.sp_card_deletemedicalhistory(hospnum text)
RETURNS void
LANGUAGE plpgsql VOLATILE SET search_path = patient_data, inventory, public AS $$
#variable_conflict use_column
DECLARE
    _hosp text := hospnum;
BEGIN
    DELETE FROM tbmembermedicalhistory t WHERE t.hospnum = _hosp;
    -- The trail's row of this call, under the signed-on user.
    PERFORM kn_audit_call('write', 'PATIENT_DATA..sp_Card_DeleteMedicalHistory', $1,
        ARRAY['HospNum'], ARRAY[$1]);
END $$;
