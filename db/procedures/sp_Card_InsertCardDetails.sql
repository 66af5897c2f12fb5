-- Records the card details of a saved application: the member's card number at that moment.
-- @access write
-- @param HospNum
INSERT INTO tbCardDetails (HospNum, CardNumber, Recorded)
VALUES (@HospNum, (SELECT CardNumber FROM tbMaster WHERE HospNum = @HospNum), kn_now());
