-- Sales-side bill lines (heads are Sales in 20_bills.sql) and the void log of sales bills.
--
-- The amount columns of a line are derived by the database: xsje and kdje at the sale and
-- billed price, jhje at cost; the tax columns split the billed and sale amounts, which
-- include tax, at the line's rate C_sl. A line records in sxsl the quantity it has already
-- taken from stock, so that completing a bill again moves only the difference.

CREATE TABLE IF NOT EXISTS SalesList (
  {{identity id}},
  car_code text NOT NULL DEFAULT '',
  car_bs text NOT NULL DEFAULT '0',
  car_glid integer NOT NULL DEFAULT 0,
  sfhsp text NOT NULL DEFAULT '0',
  edit_bs text NOT NULL DEFAULT '',
  car_sglr text NOT NULL DEFAULT '',
  pjbm text NOT NULL DEFAULT '',
  pjmc text NOT NULL DEFAULT '',
  pjmc_jm text NOT NULL DEFAULT '',
  pjmc_wbjm text NOT NULL DEFAULT '',
  cx text NOT NULL DEFAULT '',
  cx_jm text NOT NULL DEFAULT '',
  cd text NOT NULL DEFAULT '',
  dw text NOT NULL DEFAULT '',
  pjbm_dy text NOT NULL DEFAULT '',
  pjmc_dy text NOT NULL DEFAULT '',
  cx_dy text NOT NULL DEFAULT '',
  cd_dy text NOT NULL DEFAULT '',
  pjfl text NOT NULL DEFAULT '',
  tycx text NOT NULL DEFAULT '',
  tycx_jm text NOT NULL DEFAULT '',
  ycbm text NOT NULL DEFAULT '',
  hhm text NOT NULL DEFAULT '',
  xssl {{decimal}} NOT NULL DEFAULT 0,
  sxsl {{decimal}} NOT NULL DEFAULT 0,
  xsdj {{decimal}} NOT NULL DEFAULT 0,
  kddj {{decimal}} NOT NULL DEFAULT 0,
  jhdj {{decimal}} NOT NULL DEFAULT 0,
  xsdj_old {{decimal}} NOT NULL DEFAULT 0,
  ycdj {{decimal}} NOT NULL DEFAULT 0,
  pfdj {{decimal}} NOT NULL DEFAULT 0,
  dbdj {{decimal}} NOT NULL DEFAULT 0,
  wbdj {{decimal}} NOT NULL DEFAULT 0,
  lsdj1 {{decimal}} NOT NULL DEFAULT 0,
  lsdj2 {{decimal}} NOT NULL DEFAULT 0,
  lsdj3 {{decimal}} NOT NULL DEFAULT 0,
  lsdj4 {{decimal}} NOT NULL DEFAULT 0,
  C_sl {{decimal}} NOT NULL DEFAULT 0,
  xsje {{decimal}} GENERATED ALWAYS AS (round(xssl * xsdj, 4)) STORED,
  kdje {{decimal}} GENERATED ALWAYS AS (round(xssl * kddj, 4)) STORED,
  jhje {{decimal}} GENERATED ALWAYS AS (round(xssl * jhdj, 4)) STORED,
  C_bhse_xs {{decimal}} GENERATED ALWAYS AS (round(xssl * xsdj * 100 / (100 + C_sl), 4)) STORED,
  C_se_xs {{decimal}} GENERATED ALWAYS AS (round(xssl * xsdj * C_sl / (100 + C_sl), 4)) STORED,
  C_bhse_kd {{decimal}} GENERATED ALWAYS AS (round(xssl * kddj * 100 / (100 + C_sl), 4)) STORED,
  C_se_kd {{decimal}} GENERATED ALWAYS AS (round(xssl * kddj * C_sl / (100 + C_sl), 4)) STORED,
  ck text NOT NULL DEFAULT '',
  hw text NOT NULL DEFAULT '',
  khmc_mx text NOT NULL DEFAULT '',
  xsrq_mx text NOT NULL DEFAULT '',
  car_name text NOT NULL DEFAULT '',
  car_time text NOT NULL DEFAULT '',
  oper_name text NOT NULL DEFAULT '',
  oper_time text NOT NULL DEFAULT '',
  -- product lines of beauty bills: given free, the worker, the stock row's discount flags
  -- (excluded from the discount; a minimum discount rate and that rate) and the entry date
  zs text NOT NULL DEFAULT '0',
  gzr text NOT NULL DEFAULT '',
  sel_bdz text NOT NULL DEFAULT '0',
  sel_zdzl text NOT NULL DEFAULT '0',
  zdzl text NOT NULL DEFAULT '',
  oper_date text NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS ix_saleslist_car_code ON SalesList (car_code);
CREATE INDEX IF NOT EXISTS ix_saleslist_car_glid ON SalesList (car_glid);

CREATE TABLE IF NOT EXISTS Sales_Log (
  {{identity id}},
  car_code text NOT NULL DEFAULT '',
  car_bs text NOT NULL DEFAULT '',
  xsrq text NOT NULL DEFAULT '',
  khmc text NOT NULL DEFAULT '',
  jsfs text NOT NULL DEFAULT '',
  fpzl text NOT NULL DEFAULT '',
  zdr text NOT NULL DEFAULT '',
  fhfs text NOT NULL DEFAULT '',
  dbfs text NOT NULL DEFAULT '',
  wl_gsmc text NOT NULL DEFAULT '',
  wl_code text NOT NULL DEFAULT '',
  zkrq text NOT NULL DEFAULT '',
  hfrq text NOT NULL DEFAULT '',
  C_jhje {{decimal}} NOT NULL DEFAULT 0,
  C_xsje {{decimal}} NOT NULL DEFAULT 0,
  C_kdje {{decimal}} NOT NULL DEFAULT 0,
  C_sl {{decimal}} NOT NULL DEFAULT 0,
  C_bhse {{decimal}} NOT NULL DEFAULT 0,
  C_bhse_kd {{decimal}} NOT NULL DEFAULT 0,
  C_se {{decimal}} NOT NULL DEFAULT 0,
  C_se_kd {{decimal}} NOT NULL DEFAULT 0,
  C_ysf {{decimal}} NOT NULL DEFAULT 0,
  C_jkje {{decimal}} NOT NULL DEFAULT 0,
  C_yfje {{decimal}} NOT NULL DEFAULT 0,
  C_yhl {{decimal}} NOT NULL DEFAULT 1,
  C_yh {{decimal}} NOT NULL DEFAULT 0,
  C_sfje {{decimal}} NOT NULL DEFAULT 0,
  C_sq {{decimal}} NOT NULL DEFAULT 0,
  C_ysje {{decimal}} NOT NULL DEFAULT 0,
  C_yfje_kd {{decimal}} NOT NULL DEFAULT 0,
  C_yh_kd {{decimal}} NOT NULL DEFAULT 0,
  bz text NOT NULL DEFAULT '',
  car_code_lsh text NOT NULL DEFAULT '',
  yyy text NOT NULL DEFAULT '',
  car_name text NOT NULL DEFAULT '',
  car_time text NOT NULL DEFAULT '',
  oper_name text NOT NULL DEFAULT '',
  oper_time text NOT NULL DEFAULT '',
  oper_name2 text NOT NULL DEFAULT '',
  oper_time2 text NOT NULL DEFAULT '',
  cz_name text NOT NULL DEFAULT '',
  cz_date text NOT NULL DEFAULT '',
  cz_time text NOT NULL DEFAULT '',
  -- read by the void log query
  khmc_jm text NOT NULL DEFAULT '',
  lxdh text NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS ix_sales_log_car_code ON Sales_Log (car_code);

CREATE TABLE IF NOT EXISTS SalesList_Log (
  {{identity id}},
  zf_glid integer NOT NULL DEFAULT 0,
  car_glid integer NOT NULL DEFAULT 0,
  car_code text NOT NULL DEFAULT '',
  car_bs text NOT NULL DEFAULT '',
  pjbm text NOT NULL DEFAULT '',
  pjmc text NOT NULL DEFAULT '',
  pjmc_jm text NOT NULL DEFAULT '',
  ycbm text NOT NULL DEFAULT '',
  hhm text NOT NULL DEFAULT '',
  pjfl text NOT NULL DEFAULT '',
  cx text NOT NULL DEFAULT '',
  tycx text NOT NULL DEFAULT '',
  cd text NOT NULL DEFAULT '',
  dw text NOT NULL DEFAULT '',
  xssl {{decimal}} NOT NULL DEFAULT 0,
  jhdj {{decimal}} NOT NULL DEFAULT 0,
  xsdj {{decimal}} NOT NULL DEFAULT 0,
  kddj {{decimal}} NOT NULL DEFAULT 0,
  C_sl {{decimal}} NOT NULL DEFAULT 0,
  xsje {{decimal}} GENERATED ALWAYS AS (round(xssl * xsdj, 4)) STORED,
  kdje {{decimal}} GENERATED ALWAYS AS (round(xssl * kddj, 4)) STORED,
  hw text NOT NULL DEFAULT '',
  car_name text NOT NULL DEFAULT '',
  car_time text NOT NULL DEFAULT '',
  car_sglr text NOT NULL DEFAULT '',
  -- read by the void log query
  sfhsp text NOT NULL DEFAULT '0',
  pjbm_dy text NOT NULL DEFAULT '',
  pjmc_dy text NOT NULL DEFAULT '',
  cx_dy text NOT NULL DEFAULT '',
  cd_dy text NOT NULL DEFAULT '',
  ck text NOT NULL DEFAULT '',
  oper_name text NOT NULL DEFAULT '',
  oper_time text NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS ix_saleslist_log_zf_glid ON SalesList_Log (zf_glid);

-- The sales bill's part lookup finds stock rows by the start of the code, the name or
-- the name's initials.
CREATE INDEX IF NOT EXISTS ix_stock_pjmc_jm ON Stock (pjmc_jm);
CREATE INDEX IF NOT EXISTS ix_stock_pjbm ON Stock (pjbm);
-- That look-up (and receiving's, on stock and on the parts master) compares the start byte
-- by byte, which on PostgreSQL is the "C" collation whatever the database's own is; these
-- indexes serve it there. SQLite's indexes above compare so already.
{{postgresql}}CREATE INDEX IF NOT EXISTS ix_stock_pjbm_c ON Stock (pjbm COLLATE "C");
{{postgresql}}CREATE INDEX IF NOT EXISTS ix_stock_pjmc_c ON Stock (pjmc COLLATE "C");
{{postgresql}}CREATE INDEX IF NOT EXISTS ix_stock_pjmc_jm_c ON Stock (pjmc_jm COLLATE "C");
{{postgresql}}CREATE INDEX IF NOT EXISTS ix_attributes_pjbm_c ON Attributes (pjbm COLLATE "C");
{{postgresql}}CREATE INDEX IF NOT EXISTS ix_attributes_pjmc_c ON Attributes (pjmc COLLATE "C");
{{postgresql}}CREATE INDEX IF NOT EXISTS ix_attributes_pjmc_jm_c ON Attributes (pjmc_jm COLLATE "C");
