-- One stock-card row per call: the 33 values exactly as sent, and the time they were stored.
CREATE OR REPLACE FUNCTION inventory.drug_addstockcard(
    transtype text, hospnum text, idnum text, itemid text, transdate text, reftype text,
    refnum text, quantity text, unitcost text, amount text, employeecode text, status text,
    remarks text, direction text, requestedby text, fromlocation text, tolocation text, department text,
    value19 text, value20 text, value21 text, value22 text, value23 text, value24 text,
    value25 text, value26 text, value27 text, value28 text, value29 text, value30 text,
    value31 text, value32 text, value33 text)
RETURNS void
LANGUAGE plpgsql VOLATILE SET search_path = patient_data, inventory, public AS $$
BEGIN
    INSERT INTO inventory.tbstockcard (transtype, hospnum, idnum, itemid, transdate, reftype, refnum, quantity, unitcost, amount, employeecode, status, remarks, direction, requestedby, fromlocation, tolocation, department, value19, value20, value21, value22, value23, value24, value25, value26, value27, value28, value29, value30, value31, value32, value33, stored)
    VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, $19, $20, $21, $22, $23, $24, $25, $26, $27, $28, $29, $30, $31, $32, $33, kn_now());
    -- The trail's row of this call, under the signed-on user.
    PERFORM kn_audit_call('write', 'Inventory.dbo.Drug_AddStockCard', $2,
        ARRAY['TransType', 'HospNum', 'IDNum', 'ItemID', 'TransDate', 'RefType', 'RefNum', 'Quantity', 'UnitCost', 'Amount', 'EmployeeCode', 'Status', 'Remarks', 'Direction', 'RequestedBy', 'FromLocation', 'ToLocation', 'Department', 'Value19', 'Value20', 'Value21', 'Value22', 'Value23', 'Value24', 'Value25', 'Value26', 'Value27', 'Value28', 'Value29', 'Value30', 'Value31', 'Value32', 'Value33'], ARRAY[$1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, $19, $20, $21, $22, $23, $24, $25, $26, $27, $28, $29, $30, $31, $32, $33]);
END $$;
