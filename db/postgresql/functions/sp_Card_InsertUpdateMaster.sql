-- Stores a member's application: inserts the member, or updates his stored application. An
-- update keeps who registered him and when, and records who changed it and when; the active flag
-- is set only when the member is registered. The time stamp arrives as "MM/dd/yyyy hh:mm AM".
CREATE OR REPLACE FUNCTION patient_data.sp_card_insertupdatemaster(
    hospnum text, cellnum text DEFAULT '', emailaddr text DEFAULT '', educattain text DEFAULT '',
    monthlyincome text DEFAULT '', healthcare text DEFAULT '', companyid text DEFAULT '',
    coveragethirdparty text DEFAULT '', membershiptype text DEFAULT 'P', otherdoctor text DEFAULT '',
    utilizationoutpatient text DEFAULT '', active text DEFAULT '1', "timestamp" text DEFAULT '',
    employeecode text DEFAULT '')
RETURNS void
LANGUAGE plpgsql VOLATILE SET search_path = patient_data, inventory, public AS $$
#variable_conflict use_column
DECLARE
    _hosp text := hospnum;
    _type text := coalesce(membershiptype, '');
    _ts text := btrim(coalesce("timestamp", ''));
    _stamp text;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM tbmaster p WHERE p.hospnum = _hosp) THEN
        PERFORM kn_raise(50122, 'Hospital number ' || coalesce(_hosp, '') || ' is not in the master patient file.');
    END IF;
    IF _type NOT IN ('P', 'E') THEN
        PERFORM kn_raise(50123, 'The membership type ''' || _type || ''' is not P or E.');
    END IF;
    IF _ts ~ '^[0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2} [AaPp][Mm]$' THEN
        _stamp := substr(_ts, 7, 4) || '-' || substr(_ts, 1, 2) || '-' || substr(_ts, 4, 2) || ' '
            || lpad((substr(_ts, 12, 2)::integer % 12 + CASE WHEN upper(substr(_ts, 18, 1)) = 'P' THEN 12 ELSE 0 END)::text, 2, '0')
            || ':' || substr(_ts, 15, 2) || ':00';
    ELSE
        _stamp := kn_now();
    END IF;
    INSERT INTO tbmembers AS m (hospnum, membershiptype, active, cellnum, emailaddr, educattain, monthlyincome, healthcare,
                                companyid, coveragethirdparty, otherdoctor, utilizationoutpatient, registered, registeredby)
    VALUES (_hosp, _type, CASE WHEN kn_int(sp_card_insertupdatemaster.active) = 0 THEN 0 ELSE 1 END,
            coalesce(sp_card_insertupdatemaster.cellnum, ''), coalesce(sp_card_insertupdatemaster.emailaddr, ''),
            coalesce(sp_card_insertupdatemaster.educattain, ''), coalesce(sp_card_insertupdatemaster.monthlyincome, ''),
            coalesce(sp_card_insertupdatemaster.healthcare, ''), btrim(coalesce(sp_card_insertupdatemaster.companyid, '')),
            coalesce(sp_card_insertupdatemaster.coveragethirdparty, ''), coalesce(sp_card_insertupdatemaster.otherdoctor, ''),
            coalesce(sp_card_insertupdatemaster.utilizationoutpatient, ''), _stamp,
            coalesce(sp_card_insertupdatemaster.employeecode, ''))
    ON CONFLICT (hospnum) DO UPDATE SET
        membershiptype = excluded.membershiptype, cellnum = excluded.cellnum, emailaddr = excluded.emailaddr,
        educattain = excluded.educattain, monthlyincome = excluded.monthlyincome, healthcare = excluded.healthcare,
        companyid = excluded.companyid, coveragethirdparty = excluded.coveragethirdparty,
        otherdoctor = excluded.otherdoctor, utilizationoutpatient = excluded.utilizationoutpatient,
        changed = excluded.registered, changedby = excluded.registeredby;
    -- The trail's row of this call, under the signed-on user.
    PERFORM kn_audit_call('write', 'PATIENT_DATA..sp_Card_InsertUpdateMaster', $1,
        ARRAY['HospNum', 'CellNum', 'EmailAddr', 'EducAttain', 'MonthlyIncome', 'HealthCare', 'CompanyID', 'CoverageThirdParty', 'MembershipType', 'OtherDoctor', 'UtilizationOutPatient', 'Active', 'TimeStamp', 'EmployeeCode'], ARRAY[$1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14]);
END $$;
