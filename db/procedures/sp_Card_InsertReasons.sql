-- Stores one reason (1 to 13) for choosing the hospital with its specify text.
-- @access write
-- @param HospNum
-- @param ReasonID
-- @param Others = ''
SELECT kn_raise(50125, 'The reason ''' || IFNULL(@ReasonID, '') || ''' is not 1 to 13.')
WHERE IFNULL(CAST(trim(@ReasonID) AS INTEGER), 0) NOT BETWEEN 1 AND 13
   OR trim(@ReasonID) NOT GLOB '[0-9]*';
INSERT OR REPLACE INTO tbMemberReasons (HospNum, ReasonID, Others)
VALUES (@HospNum, CAST(trim(@ReasonID) AS INTEGER), trim(IFNULL(@Others, '')));
