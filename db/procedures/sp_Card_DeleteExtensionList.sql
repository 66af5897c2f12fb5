-- Clears a primary member's family list before the window stores it again.
-- @access write
-- @param HospNum
DELETE FROM tbMemberFamily WHERE HospNum = trim(@HospNum);
