-- Step 2: what the server keeps by itself. The members' copies of their name keys (the member
-- searches walk them), the All Qualified list (patients who are no members and have at least one
-- confinement or outpatient visit, counted again whenever one of their rows is written), and the
-- audit trail that refuses every change.

-- A member's name keys come from his patient row: when he becomes a member, and whenever the
-- patient's names change or his row is written after the membership.
CREATE FUNCTION patient_data.tr_members_name_keys() RETURNS trigger
LANGUAGE plpgsql SET search_path = patient_data, public AS $$
BEGIN
    SELECT p.lastkey, p.firstkey, p.middlekey INTO NEW.lastkey, NEW.firstkey, NEW.middlekey
    FROM tbmaster p WHERE p.hospnum = NEW.hospnum;
    NEW.lastkey := coalesce(NEW.lastkey, '');
    NEW.firstkey := coalesce(NEW.firstkey, '');
    NEW.middlekey := coalesce(NEW.middlekey, '');
    RETURN NEW;
END $$;
CREATE TRIGGER trmembersnamekeys BEFORE INSERT OR UPDATE ON patient_data.tbmembers
FOR EACH ROW EXECUTE FUNCTION patient_data.tr_members_name_keys();

CREATE FUNCTION patient_data.tr_master_member_keys() RETURNS trigger
LANGUAGE plpgsql SET search_path = patient_data, public AS $$
BEGIN
    UPDATE tbmembers SET lastkey = NEW.lastkey, firstkey = NEW.firstkey, middlekey = NEW.middlekey
    WHERE hospnum = NEW.hospnum
      AND (lastkey IS DISTINCT FROM NEW.lastkey OR firstkey IS DISTINCT FROM NEW.firstkey
           OR middlekey IS DISTINCT FROM NEW.middlekey);
    RETURN NULL;
END $$;
CREATE TRIGGER trmastermemberkeys AFTER INSERT OR UPDATE OF hospnum, lastname, firstname, middlename
ON patient_data.tbmaster FOR EACH ROW EXECUTE FUNCTION patient_data.tr_master_member_keys();

-- One patient counted again for the All Qualified list.
CREATE FUNCTION patient_data.kn_recount_qualified(p_hospnum text) RETURNS void
LANGUAGE plpgsql SET search_path = patient_data, public AS $$
DECLARE
    c integer;
    v integer;
BEGIN
    DELETE FROM tballqualified WHERE hospnum = p_hospnum;
    SELECT count(*) INTO c FROM tbadmissions a WHERE a.hospnum = p_hospnum;
    SELECT count(DISTINCT o.admissionnum) INTO v FROM tboutpatientcharges o WHERE o.hospnum = p_hospnum;
    IF (c > 0 OR v > 0)
       AND EXISTS (SELECT 1 FROM tbmaster p WHERE p.hospnum = p_hospnum)
       AND NOT EXISTS (SELECT 1 FROM tbmembers m WHERE m.hospnum = p_hospnum) THEN
        INSERT INTO tballqualified (hospnum, confinements, outpatientservices, refreshed)
        VALUES (p_hospnum, c, v, kn_now());
    END IF;
END $$;

CREATE FUNCTION patient_data.tr_recount_qualified() RETURNS trigger
LANGUAGE plpgsql SET search_path = patient_data, public AS $$
BEGIN
    IF TG_OP IN ('UPDATE', 'DELETE') THEN
        PERFORM kn_recount_qualified(OLD.hospnum);
    END IF;
    IF TG_OP IN ('UPDATE', 'INSERT') AND (TG_OP = 'INSERT' OR NEW.hospnum IS DISTINCT FROM OLD.hospnum
                                          OR TG_TABLE_NAME = 'tboutpatientcharges') THEN
        PERFORM kn_recount_qualified(NEW.hospnum);
    END IF;
    RETURN NULL;
END $$;
CREATE TRIGGER trqualifiedadmissions AFTER INSERT OR DELETE OR UPDATE OF hospnum ON patient_data.tbadmissions
FOR EACH ROW EXECUTE FUNCTION patient_data.tr_recount_qualified();
CREATE TRIGGER trqualifiedoutpatient AFTER INSERT OR DELETE OR UPDATE OF hospnum, admissionnum
ON patient_data.tboutpatientcharges FOR EACH ROW EXECUTE FUNCTION patient_data.tr_recount_qualified();
CREATE TRIGGER trqualifiedmembers AFTER INSERT OR DELETE OR UPDATE OF hospnum ON patient_data.tbmembers
FOR EACH ROW EXECUTE FUNCTION patient_data.tr_recount_qualified();
CREATE TRIGGER trqualifiedmaster AFTER INSERT OR DELETE OR UPDATE OF hospnum ON patient_data.tbmaster
FOR EACH ROW EXECUTE FUNCTION patient_data.tr_recount_qualified();

-- The list counted afresh from the service history (after a bulk load without the triggers).
CREATE FUNCTION patient_data.kn_rebuild_all_qualified() RETURNS void
LANGUAGE sql SET search_path = patient_data, public AS $$
    DELETE FROM tballqualified;
    INSERT INTO tballqualified (hospnum, confinements, outpatientservices, refreshed)
    SELECT p.hospnum,
           (SELECT count(*) FROM tbadmissions a WHERE a.hospnum = p.hospnum),
           (SELECT count(DISTINCT o.admissionnum) FROM tboutpatientcharges o WHERE o.hospnum = p.hospnum),
           kn_now()
    FROM (SELECT hospnum FROM tbadmissions UNION SELECT hospnum FROM tboutpatientcharges) s
    JOIN tbmaster p ON p.hospnum = s.hospnum
    WHERE NOT EXISTS (SELECT 1 FROM tbmembers m WHERE m.hospnum = p.hospnum);
$$;

CREATE FUNCTION patient_data.tr_audit_trail_unchanged() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    RAISE EXCEPTION 'The audit trail cannot be changed.' USING ERRCODE = '23001';
END $$;
CREATE TRIGGER traudittrailunchanged BEFORE UPDATE OR DELETE ON patient_data.tbaudittrail
FOR EACH ROW EXECUTE FUNCTION patient_data.tr_audit_trail_unchanged();
CREATE TRIGGER traudittrailnotruncate BEFORE TRUNCATE ON patient_data.tbaudittrail
FOR EACH STATEMENT EXECUTE FUNCTION patient_data.tr_audit_trail_unchanged();
