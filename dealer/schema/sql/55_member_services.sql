-- Members' counted cards (次数卡) and the uses drawn from them, and the member views of the
-- member file, the member picker and the consumption details.

-- One row per counted card of a member: bought on a beauty bill (sel_old '0') or entered as
-- an opening record (sel_old '1', number "FW" + serial).
CREATE TABLE IF NOT EXISTS CustomerMember_ServiceList (
  {{identity id}},
  code_id integer NOT NULL DEFAULT 0,
  up_dm text NOT NULL DEFAULT '',
  host_dept text NOT NULL DEFAULT '',
  host_id text NOT NULL DEFAULT '',
  updm_khid text NOT NULL DEFAULT '',
  updm_xmid text NOT NULL DEFAULT '',
  car_code text NOT NULL DEFAULT '',
  rq text NOT NULL DEFAULT '',
  czcs {{decimal}} NOT NULL DEFAULT 0,
  zscs {{decimal}} NOT NULL DEFAULT 0,
  zcs {{decimal}} NOT NULL DEFAULT 0,
  yycs {{decimal}} NOT NULL DEFAULT 0,
  sycs {{decimal}} NOT NULL DEFAULT 0,
  sel_qx text NOT NULL DEFAULT '0',
  yxrq text NOT NULL DEFAULT '',
  gzr text NOT NULL DEFAULT '',
  gw text NOT NULL DEFAULT '',
  bz text NOT NULL DEFAULT '',
  sel_zs text NOT NULL DEFAULT '0',
  sel_old text NOT NULL DEFAULT '0',
  xmdj {{decimal}} NOT NULL DEFAULT 0,
  xmje {{decimal}} NOT NULL DEFAULT 0,
  taocan_mc text NOT NULL DEFAULT '',
  taocan_updm text NOT NULL DEFAULT '',
  Del text NOT NULL DEFAULT '0',
  oper_no text NOT NULL DEFAULT '',
  oper_name text NOT NULL DEFAULT '',
  oper_dept text NOT NULL DEFAULT '',
  oper_date text NOT NULL DEFAULT '',
  oper_time text NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX IF NOT EXISTS ux_customermember_servicelist_up_dm ON CustomerMember_ServiceList (up_dm) WHERE up_dm <> '';
CREATE INDEX IF NOT EXISTS ix_customermember_servicelist_khid ON CustomerMember_ServiceList (updm_khid);

-- One row per use of a counted card (updm_stockid: the card's up_dm).
CREATE TABLE IF NOT EXISTS SalesServiceCustomer (
  {{identity id}},
  code_id integer NOT NULL DEFAULT 0,
  up_dm text NOT NULL DEFAULT '',
  host_dept text NOT NULL DEFAULT '',
  host_id text NOT NULL DEFAULT '',
  updm_khid text NOT NULL DEFAULT '',
  updm_xmid text NOT NULL DEFAULT '',
  updm_stockid text NOT NULL DEFAULT '',
  car_code text NOT NULL DEFAULT '',
  car_bs text NOT NULL DEFAULT '0',
  rq text NOT NULL DEFAULT '',
  rq2 text NOT NULL DEFAULT '',
  xfrq text NOT NULL DEFAULT '',
  xssl {{decimal}} NOT NULL DEFAULT 0,
  scsl {{decimal}} NOT NULL DEFAULT 0,
  sysl {{decimal}} NOT NULL DEFAULT 0,
  gzr text NOT NULL DEFAULT '',
  gw text NOT NULL DEFAULT '',
  fjh text NOT NULL DEFAULT '',
  bzsm text NOT NULL DEFAULT '',
  tc {{decimal}} NOT NULL DEFAULT 0,
  tcje {{decimal}} NOT NULL DEFAULT 0,
  car_group text NOT NULL DEFAULT '',
  car_group_num text NOT NULL DEFAULT '0',
  Del text NOT NULL DEFAULT '0',
  oper_no text NOT NULL DEFAULT '',
  oper_name text NOT NULL DEFAULT '',
  oper_dept text NOT NULL DEFAULT '',
  oper_date text NOT NULL DEFAULT '',
  oper_time text NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS ix_salesservicecustomer_stockid ON SalesServiceCustomer (updm_stockid);
CREATE INDEX IF NOT EXISTS ix_salesservicecustomer_car_code ON SalesServiceCustomer (car_code);

-- Members with their further vehicles: one row per member and further vehicle (cphm), or
-- the member alone with an empty cphm. The picker searches the member's own plate.
{{create view}} V_RepairCustomer_Mx AS
  SELECT c.GuestId, c.code_id, c.up_dm, c.khbs, c.kh, c.card_kh, c.khdm, c.khlb, c.khlb_xs, c.khmc, c.khmc_jm,
         c.lxr, c.lxdh, c.lxdz, c.bz, c.yck, c.kyjf, c.sel_nouse, c.Del, c.oper_name, c.oper_time,
         COALESCE(v.cphm, '') AS cphm
  FROM CustomerMember c LEFT JOIN RepairCustomer_Mx v ON v.glid = c.GuestId;

-- Lines of the bills made with a membership card (Sales.M_kh).
{{create view}} V_Hyda_Xfmx AS
  SELECT l.id, s.xsrq, s.car_code, s.M_kh AS kh, s.khmc, COALESCE(m.lxr, '') AS lxr, l.pjmc, l.xssl, l.xsdj,
         l.xsje, l.oper_name, l.oper_time
  FROM SalesList l JOIN Sales s ON s.car_code = l.car_code LEFT JOIN CustomerMember m ON m.kh = s.M_kh
  WHERE s.M_kh <> '';

-- The service-item catalogue of car beauty (counted cards name their item by up_dm).
CREATE TABLE IF NOT EXISTS ServiceItems (
  {{identity id}},
  code_id integer NOT NULL DEFAULT 0,
  up_dm text NOT NULL DEFAULT '',
  xmbm text NOT NULL DEFAULT '',
  xmmc text NOT NULL DEFAULT '',
  xmmc_jm text NOT NULL DEFAULT '',
  je {{decimal}} NOT NULL DEFAULT 0,
  tcje {{decimal}} NOT NULL DEFAULT 0,
  sel_bdz text NOT NULL DEFAULT '0',
  sel_taocan text NOT NULL DEFAULT '0',
  sel_qx text NOT NULL DEFAULT '0',
  yxqx text NOT NULL DEFAULT '',
  -- class and subclass names, discount rate, service minutes, the follow-up reminder and
  -- its days, remark
  xmfl text NOT NULL DEFAULT '',
  xmfl2 text NOT NULL DEFAULT '',
  zl {{decimal}} NOT NULL DEFAULT 1,
  fwsj text NOT NULL DEFAULT '',
  sel_ts text NOT NULL DEFAULT '0',
  txts text NOT NULL DEFAULT '',
  bz text NOT NULL DEFAULT '',
  Del text NOT NULL DEFAULT '0',
  oper_name text NOT NULL DEFAULT '',
  oper_time text NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX IF NOT EXISTS ux_serviceitems_up_dm ON ServiceItems (up_dm) WHERE up_dm <> '';

-- Counted cards of live members with the card number, plate and item name (Del: the member's).
{{create view}} V_CustomerMember_ServiceList_ServiceItems AS
  SELECT s.id, s.code_id, s.up_dm, s.updm_khid, s.updm_xmid, s.car_code, s.rq, s.czcs, s.zscs, s.zcs, s.yycs,
         s.sycs, s.sel_qx, s.yxrq, s.gzr, s.gw, s.bz, s.sel_zs, s.sel_old, s.taocan_mc, s.oper_name, s.oper_time,
         c.kh, c.khmc, c.Del, COALESCE(i.xmmc, '') AS xmmc
  FROM CustomerMember_ServiceList s JOIN CustomerMember c ON c.up_dm = s.updm_khid
  LEFT JOIN ServiceItems i ON i.up_dm = s.updm_xmid;

-- Uses of counted cards with the item name and the card's bought count and package.
{{create view}} V_Xs_Xsd_Pos_Bill_Lscx_Mx3 AS
  SELECT u.id, u.car_code, u.car_bs, u.Del, u.updm_khid, u.updm_xmid, u.updm_stockid, u.xssl, u.scsl, u.sysl, u.rq,
         u.gzr, u.gw, u.fjh, u.bzsm, u.oper_name, u.oper_time, COALESCE(i.xmmc, '') AS xmmc,
         COALESCE(s.czcs, 0) AS czcs, COALESCE(s.taocan_mc, '') AS taocan_mc
  FROM SalesServiceCustomer u LEFT JOIN ServiceItems i ON i.up_dm = u.updm_xmid
  LEFT JOIN CustomerMember_ServiceList s ON s.up_dm = u.updm_stockid;
