-- Monthly stock carry-forwards of the stock dynamic table: one row per stock row and
-- carried month (rq "yyyy-MM"), with the month's movement figures; a month carried again
-- replaces its rows. Figures whose sum had no rows stay NULL.
CREATE TABLE IF NOT EXISTS Stock_End (
  {{identity id}},
  jyrq text NOT NULL DEFAULT '',
  rq text NOT NULL DEFAULT '',
  pjbm text NOT NULL DEFAULT '',
  pjmc text NOT NULL DEFAULT '',
  cx text NOT NULL DEFAULT '',
  cd text NOT NULL DEFAULT '',
  bbkc {{decimal}},
  jh {{decimal}},
  fddr {{decimal}},
  fddc {{decimal}},
  dch {{decimal}},
  py {{decimal}},
  hj {{decimal}},
  hjje_sy {{decimal}},
  hjje_by {{decimal}},
  hjje {{decimal}},
  oper_dept text NOT NULL DEFAULT '',
  oper_no text NOT NULL DEFAULT '',
  oper_name text NOT NULL DEFAULT '',
  oper_date text NOT NULL DEFAULT '',
  oper_time text NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS ix_stock_end_rq ON Stock_End (rq, pjbm);

-- The dynamic table sums the bill lines of each stock row by its part columns.
CREATE INDEX IF NOT EXISTS ix_saleslist_pjbm ON SalesList (pjbm, pjmc);
CREATE INDEX IF NOT EXISTS ix_storagelist_bak_pjbm ON StorageList_bak (pjbm, pjmc);
CREATE INDEX IF NOT EXISTS ix_stocktaking_pjbm ON Stocktaking (pjbm, pjmc);
