-- Bill head tables, with the columns that bill numbering writes: a new number is
-- reserved at once by a row with car_bs '0' that the bill form completes later.
-- The business modules add their own columns to these tables here.

CREATE TABLE IF NOT EXISTS Sales (
  {{identity id}},
  car_code text NOT NULL DEFAULT '',
  car_bs text NOT NULL DEFAULT '0',
  car_name text NOT NULL DEFAULT '',
  car_time text NOT NULL DEFAULT '',
  oper_name text NOT NULL DEFAULT '',
  oper_time text NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS ix_sales_car_code ON Sales (car_code);

CREATE TABLE IF NOT EXISTS Storage (
  {{identity id}},
  car_code text NOT NULL DEFAULT '',
  car_bs text NOT NULL DEFAULT '0',
  car_name text NOT NULL DEFAULT '',
  car_time text NOT NULL DEFAULT '',
  oper_name text NOT NULL DEFAULT '',
  oper_time text NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS ix_storage_car_code ON Storage (car_code);

CREATE TABLE IF NOT EXISTS Stocktaking (
  {{identity id}},
  car_code text NOT NULL DEFAULT '',
  car_bs text NOT NULL DEFAULT '0',
  car_name text NOT NULL DEFAULT '',
  car_time text NOT NULL DEFAULT '',
  oper_name text NOT NULL DEFAULT '',
  oper_time text NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS ix_stocktaking_car_code ON Stocktaking (car_code);

CREATE TABLE IF NOT EXISTS Repair (
  {{identity id}},
  car_code text NOT NULL DEFAULT '',
  car_bs text NOT NULL DEFAULT '0',
  car_name text NOT NULL DEFAULT '',
  car_time text NOT NULL DEFAULT '',
  oper_name text NOT NULL DEFAULT '',
  oper_time text NOT NULL DEFAULT '',
  jcrq text NOT NULL DEFAULT '',
  ywgrq text NOT NULL DEFAULT '',
  wgrq text NOT NULL DEFAULT '',
  zkrq text NOT NULL DEFAULT '',
  hfrq text NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS ix_repair_car_code ON Repair (car_code);

CREATE TABLE IF NOT EXISTS RepairSalesList_Take (
  {{identity id}},
  car_code text NOT NULL DEFAULT '',
  car_bs text NOT NULL DEFAULT '0',
  car_name text NOT NULL DEFAULT '',
  car_time text NOT NULL DEFAULT '',
  oper_name text NOT NULL DEFAULT '',
  oper_time text NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS ix_repairsaleslist_take_car_code ON RepairSalesList_Take (car_code);

CREATE TABLE IF NOT EXISTS RepairItemList_Take (
  {{identity id}},
  car_code text NOT NULL DEFAULT '',
  car_bs text NOT NULL DEFAULT '0',
  car_name text NOT NULL DEFAULT '',
  car_time text NOT NULL DEFAULT '',
  oper_name text NOT NULL DEFAULT '',
  oper_time text NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS ix_repairitemlist_take_car_code ON RepairItemList_Take (car_code);
