-- Service lines of beauty bills and the contents of service packages.

-- One row per service line of a beauty bill (car_bs stays '0'): a single service, a counted
-- card sold (sel_bk '1', filed with the member at checkout), or a package and its contents.
CREATE TABLE IF NOT EXISTS SalesServiceItem (
  {{identity id}},
  code_id integer NOT NULL DEFAULT 0,
  up_dm text NOT NULL DEFAULT '',
  host_dept text NOT NULL DEFAULT '',
  host_id text NOT NULL DEFAULT '',
  updm_khid text NOT NULL DEFAULT '',
  updm_xmid text NOT NULL DEFAULT '',
  car_code text NOT NULL DEFAULT '',
  car_bs text NOT NULL DEFAULT '0',
  rq text NOT NULL DEFAULT '',
  xssl {{decimal}} NOT NULL DEFAULT 0,
  xsdj {{decimal}} NOT NULL DEFAULT 0,
  xsje {{decimal}} NOT NULL DEFAULT 0,
  yxsje {{decimal}} NOT NULL DEFAULT 0,
  sel_bdz text NOT NULL DEFAULT '0',
  zs text NOT NULL DEFAULT '0',
  sel_bk text NOT NULL DEFAULT '0',
  czcs {{decimal}} NOT NULL DEFAULT 0,
  zscs {{decimal}} NOT NULL DEFAULT 0,
  zcs {{decimal}} NOT NULL DEFAULT 0,
  sel_qx text NOT NULL DEFAULT '0',
  yxrq text NOT NULL DEFAULT '',
  gzr text NOT NULL DEFAULT '',
  gw text NOT NULL DEFAULT '',
  bzsm text NOT NULL DEFAULT '',
  tcje {{decimal}} NOT NULL DEFAULT 0,
  taocan_mc text NOT NULL DEFAULT '',
  taocan_updm text NOT NULL DEFAULT '',
  oper_no text NOT NULL DEFAULT '',
  oper_name text NOT NULL DEFAULT '',
  oper_dept text NOT NULL DEFAULT '',
  oper_date text NOT NULL DEFAULT '',
  oper_time text NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS ix_salesserviceitem_car_code ON SalesServiceItem (car_code);

-- One row per component of a package (updm_glid: the package's up_dm).
CREATE TABLE IF NOT EXISTS ServiceItems_TaoCan (
  {{identity id}},
  host_dept text NOT NULL DEFAULT '',
  host_id text NOT NULL DEFAULT '',
  code_id integer NOT NULL DEFAULT 0,
  up_dm text NOT NULL DEFAULT '',
  updm_glid text NOT NULL DEFAULT '',
  updm_xmid text NOT NULL DEFAULT '',
  czcs {{decimal}} NOT NULL DEFAULT 0,
  zscs {{decimal}} NOT NULL DEFAULT 0,
  zcs {{decimal}} NOT NULL DEFAULT 0,
  xmdj {{decimal}} NOT NULL DEFAULT 0,
  xmje {{decimal}} NOT NULL DEFAULT 0,
  bz text NOT NULL DEFAULT '',
  Del text NOT NULL DEFAULT '0',
  oper_no text NOT NULL DEFAULT '',
  oper_name text NOT NULL DEFAULT '',
  oper_dept text NOT NULL DEFAULT '',
  oper_date text NOT NULL DEFAULT '',
  oper_time text NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS ix_serviceitems_taocan_glid ON ServiceItems_TaoCan (updm_glid);

-- A bill's service lines with the item's name.
{{create view}} V_Xs_Xsd_Pos_Bill_Lscx_Mx1 AS
  SELECT l.id, l.host_dept, l.updm_khid, l.car_code, l.car_bs, l.rq, l.updm_xmid, l.sel_bk, l.zs, l.xsdj, l.xssl,
         l.xsje, l.sel_bdz, l.czcs, l.zscs, l.zcs, l.sel_qx, l.yxrq, l.gzr, l.gw, l.bzsm, l.tcje, l.taocan_mc,
         l.taocan_updm, l.oper_name, l.oper_time, COALESCE(i.xmmc, '') AS xmmc
  FROM SalesServiceItem l LEFT JOIN ServiceItems i ON i.up_dm = l.updm_xmid;

-- A package's live components with the component's name.
{{create view}} V_ServiceItems_ServiceItems_TaoCan AS
  SELECT t.*, COALESCE(i.xmmc, '') AS xmmc
  FROM ServiceItems_TaoCan t LEFT JOIN ServiceItems i ON i.up_dm = t.updm_xmid;
