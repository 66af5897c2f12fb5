-- @database Inventory
-- @param Stored
INSERT INTO inventory.tbStockCard (Stored) VALUES (@Stored);
