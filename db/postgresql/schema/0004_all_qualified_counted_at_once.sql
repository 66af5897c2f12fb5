-- Step 4: the All Qualified list counted afresh in one pass over each service table (grouped),
-- rather than two look-ups per patient, and with one time for the whole list: counting a moved
-- hospital of a million patients took about as long as copying it.
CREATE OR REPLACE FUNCTION patient_data.kn_rebuild_all_qualified() RETURNS void
LANGUAGE sql SET search_path = patient_data, public AS $$
    DELETE FROM tballqualified;
    WITH stays AS (SELECT hospnum, count(*) AS c FROM tbadmissions GROUP BY hospnum),
         visits AS (SELECT hospnum, count(DISTINCT admissionnum) AS v FROM tboutpatientcharges GROUP BY hospnum),
         served AS (SELECT coalesce(s.hospnum, v.hospnum) AS hospnum, coalesce(s.c, 0) AS c, coalesce(v.v, 0) AS v
                    FROM stays s FULL JOIN visits v ON v.hospnum = s.hospnum),
         counted AS MATERIALIZED (SELECT kn_now() AS at)
    INSERT INTO tballqualified (hospnum, confinements, outpatientservices, refreshed)
    SELECT d.hospnum, d.c, d.v, t.at
    FROM served d JOIN tbmaster p ON p.hospnum = d.hospnum CROSS JOIN counted t
    WHERE NOT EXISTS (SELECT 1 FROM tbmembers m WHERE m.hospnum = d.hospnum);
$$;
