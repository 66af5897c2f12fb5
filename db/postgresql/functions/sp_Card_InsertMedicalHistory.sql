-- Stores one medical history item (1 to 7) with its specify text; another item fails with 50124.
CREATE OR REPLACE FUNCTION patient_data.sp_card_insertmedicalhistory(
    hospnum text, medicalhistoryid text, others text DEFAULT '')
RETURNS void
LANGUAGE plpgsql VOLATILE SET search_path = patient_data, inventory, public AS $$
#variable_conflict use_column
DECLARE
    _hosp text := hospnum;
    _text text := btrim(coalesce(medicalhistoryid, ''));
    _others text := btrim(coalesce(others, ''));
    _item integer;
BEGIN
    IF _text ~ '^[0-9]' THEN
        _item := least(kn_int(_text), 2147483647);
    END IF;
    IF _item IS NULL OR _item NOT BETWEEN 1 AND 7 THEN
        PERFORM kn_raise(50124, 'The medical history item ''' || coalesce(medicalhistoryid, '') || ''' is not 1 to 7.');
    END IF;
    INSERT INTO tbmembermedicalhistory AS h (hospnum, medicalhistoryid, others) VALUES (_hosp, _item, _others)
    ON CONFLICT (hospnum, medicalhistoryid) DO UPDATE SET others = excluded.others;
    -- The trail's row of this call, under the signed-on user.
    PERFORM kn_audit_call('write', 'PATIENT_DATA..sp_Card_InsertMedicalHistory', $1,
        ARRAY['HospNum', 'MedicalHistoryID', 'Others'], ARRAY[$1, $2, $3]);
END $$;
