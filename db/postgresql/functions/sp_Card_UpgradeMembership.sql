-- An extension member becomes a primary member; his link to the primary member ends. A primary
-- member stays as he is; a number that is no member fails with 50120.
CREATE OR REPLACE FUNCTION patient_data.sp_card_upgrademembership(hospnum text)
RETURNS void
LANGUAGE plpgsql VOLATILE SET search_path = patient_data, inventory, public AS $$
#variable_conflict use_column
DECLARE
    _hosp text := hospnum;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM tbmembers m WHERE m.hospnum = _hosp) THEN
        PERFORM kn_raise(50120, 'Hospital number ' || coalesce(_hosp, '') || ' is not a registered member.');
    END IF;
    UPDATE tbmembers m SET membershiptype = 'P', changed = kn_now() WHERE m.hospnum = _hosp AND m.membershiptype = 'E';
    UPDATE tbmemberextension x SET active = 0, ended = kn_now() WHERE x.hospnum = _hosp AND x.active = 1;
    -- The trail's row of this call, under the signed-on user.
    PERFORM kn_audit_call('write', 'PATIENT_DATA..sp_Card_UpgradeMembership', $1,
        ARRAY['HospNum'], ARRAY[$1]);
END $$;
