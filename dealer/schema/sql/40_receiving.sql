-- Receiving and stock: the lines of the receiving bills (heads are Storage in
-- 20_bills.sql), the current stock, the parts master and the part-name list.
--
-- Amounts at cost (jhje) are derived by the database from quantity and cost and are only
-- read. A receiving line records in rksl_old the quantity already applied to Stock, so that
-- completing a bill again moves stock only by the difference.

CREATE TABLE IF NOT EXISTS StorageList (
  {{identity id}},
  car_code text NOT NULL DEFAULT '',
  car_bs text NOT NULL DEFAULT '0',
  rkrq text NOT NULL DEFAULT '',
  pjbm text NOT NULL DEFAULT '',
  pjmc text NOT NULL DEFAULT '',
  pjmc_jm text NOT NULL DEFAULT '',
  pjmc_wbjm text NOT NULL DEFAULT '',
  ycbm text NOT NULL DEFAULT '',
  hhm text NOT NULL DEFAULT '',
  pjfl text NOT NULL DEFAULT '',
  cx text NOT NULL DEFAULT '',
  cx_jm text NOT NULL DEFAULT '',
  tycx text NOT NULL DEFAULT '',
  tycx_jm text NOT NULL DEFAULT '',
  cd text NOT NULL DEFAULT '',
  dw text NOT NULL DEFAULT '',
  rksl {{decimal}} NOT NULL DEFAULT 0,
  rksl_old {{decimal}} NOT NULL DEFAULT 0,
  rksl_tm {{decimal}} NOT NULL DEFAULT 0,
  jhdj {{decimal}} NOT NULL DEFAULT 0,
  jhje {{decimal}} GENERATED ALWAYS AS (round(rksl * jhdj, 4)) STORED,
  ycdj {{decimal}} NOT NULL DEFAULT 0,
  lsdj {{decimal}} NOT NULL DEFAULT 0,
  lsdj1 {{decimal}} NOT NULL DEFAULT 0,
  lsdj2 {{decimal}} NOT NULL DEFAULT 0,
  lsdj3 {{decimal}} NOT NULL DEFAULT 0,
  lsdj4 {{decimal}} NOT NULL DEFAULT 0,
  pfdj {{decimal}} NOT NULL DEFAULT 0,
  dbdj {{decimal}} NOT NULL DEFAULT 0,
  wbdj {{decimal}} NOT NULL DEFAULT 0,
  ck text NOT NULL DEFAULT '',
  hw text NOT NULL DEFAULT '',
  kcsx {{decimal}} NOT NULL DEFAULT 50,
  kcxx {{decimal}} NOT NULL DEFAULT 1,
  bz text NOT NULL DEFAULT '',
  C_sl {{decimal}} NOT NULL DEFAULT 0,
  C_bhse_jh {{decimal}} NOT NULL DEFAULT 0,
  C_se_jh {{decimal}} NOT NULL DEFAULT 0,
  C_bhsj_jh {{decimal}} NOT NULL DEFAULT 0,
  photo {{blob}},
  isbmp integer NOT NULL DEFAULT 2,
  drph text NOT NULL DEFAULT '',
  car_name text NOT NULL DEFAULT '',
  oper_name text NOT NULL DEFAULT '',
  oper_time text NOT NULL DEFAULT '',
  oper_name2 text NOT NULL DEFAULT '',
  oper_time2 text NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS ix_storagelist_car_code ON StorageList (car_code);
CREATE INDEX IF NOT EXISTS ix_storagelist_pjbm ON StorageList (pjbm, pjmc);

CREATE TABLE IF NOT EXISTS Stock (
  {{identity id}},
  pjbm text NOT NULL DEFAULT '',
  pjmc text NOT NULL DEFAULT '',
  pjmc_jm text NOT NULL DEFAULT '',
  pjmc_wbjm text NOT NULL DEFAULT '',
  ycbm text NOT NULL DEFAULT '',
  hhm text NOT NULL DEFAULT '',
  pjfl text NOT NULL DEFAULT '',
  cx text NOT NULL DEFAULT '',
  cx_jm text NOT NULL DEFAULT '',
  tycx text NOT NULL DEFAULT '',
  tycx_jm text NOT NULL DEFAULT '',
  cd text NOT NULL DEFAULT '',
  dw text NOT NULL DEFAULT '',
  ck text NOT NULL DEFAULT '',
  hw text NOT NULL DEFAULT '',
  rksl {{decimal}} NOT NULL DEFAULT 0,
  rksl_tm {{decimal}} NOT NULL DEFAULT 0,
  pdsl {{decimal}} NOT NULL DEFAULT 0,
  pd_bs text NOT NULL DEFAULT '',  -- '1': pdsl holds a counted quantity of the stocktaking under way
  jhdj {{decimal}} NOT NULL DEFAULT 0,
  jhje {{decimal}} GENERATED ALWAYS AS (round(rksl * jhdj, 4)) STORED,
  ycdj {{decimal}} NOT NULL DEFAULT 0,
  lsdj {{decimal}} NOT NULL DEFAULT 0,
  lsdj1 {{decimal}} NOT NULL DEFAULT 0,
  lsdj2 {{decimal}} NOT NULL DEFAULT 0,
  lsdj3 {{decimal}} NOT NULL DEFAULT 0,
  lsdj4 {{decimal}} NOT NULL DEFAULT 0,
  pfdj {{decimal}} NOT NULL DEFAULT 0,
  dbdj {{decimal}} NOT NULL DEFAULT 0,
  wbdj {{decimal}} NOT NULL DEFAULT 0,
  kcsx {{decimal}} NOT NULL DEFAULT 50,
  kcxx {{decimal}} NOT NULL DEFAULT 1,
  photo {{blob}},
  isbmp integer NOT NULL DEFAULT 2,
  bz text NOT NULL DEFAULT '',
  drph text NOT NULL DEFAULT '',
  isstop text NOT NULL DEFAULT '',
  sel_kc text NOT NULL DEFAULT '',
  sel_bdz text NOT NULL DEFAULT '',
  sel_zdzl text NOT NULL DEFAULT '',
  zdzl text NOT NULL DEFAULT '',
  car_name text NOT NULL DEFAULT '',
  car_time text NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS ix_stock_part ON Stock (pjbm, pjmc, cx, cd);
CREATE INDEX IF NOT EXISTS ix_stock_pjmc ON Stock (pjmc);

-- Copies of stock rows deleted ("删除") or changed ("修改"; cz_yjl "√" marks the copy taken
-- before the change). The amounts are derived like Stock's.
CREATE TABLE IF NOT EXISTS Stock_log (
  {{identity id}},
  cz_bs text NOT NULL DEFAULT '',
  cz_yjl text,
  pjbm text NOT NULL DEFAULT '',
  pjmc text NOT NULL DEFAULT '',
  pjmc_jm text NOT NULL DEFAULT '',
  pjmc_wbjm text NOT NULL DEFAULT '',
  ycbm text NOT NULL DEFAULT '',
  hhm text NOT NULL DEFAULT '',
  pjfl text NOT NULL DEFAULT '',
  cx text NOT NULL DEFAULT '',
  cx_jm text NOT NULL DEFAULT '',
  tycx text NOT NULL DEFAULT '',
  cd text NOT NULL DEFAULT '',
  dw text NOT NULL DEFAULT '',
  rksl {{decimal}} NOT NULL DEFAULT 0,
  rksl_tm {{decimal}} NOT NULL DEFAULT 0,
  jhdj {{decimal}} NOT NULL DEFAULT 0,
  lsdj {{decimal}} NOT NULL DEFAULT 0,
  lsdj1 {{decimal}} NOT NULL DEFAULT 0,
  lsdj2 {{decimal}} NOT NULL DEFAULT 0,
  lsdj3 {{decimal}} NOT NULL DEFAULT 0,
  lsdj4 {{decimal}} NOT NULL DEFAULT 0,
  pfdj {{decimal}} NOT NULL DEFAULT 0,
  dbdj {{decimal}} NOT NULL DEFAULT 0,
  ycdj {{decimal}} NOT NULL DEFAULT 0,
  wbdj {{decimal}} NOT NULL DEFAULT 0,
  lsje {{decimal}} GENERATED ALWAYS AS (round(rksl * lsdj, 4)) STORED,
  jhje {{decimal}} GENERATED ALWAYS AS (round(rksl * jhdj, 4)) STORED,
  ck text NOT NULL DEFAULT '',
  hw text NOT NULL DEFAULT '',
  kcsx {{decimal}} NOT NULL DEFAULT 0,
  kcxx {{decimal}} NOT NULL DEFAULT 0,
  bz text NOT NULL DEFAULT '',
  car_name text NOT NULL DEFAULT '',
  cz_name text NOT NULL DEFAULT '',
  cz_date text NOT NULL DEFAULT '',
  cz_time text NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS ix_stock_log_kind ON Stock_log (cz_bs, cz_date);

-- The saved column mapping of the receiving bill's sheet import: the first row (by id)
-- names, for each line column, the sheet column it is read from (empty: not mapped).
CREATE TABLE IF NOT EXISTS StorageList_ExcelConfig (
  {{identity id}},
  pjbm text NOT NULL DEFAULT '',
  pjmc text NOT NULL DEFAULT '',
  cx text NOT NULL DEFAULT '',
  cd text NOT NULL DEFAULT '',
  ycbm text NOT NULL DEFAULT '',
  hhm text NOT NULL DEFAULT '',
  pjfl text NOT NULL DEFAULT '',
  tycx text NOT NULL DEFAULT '',
  dw text NOT NULL DEFAULT '',
  hw text NOT NULL DEFAULT '',
  ck text NOT NULL DEFAULT '',
  rksl text NOT NULL DEFAULT '',
  jhdj text NOT NULL DEFAULT '',
  lsdj text NOT NULL DEFAULT '',
  lsdj1 text NOT NULL DEFAULT '',
  lsdj2 text NOT NULL DEFAULT '',
  lsdj3 text NOT NULL DEFAULT '',
  lsdj4 text NOT NULL DEFAULT '',
  ycdj text NOT NULL DEFAULT '',
  wbdj text NOT NULL DEFAULT '',
  pfdj text NOT NULL DEFAULT '',
  dbdj text NOT NULL DEFAULT '',
  kcsx text NOT NULL DEFAULT '',
  kcxx text NOT NULL DEFAULT ''
);

-- The parts master: one row per part identity (code, name, model, origin).
CREATE TABLE IF NOT EXISTS Attributes (
  {{identity id}},
  pjbm text NOT NULL DEFAULT '',
  pjmc text NOT NULL DEFAULT '',
  pjmc_jm text NOT NULL DEFAULT '',
  pjmc_wbjm text NOT NULL DEFAULT '',
  ycbm text NOT NULL DEFAULT '',
  hhm text NOT NULL DEFAULT '',
  pjfl text NOT NULL DEFAULT '',
  cx text NOT NULL DEFAULT '',
  cx_jm text NOT NULL DEFAULT '',
  tycx text NOT NULL DEFAULT '',
  tycx_jm text NOT NULL DEFAULT '',
  cd text NOT NULL DEFAULT '',
  dw text NOT NULL DEFAULT '',
  ck text NOT NULL DEFAULT '',
  hw text NOT NULL DEFAULT '',
  rksl {{decimal}} NOT NULL DEFAULT 0,
  jhdj {{decimal}} NOT NULL DEFAULT 0,
  ycdj {{decimal}} NOT NULL DEFAULT 0,
  lsdj {{decimal}} NOT NULL DEFAULT 0,
  lsdj1 {{decimal}} NOT NULL DEFAULT 0,
  lsdj2 {{decimal}} NOT NULL DEFAULT 0,
  lsdj3 {{decimal}} NOT NULL DEFAULT 0,
  lsdj4 {{decimal}} NOT NULL DEFAULT 0,
  pfdj {{decimal}} NOT NULL DEFAULT 0,
  dbdj {{decimal}} NOT NULL DEFAULT 0,
  wbdj {{decimal}} NOT NULL DEFAULT 0,
  kcsx {{decimal}} NOT NULL DEFAULT 50,
  kcxx {{decimal}} NOT NULL DEFAULT 1,
  bz text NOT NULL DEFAULT '',
  drph text NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS ix_attributes_part ON Attributes (pjbm, pjmc, cx, cd);

-- Part names with their short codes, searched by the part-name picker.
CREATE TABLE IF NOT EXISTS AccessoriesName (
  {{identity id}},
  pjmc text NOT NULL DEFAULT '',
  pjmc_jm text NOT NULL DEFAULT '',
  pjmc_wbjm text NOT NULL DEFAULT '',
  drph text NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS ix_accessoriesname_drph ON AccessoriesName (drph);
CREATE INDEX IF NOT EXISTS ix_accessoriesname_jm ON AccessoriesName (pjmc_jm);
