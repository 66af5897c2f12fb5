-- Patients already registered with the same three names (trimmed, any letter case) and the same
-- birth date, or with no birth date when none is given.
-- Inside a transaction, the check holds a lock on these names and birth date until the transaction
-- ends, and reads what was committed once it has it (VOLATILE: a fresh snapshot): two desks that
-- check and register the same person at the same moment queue here, and the second one finds the
-- first one's patient instead of registering him twice.
CREATE OR REPLACE FUNCTION patient_data.sp_card_checkexisthospnum(
    lastname text DEFAULT '', firstname text DEFAULT '', middlename text DEFAULT '', birthdate text DEFAULT '')
RETURNS TABLE ("HospNum" text)
LANGUAGE plpgsql VOLATILE SET search_path = patient_data, public AS $$
#variable_conflict use_column
DECLARE
    _last citext := btrim(coalesce(lastname, ''));
    _first citext := btrim(coalesce(firstname, ''));
    _middle citext := btrim(coalesce(middlename, ''));
    _birth text := kn_iso_from_mdy(birthdate);
BEGIN
    PERFORM pg_advisory_xact_lock(hashtextextended(
        'kinmora.register:' || lower(_last::text) || '|' || lower(_first::text) || '|' || lower(_middle::text) || '|'
        || coalesce(_birth, ''), 0));
    RETURN QUERY SELECT p.hospnum FROM tbmaster p
    WHERE p.lastname = _last AND p.firstname = _first AND p.middlename = _middle
      AND p.birthdate IS NOT DISTINCT FROM _birth
    ORDER BY p.hospnum;
END $$;
