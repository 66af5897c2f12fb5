-- A row when the text is a known surname: the last or middle name of some patient, compared as
-- name keys (any letter case; OBRIEN is known when O'BRIEN is). No row for an empty text.
CREATE OR REPLACE FUNCTION patient_data.sp_adm_validatelastname(lastname text DEFAULT '')
RETURNS TABLE ("LastName" text)
LANGUAGE plpgsql STABLE SET search_path = patient_data, public AS $$
#variable_conflict use_column
DECLARE
    _name text := coalesce(lastname, '');
    _key citext := kn_key(lastname);
BEGIN
    RETURN QUERY SELECT btrim(_name)
    WHERE _key <> ''
      AND (EXISTS (SELECT 1 FROM tbmaster p WHERE p.lastkey = _key)
           OR EXISTS (SELECT 1 FROM tbmaster p WHERE p.middlekey = _key));
END $$;
