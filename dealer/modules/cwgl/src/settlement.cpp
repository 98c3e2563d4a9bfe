#include "dealer/cwgl/settlement.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRandomGenerator>
#include <QSysInfo>
#include <algorithm>
#include <cmath>

#include "dealer/forms/kit.h"
#include "vcl/dialect.h"

namespace dealer::cwgl {

const LedgerInfo& Info(Ledger ledger) {
  static const LedgerInfo sales{Ledger::Sales, "销售应收款", "Sales", "khmc", "Customer", "C_xsje", "C_ysje", "C_sq",
                                "xsrq", "Sale_M_History", "Sale_M_History_Mx", "Sale_M_History_Balance", "XYS",
                                {"XS", "XT", "XJ"}};
  static const LedgerInfo payables{Ledger::Payables, "进货应付款", "Storage", "gys", "Supplier", "C_pjje", "C_ysje",
                                   "C_qk", "rkrq", "Storage_M_History", "Storage_M_History_Mx",
                                   "Storage_M_History_Balance", "RYF", {"RK", "RT", "RJ"}};
  static const LedgerInfo repair{Ledger::Repair, "维修应收款", "Repair", "khmc", "RepairCustomer", "W_yfje", "W_sfje",
                                 "W_sqje", "wgrq", "Repair_M_History", "Repair_M_History_Mx",
                                 "Repair_M_History_Balance", "WYS", {"WX", "WJ"}};
  switch (ledger) {
    case Ledger::Sales: return sales;
    case Ledger::Payables: return payables;
    case Ledger::Repair: return repair;
  }
  return sales;
}

QString OpenBillCondition(Ledger ledger) { return "car_bs = '2' and " + Info(ledger).owedCol + " <> 0"; }

// ---------------------------------------------------------------- ticks

namespace {
QString& Station() {
  static QString tag = QSysInfo::machineHostName() + ":" + QString::number(QCoreApplication::applicationPid()) + ":" +
                       QString::number(QRandomGenerator::global()->generate(), 16);
  return tag;
}
QString Now() { return QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss"); }
}  // namespace

QString StationTag() { return Station(); }
void SetStationTag(const QString& tag) { Station() = tag; }

bool SetTick(vcl::Connection& conn, Ledger ledger, qlonglong billId, bool ticked) {
  const QString t = Info(ledger).billTable;
  if (ticked)
    return conn.Exec("update " + t + " set jk_yesno = '1', jk_station = :st where id = :id and "
                     "(jk_yesno <> '1' or jk_station = :st or jk_station = '')",
                     {{"st", StationTag()}, {"id", billId}}) > 0;
  return conn.Exec("update " + t + " set jk_yesno = '0', jk_station = '' where id = :id and "
                   "(jk_station = :st or jk_station = '')",
                   {{"st", StationTag()}, {"id", billId}}) > 0;
}

int ClearSettlementSelection(vcl::Connection& conn, Ledger ledger) {
  return conn.Exec("update " + Info(ledger).billTable +
                       " set jk_yesno = '0', jk_station = '' where jk_yesno = '1' and jk_station = :st",
                   {{"st", StationTag()}});
}

// ---------------------------------------------------------------- numbers

QString NextCodeAfter(const QString& prefix, const QString& period, const QString& highest) {
  QString serial = "001";
  if (!highest.isEmpty()) {
    // The serial is what follows the last "-"; a serial beyond three digits stays whole.
    const qlonglong n = highest.mid(highest.lastIndexOf('-') + 1).toLongLong() + 1;
    serial = QString::number(n).rightJustified(3, '0');
  }
  return prefix + "-" + period + "-" + serial;
}

void LockLedger(vcl::Connection& conn, Ledger ledger) {
  vcl::LockTableForWrite(conn, Info(ledger).headTable);
}

QString NextSettlementCode(vcl::Connection& conn, Ledger ledger, const QString& period) {
  const LedgerInfo& info = Info(ledger);
  const QString key = info.prefix + "-" + period + "-";
  // Longest first, then text order: the numerically greatest serial of the period.
  const QVariant highest = conn.Scalar(
      "select billcode from " + info.headTable +
          " where substr(billcode, 1, :n) = :key order by length(billcode) desc, billcode desc limit 1",
      {{"n", key.size()}, {"key", key}});
  return NextCodeAfter(info.prefix, period, highest.toString());
}

// ---------------------------------------------------------------- records

qlonglong AddSettlementHead(vcl::Connection& conn, Ledger ledger, const HeadValues& values) {
  QStringList cols, marks;
  vcl::Params p;
  for (auto it = values.begin(); it != values.end(); ++it) {
    cols << it.key();
    marks << ":" + it.key();
    p.Set(it.key(), it.value());
  }
  conn.Exec("insert into " + Info(ledger).headTable + " (" + cols.join(", ") + ") values (" + marks.join(", ") + ")", p);
  return conn.LastInsertId();
}

namespace {
// The bill's number leaves the head's list, `paid` its paid amount and `discount` its discount.
void CutBillFromHead(vcl::Connection& conn, Ledger ledger, qlonglong headId, const QString& code, Decimal paid,
                     Decimal discount) {
  // The list with a comma on each side has ",code," replaced by one comma, and the commas
  // added go again: "A,B,C" keeps "A,C", "B,C" keeps "C", "A,B" keeps "A". The bill alone
  // leaves "," with nothing between the commas, which is the empty list.
  const QString cut = "replace(',' || car_code || ',', :item, ',')";
  conn.Exec("update " + Info(ledger).headTable + " set car_code = case when " + cut + " = ',' then '' else substr(" +
                cut + ", 2, length(" + cut + ") - 2) end, C_bcjk_hj = " +
                vcl::Dialect::RoundDecimal("C_bcjk_hj - :je") +
                (discount.IsZero() ? QString() : ", C_yh_je = " + vcl::Dialect::RoundDecimal("C_yh_je - :yh")) +
                " where id = :id",
            {{"item", "," + code + ","}, {"je", paid}, {"yh", discount}, {"id", headId}});
}

}  // namespace

// What leaves the head's paid amount with a bill it applied `je` to. Without a discount that
// is what was applied. With one the head was paid less than it applied to its bills: the bill
// takes its part of what is still paid, by `je` against the bills still in it (to the cent;
// the last bill takes the rest), never more than is paid nor less than nothing nor so little
// that the discount would cross zero, and the rest of `je` leaves the discount, so paid plus
// discount stays what the bills still in it lost.
// The callers hold the ledger's lock, so two bills leaving at once see each other's part.
Decimal TakeBillOutOfSettlement(vcl::Connection& conn, Ledger ledger, qlonglong headId, const QString& code,
                                Decimal je) {
  const LedgerInfo& info = Info(ledger);
  vcl::Query head(conn);
  head.SetSQL("select C_bcjk_hj, coalesce(C_yh_je, 0) from " + info.headTable + " where id = :id")
      .Bind("id", headId)
      .Open();
  if (head.IsEmpty()) return 0;
  const Decimal paid = Decimal::FromVariant(head.Fields(0).Value());
  const Decimal discount = Decimal::FromVariant(head.Fields(1).Value());
  Decimal share = je;
  if (!discount.IsZero()) {
    vcl::Query rest(conn);
    rest.SetSQL("select coalesce(sum(je), 0), count(*) from " + info.detailTable +
                " where glid = :id and car_code <> :c")
        .Bind("id", headId)
        .Bind("c", code)
        .Open();
    const Decimal others = Decimal::FromVariant(rest.Fields(0).Value());
    share = paid;
    if (rest.Fields(1).AsLargeInt() > 0 && !(others + je).IsZero()) {
      // Worked out on the settlement's side: a refund is a payment with the signs turned.
      const Decimal side = paid < 0 ? Decimal(-1) : Decimal(1);
      const Decimal p = paid * side, d = discount * side, j = je * side;
      // Neither what is paid nor the discount crosses zero: at most all that is paid leaves
      // the paid amount, and at least what the discount cannot take. When the bills staying
      // net to the other side (only returns left of a payment), no part can keep both: all
      // that is paid leaves, so a card never gets back more than it paid, and the discount
      // holds what those bills still have applied.
      const Decimal low = std::max(Decimal(0), j - d), high = p;
      const Decimal part = (p * j / ((others + je) * side)).Round(2);
      share = (low <= high ? std::clamp(part, low, high) : high) * side;
    }
  }
  CutBillFromHead(conn, ledger, headId, code, share, je - share);
  return share;
}

void ApplyToBill(vcl::Connection& conn, Ledger ledger, const DetailContext& ctx, const Bill& bill, Decimal amount) {
  const LedgerInfo& info = Info(ledger);
  const bool whole = amount == bill.owed;
  // The whole still-owed amount leaves exactly 0 owed.
  conn.Exec("update " + info.billTable + " set " + info.owedCol + " = " +
                (whole ? QString("0") : vcl::Dialect::RoundDecimal(info.owedCol + " - :je")) + ", " + info.paidCol +
                " = " + vcl::Dialect::RoundDecimal(info.paidCol + " + :je") + " where id = :id",
            {{"je", amount}, {"id", bill.id}});
  QStringList cols = {"glid", "rq", "car_code", info.party, info.party + "_jm", "je", "fkfs", "car_name", "car_time"};
  vcl::Params p{{"glid", ctx.headId},         {"rq", ctx.date},    {"car_code", bill.carCode},
                {info.party, ctx.partyName},  {info.party + "_jm", ctx.partyInitials},
                {"je", amount},               {"fkfs", ctx.method}, {"car_name", ctx.maker},
                {"car_time", ctx.time}};
  if (ledger == Ledger::Repair) {
    cols << "cphm" << "cphm_jm";
    p.Set("cphm", bill.cphm).Set("cphm_jm", bill.cphm_jm);
  }
  QStringList marks;
  for (const QString& c : cols) marks << ":" + c;
  conn.Exec("insert into " + info.detailTable + " (" + cols.join(", ") + ") values (" + marks.join(", ") + ")", p);
}

// ---------------------------------------------------------------- the walk

std::vector<Applied> WalkPayment(const std::vector<Decimal>& owed, Decimal D, Decimal T) {
  std::vector<Applied> out;
  const bool covers = T >= 0 ? D <= T : D >= T;
  if (covers) {
    for (int i = 0; i < int(owed.size()); ++i) out.push_back({i, owed[i]});
    return out;
  }
  Decimal R = T;
  for (int i = 0; i < int(owed.size()); ++i) {
    const Decimal q = owed[i];
    const bool whole = T >= 0 ? R >= q : R <= q;
    out.push_back({i, whole ? q : R});
    R -= q;
    if (T >= 0 ? R <= 0 : R >= 0) break;
  }
  return out;
}

Decimal RecordedPayment(Decimal P, Decimal A, Decimal D, Decimal T) {
  const bool beyond = T >= 0 ? D < T : D >= T;
  return beyond ? A : P;
}

// ---------------------------------------------------------------- a settlement

QString NegativePaymentRefusal(Ledger ledger) {
  return ledger == Ledger::Payables ? QStringLiteral("尚欠金额为正数时[本次付款]不能为负数，请重新输入！")
                                    : QStringLiteral("尚欠金额为正数时[本次收款]不能为负数，请重新输入！");
}

SettleResult Settle(vcl::Connection& conn, const SettleInput& in) {
  const LedgerInfo& info = Info(in.ledger);
  const Decimal A = in.D - in.Y;
  const Decimal T = in.P + in.Y + in.depositUsed;
  // A negative amount against a debt would settle it in full as a refund covering it: a slip
  // of the minus key would record a payment that never happened. Refunds go their own way.
  if (in.P < 0 && in.D > 0) throw vcl::DbError(NegativePaymentRefusal(in.ledger));
  SettleResult r;
  vcl::Transaction tx(conn);
  LockLedger(conn, in.ledger);
  r.code = NextSettlementCode(conn, in.ledger, in.period);

  // The bills as they stand now (another station may have settled some meanwhile); a bill
  // reopened for editing since it was listed is no longer open and is not paid.
  std::vector<Bill> bills;
  bool partyChanged = false;
  if (!in.bills.isEmpty()) {
    QStringList marks;
    vcl::Params p;
    for (int i = 0; i < in.bills.size(); ++i) {
      marks << ":b" + QString::number(i);
      p.Set("b" + QString::number(i), in.bills[i]);
    }
    vcl::Query q(conn);
    const QString extra = in.ledger == Ledger::Repair ? ", cphm, cphm_jm, bdh" : "";
    q.SetSQL("select id, car_code, " + info.party + " as party, " + info.owedCol + " as owed, " + info.amountCol +
             " as amount" + extra + " from " +
             info.billTable + " where car_code in (" + marks.join(", ") + ") and " + OpenBillCondition(in.ledger) +
             " order by " + (in.mode == SettleMode::Allocation ? info.dateCol + " asc, " : QString()) +
             "id asc" + conn.dialect().ForUpdate());
    q.Bind(p);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
      Bill b;
      b.id = q.FieldByName("id").AsLargeInt();
      b.carCode = q.FieldByName("car_code").AsString();
      b.owed = Decimal::FromField(q.FieldByName("owed"));
      b.amount = Decimal::FromField(q.FieldByName("amount"));
      // A bill whose partner was renamed since the window listed it is no longer the named
      // partner's: the head would name a partner the bill no longer has.
      if (q.FieldByName("party").AsString() != in.partyName) partyChanged = true;
      if (in.ledger == Ledger::Repair) {
        b.cphm = q.FieldByName("cphm").AsString();
        b.cphm_jm = q.FieldByName("cphm_jm").AsString();
        b.bdh = q.FieldByName("bdh").AsString();
      }
      bills.push_back(b);
    }
  }
  if (bills.empty()) {
    tx.Commit();
    return r;
  }
  // The window's amounts were worked out from the debt as it was listed. When another
  // station has settled part of it since, the payment, the walk and the surplus no longer
  // fit what is owed: nothing is written and the window is told to list the bills again.
  Decimal owedNow;
  for (const Bill& b : bills) owedNow += b.owed;
  if (owedNow != in.D || partyChanged) {
    r.changed = true;
    return r;  // rolled back
  }

