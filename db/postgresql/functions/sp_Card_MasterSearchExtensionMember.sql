-- Active extension members, matched as the master search matches (the members' own name
-- keys); the columns of the master search. At most 1,000 rows.
CREATE OR REPLACE FUNCTION patient_data.sp_card_mastersearchextensionmember(
    lastname text DEFAULT '', firstname text DEFAULT '', middlename text DEFAULT '', hospnum text DEFAULT '')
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
    _today text := kn_today();
BEGIN
    RETURN QUERY
    WITH found AS MATERIALIZED (
        SELECT m.hospnum, m.active, m.membershiptype, m.lastkey AS k1, m.firstkey AS k2, m.middlekey AS k3
        FROM tbmembers m
        WHERE _hosp <> '' AND m.hospnum = _hosp
          AND m.lastkey >= _lk AND m.lastkey < _lke AND m.firstkey >= _fk AND m.firstkey < _fke
          AND m.middlekey >= _mk AND m.middlekey < _mke AND m.membershiptype = 'E' AND m.active = 1
        UNION ALL
        (SELECT m.hospnum, m.active, m.membershiptype, m.lastkey, m.firstkey, m.middlekey FROM tbmembers m
         WHERE _hosp = '' AND (_lk <> '' OR (_fk = '' AND _mk = ''))
           AND m.lastkey >= _lk AND m.lastkey < _lke AND m.firstkey >= _fk AND m.firstkey < _fke
           AND m.middlekey >= _mk AND m.middlekey < _mke AND m.membershiptype = 'E' AND m.active = 1
         ORDER BY m.lastkey, m.firstkey, m.middlekey, m.hospnum LIMIT 1000)
        UNION ALL
        (SELECT m.hospnum, m.active, m.membershiptype, m.firstkey, m.lastkey, m.middlekey FROM tbmembers m
         WHERE _hosp = '' AND _lk = '' AND _fk <> ''
           AND m.firstkey >= _fk AND m.firstkey < _fke AND m.middlekey >= _mk AND m.middlekey < _mke AND m.membershiptype = 'E' AND m.active = 1
         ORDER BY m.firstkey, m.lastkey, m.middlekey, m.hospnum LIMIT 1000)
        UNION ALL
        (SELECT m.hospnum, m.active, m.membershiptype, m.middlekey, m.lastkey, m.firstkey FROM tbmembers m
         WHERE _hosp = '' AND _lk = '' AND _fk = '' AND _mk <> ''
           AND m.middlekey >= _mk AND m.middlekey < _mke AND m.membershiptype = 'E' AND m.active = 1
         ORDER BY m.middlekey, m.lastkey, m.firstkey, m.hospnum LIMIT 1000)
    )
    SELECT p.lastname::text, p.firstname::text, p.middlename::text, p.hospnum, kn_mdy(p.birthdate),
           kn_age_on(p.birthdate, _today), kn_address(p.housestreet, p.barangay, z.town, z.province)
    FROM found f
    JOIN tbmaster p ON p.hospnum = f.hospnum
    LEFT JOIN tbzipcodes z ON z.zipcode = p.zipcode
    ORDER BY f.k1, f.k2, f.k3, f.hospnum
    LIMIT 1000;
END $$;
