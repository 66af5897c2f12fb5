-- The member's healthcare code, "1" to "5"; no row for a non-member.
-- @access lookup
-- @param HospNum
SELECT HealthCare FROM tbMembers WHERE HospNum = @HospNum;
