// Sales and purchase statistics: statements of the four pages and the purchase-price
// correction.
#include "dealer/tjbb/statistics.h"

#include "../../repair/src/query_terms.h"
#include "dealer/function_unit.h"
#include "dealer/params.h"
#include "vcl/dialect.h"

namespace dealer::tjbb {

namespace {

// Columns each page selects. The sales head keeps no profit column: it is the sales amount
// less the cost, as the sales history computes it for lines.
const char* const kSalesSummaryColumns =
    "car_code, xsrq, khmc, khmc_jm, lxdh, jsfs, fpzl, C_xsje, C_kdje, C_se, C_se_kd, C_bhse, C_bhse_kd, C_ysf, "
    "C_yh, C_sfje, C_jkje, C_ysje, C_sq, C_sl, C_jhje, C_xsje - C_jhje AS C_lr, zdr, fhfs, dbfs, bz, yyy, "
    "oper_name, oper_time, oper_name2, oper_time2";
// A line's profit is its sales amount less its cost: xsje 150 and jhje 100 give 50. The same
// result is delivered under two names, C_lr and C_lr2, so a change to the formula has to be made
// in both.
const char* const kSalesDetailColumns =
    "id, car_code, xsrq, khmc, pjbm, pjmc, cx, cd, pjbm_dy, pjmc_dy, cx_dy, cd_dy, dw, xssl, jhdj, jhje, xsdj, "
    "xsje, kddj, kdje, xsje - jhje AS C_lr, xsje - jhje AS C_lr2, ck, hw, zdr, edit_bs, sfhsp, yyy, oper_name, "
    "oper_time, oper_name2, oper_time2";
const char* const kPurchaseSummaryColumns =
    "jjrk, car_code, rkrq, gys, lxdh, jsfs, fpzl, C_pjje, C_ysf, C_yh, C_sfje, C_yfje, C_ysje, C_qk, C_sl, "
    "C_bhse, C_se, ywy, fhfs, dbfs, ck, bz, car_name, car_time, oper_name, oper_time, oper_name2, oper_time2";
// StatsSearch pairs this list with V_Storage, while the purchase summary reads Storage, so a
// column added here must exist in that view.
const char* const kPurchaseDetailColumns =
    "car_code, rkrq, gys, pjbm, pjmc, cx, cd, dw, rksl, jhdj, jhje, lsdj, lsje, ck, hw, ywy";

// One text input of a page: the key under which StatsFilter holds its text, and the columns that
// text is compared with. Name inputs also list the matching _jm column.
struct TextInput {
  const char* key;
  QStringList columns;
};

// Gives the text inputs of a page. The keys are the page's own names and can differ from the
// column, as car_code2 stands for car_code and zdr for yyy. The position in the list becomes the
// parameter name f0, f1 and so on in StatsSearch.
const QList<TextInput>& InputsOf(StatsKind k) {
  static const QList<TextInput> salesSummary = {{"khmc", {"khmc", "khmc_jm"}},
                                                {"jsfs", {"jsfs"}},
                                                {"fpzl", {"fpzl"}},
                                                {"car_code", {"car_code"}},
                                                {"zdr", {"yyy"}}};
  static const QList<TextInput> salesDetail = {
      {"pjmc", {"pjmc", "pjmc_jm"}}, {"pjbm", {"pjbm"}},       {"cx", {"cx"}},
      {"cd", {"cd"}},                {"ck", {"ck"}},           {"khmc_mx", {"khmc", "khmc_jm"}},
      {"car_code2", {"car_code"}},   {"zdr2", {"yyy"}},        {"oper_name2", {"oper_name"}}};
  static const QList<TextInput> purchaseSummary = {
      {"gys", {"gys", "gys_jm"}}, {"jsfs", {"jsfs"}}, {"fpzl", {"fpzl"}}, {"car_code", {"car_code"}}};
  static const QList<TextInput> purchaseDetail = {{"pjmc", {"pjmc", "pjmc_jm"}}, {"pjbm", {"pjbm"}},
                                                  {"cx", {"cx"}},
                                                  {"cd", {"cd"}},
                                                  {"gys_mx", {"gys", "gys_jm"}},
                                                  {"ywy", {"ywy"}},
                                                  {"car_code2", {"car_code"}}};
  switch (k) {
    case StatsKind::SalesSummary: return salesSummary;
    case StatsKind::SalesDetail: return salesDetail;
    case StatsKind::PurchaseSummary: return purchaseSummary;
    case StatsKind::PurchaseDetail: break;
  }
  return purchaseDetail;
}

// "car_code contains <prefix>" bound as `name`.
QString Contains(vcl::Params& p, const QString& name, const QString& prefix) {
  // The pattern finds the prefix anywhere in the code: XS becomes %XS%. LikeEscape goes with the
  // escape clause below, so both must use the backslash. An empty prefix would match each bill
  // that has a code.
  p.Set(name, "%" + LikeEscape(prefix) + "%");
  return "car_code like :" + name + " escape '\\'";
}

// Builds one bracketed condition from the chosen bill types, joined with "or". Each type binds its
// prefix under its own parameter name, so the branches can stand in one statement.
QString SalesTypes(const StatsFilter& f, vcl::Params& p) {
  const BillPrefixes& x = f.prefixes;
  const bool detail = f.kind == StatsKind::SalesDetail;
  const QStringList& offered = detail ? kSalesDetailTypes : kSalesSummaryTypes;
  // Types the page does not offer are dropped. If nothing is left, the search falls back to the
  // whole set, just as with no choice at all.
  QStringList chosen;
  for (const QString& t : f.salesTypes)
    if (offered.contains(t)) chosen << t;
  QStringList any;
  // No brackets are needed around the pair, as "and" binds tighter than the "or" that joins the
  // types.
  auto done = [&](const char* name, const QString& prefix) { any << Contains(p, name, prefix) + " and car_bs = '2'"; };
  if (chosen.isEmpty()) {
    // Nothing chosen: the page's whole set; repair lines of any state on the detail page.
    done("t_xs", x.xs), done("t_xt", x.xt), done("t_db", x.db);
    // The comma makes both additions depend on the detail page. Repair bills carry no car_bs
    // condition here; on the summary page StatsSearch adds it for the whole statement.
    if (detail) done("t_ls", x.ls), any << Contains(p, "t_wx", x.wx);
    else any << Contains(p, "t_wx", x.wx);
  } else {
    for (const QString& t : chosen) {
      if (t == "销售") done("t_xs", x.xs);
      else if (t == "退货") done("t_xt", x.xt);
      else if (t == "调拨") done("t_db", x.db);
      else if (t == "维修") any << Contains(p, "t_wx", x.wx);
      else if (t == "美容") done("t_ls", x.ls);
    }
  }
  // The outer brackets are required, because the caller joins this with further terms by "and".
  return "(" + any.join(" or ") + ")";
}

QString PurchaseTypes(const StatsFilter& f, vcl::Params& p) {
  QStringList any;
  if (f.receipts) any << Contains(p, "t_rk", f.prefixes.rk);
  if (f.returns) any << Contains(p, "t_rt", f.prefixes.rt);
  if (f.transfers) any << Contains(p, "t_rd", f.prefixes.rd);
  // With no type ticked the search finds nothing; an empty pair of brackets would not be valid
  // SQL.
  return any.isEmpty() ? QStringLiteral("1 = 0") : "(" + any.join(" or ") + ")";
}

}  // namespace

namespace {
StatementRecorder g_recorder;
}

void SetStatementRecorder(StatementRecorder recorder) { g_recorder = std::move(recorder); }
// Passes a statement to the installed recorder; without one the call has no effect.
void RecordStatement(const QString& sql, const vcl::Params& params) {
  if (g_recorder) g_recorder(sql, params);
}

// Starts from the struct's own values and overwrites those for which the parameters hold a
// non-empty prefix. The emptiness test matters, as an empty prefix in Contains would match bills
// of other types too.
BillPrefixes BillPrefixes::FromParams() {
  BillPrefixes b;
  const ParamValues& p = Params();
  for (auto [mine, set] : {std::pair{&b.xs, &p.PrefixXS}, std::pair{&b.xt, &p.PrefixXT}, std::pair{&b.db, &p.PrefixDB},
                           std::pair{&b.xj, &p.PrefixXJ}, std::pair{&b.wx, &p.PrefixWX}, std::pair{&b.wj, &p.PrefixWJ},
                           std::pair{&b.rj, &p.PrefixRJ}, std::pair{&b.ls, &p.PrefixLS}, std::pair{&b.rk, &p.PrefixRK},
                           std::pair{&b.rt, &p.PrefixRT}, std::pair{&b.rd, &p.PrefixRD}})
    if (!set->isEmpty()) *mine = *set;
  return b;
}

// Names the table or view for a page. The column lists are chosen separately in StatsSearch, so
// the two choices have to agree.
QString StatsSource(StatsKind kind) {
  switch (kind) {
    case StatsKind::SalesSummary: return "Sales";
    case StatsKind::SalesDetail: return "V_Sales_All";
    case StatsKind::PurchaseSummary: return "Storage";
    case StatsKind::PurchaseDetail: break;
  }
  return "V_Storage";
}

// Builds the statement of a page without running it. User texts and prefixes go in as parameters,
// while the table, columns and fixed conditions are program text.
ListStatement StatsSearch(const StatsFilter& f) {
  ListStatement out;
  vcl::Params& p = out.params;
  QStringList terms;
  const bool sales = f.kind == StatsKind::SalesSummary || f.kind == StatsKind::SalesDetail;
  // The sales detail is left out because SalesTypes sets this condition per bill type there,
  // leaving repair lines free of it.
  if (f.kind != StatsKind::SalesDetail) terms << "car_bs = '2'";
  terms << (sales ? SalesTypes(f, p) : PurchaseTypes(f, p));
  // Counts the inputs, whether filled or not, so each has a fixed parameter name that cannot clash
  // with the t_ names of the bill types.
  int n = 0;
  for (const TextInput& in : InputsOf(f.kind))
    repair::AddTextTerm(terms, p, f.exact, f.texts.value(in.key), QString("f%1").arg(n++), in.columns);
  if (f.kind == StatsKind::SalesDetail) {
    if (f.hideDummy) terms << "sfhsp = '0'";
    if (f.zeroCostOnly) terms << "jhdj = 0";
  }
  const QString date = sales ? "xsrq" : "rkrq";
  repair::AddDateRange(terms, p, date, f.from, f.to);
  const char* cols = f.kind == StatsKind::SalesSummary    ? kSalesSummaryColumns
                     : f.kind == StatsKind::SalesDetail   ? kSalesDetailColumns
                     : f.kind == StatsKind::PurchaseSummary ? kPurchaseSummaryColumns
                                                            : kPurchaseDetailColumns;
  // All three texts are given in a single arg call, so a percent sign inside the terms is not
  // taken for another placeholder.
  out.sql = QString("select %1 from %2 where %3").arg(cols, StatsSource(f.kind), terms.join(" and "));
  out.order = "order by " + date + " desc";
  out.period = repair::PeriodText(f.from, f.to);
  return out;
}

// Changes the purchase price of one bill line and renews the cost total in the bill's head, both
// in one transaction. Returns false with nothing changed if the line does not belong to the given
// bill.
bool AdjustPurchasePrice(vcl::Connection& c, qlonglong lineId, const QString& billCode, Decimal price,
                         const BillPrefixes& prefixes) {
  // The prefix decides whether the repair or the sales tables are used. An empty one is excluded
  // first, because contains is true for an empty string and would send each bill to the repair
  // tables.
  const bool repairLine = !prefixes.wx.isEmpty() && billCode.contains(prefixes.wx);
  const QString lines = repairLine ? "RepairSalesList" : "SalesList";
  const QString head = repairLine ? "Repair" : "Sales";
  const QString cost = repairLine ? "W_clcb" : "C_jhje";
  vcl::Transaction t(c);
  // The bill's row is locked first: a correction of another of its lines on another
  // workstation waits, and each sum below then counts the other's committed line.
  c.Scalar("select id from " + head + " where car_code = :c" + c.dialect().ForUpdate(), {{"c", billCode}});
  // The bill code is part of the condition, so an id from another bill changes no row and gives a
  // count of 0.
  const int n = c.Exec("update " + lines + " set jhdj = :p where id = :id and car_code = :c",
                       {{"p", price}, {"id", lineId}, {"c", billCode}});
  if (n != 1) {
    // Ends the transaction at once, which also releases the lock on the head row.
    t.Rollback();
    return false;
  }
  // The total is summed again from all lines of the bill instead of being adjusted by a
  // difference: lines of 30 and 45.5 give 75.5. It has to follow the price update to include the
  // new value, and coalesce turns a missing sum into 0.
  c.Exec("update " + head + " set " + cost + " = (select coalesce(sum(jhje), 0) from " + lines +
             " where car_code = :c) where car_code = :c2",
         {{"c", billCode}, {"c2", billCode}});
  t.Commit();
  return true;
}

}  // namespace dealer::tjbb
