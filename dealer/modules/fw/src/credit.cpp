// Beauty member credit: collections, the payment history's list and taking a collection back.
#include "dealer/fw/credit.h"

#include <QDateTime>

#include "dealer/fw/history.h"
#include "dealer/forms/kit.h"
#include "dealer/function_unit.h"
#include "dealer/params.h"
#include "dealer/session.h"
#include "vcl/dialect.h"

namespace dealer::fw {

namespace {

std::optional<Decimal> Amount(const QString& text) {
  const QString t = text.trimmed().remove(',');
  if (t.isEmpty()) return Decimal(0);
  return Decimal::Parse(t);
}

// Money is taken to the fen (half away from zero), as the collection books it.
Decimal Money(const QString& text) { return Amount(text).value_or(Decimal(0)).Round(2); }

}  // namespace

Decimal CollectionRemainder(const Collection& c) {
  Decimal paid = Money(c.discountText);
  for (const QString& t : c.payText) paid += Money(t);
  return c.owed - paid;
}

Decimal PointsAsCash(Decimal points) { return points.Round(2); }

Decimal MemberCollected(vcl::Connection& conn, const QString& memberCode) {
  return Decimal::FromVariant(conn.Scalar(
      "select coalesce(sum(B_hj), 0) from Sales_Bill_History where updm_khid = :m and sel_old = '1'",
      {{"m", memberCode}}));
}

Refusal CollectCredit(vcl::Connection& conn, const Collection& c, qlonglong* historyId) {
  if (c.collector.isEmpty()) return {"[收款人]不能为空！", "skr"};
  std::array<Decimal, kPayCount> pay{};
  static const char* const kBoxes[kPayCount] = {"B_rmb", "B_xyk", "B_qdgz", "B_syjf", "B_yhj", "B_ywjd", "B_czjk"};
  for (int i = 0; i < kPayCount; ++i) {
    const std::optional<Decimal> a = Amount(c.payText[i]);
    if (!a || a->IsNegative()) return {"金额必须是不小于0的数字！", kBoxes[i]};
    pay[i] = a->Round(2);
  }
  pay[kOnAccount] = 0;  // a collection puts nothing on account
  if (!Amount(c.discountText)) return {"金额必须是数字！", "yh"};
  const Decimal discount = Money(c.discountText);
  const std::optional<Decimal> invoice = c.invoice ? Amount(c.invoiceText) : std::optional<Decimal>(Decimal(0));
  if (!invoice) return {"金额必须是数字！", "fpje"};
  const Decimal points = pay[kPoints];
  Decimal total = discount;
  for (const Decimal& a : pay) total += a;

  // A collection only records how the debt was paid: points used as cash and stored value
  // stand in its split, but no member's points or stored value change. The points are still
  // held to what the card entered offers and to the debt.
  if (!points.IsZero()) {
    const std::optional<Member> card = c.cardNo.isEmpty() ? std::nullopt : MemberByCard(conn, c.cardNo);
    if (!card) return {"此会员卡号不存在,请重新输入！", "kh"};
    const Decimal usable = PointsAsCash(card->kyjf);
    if (points > usable) return {"[使用积分现金]不能大于[可用现金] " + usable.ToPlainString() + " ！", "B_syjf"};
    if (points > c.owed)
      return {"[使用积分现金]不能大于[累计欠款] " + CollectionRemainder(c).ToString(2) + " ！", "B_syjf"};
  }

  vcl::Transaction t(conn);
  // The payment rows' number under the table's lock: it also holds back a second collection
  // of the same debt until this one is written.
  const int codeId = dealer::NextCodeIdLocked(conn, "Sales_Bill_History");
  const Decimal collected = MemberCollected(conn, c.memberCode);
  const Decimal since = collected - c.collectedBefore.value_or(collected);
  const Decimal open = c.owed - since;
  // A collection above the debt read is written as entered; only what another workstation
  // collected since the debt was read may not be collected again.
  if (!since.IsZero() && total > open)
    return {"此会员的挂帐已在其他工作站收款 " + since.ToString(2) + "，尚欠 " + open.ToString(2) +
                "，本次未收款，请核对后重新收款！",
            "je"};

  const QString upDm = "Z" + QString::number(codeId);
  const QDateTime now = QDateTime::currentDateTime();
  vcl::Params p{{"cid", codeId},          {"updm", upDm},
                {"dept", Login().CurDept}, {"host", Params().HostId.isEmpty() ? QStringLiteral("1") : Params().HostId},
                {"khid", c.memberCode},   {"rq", c.date},
                {"skr", c.collector},     {"fp", c.invoice ? "1" : "0"},
                {"fpje", *invoice},       {"yh", discount},
                {"hj", total},            {"bz", c.remark},
                {"no", Login().CurOperNo}, {"name", Login().CurOperName},
                {"od", now.date().toString("yyyy-MM-dd")}, {"ot", now.toString("yyyy-MM-dd hh:mm:ss")}};
  QString cols, vals;
  for (int i = 0; i < kPayCount; ++i) {
    cols += QString(", ") + PayColumns()[i];
    vals += QString(", :p%1").arg(i);
    p.Set("p" + QString::number(i), pay[i]);
  }
  conn.Exec(QString("insert into Sales_Bill_History (sel_old, host_dept, host_id, code_id, up_dm, updm_khid, rq, ywy, "
                    "skr, car_code, sel_fp, B_fpje, B_yh, B_hj, bz, oper_no, oper_name, oper_dept, oper_date, "
                    "oper_time%1) values ('1', :dept, :host, :cid, :updm, :khid, :rq, '', :skr, '', :fp, :fpje, :yh, "
                    ":hj, :bz, :no, :name, :dept, :od, :ot%2)")
                .arg(cols, vals),
            p);
  const qlonglong id =
      conn.Scalar("select id from Sales_Bill_History where up_dm = :u", {{"u", upDm}}).toLongLong();
  t.Commit();
  if (historyId) *historyId = id;
  return {};
}

QString PaymentHistorySql(const PaymentFilter& f, vcl::Params* p) {
  QStringList where{"rq > :floor"};
  p->Set("floor", kListFloorDate);
  if (f.rows == PaymentRows::Credit) where << "sel_old = '0'" << "B_qdgz <> 0";
  if (f.rows == PaymentRows::Collections) where << "sel_old = '1'";
  forms::AddMatch(where, *p, {"khmc"}, f.plate, f.exact, "plate");
  if (f.walkIn) {
    where << "COALESCE(kh, '') = :card";
    p->Set("card", f.cardNo);
  } else {
    forms::AddMatch(where, *p, {"kh"}, f.cardNo, f.exact, "card");
  }
  forms::AddMatch(where, *p, {"car_code"}, f.billCode, f.exact, "code");
  forms::AddMatch(where, *p, {"ydh"}, f.refNo, f.exact, "ref");
  forms::AddMatch(where, *p, {"oper_name"}, f.oper, f.exact, "oper");
  forms::AddMatch(where, *p, {"bz"}, f.remark, f.exact, "remark");
  forms::AddDateRange(where, *p, "rq", f.dateFrom, f.dateTo);
  return "select * from V_Sales_Bill_History_CustomerMember where " + where.join(" and ") + " order by id desc";
}

Refusal TakeBackCollection(vcl::Connection& conn, qlonglong historyId) {
  vcl::Transaction t(conn);
  // A second workstation taking the same collection back waits here, then finds it gone.
  // Collections written by earlier builds took their points and stored value off the card
  // and noted it in SalesCollectionCard; taking one of those back returns it, once. A
  // collection written now notes nothing there, and its take-back changes no card. The
  // payment rows' table is locked before the card's row, as a top-up takes them.
  vcl::LockTableForWrite(conn, "Sales_Bill_History");
  vcl::Query q(conn);
  q.SetSQL("select up_dm, sel_old, car_code from Sales_Bill_History where id = :id").Bind("id", historyId);
  q.Open();
  if (q.IsEmpty()) return {"此收款记录已不存在！"};
  if (q.FieldByName("sel_old").AsString() != "1" || !q.FieldByName("car_code").AsString().isEmpty())
    return {"单号：[" + q.FieldByName("car_code").AsString() + "]是结帐时的付款，请在美容单中退结！"};
  const QString upDm = q.FieldByName("up_dm").AsString();
  q.SetSQL("select updm_khid, jf, yck from SalesCollectionCard where history_up_dm = :h").Bind("h", upDm);
  q.Open();
  for (; !q.Eof(); q.Next())
    conn.Exec("update CustomerMember set kyjf = " + vcl::Dialect::RoundDecimal("kyjf + :p") + ", yck = " +
                  vcl::Dialect::RoundDecimal("yck + :v") + " where up_dm = :m",
              {{"p", Decimal::FromField(q.FieldByName("jf"))},
               {"v", Decimal::FromField(q.FieldByName("yck"))},
               {"m", q.FieldByName("updm_khid").AsString()}});
  conn.Exec("delete from SalesCollectionCard where history_up_dm = :h", {{"h", upDm}});
  conn.Exec("delete from Sales_Bill_History where id = :id", {{"id", historyId}});
  t.Commit();
  return {};
}

}  // namespace dealer::fw
