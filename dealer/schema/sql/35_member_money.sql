-- Members' stored-value movements (top-ups, opening entries) and the beauty payment journal
-- the top-ups also write to. need_send, sel_send, send_nr and send_time are read and marked
-- by the SMS sender.
CREATE TABLE IF NOT EXISTS CustomerMember_Money (
  {{identity id}},
  code_id integer NOT NULL DEFAULT 0,
  up_dm text NOT NULL DEFAULT '',
  updm_khid text NOT NULL DEFAULT '',
  car_code text NOT NULL DEFAULT '',
  host_dept text NOT NULL DEFAULT '',
  host_id text NOT NULL DEFAULT '',
  rq text NOT NULL DEFAULT '',
  czcs {{decimal}} NOT NULL DEFAULT 0,
  zscs {{decimal}} NOT NULL DEFAULT 0,
  zcs {{decimal}} NOT NULL DEFAULT 0,
  scye {{decimal}} NOT NULL DEFAULT 0,
  bcye {{decimal}} NOT NULL DEFAULT 0,
  B_rmb {{decimal}} NOT NULL DEFAULT 0,
  B_xyk {{decimal}} NOT NULL DEFAULT 0,
  B_qdgz {{decimal}} NOT NULL DEFAULT 0,
  gzr text NOT NULL DEFAULT '',
  bz text NOT NULL DEFAULT '',
  sel_old text NOT NULL DEFAULT '0',
  czzl text NOT NULL DEFAULT '',
  sycs {{decimal}} NOT NULL DEFAULT 0,
  yycs {{decimal}} NOT NULL DEFAULT 0,
  sel_zs text NOT NULL DEFAULT '0',
  need_send text NOT NULL DEFAULT '0',
  sel_send text NOT NULL DEFAULT '0',
  send_nr text NOT NULL DEFAULT '',
  send_time text NOT NULL DEFAULT '',
  oper_no text NOT NULL DEFAULT '',
  oper_name text NOT NULL DEFAULT '',
  oper_dept text NOT NULL DEFAULT '',
  oper_date text NOT NULL DEFAULT '',
  oper_time text NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX IF NOT EXISTS ux_customermember_money_up_dm ON CustomerMember_Money (up_dm) WHERE up_dm <> '';
-- Top-up numbers never repeat; opening entries carry none.
CREATE UNIQUE INDEX IF NOT EXISTS ux_customermember_money_car_code ON CustomerMember_Money (car_code) WHERE car_code <> '';
CREATE INDEX IF NOT EXISTS ix_customermember_money_khid ON CustomerMember_Money (updm_khid);

-- Payments of beauty bills, top-ups and member service entries (sel_old '0'), and members'
-- credit collections (sel_old '1').
CREATE TABLE IF NOT EXISTS Sales_Bill_History (
  {{identity id}},
  code_id integer NOT NULL DEFAULT 0,
  up_dm text NOT NULL DEFAULT '',
  host_dept text NOT NULL DEFAULT '',
  host_id text NOT NULL DEFAULT '',
  updm_khid text NOT NULL DEFAULT '',
  rq text NOT NULL DEFAULT '',
  ydh text NOT NULL DEFAULT '',
  ywy text NOT NULL DEFAULT '',
  skr text NOT NULL DEFAULT '',
  car_code text NOT NULL DEFAULT '',
  sel_old text NOT NULL DEFAULT '0',
  B_rmb {{decimal}} NOT NULL DEFAULT 0,
  B_xyk {{decimal}} NOT NULL DEFAULT 0,
  B_qdgz {{decimal}} NOT NULL DEFAULT 0,
  B_syjf {{decimal}} NOT NULL DEFAULT 0,
  B_yhj {{decimal}} NOT NULL DEFAULT 0,
  B_ywjd {{decimal}} NOT NULL DEFAULT 0,
  B_czjk {{decimal}} NOT NULL DEFAULT 0,
  B_yh {{decimal}} NOT NULL DEFAULT 0,
  B_hj {{decimal}} NOT NULL DEFAULT 0,
  sel_fp text NOT NULL DEFAULT '0',
  B_fpje {{decimal}} NOT NULL DEFAULT 0,
  bz text NOT NULL DEFAULT '',
  oper_no text NOT NULL DEFAULT '',
  oper_name text NOT NULL DEFAULT '',
  oper_dept text NOT NULL DEFAULT '',
  oper_date text NOT NULL DEFAULT '',
  oper_time text NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX IF NOT EXISTS ux_sales_bill_history_up_dm ON Sales_Bill_History (up_dm) WHERE up_dm <> '';
CREATE INDEX IF NOT EXISTS ix_sales_bill_history_car_code ON Sales_Bill_History (car_code);
CREATE INDEX IF NOT EXISTS ix_sales_bill_history_khid ON Sales_Bill_History (updm_khid);

-- Members' points exchanges.
CREATE TABLE IF NOT EXISTS CustomerMember_Credit (
  {{identity id}},
  code_id integer NOT NULL DEFAULT 0,
  up_dm text NOT NULL DEFAULT '',
  updm_khid text NOT NULL DEFAULT '',
  car_code text NOT NULL DEFAULT '',
  host_dept text NOT NULL DEFAULT '',
  host_id text NOT NULL DEFAULT '',
  rq text NOT NULL DEFAULT '',
  czcs {{decimal}} NOT NULL DEFAULT 0,
  gzr text NOT NULL DEFAULT '',
  bz text NOT NULL DEFAULT '',
  sel_old text NOT NULL DEFAULT '0',
  oper_no text NOT NULL DEFAULT '',
  oper_name text NOT NULL DEFAULT '',
  oper_dept text NOT NULL DEFAULT '',
  oper_date text NOT NULL DEFAULT '',
  oper_time text NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX IF NOT EXISTS ux_customermember_credit_up_dm ON CustomerMember_Credit (up_dm) WHERE up_dm <> '';
CREATE UNIQUE INDEX IF NOT EXISTS ux_customermember_credit_car_code ON CustomerMember_Credit (car_code) WHERE car_code <> '';

-- The rows with their member's card number, plate, phone and deletion flag, for the
-- histories and receipts.
{{create view}} V_CustomerMember_Money_ServiceItems AS
  SELECT m.*, c.kh, c.khmc, c.lxdh, c.Del
  FROM CustomerMember_Money m LEFT JOIN CustomerMember c ON c.up_dm = m.updm_khid;

{{create view}} V_CustomerMember_Credit AS
  SELECT x.*, c.kh, c.khmc, c.Del
  FROM CustomerMember_Credit x LEFT JOIN CustomerMember c ON c.up_dm = x.updm_khid;

{{create view}} V_Sales_Bill_History_CustomerMember AS
  SELECT h.*, c.khmc, c.kh
  FROM Sales_Bill_History h LEFT JOIN CustomerMember c ON c.up_dm = h.updm_khid;
