-- Inventory: the stock-card ledger. One row per Drug_AddStockCard call, its 33 values as sent
-- (texts) and the time it was stored. The meaning of most values lies with the Inventory
-- department; the card issue sends them fixed (see db/README.md).
CREATE TABLE tbStockCard (
    StockCardID   INTEGER PRIMARY KEY,
    TransType     TEXT,  -- 1  "CS"
    HospNum       TEXT,  -- 2
    IDNum         TEXT,  -- 3
    ItemID        TEXT,  -- 4  "422"
    TransDate     TEXT,  -- 5  yyyy-mm-dd (earlier rows: the workstation's short date)
    RefType       TEXT,  -- 6  "ID"
    RefNum        TEXT,  -- 7
    Quantity      TEXT,  -- 8
    UnitCost      TEXT,  -- 9
    Amount        TEXT,  -- 10
    EmployeeCode  TEXT,  -- 11
    Status        TEXT,  -- 12 "PRN"
    Remarks       TEXT,  -- 13
    Direction     TEXT,  -- 14 "D"
    RequestedBy   TEXT,  -- 15
    FromLocation  TEXT,  -- 16 "249"
    ToLocation    TEXT,  -- 17 "249"
    Department    TEXT,  -- 18 "OPD"
    Value19       TEXT,
    Value20       TEXT,
    Value21       TEXT,  -- "I"
    Value22       TEXT,
    Value23       TEXT,
    Value24       TEXT,
    Value25       TEXT,
    Value26       TEXT,
    Value27       TEXT,
    Value28       TEXT,
    Value29       TEXT,
    Value30       TEXT,
    Value31       TEXT,
    Value32       TEXT,
    Value33       TEXT,
    Stored        TEXT NOT NULL
);
CREATE INDEX ixStockCardHospNum ON tbStockCard (HospNum);
CREATE INDEX ixStockCardStored ON tbStockCard (Stored);
