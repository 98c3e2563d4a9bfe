-- The member book's views over live and archived bills (after the archive tables exist).

-- Bill heads, live and archived, with the member card they were made with (kh) and the plate.
{{create view}} V_Sales_Customer_All AS
  SELECT id, xsrq, car_code, car_bs, ydh, B_czjk, bz, khmc AS cphm, M_kh AS kh, oper_name, oper_time FROM Sales
  UNION ALL
  SELECT id, xsrq, car_code, car_bs, ydh, B_czjk, bz, khmc AS cphm, M_kh AS kh, oper_name, oper_time FROM Sales_bak;

-- Product lines of bills, live and archived, with the bill's member card, gift flag and
-- worker. The lines carry no remark of their own: their remark (bzsm) is the bill's.
{{create view}} V_Sales_List_union AS
  SELECT l.id, h.xsrq, l.car_code, l.car_bs, h.M_kh, l.zs, l.pjbm, l.pjmc, l.dw, l.xssl, l.xsdj, l.xsje,
         l.gzr, h.bz AS bzsm, l.oper_name, l.oper_time
  FROM SalesList l JOIN Sales h ON h.car_code = l.car_code
  UNION ALL
  SELECT l.id, h.xsrq, l.car_code, l.car_bs, h.M_kh, l.zs, l.pjbm, l.pjmc, l.dw, l.xssl, l.xsdj, l.xsje,
         l.gzr, h.bz AS bzsm, l.oper_name, l.oper_time
  FROM SalesList_bak l JOIN Sales_bak h ON h.car_code = l.car_code;
