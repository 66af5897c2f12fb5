-- Who may do what on the server, run last on every init (after the functions, which it secures).
--
-- Every table and function belongs to kinmora_owner, a role nobody signs on as. A user is a login
-- role in kinmora_clerks or kinmora_admins (kinmora-admin --server ... user add); those roles may
-- EXECUTE the program's functions and nothing else: no table can be read or written directly.
-- The functions run as their owner (SECURITY DEFINER, each with a fixed search_path ending in
-- pg_temp, so nothing a user creates is found first) and write the audit trail themselves under
-- the signed-on user (session_user); the trail refuses every change, its owner's too.

DO $$
DECLARE
    r text;
BEGIN
    FOREACH r IN ARRAY ARRAY['kinmora_owner', 'kinmora_clerks', 'kinmora_admins'] LOOP
        -- A role of that name that someone can sign on as would hand its users these rights.
        IF EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = r AND rolcanlogin) THEN
            RAISE EXCEPTION 'The server''s role % can log on; the program''s roles of that name may not. Rename it first.', r
                USING ERRCODE = '42501';
        END IF;
        IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = r) THEN
            BEGIN
                EXECUTE format('CREATE ROLE %I NOLOGIN', r);
            EXCEPTION WHEN duplicate_object OR unique_violation THEN
                NULL; -- another database of this server made it at the same moment
            END;
        END IF;
    END LOOP;
    IF NOT pg_has_role('kinmora_admins', 'kinmora_clerks', 'MEMBER') THEN
        GRANT kinmora_clerks TO kinmora_admins;
    END IF;
    -- The account functions run as the owner: it creates, changes and drops the users' roles and
    -- ends a disabled user's sessions.
    IF NOT (SELECT rolcreaterole FROM pg_catalog.pg_roles WHERE rolname = 'kinmora_owner') THEN
        ALTER ROLE kinmora_owner CREATEROLE;
    END IF;
    IF NOT pg_has_role('kinmora_owner', 'pg_signal_backend', 'MEMBER') THEN
        GRANT pg_signal_backend TO kinmora_owner;
    END IF;
    -- Workstations report a refused log-on through kinmora_signon (below): a login role that may
    -- run two functions and nothing else. Made without a password (nobody can log on as it with
    -- one) and given its password by kinmora-admin init.
    IF EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = 'kinmora_signon'
               AND (rolsuper OR rolcreaterole OR rolcreatedb OR rolreplication OR rolbypassrls)) THEN
        RAISE EXCEPTION 'The server''s role kinmora_signon holds powers the program''s role of that name may not. Rename it first.'
            USING ERRCODE = '42501';
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = 'kinmora_signon') THEN
        BEGIN
            CREATE ROLE kinmora_signon LOGIN NOINHERIT;
        EXCEPTION WHEN duplicate_object OR unique_violation THEN
            NULL;
        END;
    END IF;
    -- An installer who is no superuser (the database's owner with CREATEROLE) hands the objects
    -- to kinmora_owner as one of its members.
    IF NOT (SELECT rolsuper FROM pg_catalog.pg_roles WHERE rolname = current_user)
       AND NOT pg_has_role(current_user, 'kinmora_owner', 'MEMBER') THEN
        EXECUTE format('GRANT kinmora_owner TO %I', current_user);
    END IF;
END $$;

-- ---- User IDs and their roles ----

-- A user ID in lower case as the program makes it (QString::toLower): its login role is that. The
-- server's own lower() and citext follow the database's LC_CTYPE, which lower-cases ASCII letters
-- only where it is "C" (PEÑA would be peÑa); ICU's root locale lower-cases every letter as the
-- program does, but for one rule of context: a capital sigma ending a word becomes a final sigma,
-- which the program never makes, so capital sigmas are made small first. A server built without
-- ICU has the database's lower().
DO $$
BEGIN
    IF pg_catalog.getdatabaseencoding() = 'UTF8'
       AND EXISTS (SELECT 1 FROM pg_catalog.pg_collation c JOIN pg_catalog.pg_namespace n ON n.oid = c.collnamespace
                   WHERE n.nspname = 'pg_catalog' AND c.collname = 'und-x-icu' AND c.collprovider = 'i') THEN
        CREATE OR REPLACE FUNCTION patient_data.kn_fold(userid text) RETURNS text
        LANGUAGE sql IMMUTABLE AS $f$
            SELECT pg_catalog.lower(pg_catalog.replace($1, pg_catalog.chr(931), pg_catalog.chr(963))
                                    COLLATE pg_catalog."und-x-icu") COLLATE pg_catalog."C";
        $f$;
    ELSE
        CREATE OR REPLACE FUNCTION patient_data.kn_fold(userid text) RETURNS text
        LANGUAGE sql IMMUTABLE AS $f$
            SELECT pg_catalog.lower($1) COLLATE pg_catalog."C";
        $f$;
    END IF;
END $$;

-- The account of the session's login role, as its row (all NULL: none). Found by its key first, as
-- the server compares it; else by the program's lower case, which the key's may not match.
CREATE OR REPLACE FUNCTION patient_data.kn_session_account() RETURNS patient_data.tbkinmorausers
LANGUAGE plpgsql STABLE AS $$
DECLARE
    u patient_data.tbkinmorausers;
BEGIN
    SELECT * INTO u FROM patient_data.tbkinmorausers a WHERE a.userid = session_user::text::citext;
    IF NOT FOUND THEN
        SELECT * INTO u FROM patient_data.tbkinmorausers a
        WHERE patient_data.kn_fold(a.userid::text) = patient_data.kn_fold(session_user::text)
        ORDER BY a.passwordhash = '(removed)', a.userid::text LIMIT 1;
    END IF;
    RETURN u;
END $$;

-- ---- The audit trail, written by the server ----

-- The workstation a session names: what follows the last "@" of its application_name
-- ("Kinmora@DESK-3"), or the whole name.
CREATE OR REPLACE FUNCTION patient_data.kn_workstation() RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT coalesce(nullif(regexp_replace(coalesce(current_setting('application_name', true), ''), '^.*@', ''), ''),
                    '(unknown)');
$$;

-- One value as a row keeps it: control characters escaped, cut to max_chars with "...".
CREATE OR REPLACE FUNCTION patient_data.kn_kept_value(value text, max_chars integer) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    out text := '';
    c text;
    u integer;
BEGIN
    FOR i IN 1..coalesce(length(value), 0) LOOP
        c := substr(value, i, 1);
        u := ascii(c);
        out := out || CASE
            WHEN c = '\' THEN '\\'
            WHEN u = 10 THEN '\n'
            WHEN u = 13 THEN '\r'
            WHEN u = 9 THEN '\t'
            WHEN u < 32 OR u BETWEEN 127 AND 159 THEN '\x' || lpad(to_hex(u), 2, '0')
            WHEN u = 1564 OR u IN (8206, 8207) OR u BETWEEN 8234 AND 8238 OR u BETWEEN 8294 AND 8297
                THEN '\u' || lpad(to_hex(u), 4, '0')
            ELSE c END;
        IF length(out) > max_chars THEN
            RETURN left(out, max_chars) || '...';
        END IF;
    END LOOP;
    RETURN out;
END $$;

-- Adds one row at the end of the trail under the user given: the next number, chained to the last
-- row, at the server's clock in the session's time zone. Rows are added one writer at a time (the
-- lock is held until the writer's transaction ends, so the chain never forks).
CREATE OR REPLACE FUNCTION patient_data.kn_audit_append_as(p_userid text, p_employeecode text, p_event text,
    p_object text, p_hospnum text, p_outcome text, p_error integer, p_details text) RETURNS bigint
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    r patient_data.tbaudittrail;
    last_id bigint;
    last_hash text;
BEGIN
    PERFORM pg_catalog.pg_advisory_xact_lock(4711250002);
    SELECT a.auditid, a.hash INTO last_id, last_hash FROM patient_data.tbaudittrail a ORDER BY a.auditid DESC LIMIT 1;
    r.auditid := coalesce(last_id, 0) + 1;
    r.prevhash := coalesce(last_hash, '');
    r.at := to_char(clock_timestamp(), 'YYYY-MM-DD HH24:MI:SS.MS');
    r.userid := coalesce(p_userid, '');
    r.employeecode := coalesce(p_employeecode, '');
    r.workstation := patient_data.kn_workstation();
    r.event := coalesce(p_event, '');
    r.object := coalesce(p_object, '');
    r.hospnum := coalesce(btrim(p_hospnum), '');
    r.outcome := coalesce(p_outcome, 'ok');
    r.errornumber := coalesce(p_error, 0);
    r.details := coalesce(p_details, '');
    r.hash := patient_data.kn_audit_hash(r);
    INSERT INTO patient_data.tbaudittrail (auditid, at, userid, employeecode, workstation, event, object, hospnum,
                                           outcome, errornumber, prevhash, hash, details)
    VALUES (r.auditid, r.at, r.userid, r.employeecode, r.workstation, r.event, r.object, r.hospnum, r.outcome,
            r.errornumber, r.prevhash, r.hash, r.details);
    RETURN r.auditid;
END $$;

-- A row under the signed-on user, as the account spells its user ID (the login role is its lower
-- case).
CREATE OR REPLACE FUNCTION patient_data.kn_audit_append(p_event text, p_object text, p_hospnum text, p_outcome text,
    p_error integer, p_details text) RETURNS bigint
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    u patient_data.tbkinmorausers := patient_data.kn_session_account();
BEGIN
    RETURN patient_data.kn_audit_append_as(coalesce(u.userid::text, session_user::text), u.employeecode, p_event,
                                           p_object, p_hospnum, p_outcome, p_error, p_details);
END $$;

-- The row of a function's call that went through: "@HospNum='1000001', @Status='0'" by the
-- procedure's parameter names, each value cut to 120 characters, the whole to 1,500.
CREATE OR REPLACE FUNCTION patient_data.kn_audit_call(p_event text, p_object text, p_hospnum text, p_names text[],
    p_values text[]) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    parts text[] := '{}';
    details text;
BEGIN
    FOR i IN 1..coalesce(array_length(p_names, 1), 0) LOOP
        parts := parts || ('@' || p_names[i] || '='
                           || CASE WHEN p_values[i] IS NULL THEN 'NULL'
                                   ELSE '''' || patient_data.kn_kept_value(p_values[i], 120) || '''' END);
    END LOOP;
    details := array_to_string(parts, ', ');
    IF length(details) > 1500 THEN
        details := left(details, 1500) || '...';
    END IF;
    PERFORM patient_data.kn_audit_append(p_event, p_object, p_hospnum, 'ok', 0, details);
END $$;

-- What a workstation itself reports: a print, a report run, and a write or an opened record that
-- failed or was rolled back with the caller's transaction (those rows cannot come from the
-- function, whose own row went with its work). Recorded under the signed-on user; a write or
-- an opening that went through is the function's to record, never the workstation's.
CREATE OR REPLACE FUNCTION patient_data.kn_audit_event(event text, object text, hospnum text, outcome text,
    errornumber integer, details text) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    IF coalesce(event, '') NOT IN ('print', 'report', 'write', 'read')
       OR coalesce(outcome, '') NOT IN ('ok', 'failed', 'rolled back')
       OR (event IN ('write', 'read') AND outcome = 'ok') THEN
        RAISE EXCEPTION 'A workstation cannot record that kind of audit row.' USING ERRCODE = '42501';
    END IF;
    PERFORM patient_data.kn_audit_append(event, left(coalesce(object, ''), 300), left(coalesce(hospnum, ''), 50),
        outcome, errornumber, left(coalesce(details, ''), 1600));
END $$;

-- The sign-on of the session's user: the account as the program needs it, recorded in the trail.
-- A disabled or removed account is refused (its role is NOLOGIN as well).
CREATE OR REPLACE FUNCTION patient_data.kn_sign_on()
RETURNS TABLE ("UserID" text, "Name" text, "EmployeeCode" text, "IsAdmin" integer)
LANGUAGE plpgsql VOLATILE AS $$
#variable_conflict use_column
DECLARE
    u patient_data.tbkinmorausers := patient_data.kn_session_account();
BEGIN
    IF EXISTS (SELECT 1 FROM patient_data.tbkinmorauserstate s
               WHERE s.userid = coalesce(u.userid, session_user::text::citext) AND (s.disabled = 1 OR s.removed = 1)) THEN
        PERFORM patient_data.kn_raise(50203, 'The account ' || session_user || ' is disabled.');
    END IF;
    DELETE FROM patient_data.tbkinmorasignonfailures f
    WHERE f.userid = patient_data.kn_fold(session_user::text)::citext;
    PERFORM patient_data.kn_audit_append('signon', 'sign-on', '', 'ok', 0, '');
    RETURN QUERY
    SELECT session_user::text, coalesce(u.name, session_user::text), coalesce(u.employeecode, ''),
           CASE WHEN pg_has_role(session_user, 'kinmora_admins', 'MEMBER') THEN 1 ELSE 0 END;
END $$;

-- ---- Failed sign-ons ----
-- A refused log-on gives the server no session in which to count it, so the workstation reports
-- it through kinmora_signon. The rule is the embedded database's: five failures of a user ID
-- within fifteen minutes make it wait 30 seconds, and each further one doubles the wait, up to an
-- hour. While an account waits its role's password has expired (VALID UNTIL in the past), so the
-- server refuses every log-on as it, from a desk or any other client, with the one message it
-- gives for a wrong password: a right password is not told apart. The next desk that asks after
-- the wait lets the role log on again. Failures are kept under the user ID in the program's lower
-- case (kn_fold), so that every spelling of it counts as one.

-- A time as the failures table keeps it, with its offset.
CREATE OR REPLACE FUNCTION patient_data.kn_signon_stamp(t timestamptz) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT to_char($1, 'YYYY-MM-DD HH24:MI:SS.MSOF');
$$;

-- A failed or refused sign-on in the trail, under the user ID that was typed.
CREATE OR REPLACE FUNCTION patient_data.kn_signon_record(p_userid text, p_error integer) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    PERFORM patient_data.kn_audit_append_as(p_userid, '', 'signon-failed', 'Kinmora', '', 'failed', p_error, '');
END $$;

-- Lets a program account's role log on again, or makes it wait; any other role is left alone.
CREATE OR REPLACE FUNCTION patient_data.kn_signon_hold_role(p_userid text, p_role text, p_hold boolean) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    IF EXISTS (SELECT 1 FROM patient_data.tbkinmorausers u
               WHERE patient_data.kn_fold(u.userid::text) = patient_data.kn_fold(p_userid)
                 AND u.passwordhash <> '(removed)')
       AND patient_data.kn_fold(p_userid) = p_role
       AND EXISTS (SELECT 1 FROM pg_catalog.pg_roles r
                   WHERE r.rolname = p_role AND NOT r.rolsuper AND NOT r.rolcreaterole AND NOT r.rolcreatedb
                     AND NOT r.rolreplication AND NOT r.rolbypassrls
                     AND pg_catalog.pg_has_role(r.oid, 'kinmora_clerks', 'MEMBER')) THEN
        EXECUTE format('ALTER ROLE %I VALID UNTIL %L', p_role, CASE WHEN p_hold THEN '-infinity' ELSE 'infinity' END);
    END IF;
END $$;

-- Before a desk sends a password: the seconds the user ID must still wait (0: none). A wait that
-- is over lets the role log on again; a sign-on tried during one is recorded in the trail.
CREATE OR REPLACE FUNCTION patient_data.kn_signon_wait(p_userid text, p_role text) RETURNS TABLE ("WaitSeconds" integer)
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    _id text := left(btrim(coalesce(p_userid, '')), 128);
    _key citext := patient_data.kn_fold(_id)::citext;
    _until timestamptz;
BEGIN
    SELECT f.lockeduntil::timestamptz INTO _until FROM patient_data.tbkinmorasignonfailures f
    WHERE f.userid = _key FOR UPDATE;
    IF _until IS NOT NULL AND _until > clock_timestamp() THEN
        PERFORM patient_data.kn_signon_record(_id, 50202);
        RETURN QUERY SELECT greatest(1, ceil(extract(epoch FROM _until - clock_timestamp())))::integer;
        RETURN;
    END IF;
    IF _until IS NOT NULL THEN
        UPDATE patient_data.tbkinmorasignonfailures SET lockeduntil = NULL WHERE userid = _key;
        PERFORM patient_data.kn_signon_hold_role(_id, p_role, false);
    END IF;
    RETURN QUERY SELECT 0;
END $$;

-- A log-on the server refused for a wrong user ID or password: counted against the ID typed (known
-- or not) and recorded in the trail; the seconds it must now wait (0: none yet).
CREATE OR REPLACE FUNCTION patient_data.kn_signon_failed(p_userid text, p_role text) RETURNS TABLE ("WaitSeconds" integer)
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    _id text := left(btrim(coalesce(p_userid, '')), 128);
    _key citext := patient_data.kn_fold(_id)::citext;
    _now timestamptz := clock_timestamp();
    _failures integer := 1;
    _first timestamptz := _now;
    _until timestamptz;
    f patient_data.tbkinmorasignonfailures;
BEGIN
    IF _id = '' THEN
        RETURN QUERY SELECT 0;
        RETURN;
    END IF;
    INSERT INTO patient_data.tbkinmorasignonfailures (userid, failures, firstfailed, lastfailed)
    VALUES (_key, 0, patient_data.kn_signon_stamp(_now), patient_data.kn_signon_stamp(_now))
    ON CONFLICT (userid) DO NOTHING;
    SELECT * INTO f FROM patient_data.tbkinmorasignonfailures s WHERE s.userid = _key FOR UPDATE;
    -- A count older than the window starts again.
    IF f.failures > 0 AND f.firstfailed::timestamptz >= _now - interval '15 minutes' THEN
        _failures := f.failures + 1;
        _first := f.firstfailed::timestamptz;
    END IF;
    IF _failures >= 5 THEN
        _until := _now + least(30 * power(2, least(_failures - 5, 16)), 3600) * interval '1 second';
    END IF;
    UPDATE patient_data.tbkinmorasignonfailures
    SET failures = _failures, firstfailed = patient_data.kn_signon_stamp(_first),
        lastfailed = patient_data.kn_signon_stamp(_now), lockeduntil = patient_data.kn_signon_stamp(_until)
    WHERE userid = f.userid;
    PERFORM patient_data.kn_signon_record(_id, 18456);
    IF _until IS NOT NULL THEN
        PERFORM patient_data.kn_signon_hold_role(_id, p_role, true);
    END IF;
    RETURN QUERY SELECT coalesce(ceil(extract(epoch FROM _until - _now)), 0)::integer;
END $$;

-- The statements the program sends that are no procedures, as functions (a workstation reads no
-- table itself).
CREATE OR REPLACE FUNCTION patient_data.kn_hospital_info()
RETURNS TABLE ("Company" text, "Address1" text, "MTSServerName" text, "AdditionalRate" double precision, "CurDate" text)
LANGUAGE sql VOLATILE AS $$
    SELECT h.company, h.address1, h.mtsservername, h.additionalrate, patient_data.kn_now()
    FROM patient_data.tbhospitalinfo h;
$$;

CREATE OR REPLACE FUNCTION patient_data.kn_card_number(hospnum text) RETURNS TABLE ("CardNumber" text)
LANGUAGE sql STABLE AS $$
    SELECT coalesce(p.cardnumber, '') FROM patient_data.tbmaster p WHERE p.hospnum = $1;
$$;

-- The card number defaults to the hospital number.
CREATE OR REPLACE FUNCTION patient_data.kn_give_card_number(hospnum text) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE patient_data.tbmaster p SET cardnumber = p.hospnum WHERE p.hospnum = $1;
    PERFORM patient_data.kn_audit_call('write', 'Update tbMaster Set CardNumber = HospNum', $1,
        ARRAY['HospNum'], ARRAY[$1]);
END $$;

-- Trailing blanks do not count, as in the server's comparison of texts.
CREATE OR REPLACE FUNCTION patient_data.kn_hospnum_by_names(lastname text, firstname text, middlename text)
RETURNS TABLE ("HospNum" text)
LANGUAGE sql STABLE AS $$
    SELECT p.hospnum FROM patient_data.tbmaster p
    WHERE p.lastname = rtrim($1, ' ')::citext AND p.firstname = rtrim($2, ' ')::citext
      AND p.middlename = rtrim($3, ' ')::citext;
$$;

-- The tables a workstation reads whole (the code lists, the hospital record): a first row with
-- the table's column names in order, then one row per table row with its values in that order
-- (JSON arrays). Any other name is refused as no such table.
CREATE OR REPLACE FUNCTION patient_data.kn_read_table(schema_name text, table_name text)
RETURNS TABLE ("Columns" json, "Values" json)
LANGUAGE plpgsql STABLE AS $$
DECLARE
    _table text := lower(coalesce(table_name, ''));
BEGIN
    IF lower(coalesce(schema_name, '')) <> 'patient_data'
       OR _table NOT IN ('tbzipcodes', 'tbreligions', 'tbnationalities', 'tbcompanies', 'tbhospitalinfo') THEN
        RAISE EXCEPTION 'Invalid object name ''%''.', table_name USING ERRCODE = '42P01';
    END IF;
    RETURN QUERY SELECT json_agg(a.attname ORDER BY a.attnum), NULL::json FROM pg_catalog.pg_attribute a
        WHERE a.attrelid = ('patient_data.' || _table)::regclass AND a.attnum > 0 AND NOT a.attisdropped;
    RETURN QUERY EXECUTE format('SELECT NULL::json, (SELECT json_agg(e.value) FROM json_each(row_to_json(t)) e) '
                                'FROM patient_data.%I t', _table);
END $$;

-- ---- For administrators ----

-- The audit trail's rows in order, for the trail's window and kinmora-admin audit (the chain is
-- checked by the reader). Kinds: as the program names them.
CREATE OR REPLACE FUNCTION patient_data.kn_audit_rows(since text DEFAULT NULL, until text DEFAULT NULL,
    hospnum text DEFAULT NULL, userid text DEFAULT NULL, kind text DEFAULT NULL)
RETURNS TABLE ("AuditID" bigint, "At" text, "UserID" text, "EmployeeCode" text, "Workstation" text, "Event" text,
               "Object" text, "HospNum" text, "Outcome" text, "ErrorNumber" integer, "PrevHash" text, "Hash" text,
               "Details" text)
LANGUAGE sql STABLE AS $$
    SELECT a.auditid, a.at, a.userid, a.employeecode, a.workstation, a.event, a.object, a.hospnum, a.outcome,
           a.errornumber, a.prevhash, a.hash, a.details
    FROM patient_data.tbaudittrail a
    WHERE ($1 IS NULL OR a.at >= $1) AND ($2 IS NULL OR a.at < $2)
      AND (coalesce(btrim($3), '') = '' OR a.hospnum = btrim($3))
      AND (coalesce(btrim($4), '') = '' OR lower(a.userid) = lower(btrim($4)))
      AND (coalesce($5, '') = ''
           OR ($5 = 'failed' AND a.outcome <> 'ok')
           OR ($5 = 'view' AND a.event = 'read')
           OR ($5 = 'signon' AND a.event IN ('signon', 'signon-failed'))
           OR ($5 IN ('write', 'print', 'report', 'account') AND a.event = $5))
    ORDER BY a.auditid;
$$;

-- An account added, changed or removed (kinmora-admin --server ... user), recorded under the
-- administrator who did it.
CREATE OR REPLACE FUNCTION patient_data.kn_audit_account(object text, errornumber integer, details text)
RETURNS void LANGUAGE sql VOLATILE AS $$
    SELECT patient_data.kn_audit_append('account', $1, '', CASE WHEN coalesce($2, 0) = 0 THEN 'ok' ELSE 'failed' END,
                                        coalesce($2, 0), $3);
$$;

-- ---- Accounts, for the User Accounts window and kinmora-admin --server user ----
-- An administrator manages the program's login roles through these functions only: they run as
-- kinmora_owner (which may create roles) and touch no role but a program account's, one in
-- kinmora_clerks that holds no right of its own. The workstation checks the account rules (the
-- IDs, lookalikes, the password's quality) and records each change in the trail, as on the
-- embedded database; a password reaches the server only as a SCRAM verifier.

-- Every account, removed ones too (an ID is never given twice): the columns the program reads.
CREATE OR REPLACE FUNCTION patient_data.kn_account_rows()
RETURNS TABLE ("UserID" text, "Name" text, "EmployeeCode" text, "Created" text, "IsAdmin" integer,
               "Disabled" integer, "Removed" integer)
LANGUAGE sql STABLE AS $$
    SELECT u.userid::text, u.name, u.employeecode, u.created, coalesce(s.isadmin, 0), coalesce(s.disabled, 0),
           CASE WHEN u.passwordhash = '(removed)' THEN 1 ELSE 0 END
    FROM patient_data.tbkinmorausers u LEFT JOIN patient_data.tbkinmorauserstate s ON s.userid = u.userid
    ORDER BY lower(u.userid::text);
$$;

-- The failed sign-ons that still count (within fifteen minutes of the first) and the seconds a
-- user ID must still wait, for the account list.
CREATE OR REPLACE FUNCTION patient_data.kn_account_signon_state()
RETURNS TABLE ("UserID" text, "Failures" integer, "WaitSeconds" integer)
LANGUAGE sql STABLE AS $$
    SELECT f.userid::text,
           CASE WHEN f.firstfailed::timestamptz >= clock_timestamp() - interval '15 minutes' THEN f.failures ELSE 0 END,
           CASE WHEN f.lockeduntil::timestamptz > clock_timestamp()
                THEN ceil(extract(epoch FROM f.lockeduntil::timestamptz - clock_timestamp()))::integer ELSE 0 END
    FROM patient_data.tbkinmorasignonfailures f;
$$;

-- The role of a program account that an administrator may change: the account exists and is not
-- removed, its role is in kinmora_clerks and holds none of the server's own powers.
CREATE OR REPLACE FUNCTION patient_data.kn_account_role(p_userid text, p_role text) RETURNS text
LANGUAGE plpgsql STABLE AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM patient_data.tbkinmorausers u
                   WHERE u.userid = p_userid::citext AND u.passwordhash <> '(removed)') THEN
        PERFORM patient_data.kn_raise(50201, 'There is no user ' || coalesce(p_userid, '') || '.');
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles r
                   WHERE r.rolname = p_role AND NOT r.rolsuper AND NOT r.rolcreaterole AND NOT r.rolcreatedb
                     AND NOT r.rolreplication AND NOT r.rolbypassrls
                     AND pg_catalog.pg_has_role(r.oid, 'kinmora_clerks', 'MEMBER'))
       OR patient_data.kn_fold(p_userid) <> patient_data.kn_fold(p_role) THEN
        RAISE EXCEPTION 'The role % is no account of the program.', p_role USING ERRCODE = '42501';
    END IF;
    RETURN p_role;
END $$;

CREATE OR REPLACE FUNCTION patient_data.kn_account_check_verifier(p_verifier text) RETURNS void
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF coalesce(p_verifier, '') !~ '^SCRAM-SHA-256\$' THEN
        RAISE EXCEPTION 'A password reaches the server only as a SCRAM-SHA-256 verifier.' USING ERRCODE = '22023';
    END IF;
END $$;

-- Ends the sessions of a role (a disabled or removed user's), not the caller's own.
CREATE OR REPLACE FUNCTION patient_data.kn_account_end_sessions(p_role text) RETURNS void
LANGUAGE sql VOLATILE AS $$
    SELECT count(pg_catalog.pg_terminate_backend(a.pid)) FROM pg_catalog.pg_stat_activity a
    WHERE a.usename = p_role AND a.pid <> pg_catalog.pg_backend_pid();
$$;

CREATE OR REPLACE FUNCTION patient_data.kn_account_add(p_userid text, p_role text, p_name text, p_code text,
    p_admin integer, p_verifier text) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    PERFORM patient_data.kn_account_check_verifier(p_verifier);
    IF coalesce(p_role, '') = '' OR patient_data.kn_fold(p_userid) <> p_role THEN
        RAISE EXCEPTION 'The role of the user % must be %.', p_userid, patient_data.kn_fold(p_userid)
            USING ERRCODE = '22023';
    END IF;
    IF EXISTS (SELECT 1 FROM pg_catalog.pg_roles r WHERE r.rolname = p_role)
       OR EXISTS (SELECT 1 FROM patient_data.tbkinmorausers u
                  WHERE u.userid = p_userid::citext OR patient_data.kn_fold(u.userid::text) = p_role) THEN
        RAISE EXCEPTION 'The server already has a role named %; choose another user ID.', p_role USING ERRCODE = '23505';
    END IF;
    EXECUTE format('CREATE ROLE %I LOGIN IN ROLE %I PASSWORD %L', p_role,
                   CASE WHEN coalesce(p_admin, 0) <> 0 THEN 'kinmora_admins' ELSE 'kinmora_clerks' END, p_verifier);
    INSERT INTO patient_data.tbkinmorausers (userid, name, employeecode, passwordhash, created)
    VALUES (p_userid, p_name, p_code, '(server role)', patient_data.kn_now());
    INSERT INTO patient_data.tbkinmorauserstate (userid, isadmin, disabled, removed)
    VALUES (p_userid, CASE WHEN coalesce(p_admin, 0) <> 0 THEN 1 ELSE 0 END, 0, 0)
    ON CONFLICT (userid) DO UPDATE SET isadmin = excluded.isadmin, disabled = 0, removed = 0;
END $$;

CREATE OR REPLACE FUNCTION patient_data.kn_account_password(p_userid text, p_role text, p_verifier text)
RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    PERFORM patient_data.kn_account_check_verifier(p_verifier);
    PERFORM patient_data.kn_account_role(p_userid, p_role);
    EXECUTE format('ALTER ROLE %I PASSWORD %L', p_role, p_verifier);
END $$;

-- Disabled: the role may no longer log on, and its open sessions end now.
CREATE OR REPLACE FUNCTION patient_data.kn_account_set_disabled(p_userid text, p_role text, p_disabled integer)
RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    PERFORM patient_data.kn_account_role(p_userid, p_role);
    EXECUTE format('ALTER ROLE %I %s', p_role, CASE WHEN coalesce(p_disabled, 0) <> 0 THEN 'NOLOGIN' ELSE 'LOGIN' END);
    UPDATE patient_data.tbkinmorauserstate SET disabled = CASE WHEN coalesce(p_disabled, 0) <> 0 THEN 1 ELSE 0 END
    WHERE userid = p_userid::citext;
    IF coalesce(p_disabled, 0) <> 0 THEN
        PERFORM patient_data.kn_account_end_sessions(p_role);
    ELSE
        -- Enabled again: a wait for failed sign-ons ends too.
        DELETE FROM patient_data.tbkinmorasignonfailures WHERE userid = patient_data.kn_fold(p_userid)::citext;
        EXECUTE format('ALTER ROLE %I VALID UNTIL %L', p_role, 'infinity');
    END IF;
END $$;

-- The role goes; the account's row stays, marked removed, so the ID is never given again.
CREATE OR REPLACE FUNCTION patient_data.kn_account_remove(p_userid text, p_role text) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    PERFORM patient_data.kn_account_role(p_userid, p_role);
    PERFORM patient_data.kn_account_end_sessions(p_role);
    EXECUTE format('DROP ROLE %I', p_role);
    UPDATE patient_data.tbkinmorausers SET passwordhash = '(removed)' WHERE userid = p_userid::citext;
    UPDATE patient_data.tbkinmorauserstate SET removed = 1, disabled = 1 WHERE userid = p_userid::citext;
END $$;

-- ---- Ownership and rights ----

DO $$
DECLARE
    r record;
    clerk_functions text[] := ARRAY['kn_audit_event', 'kn_sign_on', 'kn_hospital_info', 'kn_card_number', 'kn_all_qualified_page',
                                    'kn_give_card_number', 'kn_hospnum_by_names', 'kn_read_table'];
    signon_functions text[] := ARRAY['kn_signon_wait', 'kn_signon_failed'];
    admin_functions text[] := ARRAY['kn_audit_rows', 'kn_audit_account', 'kn_audit_anchor', 'kn_account_rows', 'kn_account_signon_state',
                                    'kn_account_add', 'kn_account_password', 'kn_account_set_disabled',
                                    'kn_account_remove'];
BEGIN
    EXECUTE 'ALTER SCHEMA patient_data OWNER TO kinmora_owner';
    EXECUTE 'ALTER SCHEMA inventory OWNER TO kinmora_owner';
    -- Nobody but the owner creates anything where the functions look names up.
    EXECUTE 'REVOKE CREATE ON SCHEMA public FROM PUBLIC';
    REVOKE ALL ON SCHEMA patient_data, inventory FROM PUBLIC;
    GRANT USAGE ON SCHEMA patient_data, inventory TO kinmora_clerks, kinmora_admins;
    GRANT USAGE ON SCHEMA patient_data TO kinmora_signon;
    FOR r IN SELECT c.oid::regclass AS t FROM pg_catalog.pg_class c
             JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
             WHERE n.nspname IN ('patient_data', 'inventory') AND c.relkind IN ('r', 'p', 'v', 'm') LOOP
        EXECUTE format('ALTER TABLE %s OWNER TO kinmora_owner', r.t);
        EXECUTE format('REVOKE ALL ON TABLE %s FROM PUBLIC, kinmora_clerks, kinmora_admins', r.t);
    END LOOP;
    FOR r IN SELECT p.oid::regprocedure AS f, p.proname AS name, n.nspname AS schema,
                    p.prorettype = 'pg_catalog.trigger'::regtype AS is_trigger
             FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace
             WHERE n.nspname IN ('patient_data', 'inventory')
               -- citext's own functions stay the extension's.
               AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_depend d WHERE d.classid = 'pg_catalog.pg_proc'::regclass
                               AND d.objid = p.oid AND d.deptype = 'e') LOOP
        EXECUTE format('ALTER FUNCTION %s OWNER TO kinmora_owner', r.f);
        EXECUTE format('REVOKE ALL ON FUNCTION %s FROM PUBLIC', r.f);
        -- The entry points: the procedures (sp_..., fn_..., Drug_...) and the functions above.
        IF r.name ~ '^(sp_|fn_|drug_)' OR r.name = ANY (clerk_functions) OR r.name = ANY (admin_functions)
           OR r.name = ANY (signon_functions) OR r.name IN ('kn_audit_append', 'kn_audit_append_as', 'kn_audit_call') THEN
            EXECUTE format('ALTER FUNCTION %s SECURITY DEFINER SET search_path = patient_data, inventory, public, pg_temp',
                           r.f);
        END IF;
        IF r.name ~ '^(sp_|fn_|drug_)' OR r.name = ANY (clerk_functions) THEN
            EXECUTE format('GRANT EXECUTE ON FUNCTION %s TO kinmora_clerks', r.f);
        ELSIF r.name = ANY (admin_functions) THEN
            EXECUTE format('GRANT EXECUTE ON FUNCTION %s TO kinmora_admins', r.f);
        ELSIF r.name = ANY (signon_functions) THEN
            EXECUTE format('GRANT EXECUTE ON FUNCTION %s TO kinmora_signon', r.f);
        END IF;
    END LOOP;
END $$;
