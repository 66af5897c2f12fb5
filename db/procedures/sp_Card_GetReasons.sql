-- One stored reason (1 to 13) for choosing the hospital: ReasonID 1 ticks its box.
-- @access lookup
-- @param HospNum
-- @param ReasonID
SELECT 1 AS ReasonID, Others
FROM tbMemberReasons
WHERE HospNum = @HospNum AND ReasonID = CAST(trim(@ReasonID) AS INTEGER);
