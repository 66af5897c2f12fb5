-- Clears a primary member's family list before the window stores it again.
-- @param HospNum
DELETE FROM tbMemberFamily WHERE HospNum = trim(@HospNum);
