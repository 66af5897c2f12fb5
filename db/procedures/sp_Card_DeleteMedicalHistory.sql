-- Clears a member's medical history before the window stores the ticked items again.
-- @access write
-- @param HospNum
DELETE FROM tbMemberMedicalHistory WHERE HospNum = @HospNum;
