-- A patient's outpatient services, latest first; the first column holds the total of all his
-- amounts on every row. Amounts are texts with two decimals and no thousands separator.
CREATE OR REPLACE FUNCTION patient_data.sp_card_outpatientservices(hospnum text)
RETURNS TABLE ("TotalAmount" text, "AdmissionNum" text, "ChargeDate" text, "Item" text, "Amount" text)
LANGUAGE plpgsql VOLATILE SET search_path = patient_data, public AS $$
#variable_conflict use_column
DECLARE
    _hosp text := hospnum;
    _total text;
BEGIN
    SELECT round(coalesce(sum(t.amount), 0)::numeric, 2)::text INTO _total FROM tboutpatientcharges t WHERE t.hospnum = _hosp;
    RETURN QUERY SELECT _total, o.admissionnum, kn_mdy(o.chargedate), o.item, round(o.amount::numeric, 2)::text
    FROM tboutpatientcharges o WHERE o.hospnum = _hosp
    ORDER BY o.chargedate DESC, o.chargeid DESC;
    -- The trail's row of this call, under the signed-on user.
    PERFORM kn_audit_call('read', 'PATIENT_DATA..sp_Card_OutPatientServices', $1,
        ARRAY['HospNum'], ARRAY[$1]);
END $$;