  // What the settlement does to the customer's stored deposit: the deposit used is taken
  // off, a surplus kept as deposit added.
  const bool keeps = in.ledger == Ledger::Sales && in.surplus == Surplus::SaveAsDeposit && T >= 0 && T > in.D;
  const Decimal depositChange = in.ledger == Ledger::Sales ? (keeps ? T - in.D : Decimal()) - in.depositUsed : Decimal();

  const QString now = Now();
  // The deposit used pays the bills as the money does, so the head counts it with the money
  // (as it does when the payment covers the debt): the summaries and the carry-forward read
  // the heads, and head plus discount stays what the bills lost.
  r.recorded = RecordedPayment(in.P + in.depositUsed, A, in.D, T);
  HeadValues h{{"billcode", r.code},
               {"car_code", in.bills.join(",")},
               {info.party, in.partyName},
               {info.party + "_jm", in.partyInitials},
               {"C_xsje_hj", bills.front().amount},
               {"C_ysze_hj", A},
               {"C_ysje_hj", A},
               {"C_sqje_hj", in.D},
               {"C_bcjk_hj", r.recorded},
               {"C_yh_je", in.Y},
               {"skr", in.payee},
               {"jsfs", in.method},
               {"jkrq", in.date + " "},
               {"bz", in.remark},
               {"car_name", in.maker},
               {"car_time", now}};
  // Kept so that cancelling the settlement can undo exactly this.
  if (in.ledger == Ledger::Sales) h["yck_je"] = depositChange;
  if (in.ledger != Ledger::Payables) {
    h["sel_fp"] = in.invoice ? "1" : "0";
    h["fpje"] = in.invoiceAmount;
  }
  if (in.ledger == Ledger::Repair) {
    h["cphm_mx"] = in.plateList;
    h["cphm"] = bills.front().cphm;
    h["cphm_jm"] = bills.front().cphm_jm;
    h["bdh"] = bills.front().bdh;
    h["sel_hs"] = "1";
    h["card_kbh"] = in.cardNo;
  }
  r.headId = AddSettlementHead(conn, in.ledger, h);
  if (in.mode == SettleMode::Selected) ClearSettlementSelection(conn, in.ledger);

