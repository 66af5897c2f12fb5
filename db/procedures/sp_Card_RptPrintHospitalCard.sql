-- The rows of the "Patient Card Report": one row per membership card printed (stock-card entries
-- of type "CS") from StartDate to EndDate, both days included, oldest first. The days are those
-- on which the cards were recorded (Stored). The two dates come as the workstation wrote them:
-- month/day/year (as the server's us_english reads dates), a two-digit year read as 1950-2049,
-- or yyyy-mm-dd. EmployeeCode is the clerk who asks for the report, returned for its heading.
-- @param EmployeeCode = ''
-- @param StartDate
-- @param EndDate
WITH raw(which, s) AS (
    SELECT 'StartDate', trim(IFNULL(@StartDate, '')) UNION ALL SELECT 'EndDate', trim(IFNULL(@EndDate, ''))
), split(which, s, m, rest) AS (
    SELECT which, s, substr(s, 1, instr(s, '/') - 1), substr(s, instr(s, '/') + 1) FROM raw
), parts(which, s, m, d, y) AS (
    SELECT which, s, m, substr(rest, 1, instr(rest, '/') - 1), substr(rest, instr(rest, '/') + 1) FROM split
), iso(which, s, day) AS (
    SELECT which, s,
        CASE
            WHEN s GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]' THEN s
            WHEN instr(s, '/') > 0 AND m GLOB '[0-9]*' AND d GLOB '[0-9]*' AND y GLOB '[0-9]*'
                 AND length(m) BETWEEN 1 AND 2 AND length(d) BETWEEN 1 AND 2 AND length(y) IN (2, 4)
            THEN printf('%04d-%02d-%02d',
                     CASE WHEN length(y) = 2 THEN (CASE WHEN CAST(y AS INTEGER) < 50 THEN 2000 ELSE 1900 END) + CAST(y AS INTEGER)
                          ELSE CAST(y AS INTEGER) END,
                     CAST(m AS INTEGER), CAST(d AS INTEGER))
        END
    FROM parts
)
SELECT kn_raise(241, 'Conversion failed when converting date and/or time from character string (' || which || ' ''' || s || ''').')
FROM iso WHERE day IS NULL OR date(day) IS NULL OR date(day) <> day;
WITH raw(which, s) AS (
    SELECT 'StartDate', trim(IFNULL(@StartDate, '')) UNION ALL SELECT 'EndDate', trim(IFNULL(@EndDate, ''))
), split(which, s, m, rest) AS (
    SELECT which, s, substr(s, 1, instr(s, '/') - 1), substr(s, instr(s, '/') + 1) FROM raw
), parts(which, s, m, d, y) AS (
    SELECT which, s, m, substr(rest, 1, instr(rest, '/') - 1), substr(rest, instr(rest, '/') + 1) FROM split
), iso(which, day) AS (
    SELECT which,
        CASE
            WHEN s GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]' THEN s
            ELSE printf('%04d-%02d-%02d',
                     CASE WHEN length(y) = 2 THEN (CASE WHEN CAST(y AS INTEGER) < 50 THEN 2000 ELSE 1900 END) + CAST(y AS INTEGER)
                          ELSE CAST(y AS INTEGER) END,
                     CAST(m AS INTEGER), CAST(d AS INTEGER))
        END
    FROM parts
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
FROM inventory.tbStockCard s
LEFT JOIN tbMaster p ON p.HospNum = s.HospNum
WHERE s.TransType = 'CS'
  AND substr(s.Stored, 1, 10) BETWEEN (SELECT first FROM range) AND (SELECT last FROM range)
ORDER BY s.Stored, s.StockCardID;
