-- Month-end stock closings: a copy of every Stock row per closing, stamped with the
-- closing date (jcrq) and the date of the closing before it (jcrq_sc).
CREATE TABLE IF NOT EXISTS Stock_bak (
  {{identity id}},
  pjbm text NOT NULL DEFAULT '',
  pjmc text NOT NULL DEFAULT '',
  pjmc_jm text NOT NULL DEFAULT '',
  ycbm text NOT NULL DEFAULT '',
  hhm text NOT NULL DEFAULT '',
  pjfl text NOT NULL DEFAULT '',
  cx text NOT NULL DEFAULT '',
  cx_jm text NOT NULL DEFAULT '',
  tycx text NOT NULL DEFAULT '',
  cd text NOT NULL DEFAULT '',
  ck text NOT NULL DEFAULT '',
  dw text NOT NULL DEFAULT '',
  rksl {{decimal}} NOT NULL DEFAULT 0,
  pdsl {{decimal}} NOT NULL DEFAULT 0,
  jhdj {{decimal}} NOT NULL DEFAULT 0,
  ycdj {{decimal}} NOT NULL DEFAULT 0,
  lsdj {{decimal}} NOT NULL DEFAULT 0,
  pfdj {{decimal}} NOT NULL DEFAULT 0,
  dbdj {{decimal}} NOT NULL DEFAULT 0,
  wbdj {{decimal}} NOT NULL DEFAULT 0,
  hw text NOT NULL DEFAULT '',
  kcsx {{decimal}} NOT NULL DEFAULT 0,
  kcxx {{decimal}} NOT NULL DEFAULT 0,
  bz text NOT NULL DEFAULT '',
  car_name text NOT NULL DEFAULT '',
  jcrq text,
  jcrq_sc text
);
CREATE INDEX IF NOT EXISTS ix_stock_bak_jcrq ON Stock_bak (jcrq);

-- Archives of old bills, of the same shape as the live tables (the ids are those of the
-- bills moved here), and the views that show live and archived bills together.
CREATE TABLE IF NOT EXISTS Sales_bak AS SELECT * FROM Sales WHERE 1 = 0;
CREATE TABLE IF NOT EXISTS SalesList_bak AS SELECT * FROM SalesList WHERE 1 = 0;
CREATE TABLE IF NOT EXISTS Storage_bak AS SELECT * FROM Storage WHERE 1 = 0;
CREATE TABLE IF NOT EXISTS StorageList_bak AS SELECT * FROM StorageList WHERE 1 = 0;
CREATE TABLE IF NOT EXISTS Repair_bak AS SELECT * FROM Repair WHERE 1 = 0;
CREATE INDEX IF NOT EXISTS ix_sales_bak_car_code ON Sales_bak (car_code);
CREATE INDEX IF NOT EXISTS ix_saleslist_bak_car_code ON SalesList_bak (car_code);
CREATE INDEX IF NOT EXISTS ix_storage_bak_car_code ON Storage_bak (car_code);
CREATE INDEX IF NOT EXISTS ix_storagelist_bak_car_code ON StorageList_bak (car_code);
CREATE INDEX IF NOT EXISTS ix_repair_bak_car_code ON Repair_bak (car_code);
{{create view}} V_Sales_union_all AS SELECT * FROM Sales UNION ALL SELECT * FROM Sales_bak;
{{create view}} V_Storage_union_all AS SELECT * FROM Storage UNION ALL SELECT * FROM Storage_bak;
{{create view}} V_Repair_union AS SELECT * FROM Repair UNION ALL SELECT * FROM Repair_bak;

-- Stored print layouts of the list prints: one row per printed column of a layout key
-- (bm), read in id order; saving a layout replaces all rows of its key.
CREATE TABLE IF NOT EXISTS PrintEstablish (
  {{identity id}},
  bm text NOT NULL DEFAULT '',
  title text NOT NULL DEFAULT '',
  dyzd text NOT NULL DEFAULT '',
  dyzdmc text NOT NULL DEFAULT '',
  zbj text NOT NULL DEFAULT '',
  xsws text NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS ix_printestablish_bm ON PrintEstablish (bm);

-- smsgate's SMS gateway account, one row per save of its parameters form; smsgate takes the
-- newest row (highest id). zcmm holds the password protected for the machine as text
-- ("DPAPI:" and base64), or a clear value saved by older data; text is wide enough for both.
CREATE TABLE IF NOT EXISTS InformationNum (
  {{identity id}},
  zcdk text NOT NULL DEFAULT '',
  zchm text NOT NULL DEFAULT '',
  zcmm text NOT NULL DEFAULT '',
  zcfwq text NOT NULL DEFAULT '',
  oper_time text NOT NULL DEFAULT ''
);
