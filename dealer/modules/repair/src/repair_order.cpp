// The repair order as a document: totals, hold, settlement, void and line changes.
#include "dealer/repair/repair_order.h"

#include <array>

#include "dealer/cwgl/settlement.h"
#include "dealer/function_unit.h"
#include "dealer/khgl/partners.h"
#include "dealer/khgl/topup.h"
#include "dealer/stock_flags.h"
#include "vcl/dialect.h"

namespace dealer::repair {

namespace {

// Computes a repair order's money and carries the order through hold, settlement, void and line
// changes. Hold and settlement share one path: line sums go through ComputeTotals into
// HeadColumns, and WriteHead stores them and stamps the state on the lines. That state, car_bs, is
// '0' for untouched rows, '1' once held, '2' once settled and '3' when marked as changed, which
// still counts as settled. Settlement, void and line changes lock the order's head before they
// touch its rows, so stations working on one order take turns. A refusal returns before Commit, so
// the steps already made in that transaction are not committed.
const QString kCardPayment = QStringLiteral("充值卡");

Decimal Dec(const vcl::Query& q, int col) { return Decimal::FromVariant(q.Fields(col).Value()); }

// Discounted amount: a discount in tenths, or the whole amount without one.
Decimal Discounted(Decimal amount, Decimal tenths) { return tenths.IsZero() ? amount : amount * tenths / Decimal(10); }

QString Limit1(vcl::Connection& conn, const QString& sql) { return vcl::Dialect(conn.engine()).Limit(sql, 1); }

// Stock rows whose quantity is kept (sel_kc not ticked).
const QString kKeptStock = " and " + KeptStockSql();

// A positive delta puts pieces back and a negative one takes them out. A stock id that is not a
// number, such as the empty one of a line without a stock row, and a zero delta do nothing.
void MoveStock(vcl::Connection& conn, const QString& stockId, Decimal delta) {
  bool ok = false;
  const qlonglong id = stockId.toLongLong(&ok);
  if (!ok || delta.IsZero()) return;
  // The change is relative, so moves from two stations add up instead of overwriting each other:
  // 10 in stock with deltas of -3 and +1 ends at 8 in either order.
  conn.Exec("update Stock set rksl = " + vcl::Dialect::RoundDecimal("rksl + :d") + " where id = :id" + kKeptStock,
            {{"d", delta}, {"id", id}});
}

// The head columns hold and settlement write, with their values.
void HeadColumns(const OrderHead& h, const LineSums& sums, const MoneyInputs& in, QStringList& sets, vcl::Params& p) {
  // The column name doubles as the parameter name, so a column may be added only once, and callers
  // that append their own columns must not repeat one set here.
  auto set = [&](const QString& col, const QVariant& v) {
    sets << col + " = :" + col;
    p.Set(col, v);
  };
  set("car_sp", h.claim ? "1" : "0");
  set("wgrq", h.wgrq);
  set("cphm", h.cphm);
  set("cphm_jm", GetPinyinInitials(h.cphm));
  for (auto [c, v] : std::initializer_list<std::pair<const char*, const QString*>>{
           {"cx", &h.cx},     {"csys", &h.csys},   {"cxfl", &h.cxfl},   {"fdjh", &h.fdjh},         {"vinh", &h.vinh},
           {"dph", &h.dph},   {"syxz", &h.syxz},   {"xslc", &h.xslc},   {"xcby", &h.xcby},         {"cy", &h.cy},
           {"gzzy", &h.gzzy}, {"sxr", &h.sxr},     {"sxr_lxdh", &h.sxr_lxdh}, {"khmc", &h.khmc},   {"khdm", &h.khdm},
           {"dz", &h.dz},     {"lxdh", &h.lxdh},   {"lxr", &h.lxr},     {"yb", &h.yb},             {"bdh", &h.bdh},
           {"jcrq", &h.jcrq}, {"jcr", &h.jcr},     {"yyy", &h.yyy},     {"wg_jyr", &h.wg_jyr},     {"wxfl", &h.wxfl},
           {"ywlx", &h.ywlx}, {"ywgrq", &h.ywgrq}, {"ywy", &h.ywy},     {"jsfs", &h.jsfs},         {"fpzl", &h.fpzl},
           {"fph", &h.fph},   {"bz", &h.bz},       {"zkrq", &h.zkrq},   {"hfrq", &h.hfrq},         {"wcrq", &h.wcrq},
           {"card_dzkh", &h.discountCard}})
    set(c, *v);
  set("khmc_jm", GetPinyinInitials(h.khmc));
  set("jsfs_bs", h.settleFlag);
  set("sel_fp", h.invoice ? "1" : "0");
  set("fpje", h.fpje);
  set("bxpfje", h.bxpfje);
  // The money columns.
  const Totals t = ComputeTotals(sums, in);
  // W_sfje and W_sqje are left out on purpose of this list: a hold must keep the collected sum
  // already stored, and only SettleOrder, which knows the payment, writes them. Were W_sfje
  // changed here, the settlement's comparison with collectedBefore would no longer hold.
  for (auto [c, v] : std::initializer_list<std::pair<const char*, Decimal>>{
           {"W_gsf", t.W_gsf},
           {"W_gsyh_zk", in.labourDiscount},
           {"W_gsyh", t.W_gsyh},
           {"W_clf", t.W_clf},
           {"W_clyh_zk", in.materialDiscount},
           {"W_clyh", t.W_clyh},
           {"W_wjfy", in.extra},
           {"W_qtfy", in.other},
           {"W_glf_yhl", in.feePercent},
           {"W_glf", t.W_glf},
           {"W_sj_yhl", in.taxPercent},
           {"W_sj", t.W_sj},
           {"W_yhje", in.discountAmount},
           {"W_yfje", t.W_yfje},
           {"W_gsf_kd", sums.labourBilled},
           {"W_gsyh_kd", t.labourBillingNet},
           {"W_clf_kd", sums.materialBilled},
           {"W_clyh_kd", t.materialBillingNet},
           {"W_glf_kd", t.feeBilling},
           {"W_sj_kd", t.taxBilling},
           {"W_zsje", sums.free},
           {"W_khjs_hj", t.customerPart},
           {"W_khjs_hj_kd", t.billingTotal - sums.companyBilled - sums.makerBilled},
           {"W_gsjs_hj", sums.company},
           {"W_gsjs_hj_kd", sums.companyBilled},
           {"W_cjjs_hj", sums.maker},
           {"W_cjjs_hj_kd", sums.makerBilled},
           {"W_gstc", sums.commission},
           {"W_clcb", sums.materialCost}})
    set(c, v);
}

// The head update and the state of every line and the accessory row.
void WriteHead(vcl::Connection& conn, const QString& code, const QString& state, QStringList sets, vcl::Params p,
               const QString& wgrq, const QString& user) {
  // The sets arrive by value, so the columns added here do not leak back to the caller. `code` is
  // bound for the where clause only.
  sets << "car_bs = :car_bs" << "car_name = :car_name";
  p.Set("car_bs", state).Set("car_name", user).Set("code", code);
  conn.Exec("update Repair set " + sets.join(", ") + " where car_code = :code", p);
  // Lines carry a copy of the head's state and date. VoidOrder logs only lines whose state is no
  // longer '0', and DeleteUntouched removes only those still at '0', so both depend on this stamp.
  for (const char* t : {"RepairItemList", "RepairSalesList", "RepairAccesory"})
    conn.Exec(QString("update %1 set car_bs = :s, wgrq = :w where car_code = :c").arg(t),
              {{"s", state}, {"w", wgrq}, {"c", code}});
}

// The newest member row of a card number.
struct CardRow {
  qlonglong id = 0;
  QString disabled, password, contact;
  Decimal balance;
};
// One card number may stand on several member rows; the highest GuestId speaks for it. The read
// takes no lock, so the balance is good for an early check but not for charging. No row gives
// nullopt.
std::optional<CardRow> ReadCard(vcl::Connection& conn, const QString& card) {
  vcl::Query q(conn);
  q.SetSQL(Limit1(conn, "select GuestId, sel_nouse, mm, yck, lxr from CustomerMember where kh = :k order by GuestId desc"))
      .Bind("k", card)
      .Open();
  if (q.IsEmpty()) return std::nullopt;
  return CardRow{q.FieldByName("GuestId").AsLargeInt(), q.FieldByName("sel_nouse").AsString(),
                 q.FieldByName("mm").AsString(), q.FieldByName("lxr").AsString(), Decimal::FromField(q.FieldByName("yck"))};
}

// The order's head read under its row lock (the settlement's and the void's; a station
// doing either waits here for the other and then sees what it wrote).
struct LockedHead {
  qlonglong id = 0;
  QString state;
  Decimal collected;  // W_sfje
};
// The lock lasts as long as the surrounding transaction, so callers must have opened one before.
// Nullopt means the row no longer exists, which is how a void on another station shows up.
std::optional<LockedHead> LockHead(vcl::Connection& conn, const QString& code) {
  vcl::Query q(conn);
  q.SetSQL(Limit1(conn, "select id, car_bs, W_sfje from Repair where car_code = :c order by id") +
           conn.dialect().ForUpdate())
      .Bind("c", code)
      .Open();
  if (q.IsEmpty()) return std::nullopt;
  return LockedHead{q.FieldByName("id").AsLargeInt(), q.FieldByName("car_bs").AsString(),
                    Decimal::FromField(q.FieldByName("W_sfje"))};
}

// State '3' belongs here because an order changed after its settlement still has its money
// recorded; treating it as open would let lines in without the change having been asked for.
bool Settled(const QString& state) { return state == "2" || state == "3"; }

}  // namespace

// ---------------------------------------------------------------- totals

LineSums ReadLineSums(vcl::Connection& conn, const QString& code) {
  // A car_kdd line counts only in the billed sums, a car_zs line only in the free ones, whatever
  // its car_kdd says, and an ordinary line in both counted and billed. For example an ordinary
  // line of 100, a car_kdd line of 50 and a car_zs line of 30 enter counted, billed and free as
  // 100, 150 and 30.
  const QString counted = "car_kdd <> '1' and car_zs <> '1'", billed = "car_zs <> '1'", free = "car_zs = '1'";
  // The count and eight sums of one line table, in the order of the columns given.
  auto read = [&](const QString& table, const std::array<std::pair<QString, QString>, 8>& sums) {
    QStringList cols = {"count(*)"};
    // The sum over no rows is null, so coalesce turns it into 0. As the select has no group by, it
    // returns one row even for an order without lines.
    for (const auto& [cond, col] : sums)
      cols << "coalesce(sum(case when " + cond + " then " + col + " else 0 end), 0)";
    vcl::Query q(conn);
    q.SetSQL("select " + cols.join(", ") + " from " + table + " where car_code = :c").Bind("c", code).Open();
    std::array<Decimal, 8> out;
    // Field 0 is the row count, so the sums start one place further on.
    for (int i = 0; i < 8; ++i) out[i] = Dec(q, i + 1);
    return std::pair{q.Fields(0).AsInteger(), out};
  };
  LineSums s;
  // The results are read back by position, so the pairs here and the indexes below must be changed
  // together. Both tables use the same order, which lets the free, company and maker sums add
  // entries of equal index.
  const auto [labourLines, l] =
      read("RepairItemList", {{{counted, "bzgs_zje"}, {counted, "nbgs_tc"}, {billed, "bzgs_kddj_zje"}, {free, "bzgs_zje"},
                               {counted, "bzgs_gsjs"}, {counted, "bzgs_cjjs"}, {billed, "bzgs_gsjs_kd"},
                               {billed, "bzgs_cjjs_kd"}}});
  const auto [materialLines, m] =
      read("RepairSalesList", {{{counted, "xsje"}, {counted, "jhje"}, {billed, "kdje"}, {free, "xsje"},
                                {counted, "xsje_gsjs"}, {counted, "xsje_cjjs"}, {billed, "kdje_gsjs"},
                                {billed, "kdje_cjjs"}}});
  // The counts cover every line, free and car_kdd ones included; CheckSettlement uses them to tell
  // an order without lines from one whose sums merely come to zero.
  s.labourLines = labourLines;
  s.materialLines = materialLines;
  s.labour = l[0];
  s.commission = l[1];
  s.labourBilled = l[2];
  s.material = m[0];
  s.materialCost = m[1];
  s.materialBilled = m[2];
  s.free = l[3] + m[3];
  s.company = l[4] + m[4];
  s.maker = l[5] + m[5];
  s.companyBilled = l[6] + m[6];
  s.makerBilled = l[7] + m[7];
  return s;
}

// Works each figure out twice, once from the priced lines and once from the billed ones, with the
// same discounts and rates. Example: labour 1000 at discount 9 gives 900, material 500 without
// discount stays 500, a fee of 10 percent adds 140, tax of 6 percent adds 84, and a discount
// amount of 24 leaves W_yfje at 1600.
Totals ComputeTotals(const LineSums& s, const MoneyInputs& in) {
  Totals t;
  t.W_gsf = s.labour;
  t.W_gsyh = Discounted(s.labour, in.labourDiscount);
  t.labourBillingNet = Discounted(s.labourBilled, in.labourDiscount);
  t.W_clf = s.material;
  t.W_clyh = Discounted(s.material, in.materialDiscount);
  t.materialBillingNet = Discounted(s.materialBilled, in.materialDiscount);
  const Decimal hundred(100);
  if (!in.feePercent.IsZero()) {
    // The fee's base is either the discounted materials alone or discounted labour and materials
    // together: with 900 labour and 500 materials, 10 percent is 50 or 140.
    if (in.feeOnMaterialsOnly) {
      t.W_glf = t.W_clyh * in.feePercent / hundred;
      t.feeBilling = in.feePercent * t.materialBillingNet / hundred;
    } else {
      t.W_glf = (t.W_gsyh + t.W_clyh) * in.feePercent / hundred;
      t.feeBilling = in.feePercent * (t.labourBillingNet + t.materialBillingNet) / hundred;
    }
  }
  // Tax is taken on discounted labour and materials only; the fee, the extra and other amounts and
  // the final discount do not enter its base.
  if (!in.taxPercent.IsZero()) {
    t.W_sj = (t.W_gsyh + t.W_clyh) * in.taxPercent / hundred;
    t.taxBilling = in.taxPercent * (t.labourBillingNet + t.materialBillingNet) / hundred;
  }
  t.W_yfje = t.W_gsyh + t.W_clyh + in.extra + in.other + t.W_glf + t.W_sj - in.discountAmount;
  // Any flag but "0" treats the whole remainder as collected now; "0" leaves it owed. With 1600
  // due and 600 collected before, the remaining 1000 goes to W_sfje or to W_sqje. SettleOrder does
  // not store these two but works from the amount actually taken.
  if (in.settleFlag != "0") {
    t.W_sfje = t.W_yfje - in.collectedBefore;
    t.W_sqje = 0;
  } else {
    t.W_sfje = 0;
    t.W_sqje = t.W_yfje - in.collectedBefore;
  }
  t.billingTotal = in.extra + t.labourBillingNet + t.materialBillingNet + t.feeBilling + t.taxBilling + in.other -
                   in.discountAmount;
  // What the company and the maker bear is taken off the final sum, so fees, tax and discounts
  // stay with the customer: 1600 due with a company share of 200 leaves 1400.
  t.customerPart = t.W_yfje - s.company - s.maker;
  return t;
}

// An empty input or a lone minus sign, as while a negative number is being typed, counts as zero.
// Other text goes to Decimal::Parse, and callers must handle nullopt.
std::optional<Decimal> ParseAmount(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty() || t == "-") return Decimal(0);
  return Decimal::Parse(t);
}

