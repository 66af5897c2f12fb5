-- Step 3: what the embedded file gained since step 1.
--
-- The audit trail keeps the values each statement was given (older rows: ''), as the embedded
-- trail's Details column does; the hash of a row with values covers them.
ALTER TABLE patient_data.tbaudittrail ADD COLUMN details text NOT NULL DEFAULT '';

-- The trail takes rows only at its end: the next number, chained to the last row's hash, with
-- the hash its values give (sha256 of the previous hash and the values, joined by U+001F, as
-- the program computes it). A copied trail (a migration) goes in row by row in the same order.
CREATE FUNCTION patient_data.kn_audit_hash(r patient_data.tbaudittrail) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT encode(sha256(convert_to(concat_ws(chr(31), r.prevhash, r.auditid::text, r.at, r.userid, r.employeecode,
               r.workstation, r.event, r.object, r.hospnum, r.outcome, r.errornumber::text,
               nullif(r.details, '')), 'UTF8')), 'hex');
$$;

CREATE FUNCTION patient_data.tr_audit_trail_append_only() RETURNS trigger
LANGUAGE plpgsql SET search_path = patient_data, public AS $$
DECLARE
    last_id bigint;
    last_hash text;
BEGIN
    SELECT a.auditid, a.hash INTO last_id, last_hash FROM tbaudittrail a ORDER BY a.auditid DESC LIMIT 1;
    IF NEW.auditid IS DISTINCT FROM coalesce(last_id, 0) + 1
       OR NEW.prevhash IS DISTINCT FROM coalesce(last_hash, '') THEN
        RAISE EXCEPTION 'The audit trail takes rows only at its end.' USING ERRCODE = '23001';
    END IF;
    IF NEW.hash IS DISTINCT FROM kn_audit_hash(NEW) THEN
        RAISE EXCEPTION 'An audit row''s hash must be the hash of its values.' USING ERRCODE = '23001';
    END IF;
    RETURN NEW;
END $$;
CREATE TRIGGER traudittrailappendonly BEFORE INSERT ON patient_data.tbaudittrail
FOR EACH ROW EXECUTE FUNCTION patient_data.tr_audit_trail_append_only();

-- A search by first and middle name without a last name seeks each first name's range of
-- middle names.
CREATE INDEX ixmasterfirstmiddlekeys ON patient_data.tbmaster (firstkey, middlekey, lastkey, hospnum);

-- A new admission or outpatient charge changes the kept All Qualified list by one at most, so it
-- is counted by one: recounting all of a patient's charges on every insert made a day of charges
-- quadratic. A further charge of a visit already counted changes nothing; a new visit of a listed
-- patient adds one; a patient not yet listed is counted in full, once. The index finds another
-- charge of the same visit. Deletes and changes of the patient or visit still count afresh.
CREATE INDEX ixoutpatientvisits ON patient_data.tboutpatientcharges (hospnum, admissionnum);

-- Counted once per statement over the rows it added (an AFTER ROW trigger would already see every
-- row of a many-row INSERT and count them twice).
CREATE FUNCTION patient_data.tr_count_new_admissions() RETURNS trigger
LANGUAGE plpgsql SET search_path = patient_data, public AS $$
BEGIN
    UPDATE tballqualified q SET confinements = q.confinements + n.c, refreshed = kn_now()
    FROM (SELECT r.hospnum, count(*) AS c FROM new_rows r GROUP BY r.hospnum) n
    WHERE q.hospnum = n.hospnum;
    PERFORM kn_recount_qualified(n.hospnum)
    FROM (SELECT DISTINCT r.hospnum FROM new_rows r) n
    WHERE NOT EXISTS (SELECT 1 FROM tballqualified q WHERE q.hospnum = n.hospnum);
    RETURN NULL;
END $$;

CREATE FUNCTION patient_data.tr_count_new_charges() RETURNS trigger
LANGUAGE plpgsql SET search_path = patient_data, public AS $$
BEGIN
    -- A visit is new when no charge of it is older than this statement.
    UPDATE tballqualified q SET outpatientservices = q.outpatientservices + n.v, refreshed = kn_now()
    FROM (SELECT d.hospnum, count(*) AS v
          FROM (SELECT DISTINCT r.hospnum, r.admissionnum FROM new_rows r) d
          WHERE NOT EXISTS (SELECT 1 FROM tboutpatientcharges o
                            WHERE o.hospnum = d.hospnum AND o.admissionnum = d.admissionnum
                              AND NOT EXISTS (SELECT 1 FROM new_rows r WHERE r.chargeid = o.chargeid))
          GROUP BY d.hospnum) n
    WHERE q.hospnum = n.hospnum;
    PERFORM kn_recount_qualified(n.hospnum)
    FROM (SELECT DISTINCT r.hospnum FROM new_rows r) n
    WHERE NOT EXISTS (SELECT 1 FROM tballqualified q WHERE q.hospnum = n.hospnum);
    RETURN NULL;
END $$;

DROP TRIGGER trqualifiedadmissions ON patient_data.tbadmissions;
CREATE TRIGGER trqualifiedadmissions AFTER DELETE OR UPDATE OF hospnum ON patient_data.tbadmissions
FOR EACH ROW EXECUTE FUNCTION patient_data.tr_recount_qualified();
CREATE TRIGGER trqualifiedadmissionsinsert AFTER INSERT ON patient_data.tbadmissions
REFERENCING NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION patient_data.tr_count_new_admissions();

DROP TRIGGER trqualifiedoutpatient ON patient_data.tboutpatientcharges;
CREATE TRIGGER trqualifiedoutpatient AFTER DELETE OR UPDATE OF hospnum, admissionnum
ON patient_data.tboutpatientcharges FOR EACH ROW EXECUTE FUNCTION patient_data.tr_recount_qualified();
CREATE TRIGGER trqualifiedoutpatientinsert AFTER INSERT ON patient_data.tboutpatientcharges
REFERENCING NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION patient_data.tr_count_new_charges();
