-- Step 5: the audit trail's anchor. The chain shows a row changed or taken out in the middle, but
-- not rows taken from its end (by a superuser who turns the trail's triggers off): the rows left
-- still chain. The anchor is the trail's last row (number and hash) as the server last saw it
-- written, kept in a table of its own: it moves with every row added, only forward, and only from
-- a row the trail still holds, so after a cut it stays on the row that went and `audit --verify`
-- names it. (The embedded file keeps the same in each workstation's anchor and its backups.)
CREATE TABLE patient_data.tbauditanchor (
    onlyrow  boolean PRIMARY KEY DEFAULT true CHECK (onlyrow),
    lastid   bigint NOT NULL,
    lasthash text NOT NULL
);
INSERT INTO patient_data.tbauditanchor (lastid, lasthash)
SELECT coalesce(max(a.auditid), 0), coalesce((SELECT b.hash FROM patient_data.tbaudittrail b
                                               ORDER BY b.auditid DESC LIMIT 1), '')
FROM patient_data.tbaudittrail a;

-- After rows are added: the anchor moves to the new last row, when the row it stood on is still
-- there as it was.
CREATE FUNCTION patient_data.tr_audit_anchor_moves() RETURNS trigger
LANGUAGE plpgsql SET search_path = patient_data, public AS $$
BEGIN
    UPDATE tbauditanchor k SET lastid = n.auditid, lasthash = n.hash
    FROM (SELECT r.auditid, r.hash FROM new_rows r ORDER BY r.auditid DESC LIMIT 1) n
    WHERE n.auditid > k.lastid
      AND (k.lastid = 0 OR EXISTS (SELECT 1 FROM tbaudittrail a WHERE a.auditid = k.lastid AND a.hash = k.lasthash));
    RETURN NULL;
END $$;
CREATE TRIGGER traudittrailanchor AFTER INSERT ON patient_data.tbaudittrail
REFERENCING NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION patient_data.tr_audit_anchor_moves();

-- The anchor itself only moves forward, and is never added, removed or emptied.
CREATE FUNCTION patient_data.tr_audit_anchor_forward() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP = 'UPDATE' AND NEW.lastid > OLD.lastid AND NEW.onlyrow THEN
        RETURN NEW;
    END IF;
    RAISE EXCEPTION 'The audit trail''s anchor only moves forward with the trail.' USING ERRCODE = '23001';
END $$;
CREATE TRIGGER trauditanchorforward BEFORE INSERT OR UPDATE OR DELETE ON patient_data.tbauditanchor
FOR EACH ROW EXECUTE FUNCTION patient_data.tr_audit_anchor_forward();
CREATE TRIGGER trauditanchornotruncate BEFORE TRUNCATE ON patient_data.tbauditanchor
FOR EACH STATEMENT EXECUTE FUNCTION patient_data.tr_audit_anchor_forward();

-- For `audit --verify` and the Audit Trail window's check (granted to administrators).
CREATE FUNCTION patient_data.kn_audit_anchor() RETURNS TABLE ("LastID" bigint, "LastHash" text)
LANGUAGE sql STABLE AS $$
    SELECT k.lastid, k.lasthash FROM patient_data.tbauditanchor k;
$$;
