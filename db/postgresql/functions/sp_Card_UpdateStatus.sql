-- Sets a member active ("1") or inactive ("0"); another status fails with 50121, a number that
-- is no member with 50120.
CREATE OR REPLACE FUNCTION patient_data.sp_card_updatestatus(hospnum text, status text)
RETURNS void
LANGUAGE plpgsql VOLATILE SET search_path = patient_data, inventory, public AS $$
#variable_conflict use_column
DECLARE
    _hosp text := btrim(coalesce(hospnum, ''));
    _status text := btrim(coalesce(status, ''));
BEGIN
    IF _status NOT IN ('0', '1') THEN
        PERFORM kn_raise(50121, 'The status ''' || coalesce(status, '') || ''' is not 1 (active) or 0 (inactive).');
    END IF;
    IF NOT EXISTS (SELECT 1 FROM tbmembers m WHERE m.hospnum = _hosp) THEN
        PERFORM kn_raise(50120, 'Hospital number ' || coalesce(hospnum, '') || ' is not a registered member.');
    END IF;
    UPDATE tbmembers m SET active = _status::integer, changed = kn_now() WHERE m.hospnum = _hosp;
    -- The trail's row of this call, under the signed-on user.
    PERFORM kn_audit_call('write', 'PATIENT_DATA..sp_Card_UpdateStatus', $1,
        ARRAY['HospNum', 'Status'], ARRAY[$1, $2]);
END $$;
