-- Records the card details of a saved application: the member's card number at that moment.
CREATE OR REPLACE FUNCTION patient_data.sp_card_insertcarddetails(hospnum text)
RETURNS void
LANGUAGE plpgsql VOLATILE SET search_path = patient_data, inventory, public AS $$
#variable_conflict use_column
DECLARE
    _hosp text := hospnum;
BEGIN
    INSERT INTO tbcarddetails (hospnum, cardnumber, recorded)
    VALUES (_hosp, (SELECT p.cardnumber FROM tbmaster p WHERE p.hospnum = _hosp), kn_now());
    -- The trail's row of this call, under the signed-on user.
    PERFORM kn_audit_call('write', 'PATIENT_DATA..sp_Card_InsertCardDetails', $1,
        ARRAY['HospNum'], ARRAY[$1]);
END $$;
