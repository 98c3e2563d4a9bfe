-- Bill head tables, with the columns that bill numbering writes: a new number is
-- reserved at once by a row with car_bs '0' that the bill form completes later.
-- The business modules add their own columns to these tables here.

CREATE TABLE IF NOT EXISTS Sales (
  {{identity id}},
  -- ledger columns: partner, running amounts, settlement selection
  xsrq text NOT NULL DEFAULT '',
  khmc text NOT NULL DEFAULT '',
  khmc_jm text NOT NULL DEFAULT '',
  khmc_wbjm text NOT NULL DEFAULT '',
  lxdh text NOT NULL DEFAULT '',
  jsfs text NOT NULL DEFAULT '',
  fpzl text NOT NULL DEFAULT '',
  ywy text NOT NULL DEFAULT '',
  zdr text NOT NULL DEFAULT '',
  bz text NOT NULL DEFAULT '',
  zkrq text NOT NULL DEFAULT '',
  jk_station text NOT NULL DEFAULT '',
  jk_yesno text NOT NULL DEFAULT '0',
  sel_jy text NOT NULL DEFAULT '0',
  sel_old text NOT NULL DEFAULT '0',
  Del text NOT NULL DEFAULT '0',
  C_xsje {{decimal}} NOT NULL DEFAULT 0,
  C_bhse {{decimal}} NOT NULL DEFAULT 0,
  C_ysf {{decimal}} NOT NULL DEFAULT 0,
  C_yh {{decimal}} NOT NULL DEFAULT 0,
  C_yfje {{decimal}} NOT NULL DEFAULT 0,
  C_jkje {{decimal}} NOT NULL DEFAULT 0,
  C_ysje {{decimal}} NOT NULL DEFAULT 0,
  C_sq {{decimal}} NOT NULL DEFAULT 0,
  -- sales bill columns: completion serial, head inputs, amounts, audit and completion
  car_code_lsh text NOT NULL DEFAULT '',
  khlb text NOT NULL DEFAULT '',
  jsfs_bs text NOT NULL DEFAULT '',
  yyy text NOT NULL DEFAULT '',
  fhfs text NOT NULL DEFAULT '',
  dbfs text NOT NULL DEFAULT '',
  wl_gsmc text NOT NULL DEFAULT '',
  wl_code text NOT NULL DEFAULT '',
  hfrq text NOT NULL DEFAULT '',
  sfyy text NOT NULL DEFAULT '0',
  sfyy_hf text NOT NULL DEFAULT '0',
  C_sl {{decimal}} NOT NULL DEFAULT 0,
  C_jhje {{decimal}} NOT NULL DEFAULT 0,
  C_kdje {{decimal}} NOT NULL DEFAULT 0,
  C_bhse_kd {{decimal}} NOT NULL DEFAULT 0,
  C_se {{decimal}} NOT NULL DEFAULT 0,
  C_se_kd {{decimal}} NOT NULL DEFAULT 0,
  C_yhl {{decimal}} NOT NULL DEFAULT 1,
  C_yh_kd {{decimal}} NOT NULL DEFAULT 0,
  C_yfje_kd {{decimal}} NOT NULL DEFAULT 0,
  C_sfje {{decimal}} NOT NULL DEFAULT 0,
  sel_sh text NOT NULL DEFAULT '0',
  sh_name text NOT NULL DEFAULT '',
  sh_time text NOT NULL DEFAULT '',
  oper_name2 text NOT NULL DEFAULT '',
  oper_time2 text NOT NULL DEFAULT '',
  car_code text NOT NULL DEFAULT '',
  car_bs text NOT NULL DEFAULT '0',
  car_name text NOT NULL DEFAULT '',
  car_time text NOT NULL DEFAULT '',
  oper_name text NOT NULL DEFAULT '',
  oper_time text NOT NULL DEFAULT '',
  -- beauty bills: service follow-up and the payment split
  byrq text NOT NULL DEFAULT '',
  xslc text NOT NULL DEFAULT '',
  xcby text NOT NULL DEFAULT '',
  cy text NOT NULL DEFAULT '',
  ydh text NOT NULL DEFAULT '',
  M_kh text NOT NULL DEFAULT '',  -- the member card a beauty bill was made with
  C_zl {{decimal}} NOT NULL DEFAULT 0,
  C_zhje {{decimal}} NOT NULL DEFAULT 0,
  C_jf {{decimal}} NOT NULL DEFAULT 0,
  B_rmb {{decimal}} NOT NULL DEFAULT 0,
  B_xyk {{decimal}} NOT NULL DEFAULT 0,
  B_czjk {{decimal}} NOT NULL DEFAULT 0,
  B_yhj {{decimal}} NOT NULL DEFAULT 0,
  B_qdgz {{decimal}} NOT NULL DEFAULT 0,
  B_syjf {{decimal}} NOT NULL DEFAULT 0,
  B_ywjd {{decimal}} NOT NULL DEFAULT 0,
  B_fpje {{decimal}} NOT NULL DEFAULT 0,
  sel_fp text NOT NULL DEFAULT '0',
  need_send text NOT NULL DEFAULT '0',
  -- beauty bills: the bill month, the card, points spent, stored value before and after,
  -- what is left to pay, cash tendered and change, and the SMS marks smsgate reads and sets
  -- (consumption message and maintenance follow-up)
  xsrq2 text NOT NULL DEFAULT '',
  card_dzkh text NOT NULL DEFAULT '',
  C_syjf {{decimal}} NOT NULL DEFAULT 0,
  C_scye {{decimal}} NOT NULL DEFAULT 0,
  C_bcye {{decimal}} NOT NULL DEFAULT 0,
  B_sq {{decimal}} NOT NULL DEFAULT 0,
  F_sx {{decimal}} NOT NULL DEFAULT 0,
  F_zl {{decimal}} NOT NULL DEFAULT 0,
  sel_send text NOT NULL DEFAULT '0',
  send_nr text NOT NULL DEFAULT '',
  send_time text NOT NULL DEFAULT '',
  need_send2 text NOT NULL DEFAULT '0',
  sel_send2 text NOT NULL DEFAULT '0',
  send_nr2 text NOT NULL DEFAULT '',
  send_time2 text NOT NULL DEFAULT '',
  -- member bills and opening debts: the member, the row code and the full operator stamp
  updm_khid text NOT NULL DEFAULT '',
  sel_jk text NOT NULL DEFAULT '0',
  code_id integer NOT NULL DEFAULT 0,
  up_dm text NOT NULL DEFAULT '',
  host_dept text NOT NULL DEFAULT '',
  host_id text NOT NULL DEFAULT '',
  oper_no text NOT NULL DEFAULT '',
  oper_dept text NOT NULL DEFAULT '',
  oper_date text NOT NULL DEFAULT ''
);
-- A bill number and a completion serial name one bill each. Numbering reserves them
-- under a lock; the database refuses a second row all the same, so a writer that
-- bypasses the lock (or an older workstation) cannot make two bills of one number.
CREATE UNIQUE INDEX IF NOT EXISTS ux_sales_car_code ON Sales (car_code) WHERE car_code <> '';
CREATE UNIQUE INDEX IF NOT EXISTS ux_sales_car_code_lsh ON Sales (car_code_lsh) WHERE car_code_lsh <> '';

