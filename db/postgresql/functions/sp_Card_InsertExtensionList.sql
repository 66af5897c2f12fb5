-- Adds one family member to a primary member's list. The birth date arrives as mm/dd/yyyy or
-- "/  /" for none (another text fails with 50111). Note the order: age, gender, relationship.
CREATE OR REPLACE FUNCTION patient_data.sp_card_insertextensionlist(
    hospnum text, lastname text, firstname text DEFAULT '', middlename text DEFAULT '', birthdate text DEFAULT '',
    address text DEFAULT '', age text DEFAULT '', gender text DEFAULT '', relationship text DEFAULT '')
RETURNS void
LANGUAGE plpgsql VOLATILE SET search_path = patient_data, inventory, public AS $$
#variable_conflict use_column
DECLARE
    _birth text := kn_birth_date(birthdate);
BEGIN
    INSERT INTO tbmemberfamily (hospnum, lastname, firstname, middlename, birthdate, address, age, gender, relationship)
    VALUES (btrim(sp_card_insertextensionlist.hospnum), btrim(coalesce(sp_card_insertextensionlist.lastname, '')),
            btrim(coalesce(sp_card_insertextensionlist.firstname, '')),
            btrim(coalesce(sp_card_insertextensionlist.middlename, '')), _birth,
            btrim(coalesce(sp_card_insertextensionlist.address, '')), btrim(coalesce(sp_card_insertextensionlist.age, '')),
            btrim(coalesce(sp_card_insertextensionlist.gender, '')),
            btrim(coalesce(sp_card_insertextensionlist.relationship, '')));
    -- The trail's row of this call, under the signed-on user.
    PERFORM kn_audit_call('write', 'PATIENT_DATA..sp_Card_InsertExtensionList', $1,
        ARRAY['HospNum', 'LastName', 'FirstName', 'MiddleName', 'BirthDate', 'Address', 'Age', 'Gender', 'Relationship'], ARRAY[$1, $2, $3, $4, $5, $6, $7, $8, $9]);
END $$;
