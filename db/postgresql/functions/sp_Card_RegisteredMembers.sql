-- The registered members of one category ("A" all, "P" primary, "E" extension), active or not,
-- by name; another category fails with 50142.
CREATE OR REPLACE FUNCTION patient_data.sp_card_registeredmembers(category text)
RETURNS TABLE ("LastName" text, "FirstName" text, "MiddleName" text, "HospNum" text, "Membership" text,
               "Status" text, "Registered" text, "PrimaryName" text)
LANGUAGE plpgsql STABLE SET search_path = patient_data, public AS $$
#variable_conflict use_column
DECLARE
    _category text := upper(btrim(coalesce(category, '')));
BEGIN
    IF _category NOT IN ('A', 'P', 'E') THEN
        PERFORM kn_raise(50142, 'The category ''' || coalesce(category, '') || ''' is not A (all), P (primary) or E (extension).');
    END IF;
    RETURN QUERY SELECT p.lastname::text, p.firstname::text, p.middlename::text, m.hospnum,
           CASE m.membershiptype WHEN 'P' THEN 'Primary' ELSE 'Extension' END,
           CASE m.active WHEN 1 THEN 'Active' ELSE 'Inactive' END,
           substr(m.registered, 6, 2) || '/' || substr(m.registered, 9, 2) || '/' || substr(m.registered, 1, 4),
           coalesce(kn_person_name(pp.lastname, pp.firstname, pp.middlename), '')
    FROM tbmembers m
    JOIN tbmaster p ON p.hospnum = m.hospnum
    LEFT JOIN tbmemberextension x ON x.hospnum = m.hospnum AND m.membershiptype = 'E'
    LEFT JOIN tbmaster pp ON pp.hospnum = x.primaryhospnum
    WHERE _category = 'A' OR m.membershiptype = _category
    ORDER BY p.lastname, p.firstname, p.middlename, m.hospnum;
END $$;
