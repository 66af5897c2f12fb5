-- The rules every function shares, run first on every init (CREATE OR REPLACE): the clock, the
-- program's numbered errors, dates, name keys, and the sound-key and close-dates rules of the
-- near-duplicate check (src/data/rules/NameSound.cpp does the same on the embedded database).

CREATE SCHEMA IF NOT EXISTS patient_data;
CREATE SCHEMA IF NOT EXISTS inventory;
CREATE EXTENSION IF NOT EXISTS citext;

-- The date and time (yyyy-mm-dd hh:mm:ss) in the session's time zone, which the program sets to
-- the workstation's. A test that fixes the workstation's clock hands it in as kinmora.now; only a
-- superuser's session may, so no user can date what he stores.
CREATE OR REPLACE FUNCTION patient_data.kn_now() RETURNS text
LANGUAGE sql VOLATILE AS $$
    SELECT coalesce(CASE WHEN (SELECT r.rolsuper FROM pg_catalog.pg_roles r WHERE r.rolname = session_user)
                         THEN nullif(current_setting('kinmora.now', true), '') END,
                    to_char(clock_timestamp(), 'YYYY-MM-DD HH24:MI:SS'));
$$;

CREATE OR REPLACE FUNCTION patient_data.kn_today() RETURNS text
LANGUAGE sql VOLATILE AS $$ SELECT left(patient_data.kn_now(), 10); $$;

