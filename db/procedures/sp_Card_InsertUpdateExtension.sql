-- Links an extension member to his primary member (inserted, or updated when the link exists).
-- @access write
-- @param HospNum
-- @param PrimaryHospNum
-- @param Active = 1
SELECT kn_raise(50126, 'An extension member needs the hospital number of his primary member.')
WHERE trim(IFNULL(@PrimaryHospNum, '')) = '';
INSERT INTO tbMemberExtension (HospNum, PrimaryHospNum, Active, Linked)
VALUES (@HospNum, trim(@PrimaryHospNum), CASE WHEN CAST(@Active AS INTEGER) = 0 THEN 0 ELSE 1 END, kn_now())
ON CONFLICT (HospNum) DO UPDATE SET
    Linked = CASE WHEN PrimaryHospNum = excluded.PrimaryHospNum AND Active = 1 THEN Linked ELSE excluded.Linked END,
    PrimaryHospNum = excluded.PrimaryHospNum,
    Active = excluded.Active,
    Ended = NULL;
