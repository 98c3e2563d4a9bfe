-- Urgent parts and the sales views: bill lines with their heads (live, all sides) and
-- lines live and archived.

-- One urgent part (a part fetched from a supplier while the customer waits): car_bs '1'
-- not received, '2' received into stock. sales_glid is the SalesList line the part was
-- sold on (0 for a repair order's part). jhje and xsje are derived like a line's amounts.
CREATE TABLE IF NOT EXISTS UrgentFiles (
  {{identity id}},
  sales_glid integer NOT NULL DEFAULT 0,
  car_code text NOT NULL DEFAULT '',
  car_bs text NOT NULL DEFAULT '1',
  pjbm text NOT NULL DEFAULT '',
  pjmc text NOT NULL DEFAULT '',
  pjmc_jm text NOT NULL DEFAULT '',
  pjmc_wbjm text NOT NULL DEFAULT '',
  cx text NOT NULL DEFAULT '',
  cd text NOT NULL DEFAULT '',
  pjfl text NOT NULL DEFAULT '',
  dw text NOT NULL DEFAULT '',
  ycbm text NOT NULL DEFAULT '',
  tycx text NOT NULL DEFAULT '',
  xssl {{decimal}} NOT NULL DEFAULT 0,
  xsdj {{decimal}} NOT NULL DEFAULT 0,
  nhsl {{decimal}} NOT NULL DEFAULT 0,
  jhdj {{decimal}} NOT NULL DEFAULT 0,
  jhje {{decimal}} GENERATED ALWAYS AS (round(nhsl * jhdj, 4)) STORED,
  xsje {{decimal}} GENERATED ALWAYS AS (round(xssl * xsdj, 4)) STORED,
  ycdj {{decimal}} NOT NULL DEFAULT 0,
  pfdj {{decimal}} NOT NULL DEFAULT 0,
  dbdj {{decimal}} NOT NULL DEFAULT 0,
  wbdj {{decimal}} NOT NULL DEFAULT 0,
  lsdj1 {{decimal}} NOT NULL DEFAULT 0,
  lsdj2 {{decimal}} NOT NULL DEFAULT 0,
  lsdj3 {{decimal}} NOT NULL DEFAULT 0,
  lsdj4 {{decimal}} NOT NULL DEFAULT 0,
  jsfs text NOT NULL DEFAULT '',
  fpzl text NOT NULL DEFAULT '',
  C_pjje {{decimal}} NOT NULL DEFAULT 0,
  C_yh {{decimal}} NOT NULL DEFAULT 0,
  C_yfje {{decimal}} NOT NULL DEFAULT 0,
  C_sfje {{decimal}} NOT NULL DEFAULT 0,
  C_qk {{decimal}} NOT NULL DEFAULT 0,
  nhrq text NOT NULL DEFAULT '',
  nhr text NOT NULL DEFAULT '',
  ghdw text NOT NULL DEFAULT '',
  ghdw_jm text NOT NULL DEFAULT '',
  ghdw_wbjm text NOT NULL DEFAULT '',
  lxdh text NOT NULL DEFAULT '',
  ck text NOT NULL DEFAULT '',
  car_name text NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS ix_urgentfiles_car_code ON UrgentFiles (car_code);
CREATE INDEX IF NOT EXISTS ix_urgentfiles_sales_glid ON UrgentFiles (sales_glid);
CREATE INDEX IF NOT EXISTS ix_urgentfiles_nhrq ON UrgentFiles (nhrq);

-- Bill lines live and archived, with the line's profit.
{{create view}} V_SalesList_union AS
  SELECT l.*, l.xsje - l.jhje AS C_lr FROM SalesList l
  UNION ALL
  SELECT b.*, b.xsje - b.jhje AS C_lr FROM SalesList_bak b;

-- One row per line of a sales-side bill with its head's columns (the history's line
-- list): the line's id, the head's state and hidden mark.
{{create view}} V_Sales AS
  SELECT l.id, l.car_glid, l.car_code, h.car_bs, h.Del, h.xsrq, h.khmc, h.khmc_jm, h.lxdh, h.zdr, h.yyy, h.jsfs,
         h.fpzl, h.C_jhje, h.oper_name2, h.oper_time2, l.pjbm, l.pjmc, l.pjmc_jm, l.cx, l.cd, l.pjbm_dy,
         l.pjmc_dy, l.cx_dy, l.cd_dy, l.dw, l.xssl, l.jhdj, l.jhje, l.xsdj, l.xsje, l.kddj, l.kdje, l.ck, l.hw,
         l.edit_bs, l.sfhsp, l.car_sglr, l.ycbm, l.hhm, l.pjfl, l.tycx, l.oper_name, l.oper_time
  FROM SalesList l JOIN Sales h ON h.car_code = l.car_code;

-- Lines of every bill that sells parts, with their head: sales-side bills and beauty
-- bills (SalesList under Sales) and the material lines of repair orders (RepairSalesList
-- under Repair). The combined query reads it.
{{create view}} V_Sales_All AS
  SELECT l.id, l.car_glid, l.car_code, h.car_bs, h.Del, h.xsrq, h.khmc, h.khmc_jm, h.lxdh, h.zdr, h.yyy,
         h.jsfs, h.fpzl, h.oper_name2, h.oper_time2, l.pjbm, l.pjmc, l.pjmc_jm, l.cx, l.cd, l.pjbm_dy, l.pjmc_dy,
         l.cx_dy, l.cd_dy, l.dw, l.xssl, l.jhdj, l.jhje, l.xsdj, l.xsje, l.kddj, l.kdje, l.ck, l.hw, l.edit_bs,
         l.sfhsp, l.car_sglr, '0' AS sel_shck, l.oper_name, l.oper_time
  FROM SalesList l JOIN Sales h ON h.car_code = l.car_code
  UNION ALL
  SELECT r.id, 0, r.car_code, h.car_bs, h.Del, h.wgrq, h.khmc, h.khmc_jm, h.lxdh, h.jcr, h.ywy, h.jsfs, h.fpzl,
         '', '', r.pjbm, r.pjmc, r.pjmc_jm, r.cx, r.cd, r.pjbm_dy, r.pjmc_dy, r.cx_dy, r.cd_dy, r.dw, r.xssl,
         r.jhdj, r.jhje, r.xsdj, r.xsje, r.kddj, r.kdje, r.ck, r.hw, r.edit_bs, r.car_kdd, r.car_sglr, r.sel_shck,
         r.car_name, r.car_time
  FROM RepairSalesList r JOIN Repair h ON h.car_code = r.car_code;
