// Members' top-ups.
#include "dealer/khgl/topup.h"

#include <QDateTime>
#include <QRegularExpression>
#include <optional>
#include <utility>

#include "dealer/function_unit.h"
#include "dealer/khgl/opening_entries.h"
#include "dealer/forms/kit.h"
#include "dealer/params.h"
#include "dealer/session.h"
#include "vcl/dialect.h"

namespace dealer::khgl {

Decimal StillToPay(const TopUpInput& in) { return in.paid - in.cash - in.bankCard - in.onAccount; }

TopUpRefusal CheckTopUp(const TopUpInput& in, TopUpWindow window) {
  // A top-up only ever adds: a minus typed by a slip would take money off the card.
  const std::pair<Decimal, TopUpRefusal> amounts[] = {
      {in.paid, {"【充值金额】不能小于0！", "czcs2"}},  {in.bonus, {"【赠送金额】不能小于0！", "zscs2"}},
      {in.cash, {"【现金】不能小于0！", "B_rmb"}},       {in.bankCard, {"【信用卡】不能小于0！", "B_xyk"}},
      {in.onAccount, {"【挂帐】不能小于0！", "B_qdgz"}},
  };
  for (const auto& [amount, refusal] : amounts)
    if (amount.IsNegative()) return refusal;
  if (window == TopUpWindow::MemberFile && in.paid.IsZero()) return {"【充值金额】不能为0！", "czcs2"};
  if (window == TopUpWindow::Counter && in.paid.IsZero() && in.bonus.IsZero())
    return {"【充值金额和赠送金额】不能同时为0！", "czcs2"};
  if (!StillToPay(in).IsZero())
    return {"输入的金额不平，必需要使[目前还需支付]的金额为零才可结帐!", "B_rmb"};
  return {};
}

QString NextTopUpNumber(vcl::Connection& conn) {
  return NextPeriodNumber(conn, "CustomerMember_Money", Params().PrefixCZ);
}

QString NextPeriodNumber(vcl::Connection& conn, const QString& table, const QString& prefix) {
  const QString head = prefix + "-" + Params().BillPeriod;
  // The serial is compared as a number: past 9999 the text order would put 10000 first.
  vcl::Query q(conn);
  q.SetSQL("select car_code from " + table + " where car_code like :p escape '\\'")
      .Bind("p", LikeEscape(head) + "%");
  q.Open();
  static const QRegularExpression digits("^[0-9]+$");
  qlonglong highest = 0;
  for (; !q.Eof(); q.Next()) {
    const QString serial = q.FieldByName("car_code").AsString().mid(head.size());
    if (digits.match(serial).hasMatch()) highest = std::max(highest, serial.toLongLong());
  }
  return head + QString::number(highest + 1).rightJustified(4, '0');
}

bool LockMembersCard(vcl::Connection& conn, const QString& cardNo, const QString& memberCode) {
  return conn.Exec("update CustomerMember set kh = kh where kh = :kh and up_dm = :member",
                   {{"kh", cardNo}, {"member", memberCode}}) > 0;
}

bool LockCard(vcl::Connection& conn, const QString& cardNo) {
  return conn.Exec("update CustomerMember set kh = kh where kh = :kh", {{"kh", cardNo}}) > 0;
}

Decimal CardBalance(vcl::Connection& conn, const QString& cardNo) {
  return Decimal::FromVariant(
      conn.Scalar("select yck from CustomerMember where kh = :kh order by GuestId desc", {{"kh", cardNo}}));
}

std::optional<Decimal> PayFromCard(vcl::Connection& conn, const QString& cardNo, Decimal amount) {
  if (!LockCard(conn, cardNo)) return std::nullopt;
  const Decimal before = CardBalance(conn, cardNo);
  if (before < amount) return std::nullopt;
  const Decimal after = before - amount;
  conn.Exec("update CustomerMember set yck = :after where kh = :kh", {{"after", after}, {"kh", cardNo}});
  return after;
}

TopUpResult SaveTopUp(vcl::Connection& conn, const TopUpInput& in) {
  const QDateTime now = QDateTime::currentDateTime();
  const QString operDate = now.toString("yyyy-MM-dd");
  const QString operTime = now.toString("yyyy-MM-dd hh:mm:ss");
  const Decimal credited = in.paid + in.bonus;

  vcl::Transaction t(conn);
  TopUpResult r;
  r.codeId = dealer::NextCodeIdLocked(conn, "CustomerMember_Money");
  const int payId = dealer::NextCodeIdLocked(conn, "Sales_Bill_History");
  r.number = NextTopUpNumber(conn);  // under the first table's lock
  // Lock every row of the card first: the balance read below, and the one another
  // workstation reads, stay in step with the rows written.
  // A card replaced on another workstation since this one looked it up names no member any
  // more, or (its number given out again) another member: the top-up is refused whole
  // rather than recorded for one member and credited to another, or to nobody.
  if (!LockMembersCard(conn, in.cardNo, in.memberCode)) throw MemberMoneyRefused(CardGoneText(in.cardNo));
  // One new balance, from the newest row of the card, on every row of it (a card number on
  // two rows gets the credit once).
  r.before = CardBalance(conn, in.cardNo);
  r.after = r.before + credited;
  if (r.after.IsNegative()) throw MemberMoneyRefused(QStringLiteral("充值后【储值余额】不能小于0！"));
  conn.Exec("update CustomerMember set yck = :after where kh = :kh", {{"after", r.after}, {"kh", in.cardNo}});

  conn.Exec(
      "insert into CustomerMember_Money (need_send, host_dept, host_id, code_id, up_dm, updm_khid, car_code, rq, "
      "czcs, zscs, zcs, gzr, bz, sel_old, scye, bcye, B_rmb, B_xyk, B_qdgz, oper_no, oper_name, oper_dept, "
      "oper_date, oper_time) values (:send, :dept, :host, :cid, :updm, :khid, :code, :rq, :czcs, :zscs, :zcs, "
      ":gzr, :bz, '0', :scye, :bcye, :rmb, :xyk, :qdgz, :ono, :oname, :odept, :odate, :otime)",
      {{"send", in.sendSms ? "1" : "0"}, {"dept", Login().CurDept}, {"host", Params().HostId},
       {"cid", r.codeId}, {"updm", "Z" + QString::number(r.codeId)}, {"khid", in.memberCode},
       {"code", r.number}, {"rq", in.date}, {"czcs", in.paid}, {"zscs", in.bonus}, {"zcs", credited},
       {"gzr", in.handler}, {"bz", in.remark}, {"scye", r.before}, {"bcye", r.after}, {"rmb", in.cash},
       {"xyk", in.bankCard}, {"qdgz", in.onAccount}, {"ono", Login().CurOperNo},
       {"oname", Login().CurOperName}, {"odept", Login().CurDept}, {"odate", operDate}, {"otime", operTime}});

  conn.Exec(
      "insert into Sales_Bill_History (host_dept, host_id, code_id, up_dm, updm_khid, rq, ydh, ywy, car_code, "
      "B_rmb, B_xyk, B_qdgz, oper_no, oper_name, oper_dept, oper_date, oper_time) values (:dept, :host, :cid, "
      ":updm, :khid, :rq, '', :ywy, :code, :rmb, :xyk, :qdgz, :ono, :oname, :odept, :odate, :otime)",
      {{"dept", Login().CurDept}, {"host", Params().HostId}, {"cid", payId}, {"updm", "Z" + QString::number(payId)},
       {"khid", in.memberCode}, {"rq", in.date}, {"ywy", Login().CurOperName}, {"code", r.number},
       {"rmb", in.cash}, {"xyk", in.bankCard}, {"qdgz", in.onAccount}, {"ono", Login().CurOperNo},
       {"oname", Login().CurOperName}, {"odept", Login().CurDept}, {"odate", operDate}, {"otime", operTime}});
  t.Commit();
  return r;
}

QString CardGoneText(const QString& cardNo) {
  return "【会员卡号】" + cardNo + "已不存在（可能已在其他工作站换卡），请重新输入！";
}

MemberMoneyRefused::MemberMoneyRefused(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

namespace {
// A member's row being cancelled: its number, the amount it moved and the member's card.
struct CancelledRow {
  QString number, cardNo;
  Decimal amount;
};
// Locks `table` and reads row `id` with the card number of its member; nothing when the row
// is gone (cancelled meanwhile).
std::optional<CancelledRow> LockRowForCancel(vcl::Connection& conn, const QString& table, const QString& amount,
                                             qlonglong id) {
  vcl::LockTableForWrite(conn, table);
  vcl::Query q(conn);
  q.SetSQL("select r.car_code, r." + amount + " as amount, c.kh from " + table +
           " r left join CustomerMember c on c.up_dm = r.updm_khid where r.id = :id")
      .Bind("id", id);
  q.Open();
  if (q.Eof()) return std::nullopt;
  return CancelledRow{q.FieldByName("car_code").AsString(), q.FieldByName("kh").AsString(),
                      Decimal::FromField(q.FieldByName("amount"))};
}
}  // namespace

namespace {
// Takes a stored-value row back: the member's yck goes down by the row's `amount` column,
// its payment rows and the row itself are deleted, together. `selOld` names the kind of
// row (top-up "0", opening entry "1"); false when no such row has that id.
// `refusal` is the message when the stored value would end below zero; empty: it may.
bool TakeBackStoredValue(vcl::Connection& conn, qlonglong id, const QString& amount, const QString& selOld,
                         const QString& refusal) {
  vcl::Transaction t(conn);
  const auto row = LockRowForCancel(conn, "CustomerMember_Money", amount, id);
  if (!row) return false;  // the transaction rolls back, having changed nothing
  // The payment rows' table before the member's row, in the order a top-up takes them.
  vcl::LockTableForWrite(conn, "Sales_Bill_History");
  if (conn.Scalar("select sel_old from CustomerMember_Money where id = :id", {{"id", id}}).toString() != selOld)
    return false;
  if (conn.Exec("update CustomerMember set yck = " + vcl::Dialect::RoundDecimal("yck - :sub") + " where kh = :kh",
                {{"sub", row->amount}, {"kh", row->cardNo}}) == 0)
    throw MemberMoneyRefused(QStringLiteral("此记录的会员已不存在，不能取消！"));
  if (!refusal.isEmpty() && CardBalance(conn, row->cardNo).IsNegative()) throw MemberMoneyRefused(refusal);
  if (!row->number.isEmpty())
    conn.Exec("delete from Sales_Bill_History where car_code = :code", {{"code", row->number}});
  conn.Exec("delete from CustomerMember_Money where id = :id", {{"id", id}});
  t.Commit();
  return true;
}
}  // namespace

bool CancelTopUp(vcl::Connection& conn, qlonglong id) {
  return TakeBackStoredValue(conn, id, "zcs", "0", QStringLiteral("【储值余额】不足，不能退充！"));
}

bool DeleteOpeningStoredValue(vcl::Connection& conn, qlonglong id) {
  return TakeBackStoredValue(conn, id, "sycs", "1", {});
}

// ---------------------------------------------------------------- histories

QString MoneyHistorySql(const QString& view, const MoneyHistoryCriteria& c, vcl::Params* params) {
  QString sql = "select * from " + view + " where Del = '0' and sel_old = '0'";
  auto match = [&](const QString& column, const QString& text) {
    if (text.isEmpty()) return;
    if (c.exact) {
      sql += " and " + column + " = :" + column;
      params->Set(column, text);
    } else {
      sql += " and " + column + " like :" + column + " escape '\\'";
      params->Set(column, "%" + LikeEscape(text) + "%");
    }
  };
  match("khmc", c.plate);
  match("kh", c.cardNo);
  if (!c.from.isEmpty() && !c.to.isEmpty()) {
    sql += " and rq >= :rq1 and rq <= :rq2";
    params->Set("rq1", c.from).Set("rq2", c.to);
  } else if (!c.from.isEmpty()) {
    sql += " and rq = :rq1";
    params->Set("rq1", c.from);
  } else if (!c.to.isEmpty()) {
    sql += " and rq <= :rq2";
    params->Set("rq2", c.to);
  }
  return sql + " order by id desc";
}

// ---------------------------------------------------------------- points exchanges

TopUpRefusal CheckPointsExchange(Decimal points, Decimal available) {
  if (points.IsZero()) return {"【兑换积分】不能为0！", "czcs2"};
  if (points.IsNegative()) return {"【兑换积分】不能小于0！", "czcs2"};
  if (available < points) return {"【兑换积分】不能大于【可兑积分】！", "czcs2"};
  return {};
}

namespace {
// Adds `delta` to the used points of every member row with the card number and recomputes
// the available points from them; false when no member has the card number.
bool AddUsedPoints(vcl::Connection& conn, const QString& cardNo, Decimal delta) {
  if (conn.Exec("update CustomerMember set syjf = " + vcl::Dialect::RoundDecimal("syjf + :d") + " where kh = :kh",
                {{"d", delta}, {"kh", cardNo}}) == 0)
    return false;
  conn.Exec("update CustomerMember set kyjf = " + vcl::Dialect::RoundDecimal("qcjf + jf - syjf") + " where kh = :kh",
            {{"kh", cardNo}});
  return true;
}

Decimal AvailablePoints(vcl::Connection& conn, const QString& cardNo) {
  return Decimal::FromVariant(
      conn.Scalar("select kyjf from CustomerMember where kh = :kh order by GuestId desc", {{"kh", cardNo}}));
}
}  // namespace

QString SavePointsExchange(vcl::Connection& conn, const PointsExchangeInput& in, QString* refusal) {
  const QDateTime now = QDateTime::currentDateTime();
  vcl::Transaction t(conn);
  const int codeId = dealer::NextCodeIdLocked(conn, "CustomerMember_Credit");
  const QString number = NextPeriodNumber(conn, "CustomerMember_Credit", Params().PrefixJF);
  // The available points are checked again here, after the member's rows are locked by
  // the update: two stations cannot both spend the same points.
  if (const TopUpRefusal r = CheckPointsExchange(in.points, in.points); !r.message.isEmpty()) {
    *refusal = r.message;
    return {};
  }
  // Replaced meanwhile (its number perhaps given to another member since): nothing is spent
  // or written.
  if (!LockMembersCard(conn, in.cardNo, in.memberCode) || !AddUsedPoints(conn, in.cardNo, in.points)) {
    *refusal = CardGoneText(in.cardNo);
    return {};
  }
  const Decimal left = AvailablePoints(conn, in.cardNo);
  if (left < Decimal(0)) {
    *refusal = CheckPointsExchange(in.points, left + in.points).message;
    return {};  // rolled back
  }
  conn.Exec(
      "insert into CustomerMember_Credit (host_dept, host_id, code_id, up_dm, updm_khid, car_code, rq, czcs, gzr, "
      "bz, sel_old, oper_no, oper_name, oper_dept, oper_date, oper_time) values (:dept, :host, :cid, :updm, :khid, "
      ":code, :rq, :czcs, :gzr, :bz, '0', :ono, :oname, :odept, :odate, :otime)",
      {{"dept", Login().CurDept}, {"host", Params().HostId}, {"cid", codeId}, {"updm", "Z" + QString::number(codeId)},
       {"khid", in.memberCode}, {"code", number}, {"rq", in.date}, {"czcs", in.points}, {"gzr", in.handler},
       {"bz", in.remark}, {"ono", Login().CurOperNo}, {"oname", Login().CurOperName}, {"odept", Login().CurDept},
       {"odate", now.toString("yyyy-MM-dd")}, {"otime", now.toString("yyyy-MM-dd hh:mm:ss")}});
  t.Commit();
  refusal->clear();
  return number;
}

bool CancelPointsExchange(vcl::Connection& conn, qlonglong id) {
  vcl::Transaction t(conn);
  const auto row = LockRowForCancel(conn, "CustomerMember_Credit", "czcs", id);
  if (!row) return false;
  if (!AddUsedPoints(conn, row->cardNo, -row->amount))
    throw MemberMoneyRefused(QStringLiteral("此记录的会员已不存在，不能取消！"));
  if (AvailablePoints(conn, row->cardNo).IsNegative())
    throw MemberMoneyRefused(QStringLiteral("【可兑积分】不足，不能退兑！"));
  conn.Exec("delete from CustomerMember_Credit where id = :id", {{"id", id}});
  t.Commit();
  return true;
}

}  // namespace dealer::khgl
