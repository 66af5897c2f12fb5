-- The member's membership type, P or E; no row for a patient who is not a member.
-- @access lookup
-- @param HospNum
SELECT MembershipType FROM tbMembers WHERE HospNum = @HospNum;