// ---------------------------------------------------------------- checks

std::optional<Refusal> CheckPlate(vcl::Connection& conn, const QString& plate) {
  if (plate.isEmpty()) return Refusal{"【车牌号码】不能为空！", "cphm"};
  if (!conn.Scalar(Limit1(conn, "select 1 from RepairCustomer where cphm = :p"), {{"p", plate}}).isValid())
    return Refusal{"该车牌号码不存在！", "cphm"};
  return std::nullopt;
}

// An empty number passes, because a discount card is optional.
std::optional<Refusal> CheckDiscountCard(vcl::Connection& conn, const QString& card) {
  if (card.isEmpty()) return std::nullopt;
  if (!conn.Scalar(Limit1(conn, "select 1 from CustomerMember where kh = :k"), {{"k", card}}).isValid())
    return Refusal{"【打折卡号】" + card + "不存在，请重新输入！", "card_dzkh", true};
  // One disabled row is enough to refuse the number, even when other rows with the same kh are
  // still active. ReadCard, by contrast, judges a paying card by its newest row.
  if (conn.Scalar(Limit1(conn, "select 1 from CustomerMember where kh = :k and sel_nouse = '1'"), {{"k", card}})
          .isValid())
    return Refusal{"【打折卡号】" + card + "已停用或禁用，请重新输入！", "card_dzkh", true};
  return std::nullopt;
}

