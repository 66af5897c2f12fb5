-- Clears a member's medical history before the window stores the ticked items again.
-- @param HospNum
DELETE FROM tbMemberMedicalHistory WHERE HospNum = @HospNum;
