-- Car beauty: the default item of the quick counted-card checkout, the per-bill money rows
-- that a void removes, and the views of the beauty bill form, its prints and its queries.

-- The default counted item of the quick counted-card checkout (the row with xh '1').
CREATE TABLE IF NOT EXISTS ServiceItems_Fix (
  {{identity id}},
  xh text NOT NULL DEFAULT '1',
  updm_xmid text NOT NULL DEFAULT ''
);

-- Money rows of a beauty bill by its number, deleted together with the bill when it is voided.
CREATE TABLE IF NOT EXISTS SalesMoneyCustomer (
  {{identity id}},
  code_id integer NOT NULL DEFAULT 0,
  up_dm text NOT NULL DEFAULT '',
  host_dept text NOT NULL DEFAULT '',
  host_id text NOT NULL DEFAULT '',
  updm_khid text NOT NULL DEFAULT '',
  car_code text NOT NULL DEFAULT '',
  rq text NOT NULL DEFAULT '',
  je {{decimal}} NOT NULL DEFAULT 0,
  bz text NOT NULL DEFAULT '',
  oper_no text NOT NULL DEFAULT '',
  oper_name text NOT NULL DEFAULT '',
  oper_dept text NOT NULL DEFAULT '',
  oper_date text NOT NULL DEFAULT '',
  oper_time text NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS ix_salesmoneycustomer_car_code ON SalesMoneyCustomer (car_code);
CREATE INDEX IF NOT EXISTS ix_sales_updm_khid ON Sales (updm_khid);
CREATE INDEX IF NOT EXISTS ix_stock_pjmc ON Stock (pjmc);

-- A bill's service lines and counted-card uses with the item name, for the bill prints.
{{create view}} S_ServiceItem_SalesServiceItem AS
  SELECT l.id, l.car_code, l.car_bs, l.sel_bk, l.zs, COALESCE(i.xmmc, '') AS xmmc, l.xssl, l.xsdj, l.xsje, l.zscs,
         l.gzr, l.bzsm, l.oper_name, l.oper_time
  FROM SalesServiceItem l LEFT JOIN ServiceItems i ON i.up_dm = l.updm_xmid;

{{create view}} S_ServiceItem_SalesServiceCustomer AS
  SELECT u.id, u.car_code, u.car_bs, COALESCE(i.xmmc, '') AS xmmc, COALESCE(s.czcs, 0) AS czcs,
         COALESCE(s.taocan_mc, '') AS taocan_mc, u.xssl, u.gzr, u.bzsm, u.oper_name, u.oper_time
  FROM SalesServiceCustomer u LEFT JOIN ServiceItems i ON i.up_dm = u.updm_xmid
  LEFT JOIN CustomerMember_ServiceList s ON s.up_dm = u.updm_stockid;

-- Service lines, counted-card uses and product lines with their bill and member, for the
-- beauty queries and the commission report.
{{create view}} V_Xs_Xsd_Pos_Bill_Lscx_MxList1 AS
  SELECT l.id, l.car_code, l.car_bs, l.rq, l.updm_khid, l.updm_xmid, l.sel_bk, l.zs, l.xsdj, l.xssl, l.xsje,
         l.sel_bdz, l.czcs, l.zscs, l.zcs, l.sel_qx, l.yxrq, l.gzr, l.gw, l.bzsm, l.tcje, l.taocan_mc,
         l.oper_name, l.oper_time, COALESCE(i.xmmc, '') AS xmmc, h.xsrq, h.sel_jk, h.khmc, h.ydh,
         COALESCE(m.kh, '') AS kh
  FROM SalesServiceItem l JOIN Sales h ON h.car_code = l.car_code
  LEFT JOIN ServiceItems i ON i.up_dm = l.updm_xmid LEFT JOIN CustomerMember m ON m.up_dm = l.updm_khid;

{{create view}} V_Xs_Xsd_Pos_Bill_Lscx_MxList3 AS
  SELECT u.id, u.car_code, u.car_bs, u.Del, u.rq, u.updm_khid, u.updm_xmid, u.updm_stockid, u.xssl, u.scsl,
         u.sysl, u.gzr, u.gw, u.bzsm, u.oper_name, u.oper_time, COALESCE(i.xmmc, '') AS xmmc,
         COALESCE(s.czcs, 0) AS czcs, COALESCE(s.taocan_mc, '') AS taocan_mc, h.xsrq, h.sel_jk, h.khmc, h.ydh,
         COALESCE(m.kh, '') AS kh
  FROM SalesServiceCustomer u JOIN Sales h ON h.car_code = u.car_code
  LEFT JOIN ServiceItems i ON i.up_dm = u.updm_xmid
  LEFT JOIN CustomerMember_ServiceList s ON s.up_dm = u.updm_stockid
  LEFT JOIN CustomerMember m ON m.up_dm = u.updm_khid;

{{create view}} V_Xs_Xsd_Pos_Bill_Lscx_Mx4 AS
  SELECT l.id, l.car_code, l.car_bs, l.zs, l.pjbm, l.pjmc, l.cx, l.cd, l.dw, l.xssl, l.xsdj, l.xsje, l.jhje,
         l.gzr, l.oper_name, l.oper_time, h.xsrq, h.sel_jk, h.khmc, h.ydh, h.updm_khid, COALESCE(m.kh, '') AS kh
  FROM SalesList l JOIN Sales h ON h.car_code = l.car_code
  LEFT JOIN CustomerMember m ON m.up_dm = h.updm_khid
  WHERE h.car_code LIKE '%LS%';