// Looks for the member whose khmc holds the plate, not the owner's name. Deleted rows and those
// under 'A0' are passed over, the lowest GuestId wins, and without a match the result is empty,
// which hold and settlement then store as card_skkh.
QString PlateMemberCard(vcl::Connection& conn, const QString& plate) {
  return conn
      .Scalar(Limit1(conn, "select kh from CustomerMember where Del = '0' and up_dm <> 'A0' and khmc = :p "
                           "order by GuestId"),
              {{"p", plate}})
      .toString();
}

// Returns the first refusal found and writes nothing. It runs without locks, so a pass is no
// guarantee: SettleOrder looks again at the order's state, the card and the balance before money
// is recorded.
std::optional<Refusal> CheckSettlement(vcl::Connection& conn, const SettleRequest& r, bool completionTicked,
                                       bool settleDateTicked) {
  if (auto refused = CheckPlate(conn, r.head.cphm)) return refused;
  // An estimate needs no payment method and no dates, but its plate, its discount card and the
  // presence of lines are checked all the same.
  const bool estimate = r.prefix == kPrefixWGJ;
  if (!estimate) {
    if (r.head.jsfs.isEmpty()) return Refusal{"【结算方式】不能为空！", "jsfs"};
    if (!completionTicked) return Refusal{"【完工日期】不能为空！", "wcrq"};
    if (!settleDateTicked) return Refusal{"【结算日期】不能为空！", "wgrq"};
  }
  if (r.head.jsfs == kCardPayment) {
    if (r.cardNo.isEmpty()) return Refusal{"【会员卡号】不能为空！", "card_kbh"};
    const auto card = ReadCard(conn, r.cardNo);
    if (!card) return Refusal{"【会员卡号】" + r.cardNo + "不存在，请重新输入！", "card_kbh"};
    if (card->disabled == "1") return Refusal{"【会员卡号】" + r.cardNo + "已停用或禁用，请重新输入！", "card_kbh"};
    if (!khgl::MemberPasswordMatches(card->password, r.password))
      return Refusal{"密码不正确，请重新输入", "mm", false, true};
    // A payment equal to the balance is accepted and empties the card: 300 against 300 passes, 301
    // does not.
    if (r.collectedNow > card->balance) return Refusal{"卡余额不足，请充值后重新结算", "W_sfje"};
  }
  if (auto refused = CheckDiscountCard(conn, r.head.discountCard)) return refused;
  const LineSums sums = ReadLineSums(conn, r.code);
  if (sums.labourLines == 0 && sums.materialLines == 0)
    return Refusal{" 请先添加/维修项目/维修领料，再进行结算！", QString()};
  return std::nullopt;
}

// ---------------------------------------------------------------- hold and settle

HoldResult HoldOrder(vcl::Connection& conn, const QString& code, const OrderHead& head, const LineSums& sums,
                     const MoneyInputs& in, const QString& loadedState, const Actor& actor) {
  // A hold never takes an order back from settled to open: loaded as '2' or '3' it is saved as
  // '3', otherwise as '1'.
  const QString state = Settled(loadedState) ? "3" : "1";
  QStringList sets;
  vcl::Params p;
  HeadColumns(head, sums, in, sets, p);
  vcl::Transaction t(conn);
  const std::optional<LockedHead> stored = LockHead(conn, code);
  if (!stored) return {{}, Refusal{"单号：[" + code + "]已在其他工作站作废，本次暂存未保存！", QString()}};
  // Only a settlement made after the window loaded the order is refused, since saving would turn
  // it back to state '1' with old figures. An order that was already settled when loaded may be
  // held again.
  if (Settled(stored->state) && !Settled(loadedState))
    return {{}, Refusal{"单号：[" + code + "]已在其他工作站结算，本次暂存未保存，请重新打开该单据！", QString()}};
  sets << "card_skkh = :card_skkh";
  // Looked up afresh on each hold, so the card follows a changed plate.
  p.Set("card_skkh", PlateMemberCard(conn, head.cphm));
  WriteHead(conn, code, state, sets, p, head.wgrq, actor.user);
  t.Commit();
  return {state, std::nullopt};
}

