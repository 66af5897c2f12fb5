-- Hands its arguments back, to show what a call bound.
-- @param Text
-- @param Number = 7
-- @param Optional = NULL
SELECT @Text AS Text, @Number AS Number, @Optional AS Optional;