-- Fails the running function with one of the program's numbers: 50xxx travel as SQLSTATE KNxxx,
-- 241 (a date that cannot be read) as the server's own 22007.
CREATE OR REPLACE FUNCTION patient_data.kn_raise(number integer, message text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    IF number = 241 THEN
        RAISE EXCEPTION USING MESSAGE = message, ERRCODE = '22007';
    END IF;
    RAISE EXCEPTION USING MESSAGE = message,
        ERRCODE = 'KN' || lpad(greatest(0, least(999, number - 50000))::text, 3, '0');
END $$;

-- A text read as a whole number as the embedded database reads one: its leading digits (after
-- blanks and a sign), 0 when it has none.
CREATE OR REPLACE FUNCTION patient_data.kn_int(value text) RETURNS bigint
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT coalesce(substring(ltrim(coalesce(value, '')) from '^[+-]?[0-9]{1,18}')::bigint, 0);
$$;

-- A name key: the name without apostrophes and blanks.
CREATE OR REPLACE FUNCTION patient_data.kn_key(name text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT replace(replace(coalesce(name, ''), '''', ''), ' ', '');
$$;

-- "mm/dd/yyyy" (trimmed) as yyyy-mm-dd, without checking the day exists; NULL for any other text.
CREATE OR REPLACE FUNCTION patient_data.kn_iso_from_mdy(mdy text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN btrim(coalesce(mdy, '')) ~ '^[0-9]{2}/[0-9]{2}/[0-9]{4}$'
                THEN substr(btrim(mdy), 7, 4) || '-' || substr(btrim(mdy), 1, 2) || '-' || substr(btrim(mdy), 4, 2) END;
$$;

-- True when a yyyy-mm-dd text names a day that exists.
CREATE OR REPLACE FUNCTION patient_data.kn_is_day(iso text) RETURNS boolean
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
    IF iso IS NULL OR iso !~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}$' THEN
        RETURN false;
    END IF;
    RETURN to_char(make_date(substr(iso, 1, 4)::int, substr(iso, 6, 2)::int, substr(iso, 9, 2)::int), 'YYYY-MM-DD') = iso;
EXCEPTION WHEN others THEN
    RETURN false;
END $$;

-- A birth date as the windows send it: blanks and slashes only mean none (NULL); a real
-- mm/dd/yyyy date becomes yyyy-mm-dd; anything else fails with 50111.
CREATE OR REPLACE FUNCTION patient_data.kn_birth_date(mdy text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    iso text := patient_data.kn_iso_from_mdy(mdy);
BEGIN
    IF btrim(replace(coalesce(mdy, ''), '/', '')) = '' THEN
        RETURN NULL;
    END IF;
    IF NOT patient_data.kn_is_day(iso) THEN
        PERFORM patient_data.kn_raise(50111, 'The birth date ''' || mdy || ''' is not a valid date (mm/dd/yyyy).');
    END IF;
    RETURN iso;
END $$;

-- yyyy-mm-dd as mm/dd/yyyy; '' for no date.
CREATE OR REPLACE FUNCTION patient_data.kn_mdy(iso text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN iso IS NULL THEN ''
                ELSE substr(iso, 6, 2) || '/' || substr(iso, 9, 2) || '/' || substr(iso, 1, 4) END;
$$;

-- Whole years from a yyyy-mm-dd birth date to a yyyy-mm-dd day; NULL without a birth date.
CREATE OR REPLACE FUNCTION patient_data.kn_age_on(birth text, day text) RETURNS integer
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN birth ~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}'
                THEN substr(day, 1, 4)::int - substr(birth, 1, 4)::int
                     - CASE WHEN substr(day, 6, 5) < substr(birth, 6, 5) THEN 1 ELSE 0 END END;
$$;

CREATE OR REPLACE FUNCTION patient_data.kn_age(birth text) RETURNS integer
LANGUAGE sql VOLATILE AS $$
    SELECT CASE WHEN patient_data.kn_is_day(left(birth, 10))
                THEN patient_data.kn_age_on(birth, patient_data.kn_today()) END;
$$;

-- "LAST, FIRST MIDDLE"
CREATE OR REPLACE FUNCTION patient_data.kn_person_name(last text, first text, middle text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT rtrim(last || ', ' || first || ' ' || middle);
$$;

-- "street, barangay, town, province" with the empty parts left out.
CREATE OR REPLACE FUNCTION patient_data.kn_address(street text, barangay text, town text, province text)
RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT substr(CASE WHEN coalesce(street, '') <> '' THEN ', ' || street ELSE '' END
               || CASE WHEN coalesce(barangay, '') <> '' THEN ', ' || barangay ELSE '' END
               || CASE WHEN coalesce(town, '') <> '' THEN ', ' || town ELSE '' END
               || CASE WHEN coalesce(province, '') <> '' THEN ', ' || province ELSE '' END, 3);
$$;

-- How a name sounds: blanks, apostrophes, dots and hyphens ignored, accents dropped; each
-- consonant written as the letter of its sound group (B V as B; P F PH as P; K Q G and a hard C
-- as K; S Z X and a soft C, before E, I or Y, as S; J; D T as T; L; M N as N; R), H and W silent,
-- every run of vowels (Y among them) written as one A, and a group repeated without a vowel
-- between written once. Empty for a name without letters.
CREATE OR REPLACE FUNCTION patient_data.kn_sound_key(name text) RETURNS text
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    letters text := regexp_replace(upper(regexp_replace(normalize(coalesce(name, ''), NFD), '[\u0300-\u036f]', '', 'g')),
                                   '[^A-Z]', '', 'g');
    key text := '';
    last text := '';
    c text;
    nxt text;
    grp text;
    i integer := 1;
    n integer := length(letters);
BEGIN
    WHILE i <= n LOOP
        c := substr(letters, i, 1);
        nxt := substr(letters, i + 1, 1);
        grp := CASE
            WHEN c IN ('B', 'V') THEN 'B'
            WHEN c IN ('P', 'F') THEN 'P'
            WHEN c = 'C' THEN CASE WHEN nxt IN ('E', 'I', 'Y') THEN 'S' ELSE 'K' END
            WHEN c IN ('G', 'K', 'Q') THEN 'K'
            WHEN c IN ('S', 'X', 'Z') THEN 'S'
            WHEN c = 'J' THEN 'J'
            WHEN c IN ('D', 'T') THEN 'T'
            WHEN c = 'L' THEN 'L'
            WHEN c IN ('M', 'N') THEN 'N'
            WHEN c = 'R' THEN 'R'
            WHEN c IN ('H', 'W') THEN ''
            ELSE 'A' END;
        IF c = 'P' AND nxt = 'H' THEN
            i := i + 1; -- PH reads F
        END IF;
        IF grp <> '' AND grp <> last THEN
            key := key || grp;
            last := grp;
        END IF;
        i := i + 1;
    END LOOP;
    RETURN key;
END $$;

-- True when two yyyy-mm-dd birth dates (NULL for unknown) may be one date typed twice: the same
-- day, day and month swapped, or one digit of mm/dd/yyyy different. Two unknown dates count as
-- the same; one unknown date is never close to a known one.
CREATE OR REPLACE FUNCTION patient_data.kn_dates_close(a text, b text) RETURNS boolean
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    x text := CASE WHEN patient_data.kn_is_day(left(a, 10)) THEN left(a, 10) END;
    y text := CASE WHEN patient_data.kn_is_day(left(b, 10)) THEN left(b, 10) END;
    mx text;
    my text;
    differences integer := 0;
BEGIN
    IF x IS NULL OR y IS NULL THEN
        RETURN x IS NULL AND y IS NULL;
    END IF;
    IF x = y THEN
        RETURN true;
    END IF;
    IF substr(x, 1, 4) = substr(y, 1, 4) AND substr(x, 6, 2) = substr(y, 9, 2) AND substr(x, 9, 2) = substr(y, 6, 2) THEN
        RETURN true;
    END IF;
    mx := substr(x, 6, 2) || substr(x, 9, 2) || substr(x, 1, 4);
    my := substr(y, 6, 2) || substr(y, 9, 2) || substr(y, 1, 4);
    FOR i IN 1..8 LOOP
        IF substr(mx, i, 1) <> substr(my, i, 1) THEN
            differences := differences + 1;
        END IF;
    END LOOP;
    RETURN differences = 1;
END $$;

-- Which steps of db/postgresql/schema this database has had, each once.
CREATE TABLE IF NOT EXISTS patient_data.tbschemasteps (
    step    integer PRIMARY KEY,
    name    text NOT NULL,
    applied text NOT NULL
);