// Records a settlement in one transaction: locks, comparison with the loaded state, sums and
// totals, the card payment, the head, then the entry in the ledger's history. The order matters,
// as nothing may be charged before the comparison has passed, and the head needs the card's
// balances. An estimate skips the ledger, the card and the history, but its head is written too.
SettleResult SettleOrder(vcl::Connection& conn, const SettleRequest& r, const Actor& actor) {
  SettleResult out;
  const bool estimate = r.prefix == kPrefixWGJ;
  vcl::Transaction t(conn);
  // As finance's settlement does: under the ledger lock, the order as it stands now is
  // compared with what the window loaded. An order voided, settled or paid since is
  // refused whole, and the clerk opens it again.
  if (!estimate) cwgl::LockLedger(conn, cwgl::Ledger::Repair);
  // The ledger lock comes before the head lock, here as in VoidOrder. Taken the other way round in
  // one of them, two stations could each hold the lock the other waits for.
  const std::optional<LockedHead> stored = LockHead(conn, r.code);
  if (!stored) {
    out.refused = Refusal{"单号：[" + r.code + "]已在其他工作站作废，本次未记录任何款项！", "W_sfje"};
    return out;
  }
  // Comparing the collected sum catches a payment that left the state as it was: loaded with 600
  // collected and now at 800, the order is refused, because the new total would be built on 600
  // and lose 200.
  if ((Settled(stored->state) && !Settled(r.loadedState)) || stored->collected != r.money.collectedBefore) {
    out.refused = Refusal{"单号：[" + r.code + "]已在其他工作站结算或修改，本次未记录任何款项，请重新打开该单据！",
                          "W_sfje"};
    return out;
  }
  // Read again under the head lock instead of taken from the window. Adding, editing or deleting a
  // line needs the same lock, so the sums still match the lines at commit.
  const LineSums sums = ReadLineSums(conn, r.code);
  const Totals totals = ComputeTotals(sums, r.money);
  const Decimal owedNow = OwedAfter(totals, r.money.collectedBefore, r.collectedNow);
  const Decimal shares = sums.company + sums.maker;
  Decimal collectedTotal, owed, claimPart;
  // The claim part of an earlier settlement is replaced, not added a second time. With 300
  // collected before, 200 of it priorClaim, 500 paid now and shares of 250, the total is 300 + 500
  // + 250 - 200 = 850, and the owed sum falls by 250 and rises by 200. Without a claim only the
  // prior part is taken out again.
  if (r.head.claim) {
    collectedTotal = r.money.collectedBefore + r.collectedNow + shares - r.priorClaim;
    owed = owedNow - shares + r.priorClaim;
    claimPart = shares;
  } else {
    collectedTotal = r.money.collectedBefore + r.collectedNow - r.priorClaim;
    owed = owedNow + r.priorClaim;
  }
  // The stored-value card pays, only while its balance still covers the payment (another
  // station may have spent it since the check).
  QString contact;
  // Zero payments, estimates and other payment methods leave the card alone. The same flag decides
  // whether the card number goes into the history, where VoidOrder finds the card to refund, so
  // the number must be stored exactly when the card was charged.
  const bool cardPays = !estimate && !r.collectedNow.IsZero() && !r.cardNo.isEmpty() && r.head.jsfs == kCardPayment;
  if (cardPays) {
    const auto card = ReadCard(conn, r.cardNo);
    if (!card || card->disabled == "1") {
      out.refused = Refusal{"【会员卡号】" + r.cardNo + "不存在，请重新输入！", "card_kbh"};
      return out;
    }
    if (!khgl::MemberPasswordMatches(card->password, r.password)) {
      out.refused = Refusal{"密码不正确，请重新输入", "mm", false, true};
      return out;
    }
    // Every member row of the card is charged, as a top-up credits them all. The balances
    // the order records are read under the rows' lock: the one read above missed a payment
    // from the card that another station committed in between.
    const std::optional<Decimal> left = khgl::PayFromCard(conn, r.cardNo, r.collectedNow);
    if (!left) {
      out.refused = Refusal{"卡余额不足，请充值后重新结算", "W_sfje"};
      return out;
    }
    out.cardAfter = *left;
    // The earlier balance is derived from the locked one, so the pair always differs by this
    // payment: 300 left after paying 200 is recorded as 500 before.
    out.cardBefore = out.cardAfter + r.collectedNow;
    contact = card->contact;
  }
  QStringList sets;
  vcl::Params p;
  HeadColumns(r.head, sums, r.money, sets, p);
  // These columns belong to settlement alone; HeadColumns leaves them out, so they can be added
  // here without a repeated name.
  sets << "card_skkh = :card_skkh" << "card_kbh = :card_kbh" << "card_khmc = :card_khmc" << "card_scye = :card_scye"
       << "card_bcye = :card_bcye" << "W_sfje = :W_sfje" << "W_sqje = :W_sqje" << "W_sfje_sp = :W_sfje_sp";
  // When no card pays, card_kbh and card_khmc are written as empty, so a card from an earlier
  // settlement does not stay on the head.
  p.Set("card_skkh", PlateMemberCard(conn, r.head.cphm))
      .Set("card_kbh", cardPays ? r.cardNo : QString())
      .Set("card_khmc", contact)
      .Set("card_scye", out.cardBefore.ToPlainString())
      .Set("card_bcye", out.cardAfter.ToPlainString())
      .Set("W_sfje", collectedTotal)
      .Set("W_sqje", owed)
      .Set("W_sfje_sp", claimPart);
  // The state becomes '2' even for an order that stood at '3': settling again closes the change.
  WriteHead(conn, r.code, "2", sets, p, r.head.wgrq, actor.user);
  if (!estimate) {
    conn.Exec("update RepairSalesList set sxsl = xssl where car_code = :c", {{"c", r.code}});
    // Without money taken now there is no settlement code and no history entry. The order is
    // settled all the same, with what remains held in W_sqje.
    if (!r.collectedNow.IsZero()) {
      out.settlementCode = cwgl::NextSettlementCode(conn, cwgl::Ledger::Repair, actor.period);
      const QString plateJm = GetPinyinInitials(r.head.cphm), ownerJm = GetPinyinInitials(r.head.khmc);
      // `ys` fills two columns, both with the sum collected before this payment, and `skr` is both
      // cashier and car_name. The owed figure here is the one before the claim adjustment that the
      // head receives.
      conn.Exec("insert into Repair_M_History (billcode, card_kbh, car_code, khmc, khmc_jm, cphm, cphm_jm, bdh, "
                "C_xsje_hj, C_ysze_hj, C_ysje_hj, C_sqje_hj, C_bcjk_hj, skr, jsfs, jsfs_bs, jkrq, car_name) values "
                "(:b, :kbh, :c, :k, :kjm, :p, :pjm, :bdh, :xs, :ys, :ys, :sq, :now, :skr, :jsfs, :bs, :rq, :skr)",
                {{"b", out.settlementCode},
                 {"kbh", cardPays ? r.cardNo : QString()},
                 {"c", r.code},
                 {"k", r.head.khmc},
                 {"kjm", ownerJm},
                 {"p", r.head.cphm},
                 {"pjm", plateJm},
                 {"bdh", r.head.bdh},
                 {"xs", totals.W_yfje},
                 {"ys", r.money.collectedBefore},
                 {"sq", owedNow},
                 {"now", r.collectedNow},
                 {"skr", actor.maker},
                 {"jsfs", r.head.jsfs},
                 {"bs", r.head.settleFlag},
                 {"rq", r.head.wgrq}});
      // Must be read before the next insert, which would replace it; it links the detail row to
      // its settlement.
      const qlonglong glid = conn.LastInsertId();
      // The detail names the method the money came by, as finance's own settlements do.
      conn.Exec("insert into Repair_M_History_Mx (glid, rq, car_code, khmc, khmc_jm, cphm, cphm_jm, je, fkfs, "
                "car_name, car_time) values (:g, :rq, :c, :k, :kjm, :p, :pjm, :je, :fk, :u, :t)",
                {{"g", glid},
                 {"rq", r.head.wgrq},
                 {"c", r.code},
                 {"k", r.head.khmc},
                 {"kjm", ownerJm},
                 {"p", r.head.cphm},
                 {"pjm", plateJm},
                 {"je", r.collectedNow},
                 {"fk", r.head.jsfs},
                 {"u", actor.user},
                 {"t", actor.now}});
    }
  }
  t.Commit();
  return out;
}

