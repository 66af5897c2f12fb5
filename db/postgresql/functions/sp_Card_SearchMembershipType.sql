-- The member's membership type, P or E; no row for a non-member.
CREATE OR REPLACE FUNCTION patient_data.sp_card_searchmembershiptype(hospnum text)
RETURNS TABLE ("MembershipType" text)
LANGUAGE plpgsql STABLE SET search_path = patient_data, public AS $$
#variable_conflict use_column
DECLARE
    _hosp text := hospnum;
BEGIN
    RETURN QUERY SELECT m.membershiptype FROM tbmembers m WHERE m.hospnum = _hosp;
END $$;
