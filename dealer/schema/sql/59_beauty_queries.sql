-- Car beauty queries: the lines of beauty bills with their bill, member and item, one view
-- per page of the query window (services, card openings and uses, products).

{{create view}} V_Fw_Query_Services AS
  SELECT l.id, l.car_code, l.rq, l.sel_bk, l.zs, l.xssl, l.xsdj, l.xsje, l.czcs, l.zscs, l.gzr, l.tcje, l.bzsm,
         l.taocan_mc, l.oper_name, l.oper_time, COALESCE(i.xmmc, '') AS xmmc, h.xsrq, h.sel_jk, h.sel_old, h.khmc,
         h.ydh, COALESCE(m.kh, '') AS kh, COALESCE(m.lxr, '') AS lxr, COALESCE(m.xb, '') AS xb
  FROM SalesServiceItem l JOIN Sales h ON h.car_code = l.car_code
  LEFT JOIN ServiceItems i ON i.up_dm = l.updm_xmid LEFT JOIN CustomerMember m ON m.up_dm = l.updm_khid;

{{create view}} V_Fw_Query_Uses AS
  SELECT u.id, u.car_code, u.Del, u.rq, u.xssl, u.scsl, u.sysl, u.gzr, u.bzsm, u.oper_name, u.oper_time,
         COALESCE(i.xmmc, '') AS xmmc, COALESCE(s.czcs, 0) AS czcs, COALESCE(s.taocan_mc, '') AS taocan_mc,
         h.xsrq, h.sel_jk, h.khmc, h.ydh, COALESCE(m.kh, '') AS kh, COALESCE(m.lxr, '') AS lxr
  FROM SalesServiceCustomer u JOIN Sales h ON h.car_code = u.car_code
  LEFT JOIN ServiceItems i ON i.up_dm = u.updm_xmid
  LEFT JOIN CustomerMember_ServiceList s ON s.up_dm = u.updm_stockid
  LEFT JOIN CustomerMember m ON m.up_dm = u.updm_khid;

{{create view}} V_Fw_Query_Products AS
  SELECT l.id, l.car_code, l.zs, l.pjbm, l.pjmc, l.pjmc_jm, l.cx, l.cd, l.dw, l.xssl, l.xsdj, l.xsje, l.ck, l.gzr,
         '' AS bzsm, l.oper_name, l.oper_time, h.xsrq, h.sel_jk, h.khmc, h.ydh, h.bz,
         COALESCE(m.kh, '') AS kh, COALESCE(m.lxr, '') AS lxr
  FROM SalesList l JOIN Sales h ON h.car_code = l.car_code
  LEFT JOIN CustomerMember m ON m.up_dm = h.updm_khid
  WHERE h.car_code LIKE '%LS%';

-- What a collection of member credit took off a member's card (points used as cash and
-- stored value), so that taking the collection back returns it to the same member.
CREATE TABLE IF NOT EXISTS SalesCollectionCard (
  {{identity id}},
  history_up_dm text NOT NULL DEFAULT '',
  updm_khid text NOT NULL DEFAULT '',
  jf {{decimal}} NOT NULL DEFAULT 0,
  yck {{decimal}} NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS ix_salescollectioncard_history ON SalesCollectionCard (history_up_dm);

-- Parts file records by subclass name: a service-item subclass that a live record carries
-- (pjfl2) is not deleted.
CREATE TABLE IF NOT EXISTS AttributesList (
  {{identity id}},
  pjfl2 text NOT NULL DEFAULT '',
  Del text NOT NULL DEFAULT '0'
);
CREATE INDEX IF NOT EXISTS ix_attributeslist_pjfl2 ON AttributesList (pjfl2);