// ---------------------------------------------------------------- void

namespace {
// The same list names the target and the source columns of the copy into Repair_Log, so positions
// cannot drift apart. Each name must exist in both tables, and a column left out here is lost once
// the order is voided. The line lists below work the same way.
const QString kRepairCols = QStringLiteral(
    "car_code, car_bs, car_sp, cphm, cphm_jm, cx, csys, cxfl, fdjh, vinh, dph, syxz, bdh, khmc, khmc_jm, khdm, dz, "
    "lxdh, lxr, yb, sxr, sxr_lxdh, xslc, xcby, cy, gzzy, jcrq, ywgrq, wcrq, wgrq, zkrq, hfrq, jcr, ywy, yyy, wg_jyr, "
    "wxfl, ywlx, bz, jsfs, jsfs_bs, fpzl, fph, sel_fp, fpje, bxpfje, card_dzkh, card_skkh, card_kbh, card_khmc, "
    "card_scye, card_bcye, W_gsf, W_gsyh_zk, W_gsyh, W_clf, W_clyh_zk, W_clyh, W_wjfy, W_qtfy, W_glf_yhl, W_glf, "
    "W_sj_yhl, W_sj, W_yhje, W_sfje, W_sqje, W_sfje_sp, W_zsje, W_gsf_kd, W_gsyh_kd, W_clf_kd, W_clyh_kd, W_glf_kd, "
    "W_sj_kd, W_khjs_hj, W_gsjs_hj, W_cjjs_hj, W_khjs_hj_kd, W_gsjs_hj_kd, W_cjjs_hj_kd, W_gstc, W_clcb, car_name, "
    "car_time, oper_name, jk_yesno, car_kdd, W_jhje, W_xsje, W_lr, W_sl, W_bhse, sfyy, hfyy, sel_jy, card_kh, "
    "W_tcxk, W_tcsk, Del, w_htbh, w_hgzh, w_xdhm, jk_station, W_yfje, oper_time");
const QString kSalesLogCols = QStringLiteral(
    "car_glid, car_code, car_bs, car_kdd, car_lx, edit_bs, wgrq, pjbm, pjmc, pjmc_jm, ycbm, hhm, pjfl, cx, tycx, cd, "
    "dw, xssl, sxsl, thsl, jhdj, xsdj, xsje_khjs, xsje_gsjs, xsje_cjjs, kddj, kdje_khjs, kdje_gsjs, kdje_cjjs, C_sl, "
    "ck, hw, splb, splb_bs, lly, zt, bz, car_name, car_time, pjbm_dy, pjmc_dy, cx_dy, cd_dy, car_sglr, car_bdy, "
    "ll_code, car_date");
const QString kItemLogCols = QStringLiteral(
    "car_glid, car_code, car_bs, car_kdd, car_zs, car_lx, edit_bs, wgrq, wxxmbm, wxxmmc, wxxmmc_jm, bzgs, bzgs_dj, "
    "bzgs_kddj, bzgs_khjs, bzgs_gsjs, bzgs_cjjs, bzgs_khjs_kd, bzgs_gsjs_kd, bzgs_cjjs_kd, nbgs, nbgs_dj, "
    "nbgs_tc_bl, splb, splb_bs, wxbz, zxr, zt, bz, car_name, car_time, tcrs");
const QString kComplaintCols =
    QStringLiteral("car_code, wgrq, ts_tsfl, ts_tsnr, ts_gzzd, ts_cljg, car_name, car_time");
// Builds the names E_1 to E_34, the same range that SaveAccessoryMarks and ReadAccessoryMarks run
// over; a further column has to be added in all three.
QString AccessoryCols() {
  QString cols = "car_code, car_bs, edit_bs, wgrq";
  for (int i = 1; i <= 34; ++i) cols += QString(", E_%1").arg(i);
  return cols + ", car_name, car_time";
}
}  // namespace

QString VoidCardGoneText(const QString& code, const QString& card) {
  return "单号：[" + code + "]付款的会员卡【" + card + "】已不存在（可能已换卡），款项无法退回原卡，本次未作废！";
}

