-- Links an extension member to his primary member (inserted, or updated when the link exists);
-- a changed primary, or a link that had ended, starts a new link date. 50126 without a primary.
CREATE OR REPLACE FUNCTION patient_data.sp_card_insertupdateextension(
    hospnum text, primaryhospnum text, active text DEFAULT '1')
RETURNS void
LANGUAGE plpgsql VOLATILE SET search_path = patient_data, inventory, public AS $$
#variable_conflict use_column
DECLARE
    _hosp text := hospnum;
    _primary text := btrim(coalesce(primaryhospnum, ''));
    _active integer := CASE WHEN kn_int(active) = 0 THEN 0 ELSE 1 END;
BEGIN
    IF _primary = '' THEN
        PERFORM kn_raise(50126, 'An extension member needs the hospital number of his primary member.');
    END IF;
    INSERT INTO tbmemberextension AS x (hospnum, primaryhospnum, active, linked)
    VALUES (_hosp, _primary, _active, kn_now())
    ON CONFLICT (hospnum) DO UPDATE SET
        linked = CASE WHEN x.primaryhospnum = excluded.primaryhospnum AND x.active = 1 THEN x.linked
                      ELSE excluded.linked END,
        primaryhospnum = excluded.primaryhospnum,
        active = excluded.active,
        ended = NULL;
    -- The trail's row of this call, under the signed-on user.
    PERFORM kn_audit_call('write', 'PATIENT_DATA..sp_Card_InsertUpdateExtension', $1,
        ARRAY['HospNum', 'PrimaryHospNum', 'Active'], ARRAY[$1, $2, $3]);
END $$;
