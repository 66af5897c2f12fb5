-- Step 6: the All Qualified report read a page at a time. sp_card_rptallqualified gives the whole
-- list (half the patients) at once, sorted, before its first row; the report window shows page 1
-- after 2,000 rows. This gives `size` rows of the same list in the same order, starting after the
-- patient `after` (none: from the start), walking the name index: each page costs what it holds.
CREATE FUNCTION patient_data.kn_all_qualified_page(after text, size integer)
RETURNS TABLE ("HospNum" text, "PatientName" text, "BirthDate" text, "Age" integer, "Address" text,
               "Confinements" integer, "OutPatientServices" integer, "Refreshed" text)
LANGUAGE plpgsql STABLE SET search_path = patient_data, public AS $$
#variable_conflict use_column
DECLARE
    _today text := kn_today();
    -- From the start: every row sorts after four empty texts (no hospital number is empty).
    _last citext := '';
    _first citext := '';
    _middle citext := '';
    _hosp text := '';
BEGIN
    IF coalesce(after, '') <> '' THEN
        SELECT p.lastname, p.firstname, p.middlename, p.hospnum INTO _last, _first, _middle, _hosp
        FROM tbmaster p WHERE p.hospnum = after;
        IF NOT FOUND THEN
            RAISE EXCEPTION 'The patient % is no longer in the master file.', after USING ERRCODE = 'P0002';
        END IF;
    END IF;
    RETURN QUERY SELECT p.hospnum, kn_person_name(p.lastname, p.firstname, p.middlename), p.birthdate,
           kn_age_on(p.birthdate, _today), kn_address(p.housestreet, p.barangay, z.town, z.province),
           q.confinements, q.outpatientservices, q.refreshed
    FROM tbmaster p
    JOIN tballqualified q ON q.hospnum = p.hospnum
    LEFT JOIN tbzipcodes z ON z.zipcode = p.zipcode
    WHERE (p.lastname, p.firstname, p.middlename, p.hospnum) > (_last, _first, _middle, _hosp)
    ORDER BY p.lastname, p.firstname, p.middlename, p.hospnum
    LIMIT greatest(size, 0);
END $$;