// Removes an order with all that hangs on it: the log copy first, then stock, then money, and the
// rows last, because each earlier step reads rows that the last one deletes. The whole is one
// transaction, so a card that cannot be refunded also keeps the log entry and the stock moves from
// being committed.
std::optional<Refusal> VoidOrder(vcl::Connection& conn, const QString& code, const QString& prefix,
                                 bool approveLater, const Actor& actor, const std::optional<QString>& loadedState) {
  vcl::Transaction t(conn);
  // An estimate goes straight to the deletes at the end: no ledger lock, no log, no stock and no
  // payments.
  const bool estimate = prefix == kPrefixWGJ;
  if (!estimate) {
    // The same locks as the settlement, in the same order: a settlement running now ends
    // first, and its state and money are what the log copies and the void takes out.
    cwgl::LockLedger(conn, cwgl::Ledger::Repair);
    const std::optional<LockedHead> head = LockHead(conn, code);
    // Without a loaded state the caller has nothing to compare, and a settled order is voided
    // without this refusal.
    if (head && loadedState && Settled(head->state) && !Settled(*loadedState))
      return Refusal{"单号：[" + code + "]已在其他工作站结算，本次未作废，请重新打开该单据！", QString()};
    // An order never held or settled leaves no log, but its stock and payments below are still
    // dealt with.
    if (head && head->state != "0") {
      conn.Exec("insert into Repair_Log (" + kRepairCols + ", zf_name, zf_time) select " + kRepairCols +
                    ", cast(:n as text), cast(:t as text) from Repair where id = :id",
                {{"n", actor.oper}, {"t", actor.now}, {"id", head->id}});
      // Taken right after the head's copy, before the line copies insert rows of their own; it
      // ties them to the logged head as zf_glid.
      const qlonglong logId = conn.LastInsertId();
      auto copy = [&](const QString& table, const QString& cols, const QString& cond) {
        conn.Exec("insert into " + table + "_Log (zf_glid, " + cols + ") select cast(:g as integer), " + cols +
                      " from " + table + " where car_code = :c" + cond + " order by id",
                  {{"g", logId}, {"c", code}});
      };
      // Labour and material lines still at '0' were added after the last hold or settlement and
      // are not logged. Complaints and accessories are copied whole.
      copy("RepairSalesList", kSalesLogCols, " and car_bs <> '0'");
      copy("RepairItemList", kItemLogCols, " and car_bs <> '0'");
      copy("RepairComplaint", kComplaintCols, "");
      copy("RepairAccesory", AccessoryCols(), "");
    }
    // What the lines took from stock goes back, one relative update per stock row.
    vcl::Query issued(conn);
    // Lines with car_kdd took nothing from stock, and when issues are approved later only approved
    // lines did. Lines of 3 and 2 and a return of -1 on one stock row come back as a single move
    // of 4.
    issued.SetSQL(QString("select car_glid, sum(xssl) from RepairSalesList where car_code = :c and car_kdd <> '1' "
                          "and car_glid <> ''%1 group by car_glid")
                      .arg(approveLater ? " and sel_shck = '1'" : ""))
        .Bind("c", code)
        .Open();
    for (issued.First(); !issued.Eof(); issued.Next())
      MoveStock(conn, issued.Fields(0).AsString(), Decimal::FromVariant(issued.Fields(1).Value()));
    // The order's settlements. One of this order alone is cancelled as finance cancels it,
    // so that what a member card paid goes back to the card; a settlement shared with other
    // orders keeps them without this one and its money, and its card gets back what leaves
    // it. A card no member holds any more cannot take its money back: nothing is voided.
    vcl::Query paid(conn);
    // Grouped so that each settlement is handled once: details of 100 and 50 for this order in one
    // settlement are taken out together as 150.
    paid.SetSQL("select glid, sum(je) from Repair_M_History_Mx where car_code = :c group by glid").Bind("c", code).Open();
    vcl::Query own(conn);
    // Settlements whose head carries this order's code, as SettleOrder writes them. Those shared
    // with other orders are left for the loop after this one.
    own.SetSQL("select id from Repair_M_History where car_code = :c order by id").Bind("c", code).Open();
    for (own.First(); !own.Eof(); own.Next()) {
      const cwgl::CancelResult c = cwgl::TryCancelSettlement(conn, cwgl::Ledger::Repair, own.Fields(0).AsLargeInt());
      if (!c.cardGone.isEmpty()) return Refusal{VoidCardGoneText(code, c.cardGone), QString()};
    }
    for (paid.First(); !paid.Eof(); paid.Next()) {
      const qlonglong glid = paid.Fields(0).AsLargeInt();
      const QVariant card = conn.Scalar("select card_kbh from Repair_M_History where id = :id", {{"id", glid}});
      // An invalid value means the settlement row is gone; an empty card number means the row is
      // there but was not paid by card. The two must be kept apart, as the second still needs the
      // bill taken out.
      if (!card.isValid()) continue;  // cancelled above
      const Decimal je = Decimal::FromVariant(paid.Fields(1).Value());
      // With a discount the settlement was paid less than it applied to its orders: a card gets
      // back this order's part of what it still has in the settlement, not what was applied.
      const Decimal back = cwgl::TakeBillOutOfSettlement(conn, cwgl::Ledger::Repair, glid, code, je);
      // The bill has left the settlement by now, whether a card paid or not; only the refund
      // depends on a card number.
      if (!card.toString().isEmpty() && !cwgl::RefundToCard(conn, card.toString(), back))
        return Refusal{VoidCardGoneText(code, card.toString()), QString()};
    }
    conn.Exec("delete from Repair_M_History_Mx where car_code = :c", {{"c", code}});
    conn.Exec("delete from RepairComplaint where car_code = :c", {{"c", code}});
  }
  // The lines before their commission rows: a dispatch holding a line ends first, and the
  // rows it wrote go with the line.
  for (const char* table : {"RepairItemList", "RepairItemList_Tcmx", "RepairSalesList", "RepairAccesory", "Repair"})
    conn.Exec(QString("delete from %1 where car_code = :c").arg(table), {{"c", code}});
  t.Commit();
  return std::nullopt;
}

// Each table is filtered by its own state, so rows that a hold or settlement has stamped survive
// even if this is called for such an order.
void DeleteUntouched(vcl::Connection& conn, const QString& code) {
  vcl::Transaction t(conn);
  for (const char* table : {"RepairItemList", "RepairSalesList", "RepairAccesory", "Repair"})
    conn.Exec(QString("delete from %1 where car_code = :c and car_bs = '0'").arg(table), {{"c", code}});
  t.Commit();
}

// Marks the order as changed and, if a line is given, flags that line. The table name goes into
// the SQL text, so only the three listed names are accepted; with another name or no line id, just
// the head is marked.
void MarkChanged(vcl::Connection& conn, const QString& code, const QString& table, std::optional<qlonglong> lineId) {
  static const QStringList kTables = {"RepairItemList", "RepairSalesList", "RepairAccesory"};
  vcl::Transaction t(conn);
  if (lineId && kTables.contains(table))
    conn.Exec("update " + table + " set edit_bs = '！' where id = :id", {{"id", *lineId}});
  conn.Exec("update Repair set car_bs = '3' where car_code = :c", {{"c", code}});
  t.Commit();
}

// ---------------------------------------------------------------- lines

bool OrderTakesLines(vcl::Connection& conn, const QString& billCode, bool openForChange) {
  // The lock stays with the caller's transaction after the answer, so the order cannot be settled
  // or voided between this check and the caller's write. A missing head gives false even with
  // openForChange, which lifts only the ban on settled orders.
  const std::optional<LockedHead> head = LockHead(conn, billCode);
  return head && (openForChange || !Settled(head->state));
}

