-- Views of the receiving histories. Both take archived bills (Storage_bak,
-- StorageList_bak) together with the live ones; an archived bill keeps its ids.
--
-- V_StorageList_union: receiving lines by bill number, with each price's amount.
{{create view}} V_StorageList_union AS
SELECT id, car_code, car_bs, pjbm, pjmc, pjmc_jm, cx, cd, dw, rksl, jhdj, jhje,
       lsdj, round(rksl * lsdj, 4) AS lsje, ycdj, round(rksl * ycdj, 4) AS ycje,
       pfdj, round(rksl * pfdj, 4) AS pfje, dbdj, round(rksl * dbdj, 4) AS dbje,
       wbdj, round(rksl * wbdj, 4) AS wbje, hw, ck, ycbm, hhm, pjfl, tycx, bz,
       C_sl, C_bhse_jh, C_se_jh, isbmp, oper_name, oper_time
  FROM StorageList
UNION ALL
SELECT id, car_code, car_bs, pjbm, pjmc, pjmc_jm, cx, cd, dw, rksl, jhdj, jhje,
       lsdj, round(rksl * lsdj, 4), ycdj, round(rksl * ycdj, 4),
       pfdj, round(rksl * pfdj, 4), dbdj, round(rksl * dbdj, 4),
       wbdj, round(rksl * wbdj, 4), hw, ck, ycbm, hhm, pjfl, tycx, bz,
       C_sl, C_bhse_jh, C_se_jh, isbmp, oper_name, oper_time
  FROM StorageList_bak;

-- V_Storage: receiving lines with the columns of their bill head (state, date, supplier,
-- buyer, urgent flag, who made and who completed the bill). `id` is the line's.
{{create view}} V_Storage AS
SELECT l.id, l.car_code, h.car_bs, h.rkrq, h.gys, h.gys_jm, h.lxdh, h.ywy, h.jjrk,
       l.pjbm, l.pjmc, l.pjmc_jm, l.cx, l.cd, l.dw, l.rksl, l.jhdj, l.jhje, l.lsdj, l.lsje,
       l.ycdj, l.pfdj, l.dbdj, l.wbdj, l.hw, l.ck, l.ycbm, l.hhm, l.pjfl, l.tycx, l.bz,
       l.C_sl, l.C_bhse_jh, l.C_se_jh, l.isbmp,
       h.oper_name, h.oper_time, h.oper_name2, h.oper_time2
  FROM V_StorageList_union l
  JOIN V_Storage_union_all h ON h.car_code = l.car_code;

-- V_txm_access: lines of completed receiving bills with their supplier and receipt date,
-- for the barcode labels. `id` is the line's: label counts (rksl_tm) edited in the label
-- list are written to StorageList by it.
{{create view}} V_txm_access AS
SELECT l.id, h.gys, h.gys_jm, l.pjbm, l.pjmc, l.pjmc_jm, l.rksl, l.rksl_tm, l.cx, l.cd, l.dw, l.ck, l.hw,
       l.lsdj, h.rkrq, l.car_code
  FROM StorageList l
  JOIN Storage h ON h.car_code = l.car_code
 WHERE h.car_bs = '2';
