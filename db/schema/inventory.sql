-- Inventory: the stock-card ledger.
CREATE TABLE tbStockCard (
    StockCardID INTEGER PRIMARY KEY,
    Stored      TEXT NOT NULL
);
