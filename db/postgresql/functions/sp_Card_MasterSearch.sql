-- Master patient search (as db/procedures/sp_Card_MasterSearch.sql): names match as keys, each
-- typed text a prefix; a hospital number must equal the patient's; option '1' keeps patients
-- with a card number. The first field filled leads through its own index and gives the order.
-- At most 1,000 rows.
CREATE OR REPLACE FUNCTION patient_data.sp_card_mastersearch(
    lastname text DEFAULT '', firstname text DEFAULT '', middlename text DEFAULT '', hospnum text DEFAULT '',
    option text DEFAULT '0')
RETURNS TABLE ("LastName" text, "FirstName" text, "MiddleName" text, "HospNum" text, "BirthDate" text,
               "Age" integer, "Address" text)
LANGUAGE plpgsql STABLE SET search_path = patient_data, public AS $$
#variable_conflict use_column
DECLARE
    _hosp text := btrim(coalesce(hospnum, ''));
    _lk citext := kn_key(lastname);
    _fk citext := kn_key(firstname);
    _mk citext := kn_key(middlename);
    _lke citext := (kn_key(lastname) || chr(1114111))::citext;
    _fke citext := (kn_key(firstname) || chr(1114111))::citext;
    _mke citext := (kn_key(middlename) || chr(1114111))::citext;
    _cards boolean := btrim(coalesce(option, '0')) = '1';
    _today text := kn_today();
BEGIN
    RETURN QUERY
    WITH found AS MATERIALIZED (
        SELECT p.hospnum, p.lastname, p.firstname, p.middlename, p.birthdate, p.housestreet, p.barangay, p.zipcode, 1 AS way,
               p.lastkey AS k1, p.firstkey AS k2, p.middlekey AS k3
        FROM tbmaster p
        WHERE _hosp <> '' AND p.hospnum = _hosp
          AND p.lastkey >= _lk AND p.lastkey < _lke AND p.firstkey >= _fk AND p.firstkey < _fke
          AND p.middlekey >= _mk AND p.middlekey < _mke AND (NOT _cards OR coalesce(p.cardnumber, '') <> '')
        UNION ALL
        (SELECT p.hospnum, p.lastname, p.firstname, p.middlename, p.birthdate, p.housestreet, p.barangay, p.zipcode, 2,
                p.lastkey, p.firstkey, p.middlekey
         FROM tbmaster p
         WHERE _hosp = '' AND (_lk <> '' OR (_fk = '' AND _mk = ''))
           AND p.lastkey >= _lk AND p.lastkey < _lke AND p.firstkey >= _fk AND p.firstkey < _fke
           AND p.middlekey >= _mk AND p.middlekey < _mke AND (NOT _cards OR coalesce(p.cardnumber, '') <> '')
         ORDER BY p.lastkey, p.firstkey, p.middlekey, p.hospnum LIMIT 1000)
        UNION ALL
        (SELECT p.hospnum, p.lastname, p.firstname, p.middlename, p.birthdate, p.housestreet, p.barangay, p.zipcode, 3,
                p.firstkey, p.lastkey, p.middlekey
         FROM tbmaster p
         WHERE _hosp = '' AND _lk = '' AND _fk <> ''
           AND p.firstkey >= _fk AND p.firstkey < _fke AND p.middlekey >= _mk AND p.middlekey < _mke
           AND (NOT _cards OR coalesce(p.cardnumber, '') <> '')
         ORDER BY p.firstkey, p.lastkey, p.middlekey, p.hospnum LIMIT 1000)
        UNION ALL
        (SELECT p.hospnum, p.lastname, p.firstname, p.middlename, p.birthdate, p.housestreet, p.barangay, p.zipcode, 4,
                p.middlekey, p.lastkey, p.firstkey
         FROM tbmaster p
         WHERE _hosp = '' AND _lk = '' AND _fk = '' AND _mk <> ''
           AND p.middlekey >= _mk AND p.middlekey < _mke AND (NOT _cards OR coalesce(p.cardnumber, '') <> '')
         ORDER BY p.middlekey, p.lastkey, p.firstkey, p.hospnum LIMIT 1000)
    )
    SELECT f.lastname::text, f.firstname::text, f.middlename::text, f.hospnum, kn_mdy(f.birthdate),
           kn_age_on(f.birthdate, _today), kn_address(f.housestreet, f.barangay, z.town, z.province)
    FROM found f
    LEFT JOIN tbzipcodes z ON z.zipcode = f.zipcode
    ORDER BY f.k1, f.k2, f.k3, f.hospnum
    LIMIT 1000;
END $$;
