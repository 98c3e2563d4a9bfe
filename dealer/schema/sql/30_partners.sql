-- Partner files (customers, suppliers, members) and the settlement records of the
-- three ledgers (sales receivables, purchase payables, repair receivables).
-- Bills refer to partners by name; the writers keep those links.

CREATE TABLE IF NOT EXISTS Customer (
  {{identity id}},
  khmc text NOT NULL DEFAULT '',
  khmc_jm text NOT NULL DEFAULT '',
  khmc_wbjm text NOT NULL DEFAULT '',
  khdm text NOT NULL DEFAULT '',
  khlb text NOT NULL DEFAULT '',
  lxr text NOT NULL DEFAULT '',
  lxdh text NOT NULL DEFAULT '',
  gscz text NOT NULL DEFAULT '',
  yzbm text NOT NULL DEFAULT '',
  dzyx text NOT NULL DEFAULT '',
  gswz text NOT NULL DEFAULT '',
  gsdz text NOT NULL DEFAULT '',
  gssh text NOT NULL DEFAULT '',
  gszh text NOT NULL DEFAULT '',
  khyh text NOT NULL DEFAULT '',
  gabz text NOT NULL DEFAULT '',
  car_date text NOT NULL DEFAULT '',
  car_time text NOT NULL DEFAULT '',
  car_name text NOT NULL DEFAULT '',
  drph text NOT NULL DEFAULT '',
  xyed {{decimal}} NOT NULL DEFAULT 0,
  yck {{decimal}} NOT NULL DEFAULT 0,
  Del text NOT NULL DEFAULT '0'
);
CREATE INDEX IF NOT EXISTS ix_customer_khmc ON Customer (khmc);
CREATE INDEX IF NOT EXISTS ix_customer_drph ON Customer (drph);

