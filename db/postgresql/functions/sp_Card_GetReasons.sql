-- One stored reason (1 to 13) for choosing the hospital: ReasonID 1 ticks its box.
CREATE OR REPLACE FUNCTION patient_data.sp_card_getreasons(hospnum text, reasonid text)
RETURNS TABLE ("ReasonID" integer, "Others" text)
LANGUAGE plpgsql STABLE SET search_path = patient_data, public AS $$
#variable_conflict use_column
DECLARE
    _hosp text := hospnum;
    _item integer := CASE WHEN btrim(coalesce(reasonid, '')) ~ '^[0-9]{1,9}$' THEN btrim(reasonid)::integer END;
BEGIN
    RETURN QUERY SELECT 1, h.others FROM tbmemberreasons h
    WHERE h.hospnum = _hosp AND h.reasonid = _item;
END $$;