namespace {

// Inside the step's transaction: the head of the line's order locked, before the line. True
// for a line already gone: the step finds that out under the line's own lock.
bool OrderOfLineTakesChanges(vcl::Connection& conn, const char* table, qlonglong lineId, bool openForChange) {
  // The code is read without a lock, only to know which head to lock. Locking the line first would
  // reverse the order the settlement uses, where the head is locked before its lines are updated.
  const QString code =
      conn.Scalar(QString("select car_code from %1 where id = :id").arg(table), {{"id", lineId}}).toString();
  return code.isEmpty() || OrderTakesLines(conn, code, openForChange);
}

}  // namespace

// False means the order is gone or closed. A line that another station has already deleted gives
// true, since the wanted result is there.
bool DeleteLabourLine(vcl::Connection& conn, qlonglong lineId, bool openForChange) {
  vcl::Transaction t(conn);
  if (!OrderOfLineTakesChanges(conn, "RepairItemList", lineId, openForChange)) return false;
  // The line first, as the void does: a dispatch of it ends first and its rows go too.
  conn.Exec("delete from RepairItemList where id = :id", {{"id", lineId}});
  conn.Exec("delete from RepairItemList_Tcmx where itemid = :id", {{"id", lineId}});
  t.Commit();
  return true;
}

// Deletes a material line and returns its pieces to stock. The row is locked and read first,
// because the quantity is needed before the delete and must be the one stored now.
MaterialChange DeleteMaterialLine(vcl::Connection& conn, qlonglong lineId, const QString& prefix, bool approveLater,
                                  bool openForChange) {
  vcl::Transaction t(conn);
  if (!OrderOfLineTakesChanges(conn, "RepairSalesList", lineId, openForChange)) return MaterialChange::OrderClosed;
  vcl::Query l(conn);
  l.SetSQL("select car_glid, xssl, car_kdd, sel_shck from RepairSalesList where id = :id" + conn.dialect().ForUpdate())
      .Bind("id", lineId)
      .Open();
  // Of two stations deleting the same line, the later one finds no row here and moves nothing, so
  // the pieces go back only once.
  if (l.IsEmpty()) return MaterialChange::Done;
  // An approved issue has taken its pieces from stock; the approval has to be withdrawn through
  // SetIssueApproved before the line can go.
  if (approveLater && l.FieldByName("sel_shck").AsString() == "1") return MaterialChange::Approved;
  // With later approval, a line that gets here is unapproved and never took stock, so returning
  // its quantity would create pieces that do not exist. Estimates and car_kdd lines do not touch
  // stock either.
  if (prefix != kPrefixWGJ && !approveLater && l.FieldByName("car_kdd").AsString() != "1")
    MoveStock(conn, l.FieldByName("car_glid").AsString(), Decimal::FromField(l.FieldByName("xssl")));
  conn.Exec("delete from RepairSalesList where id = :id", {{"id", lineId}});
  t.Commit();
  return MaterialChange::Done;
}

// Approval is the moment stock moves when issues are approved later; withdrawing it makes the
// opposite move. False means the order is closed or gone, while a line no longer there gives true.
bool SetIssueApproved(vcl::Connection& conn, qlonglong lineId, const QString& prefix, bool approved,
                      bool openForChange) {
  vcl::Transaction t(conn);
  if (!OrderOfLineTakesChanges(conn, "RepairSalesList", lineId, openForChange)) return false;
  vcl::Query l(conn);
  l.SetSQL("select car_glid, xssl, car_kdd, sel_shck from RepairSalesList where id = :id" + conn.dialect().ForUpdate())
      .Bind("id", lineId)
      .Open();
  // A line already in the asked state moves nothing (a second station's click).
  if (l.IsEmpty() || (l.FieldByName("sel_shck").AsString() == "1") == approved) return true;
  if (prefix != kPrefixWGJ && l.FieldByName("car_kdd").AsString() != "1") {
    const Decimal q = Decimal::FromField(l.FieldByName("xssl"));
    // Approving a line of 3 takes 3 out and withdrawing puts 3 back. A return line of -2 works the
    // other way round: approving it adds 2.
    MoveStock(conn, l.FieldByName("car_glid").AsString(), approved ? -q : q);
  }
  conn.Exec("update RepairSalesList set sel_shck = :s where id = :id", {{"s", approved ? "1" : "0"}, {"id", lineId}});
  t.Commit();
  return true;
}

// The split is worked out again from the edited hours, prices and kind, and all six share columns
// are written, so none keeps an amount of the former kind. A line of 1.5 hours at 80 moved to the
// maker gets 120 in bzgs_cjjs and clears the other two price shares.
LineEditSave SaveLabourEdit(vcl::Connection& conn, const LabourEdit& e) {
  const Settlement s = SettlementOf(e.splb);
  const SettlementSplit byPrice = SplitBySettlement(s, e.bzgs * e.bzgs_dj);
  const SettlementSplit byBill = SplitBySettlement(s, e.bzgs * e.bzgs_kddj);
  vcl::Transaction t(conn);
  if (!OrderOfLineTakesChanges(conn, "RepairItemList", e.lineId, e.openForChange)) return LineEditSave::OrderClosed;
  const int saved = conn.Exec("update RepairItemList set bzgs = :bzgs, bzgs_dj = :dj, bzgs_kddj = :kddj, bzgs_khjs = :a, "
            "bzgs_khjs_kd = :b, bzgs_gsjs = :c, bzgs_gsjs_kd = :d, bzgs_cjjs = :e, bzgs_cjjs_kd = :f, nbgs = :nbgs, "
            "nbgs_dj = :nbdj, splb = :splb, splb_bs = :bs, car_kdd = :kdd, car_zs = :zs where id = :id",
            {{"bzgs", e.bzgs},
             {"dj", e.bzgs_dj},
             {"kddj", e.bzgs_kddj},
             {"a", byPrice.khjs},
             {"b", byBill.khjs},
             {"c", byPrice.gsjs},
             {"d", byBill.gsjs},
             {"e", byPrice.cjjs},
             {"f", byBill.cjjs},
             {"nbgs", e.nbgs},
             {"nbdj", e.nbgs_dj},
             {"splb", e.splb},
             {"bs", SettlementMark(s)},
             {"kdd", e.kdd ? "1" : "0"},
             {"zs", e.zs ? "1" : "0"},
             {"id", e.lineId}});
  // No row updated means the line was deleted meanwhile; the editor is told so instead of seeing a
  // save that did nothing.
  if (saved == 0) return LineEditSave::Gone;
  t.Commit();
  return LineEditSave::Saved;
}

