-- Inserts or updates a member's work address.
CREATE OR REPLACE FUNCTION patient_data.sp_card_insertupdatecompany(
    hospnum text, telnum text DEFAULT '', street text DEFAULT '', barangay text DEFAULT '', fax text DEFAULT '',
    zipcode text DEFAULT '')
RETURNS void
LANGUAGE plpgsql VOLATILE SET search_path = patient_data, inventory, public AS $$
#variable_conflict use_column
DECLARE
    _hosp text := hospnum;
    _tel text := btrim(coalesce(telnum, ''));
    _street text := btrim(coalesce(street, ''));
    _barangay text := btrim(coalesce(barangay, ''));
    _fax text := btrim(coalesce(fax, ''));
    _zip text := btrim(coalesce(zipcode, ''));
BEGIN
    INSERT INTO tbmembercompany (hospnum, telnum, street, barangay, fax, zipcode)
    VALUES (_hosp, _tel, _street, _barangay, _fax, _zip)
    ON CONFLICT (hospnum) DO UPDATE SET telnum = excluded.telnum, street = excluded.street,
        barangay = excluded.barangay, fax = excluded.fax, zipcode = excluded.zipcode;
    -- The trail's row of this call, under the signed-on user.
    PERFORM kn_audit_call('write', 'PATIENT_DATA..sp_Card_InsertUpdateCompany', $1,
        ARRAY['HospNum', 'TelNum', 'Street', 'Barangay', 'Fax', 'ZipCode'], ARRAY[$1, $2, $3, $4, $5, $6]);
END $$;
