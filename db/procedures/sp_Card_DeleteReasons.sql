-- Clears a member's reasons for choosing the hospital before the window stores them again.
-- @access write
-- @param HospNum
DELETE FROM tbMemberReasons WHERE HospNum = @HospNum;