CREATE TABLE IF NOT EXISTS Storage (
  {{identity id}},
  -- ledger columns: partner, running amounts, settlement selection
  rkrq text NOT NULL DEFAULT '',
  gys text NOT NULL DEFAULT '',
  gys_jm text NOT NULL DEFAULT '',
  gys_wbjm text NOT NULL DEFAULT '',
  lxdh text NOT NULL DEFAULT '',
  jsfs text NOT NULL DEFAULT '',
  fpzl text NOT NULL DEFAULT '',
  ck text NOT NULL DEFAULT '',
  ywy text NOT NULL DEFAULT '',
  bz text NOT NULL DEFAULT '',
  jk_station text NOT NULL DEFAULT '',
  jjrk text NOT NULL DEFAULT '0',
  jk_yesno text NOT NULL DEFAULT '0',
  sel_jy text NOT NULL DEFAULT '0',
  sel_old text NOT NULL DEFAULT '0',
  Del text NOT NULL DEFAULT '0',
  C_pjje {{decimal}} NOT NULL DEFAULT 0,
  C_ysf {{decimal}} NOT NULL DEFAULT 0,
  C_yh {{decimal}} NOT NULL DEFAULT 0,
  C_yfje {{decimal}} NOT NULL DEFAULT 0,
  C_ysje {{decimal}} NOT NULL DEFAULT 0,
  C_qk {{decimal}} NOT NULL DEFAULT 0,
  -- receiving bill columns
  fhfs text NOT NULL DEFAULT '',
  dbfs text NOT NULL DEFAULT '',
  -- '1': a bill copied from the previous version, which the old-bill page refuses to
  -- reopen (its lines do not record what they applied to stock)
  sel_update text NOT NULL DEFAULT '0',
  C_sl {{decimal}} NOT NULL DEFAULT 0,
  C_bhse {{decimal}} NOT NULL DEFAULT 0,
  C_se {{decimal}} NOT NULL DEFAULT 0,
  C_yhl {{decimal}} NOT NULL DEFAULT 0,
  C_sfje {{decimal}} NOT NULL DEFAULT 0,
  oper_name2 text NOT NULL DEFAULT '',
  oper_time2 text NOT NULL DEFAULT '',
  car_code text NOT NULL DEFAULT '',
  car_bs text NOT NULL DEFAULT '0',
  car_name text NOT NULL DEFAULT '',
  car_time text NOT NULL DEFAULT '',
  oper_name text NOT NULL DEFAULT '',
  oper_time text NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX IF NOT EXISTS ux_storage_car_code ON Storage (car_code) WHERE car_code <> '';

-- Stocktaking lines: one per counted stock row of an ended count (car_bs '2') with the
-- book quantity before the correction (rksl) and the counted one (sps), plus the number's
-- reservation row (car_bs '0') while the count window is open. ykje, the difference at
-- cost, is the database's.
CREATE TABLE IF NOT EXISTS Stocktaking (
  {{identity id}},
  car_code text NOT NULL DEFAULT '',
  car_bs text NOT NULL DEFAULT '0',
  car_name text NOT NULL DEFAULT '',
  car_time text NOT NULL DEFAULT '',
  oper_name text NOT NULL DEFAULT '',
  oper_time text NOT NULL DEFAULT '',
  pdrq text NOT NULL DEFAULT '',
  pdy text NOT NULL DEFAULT '',
  zg text NOT NULL DEFAULT '',
  zy text NOT NULL DEFAULT '',
  pjbm text NOT NULL DEFAULT '',
  pjmc text NOT NULL DEFAULT '',
  pjmc_jm text NOT NULL DEFAULT '',
  cx text NOT NULL DEFAULT '',
  cd text NOT NULL DEFAULT '',
  dw text NOT NULL DEFAULT '',
  rksl {{decimal}} NOT NULL DEFAULT 0,
  sps {{decimal}} NOT NULL DEFAULT 0,
  lsdj {{decimal}} NOT NULL DEFAULT 0,
  jhdj {{decimal}} NOT NULL DEFAULT 0,
  ykje {{decimal}} GENERATED ALWAYS AS (round((sps - rksl) * jhdj, 4)) STORED,
  ck text NOT NULL DEFAULT '',
  hw text NOT NULL DEFAULT '',
  bz text NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS ix_stocktaking_car_code ON Stocktaking (car_code);

-- Repair order heads are in 60_repair.sql.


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
