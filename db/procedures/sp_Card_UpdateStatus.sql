-- Sets a member active ("1") or inactive ("0").
-- @access write
-- @param HospNum
-- @param Status
SELECT kn_raise(50121, 'The status ''' || IFNULL(@Status, '') || ''' is not 1 (active) or 0 (inactive).')
WHERE trim(IFNULL(@Status, '')) NOT IN ('0', '1');
SELECT kn_raise(50120, 'Hospital number ' || IFNULL(@HospNum, '') || ' is not a registered member.')
WHERE NOT EXISTS (SELECT 1 FROM tbMembers WHERE HospNum = trim(@HospNum));
UPDATE tbMembers SET Active = CAST(trim(@Status) AS INTEGER), Changed = kn_now()
WHERE HospNum = trim(@HospNum);
