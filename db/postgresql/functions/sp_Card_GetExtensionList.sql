-- A primary member's family list, in the order entered.
CREATE OR REPLACE FUNCTION patient_data.sp_card_getextensionlist(hospnum text)
RETURNS TABLE ("LastName" text, "FirstName" text, "MiddleName" text, "BirthDate" text, "Address" text,
               "Relationship" text, "Gender" text, "Age" text)
LANGUAGE plpgsql STABLE SET search_path = patient_data, public AS $$
#variable_conflict use_column
DECLARE
    _hosp text := hospnum;
BEGIN
    RETURN QUERY SELECT f.lastname::text, f.firstname::text, f.middlename::text, kn_mdy(f.birthdate), f.address,
                        f.relationship, f.gender, f.age
    FROM tbmemberfamily f WHERE f.hospnum = _hosp ORDER BY f.familyid;
END $$;
