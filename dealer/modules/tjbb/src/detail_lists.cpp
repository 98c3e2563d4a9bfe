// The business detail lists: their statements.
#include "dealer/tjbb/detail_lists.h"

#include "dealer/cwgl/settlement.h"
#include "dealer/repair/line_query.h"
#include "sums.h"
#include "vcl/dialect.h"

namespace dealer::tjbb {

namespace {

// A beauty bill's means of payment: its column, its name and the money it brought in (its
// column, but for the member's stored-value card, whose money came in with the card's top-up).
struct Pay {
  // All three go into the statement as text, not as bound values. The label stands between single
  // quotes there and so must not contain one; money may be any SQL expression, such as the
  // constant 0.
  const char *column, *label, *money;
};
// Movements reads the first three entries again for member top-ups, so cash, card and credit must
// stay in front and in columns that the top-up view has too.
const Pay kBeautyPay[] = {{"B_rmb", "现金", "B_rmb"},      {"B_xyk", "信用卡", "B_xyk"},
                          {"B_qdgz", "挂帐", "B_qdgz"},    {"B_czjk", "充值卡", "0"},
                          {"B_yhj", "优惠券", "B_yhj"},    {"B_syjf", "使用积分", "B_syjf"},
                          {"B_ywjd", "公司接待", "B_ywjd"}};

// The payment-split rows (Beauty, Combined): kind order k, mc, rq, car_code, xmmc, the
// seven means, yh, hj.
QString SplitRows(vcl::Params& p, const QString& from, const QString& to, bool combined, const BillPrefixes& x) {
  // The total adds the seven means and leaves out the discount B_yh: 80 in cash, 20 by card and a
  // discount of 10 give 100.
  const QString hj = "B_rmb + B_xyk + B_qdgz + B_czjk + B_yhj + B_syjf + B_ywjd";
  QStringList parts;
  // Keeps bills with CZ anywhere in their number out of the beauty rows. A null number fails the
  // test as well, since "not like" on null is not true.
  p.Set("cz", "%CZ%");
  // The first select names the columns of the whole union; the others match by position only. A
  // column added or moved here has to be added or moved in each of them.
  parts << "select 3 as k, '美容收款' as mc, rq, car_code, khmc as xmmc, B_rmb as xj, B_xyk as xyk, B_qdgz as qdgz, "
           "B_czjk as czjk, B_yhj as yhq, B_syjf as syjf, B_ywjd as gsjd, B_yh as yh, " + hj + " as hj, id "
           "from V_Sales_Bill_History_CustomerMember where sel_old = '0' and car_code not like :cz escape '\\' and " +
           PeriodTerm(p, "mr", "rq", from, to);
  // Top-ups have three means, so the five zeros stand for the other four and the discount.
  parts << "select 4, '会员充值', rq, car_code, khmc, B_rmb, B_xyk, B_qdgz, 0, 0, 0, 0, 0, B_rmb + B_xyk + B_qdgz, id "
           "from V_CustomerMember_Money_ServiceItems where Del = '0' and sel_old = '0' and " +
           PeriodTerm(p, "cz", "rq", from, to);
  // The same view as the first select, but with sel_old = '1', so no bill appears in both.
  parts << "select 5, '回收挂帐', rq, car_code, khmc, B_rmb, B_xyk, B_qdgz, B_czjk, B_yhj, B_syjf, B_ywjd, B_yh, " + hj +
               ", id from V_Sales_Bill_History_CustomerMember where sel_old = '1' and " +
           PeriodTerm(p, "hs", "rq", from, to);
  if (combined) {
    // A completed bill's amount goes under its method's column; its total always.
    p.Set("m_xj", "现金").Set("m_xyk1", "刷卡").Set("m_xyk2", "信用卡").Set("m_gz1", "挂账").Set("m_gz2", "挂帐");
    // Gives the seven means for a bill with one method. For 300 settled by 刷卡 the row reads 0,
    // 300, 0, 0, 0, 0, 0. A method outside the five names leaves all seven at 0, while hj still
    // shows 300.
    auto split = [](const QString& amount) {
      return QString("case when jsfs = :m_xj then %1 else 0 end, case when jsfs in (:m_xyk1, :m_xyk2) then %1 else 0 "
                     "end, case when jsfs in (:m_gz1, :m_gz2) then %1 else 0 end, 0, 0, 0, 0")
          .arg(amount);
    };
    vcl::Params& q = p;
    // Sales and repairs are appended last but carry k 1 and 2, so the final sort puts them ahead
    // of the beauty rows.
    parts << "select 1, '销售', xsrq, car_code, khmc, " + split("C_yfje") + ", C_yh, C_yfje, id from Sales where "
             "car_bs = '2' and " + AnyPrefix(q, "xs", {x.xs, x.xt, x.db}) + " and " + PeriodTerm(p, "xs", "xsrq", from, to);
    parts << "select 2, '维修', wgrq, car_code, khmc, " + split("W_yfje") + ", W_yhje, W_yfje, id from Repair where "
             "car_bs = '2' and " + AnyPrefix(q, "wx", {x.wx}) + " and " + PeriodTerm(p, "wx", "wgrq", from, to);
  }
  // "union all" keeps rows that are equal in all columns; a plain union would merge them and lower
  // the sums.
  return parts.join(" union all ");
}

// Every movement of money (ByItem, ByMethod): item order k, item sm, date, number, name,
// method, signed amount, operator, id.
QString Movements(vcl::Params& p, const QString& from, const QString& to) {
  QStringList parts;
  // Adds one select over a settlement history table. The money argument is an SQL expression and
  // may carry a minus sign; the tag is passed on to PeriodTerm for this branch's dates.
  auto settled = [&](int k, const char* item, const char* table, const char* name, const QString& money,
                     const QString& tag) {
    // The first arg fills %1, then the four-string arg fills %2 to %5 in one pass, so a percent
    // sign inside an inserted text is not taken for a placeholder. The aliases matter too: the
    // first settled call names the columns of the whole union and must stay ahead of the plain
    // selects.
    parts << QString("select %1 as k, '%2' as sm, jkrq as kvzdate, car_code, %3 as mc, jsfs as fkfs, %4 as je, "
                     "car_name as oper_name, id from %5 where ")
                     .arg(k)
                     .arg(item, name, money, table) +
                 PeriodTerm(p, tag, cwgl::kSettlementDaySql, from, to);
  };
  // A sale paid from the customer's stored deposit brought in only its money.
  settled(1, "销售收款", "Sale_M_History", "khmc", vcl::Dialect::RoundDecimal(cwgl::kSalesSettledMoneySql), "s1");
  // Money put into (or paid back from) a customer's deposit in the customer file.
  p.Set("topup", cwgl::kDepositTopUpMethod);
  // Uses the same k and sm as the sales receipts, so both fall under one heading and one subtotal
  // in the list by item.
  parts << "select 1, '销售收款', rq, '', khmc, :topup, je, oper_name, id from Customer_Money where " +
               PeriodTerm(p, "yc", "rq", from, to);
  // A repair or beauty bill paid from a member's stored-value card is listed under the card
  // but brought no money in: the card's top-up did, listed as such.
  settled(2, "维修收款", "Repair_M_History", "khmc", cwgl::kRepairSettledMoneySql, "s2");
  p.Set("cz", "%CZ%");
  // One select for each means, so a mixed payment becomes several rows: a bill with 80 in cash and
  // 50 from the stored-value card gives 现金 80 and 充值卡 0. The filter tests the column, not the
  // money, or the card row would vanish.
  for (const Pay& m : kBeautyPay)
    parts << QString("select 3, '美容收款', rq, car_code, khmc, '%1', %2, oper_name, id from "
                     "V_Sales_Bill_History_CustomerMember where %3 <> 0 and car_code not like :cz escape '\\' and ")
                     .arg(m.label, m.money, m.column) +
                 PeriodTerm(p, "mr", "rq", from, to);
  for (int i = 0; i < 3; ++i)
    parts << QString("select 4, '会员充值', rq, car_code, khmc, '%1', %2, oper_name, id from "
                     "V_CustomerMember_Money_ServiceItems where Del = '0' and sel_old = '0' and %2 <> 0 and ")
                     .arg(kBeautyPay[i].label, kBeautyPay[i].column) +
                 PeriodTerm(p, "cz", "rq", from, to);
  p.Set("sr", "收入").Set("zc", "支出");
  parts << "select 5, '其他收入', rq, billcode, xmmc, zffs, srje, car_name, id from IncomeExpend where lb = :sr and " +
               PeriodTerm(p, "sr", "rq", from, to);
  // Payments are negated so that plain sums give the net: 500 received and 200 paid for purchases
  // leave 300 in the grand total.
  settled(6, "进货付款", "Storage_M_History", "gys", "-C_bcjk_hj", "s6");
  parts << "select 7, '其他支出', rq, billcode, xmmc, zffs, -zcje, car_name, id from IncomeExpend where lb = :zc and " +
               PeriodTerm(p, "zc", "rq", from, to);
  return parts.join(" union all ");
}

}  // namespace

// Names the output columns in the order in which RunDetailList selects them; change the two
// together.
QStringList DetailListColumns(DetailList which) {
  switch (which) {
    case DetailList::ByItem: return {"kvzdate", "car_code", "mc", "fkfs", "je", "oper_name"};
    case DetailList::ByMethod: return {"lbmc", "kvzdate", "car_code", "mc", "je", "sm"};
    case DetailList::Beauty:
    case DetailList::Combined: break;
  }
  return {"mc", "rq", "car_code", "xmmc", "xj", "xyk", "qdgz", "czjk", "yhq", "syjf", "gsjd", "yh", "hj"};
}

// Wraps the rows in a common table m and adds headings, subtotals and the grand total by further
// selects over it. The sort keys stay in the derived table t, and the outer select drops them.
void RunDetailList(vcl::Query& q, DetailList which, const QString& from, const QString& to, const BillPrefixes& x) {
  vcl::Params p;
  QString sql;
  if (which == DetailList::Beauty || which == DetailList::Combined) {
    const QString sums = "sum(xj), sum(xyk), sum(qdgz), sum(czjk), sum(yhq), sum(syjf), sum(gsjd), sum(yh), sum(hj)";
    // A sum without "group by" yields a row even over no rows; "having count(*) > 0" removes it,
    // so an empty period gives an empty result and not a lone total. Part 0 holds the bills and
    // part 1 the total, which therefore sorts last.
    sql = "with m as (" + SplitRows(p, from, to, which == DetailList::Combined, x) +
          ") select mc, rq, car_code, xmmc, xj, xyk, qdgz, czjk, yhq, syjf, gsjd, yh, hj from ("
          "select 0 as part, k, mc, rq, car_code, xmmc, xj, xyk, qdgz, czjk, yhq, syjf, gsjd, yh, hj, id from m "
          "union all select 1, 0, '合计', '', '', '', " + sums + ", 0 from m having count(*) > 0) t order by part, k, rq, id";
  } else if (which == DetailList::ByItem) {
    // Within an item, part orders the heading, the movements and the subtotal as 0, 1 and 2. The
    // grand total takes k 99 to sort after items 1 to 7. Headings and captions use the date
    // column, and a heading's amount is null, not 0.
    sql = "with m as (" + Movements(p, from, to) +
          ") select kvzdate, car_code, mc, fkfs, je, oper_name from ("
          "select k, 0 as part, '[' || sm || ']' as kvzdate, '' as car_code, '' as mc, '' as fkfs, null as je, "
          "'' as oper_name, 0 as id from m group by k, sm "
          "union all select k, 1, kvzdate, car_code, mc, fkfs, je, oper_name, id from m "
          "union all select k, 2, '小计', '', '', '', sum(je), '', 0 from m group by k "
          "union all select 99, 3, '合计', '', '', '', sum(je), '', 0 from m having count(*) > 0) t order by k, part, kvzdate, id";
  } else {
    // Groups by method in g, with lbmc filled on heading and sum rows only. The grand total has a
    // null g, which the "case" sends to the end. Movements with a null method land there too, but
    // their parts 0 to 2 still sort before the total's 3.
    sql = "with m as (" + Movements(p, from, to) +
          ") select lbmc, kvzdate, car_code, mc, je, sm from ("
          "select fkfs as g, 0 as part, fkfs as lbmc, '' as kvzdate, '' as car_code, '' as mc, null as je, '' as sm, "
          "0 as k, 0 as id from m group by fkfs "
          "union all select fkfs, 1, '', kvzdate, car_code, mc, je, sm, k, id from m "
          "union all select fkfs, 2, '小计', '', '', '', sum(je), '', 0, 0 from m group by fkfs "
          "union all select null, 3, '合计', '', '', '', sum(je), '', 0, 0 from m having count(*) > 0) t "
          "order by case when g is null then 1 else 0 end, g, part, kvzdate, k, id";
  }
  q.Close();
  // The parameters were collected while the text was built, so binding has to come after it.
  q.SetSQL(sql).Bind(p).Open();
}

QString DetailListPeriod(const QString& from, const QString& to) { return repair::TemplatePeriod(from, to); }

}  // namespace dealer::tjbb
