-- The refresh before the All Qualified report: the server keeps tballqualified current, so it
-- returns the number of patients listed.
CREATE OR REPLACE FUNCTION patient_data.sp_card_insertallqualified()
RETURNS TABLE ("Qualified" bigint)
LANGUAGE plpgsql STABLE SET search_path = patient_data, public AS $$
#variable_conflict use_column
BEGIN
    RETURN QUERY SELECT count(*) FROM tballqualified;
END $$;
