-- A patient's outpatient services, latest first. The first column holds the total of all
-- his outpatient amounts on every row; amounts are written with two decimals and no
-- thousands separator (1234.50), so the windows can read them as numbers.
-- @access view
-- @param HospNum
SELECT printf('%.2f', (SELECT IFNULL(SUM(t.Amount), 0) FROM tbOutPatientCharges t WHERE t.HospNum = @HospNum)) AS TotalAmount,
       o.AdmissionNum,
       substr(o.ChargeDate, 6, 2) || '/' || substr(o.ChargeDate, 9, 2) || '/' || substr(o.ChargeDate, 1, 4) AS ChargeDate,
       o.Item,
       printf('%.2f', o.Amount) AS Amount
FROM tbOutPatientCharges o
WHERE o.HospNum = @HospNum
ORDER BY o.ChargeDate DESC, o.ChargeID DESC;
