-- One stored medical history item (1 to 7) of a member: MedicalHistoryID 1 ticks its box.
CREATE OR REPLACE FUNCTION patient_data.sp_card_getmedicalhistory(hospnum text, medicalhistoryid text)
RETURNS TABLE ("MedicalHistoryID" integer, "Others" text)
LANGUAGE plpgsql STABLE SET search_path = patient_data, public AS $$
#variable_conflict use_column
DECLARE
    _hosp text := hospnum;
    _item integer := CASE WHEN btrim(coalesce(medicalhistoryid, '')) ~ '^[0-9]{1,9}$' THEN btrim(medicalhistoryid)::integer END;
BEGIN
    RETURN QUERY SELECT 1, h.others FROM tbmembermedicalhistory h
    WHERE h.hospnum = _hosp AND h.medicalhistoryid = _item;
END $$;
