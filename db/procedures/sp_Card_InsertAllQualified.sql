-- The "All Qualified Patient" list before its report opens: patients who are not yet members and
-- have at least one confinement or outpatient service. The database keeps tbAllQualified current
-- as admissions, charges, memberships and patients are written (see the end of
-- schema/patient_data.sql), so the refresh has nothing left to rebuild: it returns the number of
-- patients listed.
-- @access lookup
SELECT COUNT(*) AS Qualified FROM tbAllQualified;
