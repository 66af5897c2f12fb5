-- Registers a new patient under the next hospital number and returns it (HospNum). The number
-- series row is locked by the bump until the call's transaction ends, so concurrent
-- registrations queue and get distinct numbers. The first argument is not used.
CREATE OR REPLACE FUNCTION patient_data.sp_card_registernewhospnum(
    hospnum text DEFAULT '', lastname text DEFAULT NULL, firstname text DEFAULT NULL, middlename text DEFAULT '',
    housestreet text DEFAULT '', barangay text DEFAULT '', zipcode text DEFAULT '', gender text DEFAULT 'M',
    birthdate text DEFAULT '', civilstatus text DEFAULT '', occupation text DEFAULT '', age text DEFAULT '',
    telnum text DEFAULT '', birthplace text DEFAULT '', nationalitycode text DEFAULT '',
    religioncode text DEFAULT '', contactname text DEFAULT '', contactaddress text DEFAULT '',
    contacttelnum text DEFAULT '', contactrelation text DEFAULT '')
RETURNS TABLE ("HospNum" text)
LANGUAGE plpgsql VOLATILE SET search_path = patient_data, inventory, public AS $$
#variable_conflict use_column
DECLARE
    _birth text;
    _number bigint;
BEGIN
    IF btrim(coalesce(lastname, '')) = '' OR btrim(coalesce(firstname, '')) = '' THEN
        PERFORM kn_raise(50110, 'The last name and the first name of the patient are required.');
    END IF;
    _birth := kn_birth_date(birthdate);
    UPDATE tbsequences s SET lastvalue = s.lastvalue + 1 WHERE s.name = 'HospNum' RETURNING s.lastvalue INTO _number;
    INSERT INTO tbmaster (hospnum, lastname, firstname, middlename, birthdate, gender, civilstatus, housestreet, barangay,
                          zipcode, hometelnum, occupation, birthplace, nationalitycode, religioncode, age, contactname,
                          contactaddress, contacttelnum, contactrelation, registered)
    VALUES (_number::text, btrim(sp_card_registernewhospnum.lastname), btrim(sp_card_registernewhospnum.firstname),
            btrim(coalesce(sp_card_registernewhospnum.middlename, '')), _birth,
            CASE WHEN upper(btrim(coalesce(sp_card_registernewhospnum.gender, ''))) = 'F' THEN 'F' ELSE 'M' END,
            btrim(coalesce(sp_card_registernewhospnum.civilstatus, '')), btrim(coalesce(sp_card_registernewhospnum.housestreet, '')),
            btrim(coalesce(sp_card_registernewhospnum.barangay, '')), btrim(coalesce(sp_card_registernewhospnum.zipcode, '')),
            btrim(coalesce(sp_card_registernewhospnum.telnum, '')), btrim(coalesce(sp_card_registernewhospnum.occupation, '')),
            btrim(coalesce(sp_card_registernewhospnum.birthplace, '')), btrim(coalesce(sp_card_registernewhospnum.nationalitycode, '')),
            btrim(coalesce(sp_card_registernewhospnum.religioncode, '')), btrim(coalesce(sp_card_registernewhospnum.age, '')),
            btrim(coalesce(sp_card_registernewhospnum.contactname, '')), btrim(coalesce(sp_card_registernewhospnum.contactaddress, '')),
            btrim(coalesce(sp_card_registernewhospnum.contacttelnum, '')),
            btrim(coalesce(sp_card_registernewhospnum.contactrelation, '')), kn_now());
    RETURN QUERY SELECT _number::text;
    -- The trail's row of this call, under the signed-on user.
    PERFORM kn_audit_call('write', 'PATIENT_DATA..sp_Card_RegisterNewHospNum', _number::text,
        ARRAY['HospNum', 'LastName', 'FirstName', 'MiddleName', 'HouseStreet', 'Barangay', 'ZipCode', 'Gender', 'BirthDate', 'CivilStatus', 'Occupation', 'Age', 'TelNum', 'BirthPlace', 'NationalityCode', 'ReligionCode', 'ContactName', 'ContactAddress', 'ContactTelNum', 'ContactRelation'], ARRAY[$1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, $19, $20]);
END $$;