-- Money put into a customer's stored deposit in the customer file (negative: paid back),
-- one row a top-up, written with the change of Customer.yck; bcye is the deposit after it.
CREATE TABLE IF NOT EXISTS Customer_Money (
  {{identity id}},
  khid integer NOT NULL DEFAULT 0,
  khmc text NOT NULL DEFAULT '',
  rq text NOT NULL DEFAULT '',
  je {{decimal}} NOT NULL DEFAULT 0,
  bcye {{decimal}} NOT NULL DEFAULT 0,
  oper_no text NOT NULL DEFAULT '',
  oper_name text NOT NULL DEFAULT '',
  oper_date text NOT NULL DEFAULT '',
  oper_time text NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS ix_customer_money_rq ON Customer_Money (rq);
CREATE INDEX IF NOT EXISTS ix_customer_money_khmc ON Customer_Money (khmc);

CREATE TABLE IF NOT EXISTS Supplier (
  {{identity id}},
  khmc text NOT NULL DEFAULT '',
  khmc_jm text NOT NULL DEFAULT '',
  khmc_wbjm text NOT NULL DEFAULT '',
  khdm text NOT NULL DEFAULT '',
  khlb text NOT NULL DEFAULT '',
  lxr text NOT NULL DEFAULT '',
  lxdh text NOT NULL DEFAULT '',
  gscz text NOT NULL DEFAULT '',
  yzbm text NOT NULL DEFAULT '',
  dzyx text NOT NULL DEFAULT '',
  gswz text NOT NULL DEFAULT '',
  gsdz text NOT NULL DEFAULT '',
  gssh text NOT NULL DEFAULT '',
  gszh text NOT NULL DEFAULT '',
  khyh text NOT NULL DEFAULT '',
  gabz text NOT NULL DEFAULT '',
  car_date text NOT NULL DEFAULT '',
  car_time text NOT NULL DEFAULT '',
  car_name text NOT NULL DEFAULT '',
  drph text NOT NULL DEFAULT '',
  Del text NOT NULL DEFAULT '0'
);
CREATE INDEX IF NOT EXISTS ix_supplier_khmc ON Supplier (khmc);
CREATE INDEX IF NOT EXISTS ix_supplier_drph ON Supplier (drph);

CREATE TABLE IF NOT EXISTS CustomerMember (
  {{identity GuestId}},
  code_id integer NOT NULL DEFAULT 0,
  up_dm text NOT NULL DEFAULT '',
  host_dept text NOT NULL DEFAULT '',
  host_id text NOT NULL DEFAULT '',
  khbs text NOT NULL DEFAULT '1',
  kh text NOT NULL CHECK (kh <> ''),
  card_kh text NOT NULL DEFAULT '',
  sel_fk text NOT NULL DEFAULT '0',
  khdm text NOT NULL DEFAULT '',
  khlb text NOT NULL DEFAULT '',
  khlb_xs text NOT NULL DEFAULT '',
  khmc text NOT NULL DEFAULT '',
  khmc_jm text NOT NULL DEFAULT '',
  xb text NOT NULL DEFAULT '',
  lxr text NOT NULL DEFAULT '',
  lxdh text NOT NULL DEFAULT '',
  lxdz text NOT NULL DEFAULT '',
  sr text NOT NULL DEFAULT '',
  yxrq text NOT NULL DEFAULT '',
  car_rq text NOT NULL DEFAULT '',
  khly text NOT NULL DEFAULT '',
  qq text NOT NULL DEFAULT '',
  dzyx text NOT NULL DEFAULT '',
  ywy text NOT NULL DEFAULT '',
  gswz text NOT NULL DEFAULT '',
  bz text NOT NULL DEFAULT '',
  mm text NOT NULL DEFAULT '',
  mm2 text NOT NULL DEFAULT '',
  qcjf {{decimal}} NOT NULL DEFAULT 0,
  jf {{decimal}} NOT NULL DEFAULT 0,
  syjf {{decimal}} NOT NULL DEFAULT 0,
  kyjf {{decimal}} NOT NULL DEFAULT 0,
  yck {{decimal}} NOT NULL DEFAULT 0,
  sel_nouse text NOT NULL DEFAULT '0',
  sfyy text NOT NULL DEFAULT '0',
  Del text NOT NULL DEFAULT '0',
  drph text NOT NULL DEFAULT '',
  oper_no text NOT NULL DEFAULT '',
  oper_name text NOT NULL DEFAULT '',
  oper_dept text NOT NULL DEFAULT '',
  oper_date text NOT NULL DEFAULT '',
  oper_time text NOT NULL DEFAULT ''
);
-- A member code is the key of other tables: it never repeats.
CREATE UNIQUE INDEX IF NOT EXISTS ux_customermember_up_dm ON CustomerMember (up_dm) WHERE up_dm <> '';
-- The card number finds the member at the counter and on beauty bills; the card
-- serial finds it when the card is held to the reader. Neither may name two members.
CREATE UNIQUE INDEX IF NOT EXISTS ux_customermember_kh ON CustomerMember (kh);
CREATE UNIQUE INDEX IF NOT EXISTS ux_customermember_card_kh ON CustomerMember (card_kh) WHERE card_kh <> '';

CREATE TABLE IF NOT EXISTS RepairCustomer_Mx (
  {{identity id}},
  glid integer NOT NULL DEFAULT 0,
  cphm text NOT NULL DEFAULT '',
  cphm_jm text NOT NULL DEFAULT '',
  lxr text NOT NULL DEFAULT '',
  lxdh text NOT NULL DEFAULT '',
  bz text NOT NULL DEFAULT '',
  oper_name text NOT NULL DEFAULT '',
  oper_time text NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS ix_repaircustomer_mx_glid ON RepairCustomer_Mx (glid);

CREATE TABLE IF NOT EXISTS Sale_M_History (
  {{identity id}},
  billcode text NOT NULL DEFAULT '',
  car_code text NOT NULL DEFAULT '',
  khmc text NOT NULL DEFAULT '',
  khmc_jm text NOT NULL DEFAULT '',
  sel_fp text NOT NULL DEFAULT '',
  fpje text NOT NULL DEFAULT '',
  C_xsje_hj {{decimal}} NOT NULL DEFAULT 0,
  C_ysze_hj {{decimal}} NOT NULL DEFAULT 0,
  C_ysje_hj {{decimal}} NOT NULL DEFAULT 0,
  C_sqje_hj {{decimal}} NOT NULL DEFAULT 0,
  C_bcjk_hj {{decimal}} NOT NULL DEFAULT 0,
  C_yh_je {{decimal}} NOT NULL DEFAULT 0,
  -- what the settlement put into the customer's stored deposit less what it took from it
  -- (0 on heads written before it was kept): cancelling the settlement undoes it
  yck_je {{decimal}} NOT NULL DEFAULT 0,
  skr text NOT NULL DEFAULT '',
  jsfs text NOT NULL DEFAULT '',
  jkrq text NOT NULL DEFAULT '',
  bz text NOT NULL DEFAULT '',
  car_name text NOT NULL DEFAULT '',
  car_time text NOT NULL DEFAULT '',
  sel_jy text NOT NULL DEFAULT '0'
);
-- Settlement numbers never repeat (rows of other writers may carry none).
CREATE UNIQUE INDEX IF NOT EXISTS ux_sale_m_history_billcode ON Sale_M_History (billcode) WHERE billcode <> '';
CREATE INDEX IF NOT EXISTS ix_sale_m_history_khmc ON Sale_M_History (khmc);

CREATE TABLE IF NOT EXISTS Sale_M_History_Mx (
  {{identity id}},
  glid integer NOT NULL DEFAULT 0,
  rq text NOT NULL DEFAULT '',
  car_code text NOT NULL DEFAULT '',
  khmc text NOT NULL DEFAULT '',
  khmc_jm text NOT NULL DEFAULT '',
  khmc_wbjm text NOT NULL DEFAULT '',
  je {{decimal}} NOT NULL DEFAULT 0,
  fkfs text NOT NULL DEFAULT '',
  car_name text NOT NULL DEFAULT '',
  car_time text NOT NULL DEFAULT '',
  sel_jy text NOT NULL DEFAULT '0'
);
CREATE INDEX IF NOT EXISTS ix_sale_m_history_mx_glid ON Sale_M_History_Mx (glid);
CREATE INDEX IF NOT EXISTS ix_sale_m_history_mx_car_code ON Sale_M_History_Mx (car_code);

CREATE TABLE IF NOT EXISTS Sale_M_History_Balance (
  {{identity id}},
  jyrq text NOT NULL DEFAULT '',
  rq text NOT NULL DEFAULT '',
  khmc text NOT NULL DEFAULT '',
  oper_no text NOT NULL DEFAULT '',
  oper_name text NOT NULL DEFAULT '',
  oper_dept text NOT NULL DEFAULT '',
  oper_date text NOT NULL DEFAULT '',
  oper_time text NOT NULL DEFAULT '',
  je {{decimal}} NOT NULL DEFAULT 0,
  host_dept text NOT NULL DEFAULT '',
  host_id text NOT NULL DEFAULT '',
  code_id integer NOT NULL DEFAULT 0,
  up_dm text NOT NULL DEFAULT '',
  updm_khid text NOT NULL DEFAULT '',
  rq2 text NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS Storage_M_History (
  {{identity id}},
  billcode text NOT NULL DEFAULT '',
  car_code text NOT NULL DEFAULT '',
  gys text NOT NULL DEFAULT '',
  gys_jm text NOT NULL DEFAULT '',
  gys_wbjm text NOT NULL DEFAULT '',
  C_xsje_hj {{decimal}} NOT NULL DEFAULT 0,
  C_ysze_hj {{decimal}} NOT NULL DEFAULT 0,
  C_ysje_hj {{decimal}} NOT NULL DEFAULT 0,
  C_sqje_hj {{decimal}} NOT NULL DEFAULT 0,
  C_bcjk_hj {{decimal}} NOT NULL DEFAULT 0,
  C_yh_je {{decimal}} NOT NULL DEFAULT 0,
  C_yh_hj {{decimal}} NOT NULL DEFAULT 0,
  skr text NOT NULL DEFAULT '',
  jsfs text NOT NULL DEFAULT '',
  jkrq text NOT NULL DEFAULT '',
  bz text NOT NULL DEFAULT '',
  car_name text NOT NULL DEFAULT '',
  car_time text NOT NULL DEFAULT '',
  sel_jy text NOT NULL DEFAULT '0'
);
-- Settlement numbers never repeat (rows of other writers may carry none).
CREATE UNIQUE INDEX IF NOT EXISTS ux_storage_m_history_billcode ON Storage_M_History (billcode) WHERE billcode <> '';
CREATE INDEX IF NOT EXISTS ix_storage_m_history_gys ON Storage_M_History (gys);

CREATE TABLE IF NOT EXISTS Storage_M_History_Mx (
  {{identity id}},
  glid integer NOT NULL DEFAULT 0,
  rq text NOT NULL DEFAULT '',
  car_code text NOT NULL DEFAULT '',
  gys text NOT NULL DEFAULT '',
  gys_jm text NOT NULL DEFAULT '',
  gys_wbjm text NOT NULL DEFAULT '',
  je {{decimal}} NOT NULL DEFAULT 0,
  fkfs text NOT NULL DEFAULT '',
  car_name text NOT NULL DEFAULT '',
  car_time text NOT NULL DEFAULT '',
  sel_jy text NOT NULL DEFAULT '0'
);
CREATE INDEX IF NOT EXISTS ix_storage_m_history_mx_glid ON Storage_M_History_Mx (glid);
CREATE INDEX IF NOT EXISTS ix_storage_m_history_mx_car_code ON Storage_M_History_Mx (car_code);

CREATE TABLE IF NOT EXISTS Storage_M_History_Balance (
  {{identity id}},
  jyrq text NOT NULL DEFAULT '',
  rq text NOT NULL DEFAULT '',
  gys text NOT NULL DEFAULT '',
  oper_no text NOT NULL DEFAULT '',
  oper_name text NOT NULL DEFAULT '',
  oper_dept text NOT NULL DEFAULT '',
  oper_date text NOT NULL DEFAULT '',
  oper_time text NOT NULL DEFAULT '',
  je {{decimal}} NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS Repair_M_History (
  {{identity id}},
  billcode text NOT NULL DEFAULT '',
  car_code text NOT NULL DEFAULT '',
  khmc text NOT NULL DEFAULT '',
  khmc_jm text NOT NULL DEFAULT '',
  cphm_mx text NOT NULL DEFAULT '',
  cphm text NOT NULL DEFAULT '',
  cphm_jm text NOT NULL DEFAULT '',
  bdh text NOT NULL DEFAULT '',
  sel_fp text NOT NULL DEFAULT '',
  fpje text NOT NULL DEFAULT '',
  sel_hs text NOT NULL DEFAULT '',
  card_kbh text NOT NULL DEFAULT '',
  jsfs_bs text NOT NULL DEFAULT '',
  C_xsje_hj {{decimal}} NOT NULL DEFAULT 0,
  C_ysze_hj {{decimal}} NOT NULL DEFAULT 0,
  C_ysje_hj {{decimal}} NOT NULL DEFAULT 0,
  C_sqje_hj {{decimal}} NOT NULL DEFAULT 0,
  C_bcjk_hj {{decimal}} NOT NULL DEFAULT 0,
  C_yh_je {{decimal}} NOT NULL DEFAULT 0,
  skr text NOT NULL DEFAULT '',
  jsfs text NOT NULL DEFAULT '',
  jkrq text NOT NULL DEFAULT '',
  bz text NOT NULL DEFAULT '',
  car_name text NOT NULL DEFAULT '',
  car_time text NOT NULL DEFAULT '',
  sel_jy text NOT NULL DEFAULT '0'
);
-- Settlement numbers never repeat (rows of other writers may carry none).
CREATE UNIQUE INDEX IF NOT EXISTS ux_repair_m_history_billcode ON Repair_M_History (billcode) WHERE billcode <> '';
CREATE INDEX IF NOT EXISTS ix_repair_m_history_khmc ON Repair_M_History (khmc);

CREATE TABLE IF NOT EXISTS Repair_M_History_Mx (
  {{identity id}},
  glid integer NOT NULL DEFAULT 0,
  rq text NOT NULL DEFAULT '',
  car_code text NOT NULL DEFAULT '',
  khmc text NOT NULL DEFAULT '',
  khmc_jm text NOT NULL DEFAULT '',
  cphm text NOT NULL DEFAULT '',
  cphm_jm text NOT NULL DEFAULT '',
  je {{decimal}} NOT NULL DEFAULT 0,
  fkfs text NOT NULL DEFAULT '',
  car_name text NOT NULL DEFAULT '',
  car_time text NOT NULL DEFAULT '',
  sel_jy text NOT NULL DEFAULT '0'
);
CREATE INDEX IF NOT EXISTS ix_repair_m_history_mx_glid ON Repair_M_History_Mx (glid);
CREATE INDEX IF NOT EXISTS ix_repair_m_history_mx_car_code ON Repair_M_History_Mx (car_code);

CREATE TABLE IF NOT EXISTS Repair_M_History_Balance (
  {{identity id}},
  jyrq text NOT NULL DEFAULT '',
  rq text NOT NULL DEFAULT '',
  khmc text NOT NULL DEFAULT '',
  oper_no text NOT NULL DEFAULT '',
  oper_name text NOT NULL DEFAULT '',
  oper_dept text NOT NULL DEFAULT '',
  oper_date text NOT NULL DEFAULT '',
  oper_time text NOT NULL DEFAULT '',
  je {{decimal}} NOT NULL DEFAULT 0
);
