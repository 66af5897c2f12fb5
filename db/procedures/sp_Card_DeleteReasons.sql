-- Clears a member's reasons for choosing the hospital before the window stores them again.
-- @param HospNum
DELETE FROM tbMemberReasons WHERE HospNum = @HospNum;
