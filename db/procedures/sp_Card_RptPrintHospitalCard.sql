-- The rows of the "Patient Card Report": one row per membership card printed (stock-card entries
-- of type "CS") from StartDate to EndDate, both days included, oldest first. The days are those
-- on which the cards were recorded (Stored). The date range window sends yyyy-mm-dd; the forms
-- older callers sent are read too: month/day/year (as the server's us_english reads dates),
-- day.month.year, year/month/day and a month written as a name ("1 Mar 2026", "Mar 1, 2026"); a
-- two-digit year is read as 1950-2049. A date that cannot be read fails with error 241.
-- EmployeeCode is the clerk who asks for the report, returned for its heading.
-- @access lookup
-- @param EmployeeCode = ''
-- @param StartDate
-- @param EndDate
WITH raw(which, s) AS (
    SELECT 'StartDate', trim(IFNULL(@StartDate, '')) UNION ALL SELECT 'EndDate', trim(IFNULL(@EndDate, ''))
), norm(which, s, t) AS (
    SELECT which, s, replace(replace(replace(replace(replace(replace(s, ',', ''), '.', '/'), '-', '/'), ' ', '/'), '//', '/'), '//', '/')
    FROM raw
), split(which, s, a, rest) AS (
    SELECT which, s, substr(t, 1, instr(t, '/') - 1), substr(t, instr(t, '/') + 1) FROM norm
), parts(which, s, a, b, c) AS (
    SELECT which, s, a, substr(rest, 1, instr(rest, '/') - 1), substr(rest, instr(rest, '/') + 1) FROM split
), named(which, s, a, b, c, ma, mb) AS (
    -- A month written as a name ("Mar") becomes its number.
    SELECT which, s, a, b, c,
        CASE WHEN a GLOB '[A-Za-z][A-Za-z][A-Za-z]*' AND instr('JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC', upper(substr(a, 1, 3))) % 3 = 1
             THEN (instr('JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC', upper(substr(a, 1, 3))) + 2) / 3 END,
        CASE WHEN b GLOB '[A-Za-z][A-Za-z][A-Za-z]*' AND instr('JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC', upper(substr(b, 1, 3))) % 3 = 1
             THEN (instr('JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC', upper(substr(b, 1, 3))) + 2) / 3 END
    FROM parts
), ymd(which, s, y, m, d) AS (
    SELECT which, s,
        CASE WHEN length(a) = 4 THEN a ELSE c END,
        CASE WHEN length(a) = 4 THEN b WHEN ma IS NOT NULL THEN ma WHEN mb IS NOT NULL THEN mb
             WHEN instr(s, '.') > 0 THEN b ELSE a END,
        CASE WHEN length(a) = 4 THEN c WHEN ma IS NOT NULL THEN b WHEN mb IS NOT NULL THEN a
             WHEN instr(s, '.') > 0 THEN a ELSE b END
    FROM named
), iso(which, s, day) AS (
    SELECT which, s,
        CASE WHEN CAST(y AS TEXT) GLOB '[0-9]*' AND CAST(m AS TEXT) GLOB '[0-9]*' AND CAST(d AS TEXT) GLOB '[0-9]*'
                  AND NOT CAST(y AS TEXT) GLOB '*[^0-9]*' AND NOT CAST(m AS TEXT) GLOB '*[^0-9]*' AND NOT CAST(d AS TEXT) GLOB '*[^0-9]*'
                  AND length(y) IN (2, 4) AND length(m) BETWEEN 1 AND 2 AND length(d) BETWEEN 1 AND 2
             THEN printf('%04d-%02d-%02d',
                      CASE WHEN length(y) = 2 THEN (CASE WHEN CAST(y AS INTEGER) < 50 THEN 2000 ELSE 1900 END) + CAST(y AS INTEGER)
                           ELSE CAST(y AS INTEGER) END,
                      CAST(m AS INTEGER), CAST(d AS INTEGER)) END
    FROM ymd
), checked(ok) AS MATERIALIZED (
    -- Both dates must be real days; the check comes first in the join, so an empty ledger is checked too.
    SELECT CASE WHEN bad.which IS NULL THEN 1
                ELSE kn_raise(241, 'Conversion failed when converting date and/or time from character string ('
                                   || bad.which || ' ''' || bad.s || ''').') END
    FROM (SELECT 1) LEFT JOIN (SELECT which, s FROM iso
                               WHERE day IS NULL OR date(day, '+0 days') IS NULL OR date(day, '+0 days') <> day
                               ORDER BY which DESC LIMIT 1) bad
), range(first, last) AS (
    SELECT (SELECT day FROM iso WHERE which = 'StartDate'), (SELECT day FROM iso WHERE which = 'EndDate')
)
SELECT s.Stored AS Stored,
       substr(s.Stored, 1, 10) AS PrintedOn,
       substr(s.Stored, 12, 5) AS PrintedAt,
       IFNULL(s.TransDate, '') AS TransDate,
       IFNULL(s.HospNum, '') AS HospNum,
       IFNULL(rtrim(p.LastName || ', ' || p.FirstName || ' ' || p.MiddleName), '') AS PatientName,
       IFNULL(p.CardNumber, '') AS CardNumber,
       IFNULL(s.IDNum, '') AS IDNum,
       IFNULL(s.EmployeeCode, '') AS EmployeeCode,
       IFNULL(@EmployeeCode, '') AS RequestedBy,
       (SELECT first FROM range) AS StartDate,
       (SELECT last FROM range) AS EndDate
FROM checked CROSS JOIN inventory.tbStockCard s
LEFT JOIN tbMaster p ON p.HospNum = s.HospNum
WHERE s.TransType = 'CS'
  AND substr(s.Stored, 1, 10) BETWEEN (SELECT first FROM range) AND (SELECT last FROM range)
ORDER BY s.Stored, s.StockCardID;
