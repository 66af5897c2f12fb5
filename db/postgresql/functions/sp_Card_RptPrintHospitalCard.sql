-- A date of the card report's range as yyyy-mm-dd: the date window sends yyyy-mm-dd; older
-- callers' forms are read too: month/day/year, day.month.year, year/month/day and a month
-- written as a name ("1 Mar 2026", "Mar 1, 2026"); a two-digit year is 1950-2049. A date that
-- cannot be read, or a day that does not exist, fails with 241.
CREATE OR REPLACE FUNCTION patient_data.kn_report_date(which text, value text) RETURNS text
LANGUAGE plpgsql IMMUTABLE SET search_path = patient_data, public AS $$
DECLARE
    s text := btrim(coalesce(value, ''));
    t text;
    a text; b text; c text; rest text;
    ma integer; mb integer;
    y text; m text; d text;
    iso text;
    months constant text := 'JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC';
BEGIN
    t := replace(replace(replace(replace(replace(replace(s, ',', ''), '.', '/'), '-', '/'), ' ', '/'), '//', '/'), '//', '/');
    IF strpos(t, '/') > 0 THEN
        a := substr(t, 1, strpos(t, '/') - 1);
        rest := substr(t, strpos(t, '/') + 1);
    ELSE
        a := '';
        rest := t;
    END IF;
    IF strpos(rest, '/') > 0 THEN
        b := substr(rest, 1, strpos(rest, '/') - 1);
        c := substr(rest, strpos(rest, '/') + 1);
    ELSE
        b := '';
        c := rest;
    END IF;
    IF a ~ '^[A-Za-z]{3}' AND strpos(months, upper(substr(a, 1, 3))) % 3 = 1 THEN
        ma := (strpos(months, upper(substr(a, 1, 3))) + 2) / 3;
    END IF;
    IF b ~ '^[A-Za-z]{3}' AND strpos(months, upper(substr(b, 1, 3))) % 3 = 1 THEN
        mb := (strpos(months, upper(substr(b, 1, 3))) + 2) / 3;
    END IF;
    IF length(a) = 4 THEN
        y := a; m := b; d := c;
    ELSE
        y := c;
        IF ma IS NOT NULL THEN m := ma::text; d := b;
        ELSIF mb IS NOT NULL THEN m := mb::text; d := a;
        ELSIF strpos(s, '.') > 0 THEN m := b; d := a;
        ELSE m := a; d := b;
        END IF;
    END IF;
    IF y ~ '^([0-9]{2}|[0-9]{4})$' AND m ~ '^[0-9]{1,2}$' AND d ~ '^[0-9]{1,2}$' THEN
        iso := lpad((CASE WHEN length(y) = 2 THEN (CASE WHEN y::int < 50 THEN 2000 ELSE 1900 END) + y::int
                          ELSE y::int END)::text, 4, '0')
            || '-' || lpad(m, 2, '0') || '-' || lpad(d, 2, '0');
    END IF;
    IF NOT kn_is_day(iso) THEN
        PERFORM kn_raise(241, 'Conversion failed when converting date and/or time from character string ('
                              || which || ' ''' || s || ''').');
    END IF;
    RETURN iso;
END $$;

-- The rows of the "Patient Card Report": one row per membership card printed (stock-card rows of
-- type "CS") recorded (Stored) from StartDate to EndDate, both days included, oldest first.
-- EmployeeCode is the clerk who asks for the report, returned for its heading.
CREATE OR REPLACE FUNCTION patient_data.sp_card_rptprinthospitalcard(
    employeecode text DEFAULT '', startdate text DEFAULT NULL, enddate text DEFAULT NULL)
RETURNS TABLE ("Stored" text, "PrintedOn" text, "PrintedAt" text, "TransDate" text, "HospNum" text, "PatientName" text,
               "CardNumber" text, "IDNum" text, "EmployeeCode" text, "RequestedBy" text, "StartDate" text, "EndDate" text)
LANGUAGE plpgsql STABLE SET search_path = patient_data, inventory, public AS $$
#variable_conflict use_column
DECLARE
    _requested text := coalesce(employeecode, '');
    _start text := kn_report_date('StartDate', startdate);
    _end text := kn_report_date('EndDate', enddate);
BEGIN
    RETURN QUERY SELECT s.stored, substr(s.stored, 1, 10), substr(s.stored, 12, 5), coalesce(s.transdate, ''),
           coalesce(s.hospnum, ''), coalesce(kn_person_name(p.lastname, p.firstname, p.middlename), ''),
           coalesce(p.cardnumber, ''), coalesce(s.idnum, ''), coalesce(s.employeecode, ''), _requested, _start, _end
    FROM inventory.tbstockcard s
    LEFT JOIN tbmaster p ON p.hospnum = s.hospnum
    WHERE s.transtype = 'CS' AND s.stored COLLATE "C" >= _start
      AND s.stored COLLATE "C" < to_char(make_date(substr(_end, 1, 4)::int, substr(_end, 6, 2)::int, substr(_end, 9, 2)::int) + 1, 'YYYY-MM-DD')
    ORDER BY s.stored, s.stockcardid;
END $$;
