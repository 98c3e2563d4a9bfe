-- Views of the repair orders for the history, the line queries, the ranking and the
-- statistics. Computed columns:
--   W_yfje_kd  the order's total at billing prices: the billed labour and materials after
--              their discounts, fee, tax, extra and other charges, less the discount amount
--              (what the repair order form shows as 开单总金额);
--   W_hjlr     the order's profit: amount due less labour commission and material cost;
--   gslr       a labour line's profit: its standard labour total less its commission;
--   C_lr       a material line's profit: sales amount less cost amount.
-- Archived repair orders are in Repair_bak; their lines in the two tables made here.

CREATE TABLE IF NOT EXISTS RepairItemList_bak AS SELECT * FROM RepairItemList WHERE 1 = 0;
CREATE TABLE IF NOT EXISTS RepairSalesList_bak AS SELECT * FROM RepairSalesList WHERE 1 = 0;
CREATE INDEX IF NOT EXISTS ix_repairitemlist_bak_car_code ON RepairItemList_bak (car_code);
CREATE INDEX IF NOT EXISTS ix_repairsaleslist_bak_car_code ON RepairSalesList_bak (car_code);

-- V_Repair: every repair order and estimate with its claim mark and computed totals.
{{create view}} V_Repair AS
SELECT r.*,
       CASE WHEN r.car_sp = '1' THEN '√' ELSE '' END AS car_lb,
       round(r.W_gsyh_kd + r.W_clyh_kd + r.W_glf_kd + r.W_sj_kd + r.W_wjfy + r.W_qtfy - r.W_yhje, 4) AS W_yfje_kd,
       round(r.W_yfje - r.W_gstc - r.W_clcb, 4) AS W_hjlr
  FROM Repair r;

-- V_Repair_RepairItemList: each labour line with its order head. `id` is the line's.
{{create view}} V_Repair_RepairItemList AS
SELECT l.id, l.car_glid, l.car_code, h.car_bs, h.wgrq, h.jcrq, h.cphm, h.cphm_jm, h.cx, h.khmc, h.khmc_jm,
       h.jsfs, h.jcr, h.wxfl, h.ywlx, h.Del,
       l.wxxmbm, l.wxxmmc, l.wxxmmc_jm, l.bzgs, l.bzgs_dj, l.bzgs_zje, l.bzgs_kddj, l.bzgs_kddj_zje,
       l.zxr, l.nbgs, l.nbgs_dj, l.nbgs_zje, l.nbgs_tc, round(l.bzgs_zje - l.nbgs_tc, 4) AS gslr,
       l.wxbz, l.splb, l.car_kdd, l.car_zs, l.car_lx, l.edit_bs, l.zt, l.car_name, l.car_time
  FROM RepairItemList l
  JOIN Repair h ON h.car_code = l.car_code;

-- V_Repair_RepairSalesList: each material line with its order head; cxN is the order's
-- vehicle model, cx the part's.
{{create view}} V_Repair_RepairSalesList AS
SELECT l.id, l.car_glid, l.car_code, h.car_bs, h.wgrq, h.jcrq, h.cphm, h.cphm_jm, h.cx AS cxN, h.khmc,
       h.khmc_jm, h.jsfs, h.Del,
       l.pjbm, l.pjmc, l.pjmc_jm, l.cx, l.cd, l.dw, l.xssl, l.xsdj, l.xsje, l.kddj, l.kdje, l.jhdj, l.jhje,
       round(l.xsje - l.jhje, 4) AS C_lr, l.hw, l.ck, l.tycx, l.ycbm, l.hhm, l.pjfl, l.splb, l.lly, l.car_kdd,
       l.car_zs, l.car_bdy, l.pjbm_dy, l.pjmc_dy, l.cx_dy, l.cd_dy, l.edit_bs, l.car_name, l.car_time
  FROM RepairSalesList l
  JOIN Repair h ON h.car_code = l.car_code;

-- V_Repair_RepairItemList_Tc: each labour line once per worker of its commission rows;
-- W_gstc is that worker's commission.
{{create view}} V_Repair_RepairItemList_Tc AS
SELECT t.id, l.id AS itemid, l.car_code, h.car_bs, h.wgrq, h.cphm, h.cphm_jm, h.cx, h.khmc, h.Del,
       l.wxxmbm, l.wxxmmc, l.wxxmmc_jm, t.tc_zxr, l.nbgs, l.nbgs_dj, l.nbgs_zje, t.tc_tcje, t.tc_tcbl,
       t.tc_dgtcje, t.tc_dgtcje AS W_gstc, l.zxr, l.wxbz AS tc_wxbz, l.wxbz, l.splb, l.nbgs_tc, l.car_kdd,
       l.edit_bs
  FROM RepairItemList_Tcmx t
  JOIN RepairItemList l ON l.id = t.itemid
  JOIN Repair h ON h.car_code = l.car_code;

-- V_Repair_RepairSalesList_union: material lines of live and archived orders.
{{create view}} V_Repair_RepairSalesList_union AS
SELECT h.car_bs, l.car_code, h.wgrq, l.pjbm, l.pjmc, l.pjmc_jm, l.cx, l.cd, l.dw, l.xssl, l.xsje, l.jhje
  FROM RepairSalesList l
  JOIN Repair h ON h.car_code = l.car_code
UNION ALL
SELECT h.car_bs, l.car_code, h.wgrq, l.pjbm, l.pjmc, l.pjmc_jm, l.cx, l.cd, l.dw, l.xssl, l.xsje, l.jhje
  FROM RepairSalesList_bak l
  JOIN Repair_bak h ON h.car_code = l.car_code;
