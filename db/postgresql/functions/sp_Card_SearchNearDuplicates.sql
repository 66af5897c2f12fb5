-- Patients who may be the one about to be registered: last and first names that sound the same
-- (kn_sound_key) with a birth date that may be the same one typed again (kn_dates_close), or the
-- same three names with any birth date. At most 50 rows, same names first, then by name and number.
CREATE OR REPLACE FUNCTION patient_data.sp_card_searchnearduplicates(
    lastname text DEFAULT '', firstname text DEFAULT '', middlename text DEFAULT '', birthdate text DEFAULT '')
RETURNS TABLE ("HospNum" text, "LastName" text, "FirstName" text, "MiddleName" text, "BirthDate" text, "Address" text)
LANGUAGE plpgsql STABLE SET search_path = patient_data, public AS $$
#variable_conflict use_column
DECLARE
    _last citext := btrim(coalesce(lastname, ''));
    _first citext := btrim(coalesce(firstname, ''));
    _middle citext := btrim(coalesce(middlename, ''));
    _lastsound text := kn_sound_key(btrim(coalesce(lastname, '')));
    _firstsound text := kn_sound_key(btrim(coalesce(firstname, '')));
    _birth text := kn_iso_from_mdy(birthdate);
BEGIN
    RETURN QUERY
    WITH m AS (
        SELECT t.hospnum, 0 AS samenames FROM tbmaster t
        WHERE _lastsound <> '' AND _firstsound <> '' AND t.lastnamesound = _lastsound AND t.firstnamesound = _firstsound
          AND kn_dates_close(t.birthdate, _birth)
        UNION
        SELECT t.hospnum, 1 FROM tbmaster t
        WHERE t.lastname = _last AND t.firstname = _first AND t.middlename = _middle
    ), g AS (
        SELECT m.hospnum, max(m.samenames) AS samenames FROM m GROUP BY m.hospnum
    )
    SELECT p.hospnum, p.lastname::text, p.firstname::text, p.middlename::text, kn_mdy(p.birthdate),
           ltrim(CASE WHEN btrim(coalesce(p.housestreet, '')) <> '' THEN btrim(p.housestreet) ELSE '' END
                 || CASE WHEN btrim(coalesce(p.barangay, '')) <> '' THEN ', ' || btrim(p.barangay) ELSE '' END
                 || CASE WHEN btrim(coalesce(z.town, '')) <> '' THEN ', ' || btrim(z.town) ELSE '' END, ', ')
    FROM g
    JOIN tbmaster p ON p.hospnum = g.hospnum
    LEFT JOIN tbzipcodes z ON z.zipcode = p.zipcode
    ORDER BY g.samenames DESC, p.lastname, p.firstname, p.middlename, p.hospnum
    LIMIT 50;
END $$;
