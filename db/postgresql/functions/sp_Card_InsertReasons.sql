-- Stores one reason (1 to 13) for choosing the hospital with its specify text; another item fails with 50125.
CREATE OR REPLACE FUNCTION patient_data.sp_card_insertreasons(
    hospnum text, reasonid text, others text DEFAULT '')
RETURNS void
LANGUAGE plpgsql VOLATILE SET search_path = patient_data, inventory, public AS $$
#variable_conflict use_column
DECLARE
    _hosp text := hospnum;
    _text text := btrim(coalesce(reasonid, ''));
    _others text := btrim(coalesce(others, ''));
    _item integer;
BEGIN
    IF _text ~ '^[0-9]' THEN
        _item := least(kn_int(_text), 2147483647);
    END IF;
    IF _item IS NULL OR _item NOT BETWEEN 1 AND 13 THEN
        PERFORM kn_raise(50125, 'The reason ''' || coalesce(reasonid, '') || ''' is not 1 to 13.');
    END IF;
    INSERT INTO tbmemberreasons AS h (hospnum, reasonid, others) VALUES (_hosp, _item, _others)
    ON CONFLICT (hospnum, reasonid) DO UPDATE SET others = excluded.others;
    -- The trail's row of this call, under the signed-on user.
    PERFORM kn_audit_call('write', 'PATIENT_DATA..sp_Card_InsertReasons', $1,
        ARRAY['HospNum', 'ReasonID', 'Others'], ARRAY[$1, $2, $3]);
END $$;
