-- Stores a value, then fails on a duplicate when asked to: nothing of it may stay.
-- @param Value
-- @param FailAfter = 0
INSERT INTO tbMaster (HospNum, LastName) VALUES (@Value, 'FIRST');
SELECT CASE WHEN @FailAfter = 1 THEN kn_raise(50010, 'Stopped half-way.') END;
INSERT INTO tbMaster (HospNum, LastName) VALUES (@Value || '-2', 'SECOND');
