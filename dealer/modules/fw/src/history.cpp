// Car beauty after the checkout: the history's list statement, void, head edit, the
// reopening approval and the reopening itself.
#include "dealer/fw/history.h"

#include "dealer/function_unit.h"
#include "dealer/forms/kit.h"
#include "dealer/password.h"
#include "dealer/rights.h"
#include "dealer/stock_flags.h"
#include "vcl/dialect.h"

namespace dealer::fw {

// ================================================================== the history list

QString HistorySql(const HistoryFilter& f, vcl::Params* p) {
  QStringList where{"car_code like '%LS%'", "xsrq > :floor"};
  p->Set("floor", kListFloorDate);
  if (f.reducedOnly) where << "C_yh <> 0";
  if (f.state == HistoryFilter::State::Open) where << "sel_jk = '0'";
  if (f.state == HistoryFilter::State::Settled) where << "sel_jk = '1'";
  forms::AddMatch(where, *p, {"khmc"}, f.plate, f.exact, "plate");
  forms::AddMatch(where, *p, {"kh"}, f.cardNo, f.exact, "card");
  forms::AddMatch(where, *p, {"car_code"}, f.billCode, f.exact, "code");
  forms::AddMatch(where, *p, {"ydh"}, f.refNo, f.exact, "ref");
  forms::AddMatch(where, *p, {"oper_name"}, f.oper, f.exact, "oper");
  forms::AddDateRange(where, *p, "xsrq", f.dateFrom, f.dateTo);
  return "select * from V_Sales_Customer where " + where.join(" and ") + " order by id desc";
}

// ================================================================== void and head edit

Refusal VoidHeldBill(vcl::Connection& conn, const QString& billCode) {
  vcl::Transaction t(conn);
  // The state is read inside the transaction under the Sales lock, so that a checkout from
  // another workstation cannot slip in between the check and the deletes.
  vcl::LockTableForWrite(conn, "Sales");
  const QVariant state = conn.Scalar("select sel_jk from Sales where car_code = :c", {{"c", billCode}});
  if (!state.isValid() || state.isNull()) return {"单号：[" + billCode + "]不存在！"};
  if (state.toString() != "0") return {"单号：[" + billCode + "]已结帐，不能作废！"};
  for (const char* table : {"SalesList", "CustomerMember_ServiceList", "SalesServiceItem", "SalesServiceCustomer",
                            "Sales_Bill_History", "SalesMoneyCustomer", "Sales"})
    conn.Exec(QString("delete from %1 where car_code = :c").arg(table), {{"c", billCode}});
  t.Commit();
  return {};
}

void SaveHeadEdit(vcl::Connection& conn, const HeadEdit& e) {
  conn.Exec("update Sales set xsrq = :rq, cy = :cy, xslc = :lc, xcby = :by, bz = :bz, byrq = :byrq, sfyy = :yy "
            "where id = :id",
            {{"rq", e.date},
             {"cy", e.oil},
             {"lc", e.mileage},
             {"by", e.nextService},
             {"bz", e.remark},
             {"byrq", e.followUp},
             {"yy", e.stopReminder ? "1" : "0"},
             {"id", e.billId}});
}

// ================================================================== approval

Refusal ApproveReopening(vcl::Connection& conn, const QString& user, const QString& password, bool requireRight) {
  if (user.isEmpty()) return {"【用户】不能为空！", "soft_user", " "};
  if (password.isEmpty()) return {"【密码】不能为空！", "soft_pwd", " "};
  // The password goes through the users' salted-hash check; the right is read from the
  // user's rights text, never matched in SQL against typed text.
  const std::optional<UserRow> u = CheckUserPassword(conn, user, password, true);
  if (!u || u->SYXT_YESNO != "YES" || (requireRight && !HoldsRight(u->QX, kReopenRight)))
    return {"您输入的用户或密码不正确或没有权限退结", "soft_user", " "};
  return {};
}

// ================================================================== reopening

Refusal ReopenBill(vcl::Connection& conn, const QString& billCode, ReopenResult* out) {
  ReopenResult r;
  vcl::Transaction t(conn);
  vcl::LockTableForWrite(conn, "Sales");
  // The payment rows' table before the member's row, as a checkout and a top-up take them.
  vcl::LockTableForWrite(conn, "Sales_Bill_History");
  vcl::Query q(conn);
  q.SetSQL("select sel_jk, M_kh, C_jf, B_czjk from Sales where car_code = :c").Bind("c", billCode);
  q.Open();
  if (q.IsEmpty()) return {"单号：[" + billCode + "]不存在！"};
  if (q.FieldByName("sel_jk").AsString() != "1") return {"单号：[" + billCode + "]未结帐，不能退结！"};
  const QString cardNo = q.FieldByName("M_kh").AsString();
  const Decimal points = Decimal::FromField(q.FieldByName("C_jf"));
  const Decimal storedValue = Decimal::FromField(q.FieldByName("B_czjk"));

  // A counted card sold on this bill and used since cannot go: its uses would point at
  // nothing. The member must first reverse those uses.
  const int used = conn.Scalar("select count(*) from CustomerMember_ServiceList where car_code = :c and yycs <> 0",
                               {{"c", billCode}})
                       .toInt();
  if (used > 0) return {"单号：[" + billCode + "]开办的次数卡已经消费，不能退结！"};

  // Stock back, from the same rows the checkout took it from.
  r.stockRows = conn.Exec(
      "update Stock set rksl = " +
          vcl::Dialect::RoundDecimal("rksl + (select sum(l.xssl) from SalesList l where l.car_glid = Stock.id and "
                                     "l.car_code = :c and l.car_bs = '2')") +
          " where " + KeptStockSql() +
          " and id in (select car_glid from SalesList where car_code = :c and car_bs = '2')",
      {{"c", billCode}});

  // Counted-card uses back to their cards.
  q.SetSQL("select updm_stockid, xssl from SalesServiceCustomer where car_code = :c and car_bs = '2' and Del = '0' "
           "order by id")
      .Bind("c", billCode);
  q.Open();
  for (; !q.Eof(); q.Next())
    r.usesBack += conn.Exec("update CustomerMember_ServiceList set yycs = yycs - :n, sycs = sycs + :n where up_dm = :s",
                            {{"n", Decimal::FromField(q.FieldByName("xssl"))},
                             {"s", q.FieldByName("updm_stockid").AsString()}});

  // Cards sold on the bill are filed again by its next checkout.
  r.cardsRemoved =
      conn.Exec("delete from CustomerMember_ServiceList where car_code = :c", {{"c", billCode}});

  // Stored value goes back on every member row of the bill's card number, as the checkout
  // took it off them all; points to the member the checkout booked them on (the newest).
  if (!cardNo.isEmpty()) {
    if (std::optional<Member> m = MemberByCard(conn, cardNo)) {
      conn.Exec("update CustomerMember set yck = " + vcl::Dialect::RoundDecimal("yck + :v") + " where kh = :kh",
                {{"v", storedValue}, {"kh", cardNo}});
      conn.Exec("update CustomerMember set jf = " + vcl::Dialect::RoundDecimal("jf - :p") + ", kyjf = " +
                    vcl::Dialect::RoundDecimal("kyjf - :p") + " where GuestId = :g",
                {{"p", points}, {"g", m->guestId}});
      r.pointsBack = points;
      r.storedValueBack = storedValue;
    }
  }

  conn.Exec("update Sales set sel_jk = '0', car_bs = '1', C_jf = 0, C_yh = 0, C_zhje = 0, C_jkje = 0, C_scye = 0, "
            "C_bcye = 0, B_rmb = 0, B_xyk = 0, B_qdgz = 0, B_syjf = 0, B_yhj = 0, B_ywjd = 0, B_czjk = 0, "
            "sel_fp = '0', B_fpje = 0, B_sq = C_yfje where car_code = :c",
            {{"c", billCode}});
  conn.Exec("update SalesList set car_bs = '0' where car_code = :c", {{"c", billCode}});
  conn.Exec("update SalesServiceCustomer set car_bs = '0' where car_code = :c", {{"c", billCode}});
  conn.Exec("delete from Sales_Bill_History where car_code = :c", {{"c", billCode}});
  t.Commit();
  if (out) *out = r;
  return {};
}

}  // namespace dealer::fw