// Checks the editor's values alone, without the database. A slip code holding TL in either case
// marks a return, whose quantity must be below zero, so 0 is refused there; on an issue 0 passes
// and only negative numbers are refused.
std::optional<Refusal> CheckMaterialEdit(const MaterialEdit& e) {
  if (e.pjmc_dy.isEmpty()) return Refusal{"【配件名称】不能为空！", "pjmc"};
  if (e.bdy && !e.kddj.IsZero()) return Refusal{"只有开单单价为0，才能设置不打印！", "kddj"};
  if (e.slipCode.contains("TL", Qt::CaseInsensitive)) {
    if (!e.xssl.IsNegative()) return Refusal{"退料修改，数量只能为负数！", "xssl"};
  } else if (e.xssl.IsNegative()) {
    return Refusal{"领料修改，数量不能为负数！", "xssl"};
  }
  return std::nullopt;
}

// Saves an edited material line and corrects stock by the difference. The order head is locked
// first, then the line, as in the other line changes; the result tells a closed order, a deleted
// line and an approved issue apart.
LineEditSave SaveMaterialEdit(vcl::Connection& conn, const MaterialEdit& e, bool approveLater) {
  const Settlement s = SettlementOf(e.splb);
  const SettlementSplit sales = SplitBySettlement(s, e.xssl * e.xsdj);
  const SettlementSplit bill = SplitBySettlement(s, e.xssl * e.kddj);
  vcl::Transaction t(conn);
  vcl::Params p{{"bm", e.pjbm_dy},      {"mc", e.pjmc_dy},     {"cx", e.cx_dy},        {"cd", e.cd_dy},
                {"xssl", e.xssl},       {"xsdj", e.xsdj},      {"kddj", e.kddj},       {"a", sales.khjs},
                {"b", bill.khjs},       {"c", sales.gsjs},     {"d", bill.gsjs},       {"e", sales.cjjs},
                {"f", bill.cjjs},       {"splb", e.splb},      {"bs", SettlementMark(s)}, {"lly", e.lly},
                {"kdd", e.kdd ? "1" : "0"}, {"zs", e.zs ? "1" : "0"}, {"bdy", e.bdy ? "1" : "0"}, {"id", e.lineId}};
  QString sql =
      "update RepairSalesList set pjbm_dy = :bm, pjmc_dy = :mc, cx_dy = :cx, cd_dy = :cd, xssl = :xssl, xsdj = :xsdj, "
      "kddj = :kddj, xsje_khjs = :a, kdje_khjs = :b, xsje_gsjs = :c, kdje_gsjs = :d, xsje_cjjs = :e, kdje_cjjs = :f, "
      "splb = :splb, splb_bs = :bs, lly = :lly, car_kdd = :kdd, car_zs = :zs, car_bdy = :bdy";
  // The issue date is editable only when issues take effect at once; otherwise the column is left
  // out and keeps its stored value.
  if (!approveLater) {
    sql += ", car_date = :date";
    p.Set("date", e.llrq);
  }
  if (!OrderOfLineTakesChanges(conn, "RepairSalesList", e.lineId, e.openForChange)) return LineEditSave::OrderClosed;
  // Stock moves by what the line holds now, read under the row's lock, not by what the
  // window loaded: another station may have corrected the same line meanwhile.
  vcl::Query stored(conn);
  stored.SetSQL("select xssl, sel_shck from RepairSalesList where id = :id" + conn.dialect().ForUpdate())
      .Bind("id", e.lineId)
      .Open();
  if (stored.IsEmpty()) return LineEditSave::Gone;  // its stock went back with it
  // Approved on another workstation since the editor opened: its issue took the stored
  // quantity, which only a withdrawal gives back.
  if (approveLater && stored.FieldByName("sel_shck").AsString() == "1") return LineEditSave::Approved;
  // Must be read before the update below, which overwrites the quantity the stock move is measured
  // from.
  const Decimal was = Decimal::FromField(stored.FieldByName("xssl"));
  conn.Exec(sql + " where id = :id", p);
  if (!approveLater && !e.oldVirtual && !e.kdd && e.prefix != kPrefixWGJ)
    MoveStock(conn, QString::number(e.stockId), was - e.xssl);
  t.Commit();
  return LineEditSave::Saved;
}

// ---------------------------------------------------------------- accessories

const QStringList& AccessoryLabels() {
  // There are 34 labels, as many as the E_ columns. Marks are stored by number and not by name, so
  // changing the order here would put saved marks under other labels.
  static const QStringList k = {"大灯",     "转向灯",   "刹车灯", "示宽灯",   "牌照灯",   "车内灯",   "收录机",
                                "天线",     "点烟器",   "烟缸",   "电扇",     "摇把",     "空调器",   "反光镜",
                                "室内镜",   "门窗玻璃", "雨刷器", "喇叭",     "车门拉手", "靠垫座套", "脚垫",
                                "遮阳板",   "轴头亮盖", "千斤顶", "备胎",     "手工具",   "前车牌号", "后车牌号",
                                "运营牌",   "徽标",     "前商标", "左后商标", "中后商标", "右后商标"};
  return k;
}

// Writes all 34 marks at once, whether changed or not. False means the order is gone, or settled
// and not open for change, and nothing is saved.
bool SaveAccessoryMarks(vcl::Connection& conn, const QString& code, const QStringList& marks,
                        const QString& editMark, const QString& user, bool openForChange) {
  QStringList sets, cols, values;
  vcl::Params p{{"c", code}, {"u", user}};
  for (int i = 0; i < 34; ++i) {
    const QString col = QString("E_%1").arg(i + 1);
    sets << col + " = :" + col;
    cols << col;
    values << ":" + col;
    // value() gives an empty string past the end of the list, so a shorter list clears the
    // remaining marks instead of failing.
    p.Set(col, marks.value(i));
  }
  vcl::Transaction t(conn);
  if (!OrderTakesLines(conn, code, openForChange)) return false;
  // The row as it stands now: another window may have added it since this one read none.
  const QVariant row =
      conn.Scalar(Limit1(conn, "select id from RepairAccesory where car_code = :c order by id"), {{"c", code}});
  if (row.isValid()) {
    p.Set("id", row.toLongLong());
    conn.Exec("update RepairAccesory set " + sets.join(", ") + ", car_name = :u where id = :id", p);
  } else {
    // Only a new row gets the edit mark and state '0'; an update leaves both as they stand.
    p.Set("mark", editMark);
    conn.Exec("insert into RepairAccesory (car_code, car_bs, edit_bs, " + cols.join(", ") +
                  ", car_name) values (:c, '0', :mark, " + values.join(", ") + ", :u)",
              p);
  }
  t.Commit();
  return true;
}

QStringList ReadAccessoryMarks(vcl::Connection& conn, const QString& code) {
  QStringList marks;
  vcl::Query q(conn);
  q.SetSQL(Limit1(conn, "select * from RepairAccesory where car_code = :c order by id desc")).Bind("c", code).Open();
  // The list always has 34 entries, all empty when the order has no row yet, so callers can index
  // it without checking its size.
  for (int i = 1; i <= 34; ++i) marks << (q.IsEmpty() ? QString() : q.FieldByName(QString("E_%1").arg(i)).AsString());
  return marks;
}

}  // namespace dealer::repair
