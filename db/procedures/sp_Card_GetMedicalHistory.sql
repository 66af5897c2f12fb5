-- One stored medical history item (1 to 7) of a member: MedicalHistoryID 1 ticks its box.
-- @access lookup
-- @param HospNum
-- @param MedicalHistoryID
SELECT 1 AS MedicalHistoryID, Others
FROM tbMemberMedicalHistory
WHERE HospNum = @HospNum AND MedicalHistoryID = CAST(trim(@MedicalHistoryID) AS INTEGER);
