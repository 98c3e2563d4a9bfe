// "经理查询": the figures' statements.
#include "dealer/tjbb/manager_query.h"

#include "sums.h"

namespace dealer::tjbb {

ManagerFigures ComputeManagerQuery(vcl::Connection& c, const QString& from, const QString& to, const BillPrefixes& x) {
  // Figures are rounded before they are combined, so a profit agrees to the cent with the rounded
  // figures it is built from.
  auto r2 = [](Decimal d) { return d.Round(2); };
  auto sums = [&](const QStringList& exprs, const QString& source, const QStringList& prefixes, QStringList extra,
                  const QString& dateCol) {
    vcl::Params p;
    // Shared by the bill queries below: each takes finished bills of its own prefixes and applies
    // the one period to its own date column.
    QStringList where = {"car_bs = '2'", AnyPrefix(p, "pre", prefixes)};
    where << extra;
    return Sums(c, exprs, source, where, p, dateCol, from, to);
  };
  const auto s1 = sums({"C_xsje", "C_jhje", "C_yh"}, "Sales", {x.xs, x.db, x.ls}, {}, "xsrq");
  const auto s2 = sums({"W_clf", "W_clcb", "W_clf - W_clyh", "W_gsf - W_gsyh", "W_yhje"}, "Repair", {x.wx}, {}, "wgrq");
  const auto s3 = sums({"C_xsje", "C_jhje"}, "Sales", {x.xt}, {}, "xsrq");
  const auto s4 = sums({"C_pjje", "C_yh"}, "Storage", {x.rk, x.rd}, {}, "rkrq");
  const auto s5 = sums({"C_pjje"}, "Storage", {x.rt}, {}, "rkrq");
  const auto s6 = sums({"bzgs_zje", "nbgs_tc", "gslr"}, "V_Repair_RepairItemList", {x.wx},
                       {"car_kdd <> '1'", "car_zs <> '1'"}, "wgrq");
  const auto s7 = Sums(c, {"srje", "zcje"}, "IncomeExpend", {}, {}, "rq", from, to);
  // No date column or bounds are passed, so the stock value is the same whatever period is asked
  // for.
  const auto s8 = Sums(c, {"jhje"}, "Stock", {}, {}, {}, {}, {});
  ManagerFigures f;
  f.ck_1 = r2(s1[0] + s2[0]);
  f.ck_2 = r2(s1[1] + s2[1]);
  f.ck_3 = r2(s1[2] + s2[2]);
  f.gs_3 = r2(s2[4]);
  f.ck_4 = r2(s3[0]);
  f.ck_5 = r2(s3[1]);
  // Return figures are added with the sign they are stored with. With ck_1 1000, ck_4 -200, ck_2
  // 600, ck_5 -120 and ck_3 50 this gives 800 - 480 - 50 = 270.
  f.ck_lr = f.ck_1 + f.ck_4 - (f.ck_2 + f.ck_5) - f.ck_3;
  f.rk_1 = r2(s4[0]);
  f.rk_2 = r2(s4[1]);
  f.rk_3 = r2(s5[0]);
  f.rk_lr = f.rk_1 - f.rk_2 + f.rk_3;
  // Taken off both gs_1 and gs_lr, so it must be rounded once and shared to keep the two
  // consistent.
  const Decimal labourDiscount = r2(s2[3]);
  f.gs_1 = r2(s6[0]) - labourDiscount;
  f.gs_2 = r2(s6[1]);
  f.gs_lr = r2(s6[2]) - labourDiscount;
  f.zj_1 = r2(s7[0]);
  f.zj_2 = r2(s7[1]);
  f.zj_kc = r2(s8[0]);
  f.zj_lr = f.zj_1 - f.zj_2;
  f.zlr = f.ck_lr + f.gs_1 - f.gs_2 + f.zj_1 - f.zj_2 - f.gs_3;
  return f;
}

}  // namespace dealer::tjbb
