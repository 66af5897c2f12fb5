-- An extension member becomes a primary member; his link to the primary member ends.
-- A member who is already primary stays as he is; a number that is no member is refused.
-- @access write
-- @param HospNum
SELECT kn_raise(50120, 'Hospital number ' || IFNULL(@HospNum, '') || ' is not a registered member.')
WHERE NOT EXISTS (SELECT 1 FROM tbMembers WHERE HospNum = @HospNum);
UPDATE tbMembers SET MembershipType = 'P', Changed = kn_now()
WHERE HospNum = @HospNum AND MembershipType = 'E';
UPDATE tbMemberExtension SET Active = 0, Ended = kn_now()
WHERE HospNum = @HospNum AND Active = 1;
