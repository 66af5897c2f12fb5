-- Stores one medical history item (1 to 7) with its specify text.
-- @access write
-- @param HospNum
-- @param MedicalHistoryID
-- @param Others = ''
SELECT kn_raise(50124, 'The medical history item ''' || IFNULL(@MedicalHistoryID, '') || ''' is not 1 to 7.')
WHERE IFNULL(CAST(trim(@MedicalHistoryID) AS INTEGER), 0) NOT BETWEEN 1 AND 7
   OR trim(@MedicalHistoryID) NOT GLOB '[0-9]*';
INSERT OR REPLACE INTO tbMemberMedicalHistory (HospNum, MedicalHistoryID, Others)
VALUES (@HospNum, CAST(trim(@MedicalHistoryID) AS INTEGER), trim(IFNULL(@Others, '')));