  std::vector<Decimal> owed;
  for (const Bill& b : bills) owed.push_back(b.owed);
  DetailContext ctx{r.headId, in.date, in.method, in.partyName, in.partyInitials, in.maker, now};
  for (const Applied& a : WalkPayment(owed, in.D, T)) {
    ApplyToBill(conn, in.ledger, ctx, bills[a.index], a.amount);
    r.applied.emplace_back(bills[a.index].carCode, a.amount);
  }

  if (in.ledger == Ledger::Sales) {
    // The deposit shown when the window opened may have been spent since: the balance
    // is tested in the update itself, and a short one undoes the whole settlement.
    const bool spends = in.depositUsed > 0;
    if (!depositChange.IsZero() &&
        conn.Exec("update Customer set yck = " + vcl::Dialect::RoundDecimal("yck + :d") + " where khmc = :n" +
                      QString(spends ? " and yck >= :used" : ""),
                  {{"d", depositChange}, {"n", in.partyName}, {"used", in.depositUsed}}) == 0) {
      if (spends) throw vcl::DbError(QStringLiteral("此客户预留款余额不足，请重新结算！"));
      // A customer without a file row has nowhere to keep the surplus: it would be taken
      // and recorded nowhere.
      if (keeps) throw vcl::DbError(kNoFileForDeposit);
    }
  }
  if (in.ledger == Ledger::Repair && !in.cardNo.isEmpty()) {
    // The card pays what the settlement records. Taken off in the statement itself, so that
    // a top-up another station makes meanwhile is kept, and only from a balance that
    // still covers it.
    const bool spends = r.recorded > 0;
    if (conn.Exec("update CustomerMember set yck = " + vcl::Dialect::RoundDecimal("yck - :v") + " where kh = :kh" +
                      QString(spends ? " and yck >= :v" : ""),
                  {{"v", r.recorded}, {"kh", in.cardNo}}) == 0 &&
        spends)
      throw vcl::DbError(QStringLiteral("卡余额不足，请充值后重新结算"));
  }
  tx.Commit();
  return r;
}

// ---------------------------------------------------------------- cancelling

QString CardGoneForRefundText(const QString& card) {
  return "付款的会员卡【" + card + "】已不存在（可能已换卡），款项无法退回原卡，不能删除此收款记录！";
}

bool RefundToCard(vcl::Connection& conn, const QString& card, Decimal amount) {
  return conn.Exec("update CustomerMember set yck = " + vcl::Dialect::RoundDecimal("yck + :v") + " where kh = :kh",
                   {{"v", amount}, {"kh", card}}) > 0;
}

QString DepositSpentForCancelText(Decimal kept, Decimal left) {
  return "此收款存入的预留款【￥" + forms::Money(kept) + "】已被使用，客户现余预留款【￥" + forms::Money(left) +
         "】，不能删除此收款记录！";
}

QString CustomerGoneForDepositText(const QString& customer) {
  return "客户【" + customer + "】已不在客户档案中，此收款改动的预留款无法还原，不能删除此收款记录！";
}

QString DepositSpentForVoidText(Decimal kept, Decimal left) {
  return "此单据收款存入的预留款【￥" + forms::Money(kept) + "】已被使用，客户现余预留款【￥" + forms::Money(left) +
         "】，不能作废此单据！";
}

QString CustomerGoneForVoidText(const QString& customer) {
  return "客户【" + customer + "】已不在客户档案中，此单据收款改动的预留款无法还原，不能作废此单据！";
}

void UndoDepositChange(vcl::Connection& conn, const QString& customer, Decimal change, DepositUndo by) {
  if (change.IsZero()) return;
  // Taken in the statement itself and only from a balance that still covers it.
  const bool takes = change > 0;
  if (conn.Exec("update Customer set yck = " + vcl::Dialect::RoundDecimal("yck - :d") + " where khmc = :n" +
                    QString(takes ? " and yck >= :d" : ""),
                {{"d", change}, {"n", customer}}) > 0)
    return;
  const bool cancel = by == DepositUndo::Cancel;
  const QVariant left = conn.Scalar("select coalesce(yck, 0) from Customer where khmc = :n", {{"n", customer}});
  if (!left.isValid())
    throw vcl::DbError(cancel ? CustomerGoneForDepositText(customer) : CustomerGoneForVoidText(customer));
  const Decimal now = Decimal::FromVariant(left);
  throw vcl::DbError(cancel ? DepositSpentForCancelText(change, now) : DepositSpentForVoidText(change, now));
}

CancelResult CancelSettlement(vcl::Connection& conn, Ledger ledger, qlonglong headId) {
  CancelResult r = TryCancelSettlement(conn, ledger, headId);
  if (!r.cardGone.isEmpty()) throw vcl::DbError(CardGoneForRefundText(r.cardGone));
  return r;
}

CancelResult TryCancelSettlement(vcl::Connection& conn, Ledger ledger, qlonglong headId) {
  const LedgerInfo& info = Info(ledger);
  const bool rep = ledger == Ledger::Repair;
  CancelResult r;
  vcl::Transaction tx(conn);
  // Read under the lock: a second station waits here and then finds the head gone.
  LockLedger(conn, ledger);
  vcl::Query head(conn);
  const bool sales = ledger == Ledger::Sales;
  head.SetSQL("select car_code, C_bcjk_hj" + QString(rep ? ", sel_hs, card_kbh" : "") +
              QString(sales ? ", khmc, yck_je" : "") + " from " + info.headTable + " where id = :id");
  head.Bind("id", headId);
  head.Open();
  if (head.IsEmpty()) {
    tx.Commit();
    return r;
  }
  const QString bills = head.FieldByName("car_code").AsString();
  const Decimal paid = Decimal::FromField(head.FieldByName("C_bcjk_hj"));

  vcl::Query details(conn);
  details.SetSQL("select car_code, je from " + info.detailTable + " where glid = :id order by id");
  details.Bind("id", headId);
  details.Open();
  for (details.First(); !details.Eof(); details.Next()) {
    // Relative: another settlement of the same bill written meanwhile stays counted.
    conn.Exec("update " + info.billTable + " set " + info.paidCol + " = " +
                  vcl::Dialect::RoundDecimal(info.paidCol + " - :je") + ", " + info.owedCol + " = " +
                  vcl::Dialect::RoundDecimal(info.owedCol + " + :je") + " where car_code = :c",
              {{"je", Decimal::FromField(details.FieldByName("je"))}, {"c", details.FieldByName("car_code").AsString()}});
    ++r.details;
  }
  if (rep) {
    if (head.FieldByName("sel_hs").AsString() != "1")
      conn.Exec("update Repair set card_skkh = '', card_kbh = '', card_khmc = '', card_scye = '0', card_bcye = '0' "
                "where car_code = :c",
                {{"c", bills}});
    const QString card = head.FieldByName("card_kbh").AsString();
    if (!card.isEmpty()) {
      // A card replaced (or its member deleted) since it paid has no row to take the money
      // back: the cancel is refused whole rather than give the money back to nobody.
      if (!RefundToCard(conn, card, paid)) {
        CancelResult gone;
        gone.cardGone = card;
        return gone;  // rolled back to before the cancel
      }
      r.refunded = paid;
    }
  }
  // After the bills, as the settlement changed the deposit after them.
  if (sales)
    UndoDepositChange(conn, head.FieldByName("khmc").AsString(), Decimal::FromField(head.FieldByName("yck_je")),
                      DepositUndo::Cancel);
  conn.Exec("delete from " + info.detailTable + " where glid = :id", {{"id", headId}});
  conn.Exec("delete from " + info.headTable + " where id = :id", {{"id", headId}});
  tx.Commit();
  r.cancelled = true;
  return r;
}

}  // namespace dealer::cwgl
