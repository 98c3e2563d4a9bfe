// Car beauty: numbering, totals, the checkout and the one-step writes of the beauty forms.
#include "dealer/fw/beauty.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include "dealer/function_unit.h"
#include "dealer/khgl/opening_entries.h"
#include "dealer/khgl/service_lines.h"
#include "dealer/khgl/topup.h"
#include "dealer/khgl/partners.h"
#include "dealer/forms/kit.h"
#include "dealer/params.h"
#include "dealer/session.h"
#include "dealer/stock_flags.h"
#include "vcl/dialect.h"

namespace dealer::fw {

namespace {

// ------------------------------------------------------------------ stamps

// Who writes a row and when: the host and operator columns every beauty row carries.
const char kStampColumns[] = "host_dept, host_id, oper_no, oper_name, oper_dept, oper_date, oper_time";
const char kStampValues[] = ":st_dept, :st_host, :st_no, :st_name, :st_dept, :st_date, :st_time";

void AddStamp(vcl::Params& p) {
  const QDateTime now = QDateTime::currentDateTime();
  p.Set("st_dept", Login().CurDept);
  p.Set("st_host", Params().HostId.isEmpty() ? QStringLiteral("1") : Params().HostId);
  p.Set("st_no", Login().CurOperNo);
  p.Set("st_name", Login().CurOperName);
  p.Set("st_date", now.date().toString("yyyy-MM-dd"));
  p.Set("st_time", now.toString("yyyy-MM-dd hh:mm:ss"));
}

QString NowText() { return QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss"); }
QString RowCode(int codeId) { return "Z" + QString::number(codeId); }
QString Flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// A count typed by the operator: a whole number of at least 1.
std::optional<Decimal> PositiveCount(const QString& text) {
  const std::optional<Decimal> n = khgl::ParseWholeNumber(text.trimmed());
  if (!n || *n < Decimal(1)) return std::nullopt;
  return n;
}

Member ReadMember(const vcl::Query& q) {
  Member m;
  m.guestId = q.FieldByName("GuestId").AsLargeInt();
  m.upDm = q.FieldByName("up_dm").AsString();
  m.kh = q.FieldByName("kh").AsString();
  m.khmc = q.FieldByName("khmc").AsString();
  m.khlb = q.FieldByName("khlb").AsString();
  m.priceLevel = q.FieldByName("khlb_xs").AsString();
  m.lxdh = q.FieldByName("lxdh").AsString();
  m.expiry = q.FieldByName("yxrq").AsString();
  m.disabled = q.FieldByName("sel_nouse").AsString() == "1";
  m.yck = Decimal::FromField(q.FieldByName("yck"));
  m.kyjf = Decimal::FromField(q.FieldByName("kyjf"));
  return m;
}

std::optional<Member> MemberWhere(vcl::Connection& conn, const QString& column, const QString& value) {
  if (value.isEmpty()) return std::nullopt;
  vcl::Query q(conn);
  q.SetSQL("select GuestId, up_dm, kh, khmc, khlb, khlb_xs, lxdh, yxrq, sel_nouse, yck, kyjf from CustomerMember "
           "where " + column + " = :v order by GuestId desc limit 1")
      .Bind("v", value);
  q.Open();
  if (q.IsEmpty()) return std::nullopt;
  return ReadMember(q);
}

// The display name of a counted card in every list: item "/" bought "次" and the package.
QString CardName(const QString& item, Decimal bought, const QString& package) {
  return item + "/" + bought.ToPlainString() + "次" + (package.isEmpty() ? QString() : " (" + package + ")");
}

CountedCard ReadCard(const vcl::Query& q) {
  CountedCard c;
  c.id = q.FieldByName("id").AsLargeInt();
  c.upDm = q.FieldByName("up_dm").AsString();
  c.itemCode = q.FieldByName("updm_xmid").AsString();
  c.displayName = CardName(q.FieldByName("xmmc").AsString(), Decimal::FromField(q.FieldByName("czcs")),
                           q.FieldByName("taocan_mc").AsString());
  if (q.FieldByName("sel_qx").AsString() == "1") c.expiry = q.FieldByName("yxrq").AsString();
  c.left = Decimal::FromField(q.FieldByName("sycs"));
  return c;
}

const char kCardColumns[] =
    "s.id, s.up_dm, s.updm_khid, s.updm_xmid, s.czcs, s.sycs, s.sel_qx, s.yxrq, s.taocan_mc, s.Del, "
    "coalesce(i.xmmc, '') as xmmc";

// Uses of the card pending on other open bills (held or reopened): they will be deducted by
// those bills' checkouts, so they are no longer free to take.
Decimal PendingElsewhere(vcl::Connection& conn, const QString& cardCode, const QString& billCode) {
  return Decimal::FromVariant(conn.Scalar(
      "select coalesce(sum(u.xssl), 0) from SalesServiceCustomer u join Sales h on h.car_code = u.car_code "
      "where u.updm_stockid = :card and u.car_bs = '0' and u.Del = '0' and h.car_bs <> '2' and u.car_code <> :bill",
      {{"card", cardCode}, {"bill", billCode}}));
}

// Takes the counted card's row lock until the transaction ends. The steps that add to the
// uses held on a card or take uses off it (a pending use, a quick deduction) lock it first
// and then read the card and its pending uses, so that what one station finds free another
// has not taken meanwhile. Call before the tables' numbering locks (the checkout updates
// the card before it writes its lines).
void LockCountedCard(vcl::Connection& conn, const QString& upDm) {
  conn.Scalar("select id from CustomerMember_ServiceList where up_dm = :c" + conn.dialect().ForUpdate(), {{"c", upDm}});
}

// An expiry date that has passed by the bill date (both "yyyy-MM-dd"; the day itself is valid).
bool ExpiredBy(const QString& expiry, const QString& billDate) {
  if (expiry.isEmpty()) return false;
  const QDate d = QDate::fromString(expiry.left(10), "yyyy-MM-dd");
  const QString normal = d.isValid() ? d.toString("yyyy-MM-dd") : expiry;
  return billDate > normal;
}

int NextCodeId(vcl::Connection& conn, const QString& table) { return dealer::NextCodeIdLocked(conn, table); }

}  // namespace

// ------------------------------------------------------------------ numbers and totals

Decimal RoundAfterDiscount(Decimal v, const QString& dzSswr) {
  if (dzSswr == "2") return v.Round(2);
  if (dzSswr == "1") return v.Round(1);
  return v.Round(0);
}

Totals ComputeTotals(Decimal discountable, Decimal excluded, Decimal rate, Decimal reduction, const QString& dzSswr) {
  Totals t;
  t.gross = discountable + excluded;
  t.discounted = RoundAfterDiscount(rate * discountable + excluded, dzSswr);
  t.due = t.discounted - reduction;
  return t;
}

BillSums ReadBillSums(vcl::Connection& conn, const QString& billCode) {
  // Lines excluded from the discount (sel_bdz '1') and the others, summed apart; the product
  // lines also give their sales and cost sums.
  const QString split =
      "select coalesce(sum(case when sel_bdz = '1' then 0 else xsje end), 0), "
      "coalesce(sum(case when sel_bdz = '1' then xsje else 0 end), 0)";
  BillSums s;
  vcl::Query q(conn);
  q.SetSQL(split + " from SalesServiceItem where car_code = :c and car_bs = '0'").Bind("c", billCode);
  q.Open();
  s.serviceDiscountable = Decimal::FromField(q.Fields(0));
  s.serviceExcluded = Decimal::FromField(q.Fields(1));
  q.SetSQL(split + ", coalesce(sum(xsje), 0), coalesce(sum(jhje), 0) from SalesList where car_code = :c")
      .Bind("c", billCode);
  q.Open();
  s.productDiscountable = Decimal::FromField(q.Fields(0));
  s.productExcluded = Decimal::FromField(q.Fields(1));
  s.productSales = Decimal::FromField(q.Fields(2));
  s.productCost = Decimal::FromField(q.Fields(3));
  s.uses = conn.Scalar("select count(*) from SalesServiceCustomer where car_code = :c and car_bs = '0' and Del = '0'",
                       {{"c", billCode}})
               .toInt();
  return s;
}

Decimal PointsEarned(Decimal due, Decimal jfJe, Decimal jfJf) {
  if (!jfJe.IsPositive() || !due.IsPositive()) return Decimal(0);
  // Both are whole numbers of ten-thousandths: their quotient drops the fraction exactly.
  const std::int64_t times = due.Units() / jfJe.Units();
  return Decimal(static_cast<std::int64_t>(times)) * jfJf;
}

QString BeautyBillKey(const QString& hostId, const QString& period) { return "LS" + hostId + "-" + period; }

QString NextBeautyBillCode(vcl::Connection& conn, const QString& key) {
  vcl::Query q(conn);
  const QString order = conn.engine() == vcl::Engine::PostgreSQL ? "car_code collate \"C\"" : "car_code";
  q.SetSQL("select car_code from Sales where car_code like :key escape '\\' order by length(car_code) desc, " +
           order + " desc limit 1")
      .Bind("key", "%" + LikeEscape(key) + "%");
  q.Open();
  qlonglong serial = 0;
  if (!q.IsEmpty()) {
    const QString highest = q.Fields(0).AsString();
    bool ok = false;
    serial = highest.mid(highest.lastIndexOf(key) + key.size()).toLongLong(&ok);
    if (!ok) serial = highest.right(4).toLongLong(&ok);
    if (!ok) serial = 0;
  }
  // Never hand out a number that is taken (a number of another form can sort highest).
  for (;;) {
    const QString number = key + QString::number(++serial).rightJustified(4, '0');
    if (!conn.Scalar("select 1 from Sales where car_code = :c", {{"c", number}}).isValid()) return number;
  }
}

// ------------------------------------------------------------------ members

std::optional<Member> MemberByCard(vcl::Connection& conn, const QString& kh) { return MemberWhere(conn, "kh", kh); }
std::optional<Member> MemberBySerial(vcl::Connection& conn, const QString& serial) {
  return MemberWhere(conn, "card_kh", serial);
}

QStringList MemberPlates(vcl::Connection& conn, qlonglong guestId, const QString& ownPlate) {
  QStringList plates{ownPlate};
  vcl::Query q(conn);
  q.SetSQL("select cphm from RepairCustomer_Mx where glid = :g order by cphm").Bind("g", guestId);
  q.Open();
  for (; !q.Eof(); q.Next()) plates << q.Fields(0).AsString();
  return plates;
}

Refusal CheckMemberCard(vcl::Connection& conn, const QString& kh, const QString& today, Member* found,
                        bool checkExpiry) {
  if (kh.trimmed().isEmpty()) return {"【会员卡号】不能为空！", "kbh"};
  const std::optional<Member> m = MemberByCard(conn, kh);
  if (!m) return {"【会员卡号】" + kh + "不存在，请重新输入！", "kbh"};
  if (conn.Scalar("select 1 from CustomerMember where kh = :kh and sel_nouse = '1'", {{"kh", kh}}).isValid())
    return {"【会员卡号】" + kh + "已禁用，请重新输入！", "kbh"};
  if (checkExpiry && !m->expiry.isEmpty() && m->expiry < today)
    return {"【会员卡号】" + kh + "，本卡的使用有效期已到，请重新输入！", "kbh"};
  if (found) *found = *m;
  return {};
}

// ------------------------------------------------------------------ quick bill

namespace {
std::function<void()>& BillNumberHook() {
  static std::function<void()> hook;
  return hook;
}
}  // namespace

void SetBillNumberHook(std::function<void()> hook) { BillNumberHook() = std::move(hook); }

QString OpenBeautyBill(vcl::Connection& conn, const NewBill& b) {
  vcl::Transaction t(conn);
  vcl::LockTableForWrite(conn, "Sales");
  const QString code = NextBeautyBillCode(conn, BeautyBillKey(Params().HostId, Params().BillPeriod));
  if (auto hook = BillNumberHook()) hook();  // a copy: the hook may replace itself
  const int codeId = conn.Scalar("select coalesce(max(code_id), 0) from Sales").toInt() + 1;
  vcl::Params p{{"cid", codeId},         {"updm", RowCode(codeId)},         {"code", code},
                {"khid", b.memberCode},  {"rq", b.date},                    {"rq2", b.date.left(7)},
                {"ydh", b.refNo},        {"bz", b.remark},                  {"khmc", b.plate},
                {"jm", GetPinyinInitials(b.plate)}};
  AddStamp(p);
  conn.Exec(QString("insert into Sales (code_id, up_dm, car_bs, car_code, updm_khid, xsrq, xsrq2, ydh, bz, khmc, "
                    "khmc_jm, %1) values (:cid, :updm, '0', :code, :khid, :rq, :rq2, :ydh, :bz, :khmc, :jm, %2)")
                .arg(kStampColumns, kStampValues),
            p);
  t.Commit();
  return code;
}

bool SaveHeldHead(vcl::Connection& conn, const QString& billCode, const HeldHead& h) {
  // A checked-out bill keeps the head its checkout wrote: a window still open on it since
  // before the checkout on another workstation holds figures the bill was not paid at.
  return conn.Exec("update Sales set C_yfje = :yfje, C_zl = :zl, khmc = :khmc, khmc_jm = :jm, cy = :cy, "
                   "xslc = :xslc, xcby = :xcby, byrq = :byrq where car_code = :c and car_bs <> '2'",
                   {{"yfje", h.gross},
                    {"zl", h.rate},
                    {"khmc", h.plate},
                    {"jm", GetPinyinInitials(h.plate)},
                    {"cy", h.oil},
                    {"xslc", h.mileage},
                    {"xcby", h.nextService},
                    {"byrq", h.followUp},
                    {"c", billCode}}) > 0;
}

bool DropEmptyBill(vcl::Connection& conn, const QString& billCode) {
  vcl::Transaction t(conn);
  for (const char* lines : {"SalesServiceItem", "SalesList", "SalesServiceCustomer"})
    if (conn.Scalar(conn.dialect().Limit(QString("select 1 from %1 where car_code = :c").arg(lines), 1),
                    {{"c", billCode}})
            .isValid())
      return false;
  const bool dropped = conn.Exec("delete from Sales where car_code = :c and car_bs = '0'", {{"c", billCode}}) > 0;
  t.Commit();
  return dropped;
}

const QString kLineNotDeletedText = QStringLiteral("该单据已在其他工作站结帐或该记录已被删除，不能删除！");
const QString kLineNotSavedText = QStringLiteral("该单据已在其他工作站结帐或该记录已被删除，不能修改！");
const QString kHeadNotHeldText = QStringLiteral("该单据已在其他工作站结帐或已被删除，本窗口的修改未保存！");
const QString kLineNotAddedText = QStringLiteral("该单据已在其他工作站结帐或已被删除，不能添加！");
const QString kWalkInNotConvertedText = QStringLiteral("该单据已在其他工作站结帐或已被删除，不能转为会员单！");

bool DeleteOpenLine(vcl::Connection& conn, const QString& table, qlonglong id) {
  vcl::Transaction t(conn);
  if (!khgl::LockOpenBillOfLine(conn, table, id)) return false;
  conn.Exec("delete from " + table + " where id = :id", {{"id", id}});
  t.Commit();
  return true;
}

// ------------------------------------------------------------------ checkout

const std::array<const char*, kPayCount>& PayColumns() {
  static const std::array<const char*, kPayCount> c = {"B_rmb", "B_xyk", "B_qdgz", "B_syjf",
                                                       "B_yhj", "B_ywjd", "B_czjk"};
  return c;
}

Decimal StillToPay(const CheckoutInput& in) {
  Decimal paid;
  for (Decimal v : in.pay) paid += v;
  return in.due - paid;
}

namespace {
BillPrinter& Printer() {
  static BillPrinter p;
  return p;
}
}  // namespace

void SetBillPrinter(BillPrinter printer) { Printer() = std::move(printer); }
const BillPrinter& InstalledBillPrinter() { return Printer(); }

Refusal CheckCheckout(vcl::Connection& conn, const CheckoutInput& in) {
  if (in.rateText.trimmed().isEmpty()) return {"折率不能为空！", "zl"};
  const std::optional<Decimal> rate = Decimal::Parse(in.rateText.trimmed());
  if (!rate || rate->IsZero()) return {"折率不能为零！", "zl"};
  if (!StillToPay(in).IsZero())
    return {"输入的金额不平，必需要使[目前还需支付]的金额为零才可结帐!", "B_rmb"};
  if (in.pay[kStoredValue].IsNegative()) return {"[使用充值卡金额]不能小于零，请重新输入", "B_czjk"};
  if (!in.pay[kStoredValue].IsZero() || in.hasUses) {
    // Every live row of the card is tried: the password is compared, never shown or logged.
    vcl::Query q(conn);
    q.SetSQL("select mm from CustomerMember where kh = :kh and sel_nouse = '0'").Bind("kh", in.cardNo);
    q.Open();
    bool ok = false;
    for (; !q.Eof() && !in.cardNo.isEmpty(); q.Next())
      ok = ok || khgl::MemberPasswordMatches(q.FieldByName("mm").AsString(), in.password);
    if (!ok) return {"会员卡密码不正确，请重新输入", "mm", kAppTitle};
  }
  return {};
}

Refusal CheckCountedUses(vcl::Connection& conn, const QString& billCode, const QString& date) {
  vcl::Query q(conn);
  q.SetSQL("select updm_stockid, sum(xssl) as n, min(xmmc) as xmmc, min(czcs) as czcs, min(taocan_mc) as taocan_mc "
           "from V_Xs_Xsd_Pos_Bill_Lscx_Mx3 where car_code = :c and car_bs = '0' and Del = '0' "
           "group by updm_stockid order by min(id)")
      .Bind("c", billCode);
  q.Open();
  for (; !q.Eof(); q.Next()) {
    const QString cardCode = q.FieldByName("updm_stockid").AsString();
    const Decimal uses = Decimal::FromField(q.FieldByName("n"));
    const QString line = "[扣减次数卡消费] " +
                         CardName(q.FieldByName("xmmc").AsString(), Decimal::FromField(q.FieldByName("czcs")),
                                  q.FieldByName("taocan_mc").AsString());
    const std::optional<CountedCard> card = CountedCardByCode(conn, cardCode);
    if (!card) return {line + " 的次数卡已不存在，不能结帐！", "GridEh_xf"};
    if (uses < Decimal(1)) return {line + " 的消费次数必须大于零，不能结帐！", "GridEh_xf"};
    if (ExpiredBy(card->expiry, date))
      return {line + " 已过期,有效日期:" + card->expiry + "，不能结帐！", "GridEh_xf"};
    const Decimal elsewhere = PendingElsewhere(conn, cardCode, billCode);
    if (card->left - elsewhere < uses)
      return {line + " 剩余次数不足：剩余" + card->left.ToPlainString() + "次，其他未结帐单据已占用" +
                  elsewhere.ToPlainString() + "次，本单扣减" + uses.ToPlainString() + "次，不能结帐！",
              "GridEh_xf"};
  }
  return {};
}

namespace {
// The amounts the window showed against the bill's lines as they stand under the head's lock:
// a line added, changed or deleted on another workstation since the window read them would
// be taken from stock or a card but not charged (or charged but not taken).
Refusal CheckShownAmounts(const CheckoutInput& in, const BillSums& s) {
  const Totals now = ComputeTotals(s.serviceDiscountable + s.productDiscountable, s.serviceExcluded + s.productExcluded,
                                   Decimal::Parse(in.rateText.trimmed()).value_or(Decimal(1)), in.reduction,
                                   Params().cs_dz_sswr);
  if (now.gross == in.gross && now.discounted == in.discounted && now.due == in.due && (s.uses > 0) == in.hasUses)
    return {};
  return {"单号：[" + in.billCode + "]的明细已在其他工作站修改，应收金额现为" + now.due.ToString(2) +
              "，请核对后重新结帐！",
          "B_rmb"};
}
}  // namespace

Refusal Checkout(vcl::Connection& conn, const CheckoutInput& in, CheckoutResult* out) {
  CheckoutResult r;
  vcl::Transaction t(conn);
  // The head's row lock first: line adds, edits and deletes take it too, so the lines read
  // below are the ones the checkout books. Card serials and payment rows are numbered under
  // their tables' locks; the head's own state guards against a second checkout.
  vcl::Query q(conn);
  q.SetSQL("select C_jf, C_syjf, car_bs from Sales where car_code = :c" + conn.dialect().ForUpdate())
      .Bind("c", in.billCode);
  q.Open();
  if (q.IsEmpty()) return {"单号：[" + in.billCode + "]不存在！", "djbh"};
  if (q.FieldByName("car_bs").AsString() == "2") return {"单号：[" + in.billCode + "]已结帐！", "djbh"};
  const Decimal oldPoints = Decimal::FromField(q.FieldByName("C_jf"));
  const BillSums sums = ReadBillSums(conn, in.billCode);
  if (Refusal refusal = CheckShownAmounts(in, sums)) return refusal;
  if (Refusal refusal = CheckCountedUses(conn, in.billCode, in.date)) return refusal;
  std::optional<Member> member;
  if (!in.cardNo.isEmpty()) {
    member = MemberByCard(conn, in.cardNo);
    if (!member) return {"【会员卡号】" + in.cardNo + "不存在，请重新输入！", "kbh"};
  }
  r.points = member && in.earnPoints ? PointsEarned(in.due, in.jfJe, in.jfJf) : Decimal(0);

  // The head: state, marks, amounts and the payment split.
  vcl::Params head{{"c", in.billCode},
                   {"ns", Flag(in.smsConsumption)},
                   {"ns2", Flag(in.smsFollowUp)},
                   {"xsje", sums.productSales},
                   {"jhje", sums.productCost},
                   {"khmc", in.plate},
                   {"jm", GetPinyinInitials(in.plate)},
                   {"kh", in.cardNo},
                   {"zl", Decimal::Parse(in.rateText.trimmed()).value_or(Decimal(1))},
                   {"yh", in.reduction},
                   {"jkje", in.due},
                   {"jf", r.points},
                   {"cy", in.oil},
                   {"xslc", in.mileage},
                   {"xcby", in.nextService},
                   {"byrq", in.followUp},
                   {"fp", Flag(in.invoice)},
                   {"fpje", in.invoiceAmount},
                   {"sq", StillToPay(in)},
                   {"sx", in.cashTendered},
                   {"fzl", in.change},
                   {"yfje", in.gross},
                   {"zhje", in.discounted.Round(2)}};
  // smsgate reads the member's phone from the head (V_Sales_Customer).
  QString phone;
  if (member && !member->lxdh.isEmpty()) {
    phone = ", lxdh = :lxdh";
    head.Set("lxdh", member->lxdh);
  }
  QString pays;
  for (int i = 0; i < kPayCount; ++i) {
    pays += QString(", %1 = :p%2").arg(PayColumns()[i]).arg(i);
    head.Set("p" + QString::number(i), in.pay[i]);
  }
  const int changed = conn.Exec(
      "update Sales set need_send = :ns, need_send2 = :ns2, sel_jk = '1', car_bs = '2', C_xsje = :xsje, "
      "C_jhje = :jhje, khmc = :khmc, khmc_jm = :jm, card_dzkh = :kh, M_kh = :kh, C_zl = :zl, C_yh = :yh, "
      "C_jkje = :jkje, C_jf = :jf, cy = :cy, xslc = :xslc, xcby = :xcby, byrq = :byrq, sel_fp = :fp, "
      "B_fpje = :fpje, B_sq = :sq, F_sx = :sx, F_zl = :fzl, C_yfje = :yfje, C_zhje = :zhje" + phone +
          pays + " where car_code = :c and car_bs <> '2'",
      head);
  if (changed != 1) return {"单号：[" + in.billCode + "]已结帐！", "djbh"};
  // The payment rows' table before the member's row, in the order a top-up takes them, so
  // that a top-up of the same card on another workstation meanwhile waits for this checkout
  // (or this for it) rather than both waiting on each other.
  vcl::LockTableForWrite(conn, "Sales_Bill_History");
  // Then every member row of the card, before the points touch the newest: a repair
  // settlement paid from the card locks them all too, and would otherwise meet this
  // checkout holding one of them.
  if (member) khgl::LockCard(conn, in.cardNo);

  // Points: what an earlier checkout of this bill earned is taken back, the new points booked.
  // The points paid with on the bill (C_syjf) would be given back to kyjf and syjf and booked
  // again by the same amount: no step of the checkout changes them, so they stay as they are.
  if (member && r.points != oldPoints)
    conn.Exec("update CustomerMember set jf = " + vcl::Dialect::RoundDecimal("jf + :d") + ", kyjf = " +
                  vcl::Dialect::RoundDecimal("kyjf + :d") + " where GuestId = :g",
              {{"d", r.points - oldPoints}, {"g", member->guestId}});

  // Stock out: the bill's lines not yet taken out, from stock-counted rows only.
  conn.Exec("update Stock set rksl = " +
                vcl::Dialect::RoundDecimal("rksl - (select sum(l.xssl) from SalesList l where l.car_glid = Stock.id "
                                           "and l.car_code = :c and l.car_bs <> '2')") +
                " where " + KeptStockSql() +
                " and id in (select car_glid from SalesList where car_code = :c and car_bs <> '2')",
            {{"c", in.billCode}});
  conn.Exec("update SalesList set sxsl = xssl, car_bs = '2' where car_code = :c", {{"c", in.billCode}});

  // Counted cards sold on the bill are filed with the member.
  if (member) {
    q.SetSQL("select * from V_Xs_Xsd_Pos_Bill_Lscx_Mx1 where car_code = :c and car_bs = '0' and sel_bk = '1' "
             "order by id")
        .Bind("c", in.billCode);
    q.Open();
    int codeId = q.IsEmpty() ? 0 : NextCodeId(conn, "CustomerMember_ServiceList");
    for (; !q.Eof(); q.Next(), ++codeId) {
      vcl::Params p{{"cid", codeId},
                    {"updm", RowCode(codeId)},
                    {"khid", in.memberCode},
                    {"xmid", q.FieldByName("updm_xmid").AsString()},
                    {"code", in.billCode},
                    {"rq", q.FieldByName("rq").AsString().left(10)},
                    {"czcs", Decimal::FromField(q.FieldByName("czcs"))},
                    {"zscs", Decimal::FromField(q.FieldByName("zscs"))},
                    {"zcs", Decimal::FromField(q.FieldByName("zcs"))},
                    {"qx", q.FieldByName("sel_qx").AsString() == "1" ? "1" : "0"},
                    {"yxrq", q.FieldByName("yxrq").AsString()},
                    {"gzr", q.FieldByName("gzr").AsString()},
                    {"gw", q.FieldByName("gw").AsString()},
                    {"bz", q.FieldByName("bzsm").AsString()},
                    {"zs", q.FieldByName("zs").AsString() == "1" ? "1" : "0"},
                    {"dj", Decimal::FromField(q.FieldByName("xsdj"))},
                    {"je", Decimal::FromField(q.FieldByName("xsje"))},
                    {"tmc", q.FieldByName("taocan_mc").AsString()},
                    {"tdm", q.FieldByName("taocan_updm").AsString()}};
      AddStamp(p);
      conn.Exec(QString("insert into CustomerMember_ServiceList (code_id, up_dm, updm_khid, updm_xmid, car_code, rq, "
                        "czcs, zscs, zcs, sycs, yycs, sel_qx, yxrq, gzr, gw, bz, sel_zs, sel_old, xmdj, xmje, "
                        "taocan_mc, taocan_updm, %1) values (:cid, :updm, :khid, :xmid, :code, :rq, :czcs, :zscs, "
                        ":zcs, :zcs, 0, :qx, :yxrq, :gzr, :gw, :bz, :zs, '0', :dj, :je, :tmc, :tdm, %2)")
                    .arg(kStampColumns, kStampValues),
                p);
      ++r.cardsFiled;
    }
  }

  // Counted cards used: each use comes off its card; the guard keeps a card from going below
  // zero should another workstation have taken its uses since the check above.
  q.SetSQL("select id, updm_stockid, xssl from SalesServiceCustomer where car_code = :c and car_bs = '0' and "
           "Del = '0' order by id")
      .Bind("c", in.billCode);
  q.Open();
  for (; !q.Eof(); q.Next()) {
    const Decimal n = Decimal::FromField(q.FieldByName("xssl"));
    const int took = conn.Exec(
        "update CustomerMember_ServiceList set yycs = yycs + :n, sycs = sycs - :n where up_dm = :s and sycs >= :n",
        {{"n", n}, {"s", q.FieldByName("updm_stockid").AsString()}});
    if (took != 1) {
      // Another workstation took the uses since the check: say which line, or at least why.
      if (Refusal r = CheckCountedUses(conn, in.billCode, in.date)) return r;
      return {"[扣减次数卡消费] 次数卡的剩余次数已不足，不能结帐！", "GridEh_xf"};
    }
    ++r.usesBooked;
  }
  conn.Exec("update SalesServiceCustomer set car_bs = '2' where car_code = :c and car_bs = '0' and Del = '0'",
            {{"c", in.billCode}});

  // Stored value: taken off every member row of the card, refused when the balance does not
  // cover the amount at this moment (a top-up made elsewhere while the bill was open counts).
  // The balances the bill records are read under the rows' lock: read before, they missed a
  // payment from the card that another station committed in between.
  if (!in.pay[kStoredValue].IsZero()) {
    const std::optional<Decimal> left =
        member ? khgl::PayFromCard(conn, in.cardNo, in.pay[kStoredValue]) : std::nullopt;
    if (!left) return {"[使用充值卡金额]不能大于[卡余额]，请重新输入", "B_czjk"};
    r.balanceAfter = *left;
  } else if (member) {
    r.balanceAfter = khgl::CardBalance(conn, in.cardNo);
  }
  r.balanceBefore = r.balanceAfter + in.pay[kStoredValue];
  conn.Exec("update Sales set C_scye = :a, C_bcye = :b where car_code = :c",
            {{"a", r.balanceBefore}, {"b", r.balanceAfter}, {"c", in.billCode}});

  // The payment row.
  const int codeId = NextCodeId(conn, "Sales_Bill_History");
  vcl::Params p{{"cid", codeId}, {"updm", RowCode(codeId)}, {"khid", in.memberCode}, {"rq", in.date},
                {"ydh", in.refNo}, {"ywy", Login().CurOperName}, {"code", in.billCode},
                {"fp", Flag(in.invoice)}, {"fpje", in.invoiceAmount}};
  QString payCols, payVals;
  for (int i = 0; i < kPayCount; ++i) {
    payCols += QString(", ") + PayColumns()[i];
    payVals += QString(", :p%1").arg(i);
    p.Set("p" + QString::number(i), in.pay[i]);
  }
  AddStamp(p);
  conn.Exec(QString("insert into Sales_Bill_History (code_id, up_dm, updm_khid, rq, ydh, ywy, car_code, sel_old, "
                    "sel_fp, B_fpje%1, %2) values (:cid, :updm, :khid, :rq, :ydh, :ywy, :code, '0', :fp, :fpje%3, %4)")
                .arg(payCols, kStampColumns, payVals, kStampValues),
            p);
  t.Commit();
  if (out) *out = r;
  return {};
}

// ------------------------------------------------------------------ quick counted-card checkout

QList<CountedCard> CountedCardsOf(vcl::Connection& conn, const QString& kh, const QString& itemCode) {
  vcl::Query q(conn);
  q.SetSQL(QString("select %1 from CustomerMember_ServiceList s join CustomerMember c on c.up_dm = s.updm_khid "
                   "left join ServiceItems i on i.up_dm = s.updm_xmid where s.Del = '0' and c.Del = '0' and "
                   "c.kh = :kh and s.updm_xmid = :item and s.sycs <> 0 order by s.id desc")
               .arg(kCardColumns))
      .Bind("kh", kh)
      .Bind("item", itemCode);
  q.Open();
  QList<CountedCard> cards;
  for (; !q.Eof(); q.Next()) cards << ReadCard(q);
  return cards;
}

QString CardNameSql(vcl::Connection& conn, const QString& alias) {
  const vcl::Dialect& d = conn.dialect();
  const QString a = alias.isEmpty() ? QString() : alias + ".";
  // Counts are whole numbers; SQLite keeps them as REAL, whose text would read "10.0".
  return d.Concat({a + "xmmc", "'/'", d.CastText("cast(" + a + "czcs as integer)"), "'次'",
                   "case when " + a + "taocan_mc <> '' then " + d.Concat({"' ('", a + "taocan_mc", "')'"}) +
                       " else '' end"});
}

std::optional<CountedCard> CountedCardByCode(vcl::Connection& conn, const QString& upDm) {
  if (upDm.isEmpty()) return std::nullopt;
  vcl::Query q(conn);
  q.SetSQL(QString("select %1 from CustomerMember_ServiceList s left join ServiceItems i on i.up_dm = s.updm_xmid "
                   "where s.up_dm = :c and s.Del = '0' order by s.id desc limit 1")
               .arg(kCardColumns))
      .Bind("c", upDm);
  q.Open();
  if (q.IsEmpty()) return std::nullopt;
  return ReadCard(q);
}

Refusal QuickDeduct(vcl::Connection& conn, const QuickDeductInput& in, QuickDeductResult* out) {
  // Everything is read under the locks: the bills' numbering and then the chosen card.
  vcl::Transaction t(conn);
  vcl::LockTableForWrite(conn, "Sales");
  if (!in.cardCode.isEmpty()) LockCountedCard(conn, in.cardCode);
  Member m;
  if (Refusal r = CheckMemberCard(conn, in.cardNo, in.date, &m, false)) return r;
  if (in.cardCode.isEmpty()) return {"【当前减次项目】不能为空！", "kbh"};
  // The checks use the card chosen for the deduction, not the member's newest of the item.
  vcl::Query q(conn);
  q.SetSQL("select updm_khid from CustomerMember_ServiceList where up_dm = :c").Bind("c", in.cardCode);
  q.Open();
  const std::optional<CountedCard> card = CountedCardByCode(conn, in.cardCode);
  const QString itemName = conn.Scalar("select xmmc from ServiceItems where up_dm = :i", {{"i", in.itemCode}}).toString();
  if (!card || card->left.IsZero() || card->itemCode != in.itemCode || q.IsEmpty() ||
      q.Fields(0).AsString() != m.upDm)
    return {"【会员卡号】" + in.cardNo + "的次数项目 [" + itemName + "] 不存在！", "kbh"};
  if (ExpiredBy(card->expiry, in.date)) return {"本次数卡项目已过期，有效日期:" + card->expiry, "kbh"};
  const std::optional<Decimal> uses = PositiveCount(in.usesText);
  if (!uses) return {"[消费次数]必须是大于零的整数,请重新输入！", "zcs", " "};
  const QString tooMany = "[消费次数]不能大于[剩余次数],请重新输入！";
  if (*uses > card->left - PendingElsewhere(conn, card->upDm, QString())) return {tooMany, "zcs", " "};

  const QString code = NextBeautyBillCode(conn, BeautyBillKey(Params().HostId, Params().BillPeriod));
  const int headId = conn.Scalar("select coalesce(max(code_id), 0) from Sales").toInt() + 1;
  vcl::Params p{{"cid", headId},    {"updm", RowCode(headId)}, {"code", code},       {"khid", m.upDm},
                {"rq", in.date},    {"rq2", in.date.left(7)},  {"ydh", in.refNo},    {"bz", in.remark}};
  AddStamp(p);
  conn.Exec(QString("insert into Sales (code_id, up_dm, car_bs, sel_jk, car_code, updm_khid, xsrq, xsrq2, ydh, bz, "
                    "%1) values (:cid, :updm, '2', '1', :code, :khid, :rq, :rq2, :ydh, :bz, %2)")
                .arg(kStampColumns, kStampValues),
            p);
  const int lineId = NextCodeId(conn, "SalesServiceCustomer");
  vcl::Params l{{"cid", lineId},  {"updm", RowCode(lineId)}, {"khid", m.upDm},        {"xmid", in.itemCode},
                {"stock", card->upDm}, {"code", code},       {"rq", in.date},         {"rq2", in.date.left(7)},
                {"gzr", in.handler}, {"bz", in.remark},      {"n", *uses},            {"sc", card->left},
                {"sy", card->left - *uses}};
  AddStamp(l);
  conn.Exec(QString("insert into SalesServiceCustomer (code_id, up_dm, updm_khid, updm_xmid, updm_stockid, car_code, "
                    "car_bs, rq, rq2, gzr, bzsm, xfrq, xssl, scsl, sysl, tc, tcje, car_group, car_group_num, %1) "
                    "values (:cid, :updm, :khid, :xmid, :stock, :code, '2', :rq, :rq2, :gzr, :bz, :rq, :n, :sc, :sy, "
                    "0, 0, '', '0', %2)")
                .arg(kStampColumns, kStampValues),
            l);
  if (conn.Exec("update CustomerMember_ServiceList set yycs = yycs + :n, sycs = sycs - :n where up_dm = :s and "
                "sycs >= :n",
                {{"n", *uses}, {"s", card->upDm}}) != 1)
    return {tooMany, "zcs", " "};
  t.Commit();
  if (out) *out = {code, card->left, *uses};
  return {};
}

// ------------------------------------------------------------------ walk-in conversion

Refusal ConvertWalkIn(vcl::Connection& conn, const QString& billCode, const QString& kh, const QString& plate,
                      Member* member) {
  Member m;
  if (Refusal r = CheckMemberCard(conn, kh, QString(), &m, false)) return r;
  if (plate.trimmed().isEmpty()) return {"【车牌号码】不能为空！", "khmc"};
  // Only a bill still open: one checked out (or dropped) on another workstation since this
  // window loaded it keeps the customer it was paid as.
  if (conn.Exec("update Sales set khmc = :khmc, khmc_jm = :jm, updm_khid = :khid where car_code = :c and "
                "car_bs <> '2'",
                {{"khmc", plate}, {"jm", GetPinyinInitials(plate)}, {"khid", m.upDm}, {"c", billCode}}) != 1)
    return {kWalkInNotConvertedText, "kbh"};
  if (member) *member = m;
  return {};
}

// ------------------------------------------------------------------ consumption entry

Refusal AddPendingUse(vcl::Connection& conn, const PendingUse& u) {
  const std::optional<Decimal> uses = PositiveCount(u.usesText);
  if (!uses) return {"[消费次数]必须是大于零的整数,请重新输入！", "zcs", " "};
  const QString tooMany = "[消费次数]不能大于[剩余次数],请重新输入！";
  if (*uses > u.left) return {tooMany, "zcs", " "};
  vcl::Transaction t(conn);
  // The bill's head before the card, in the order the checkout takes them.
  if (!khgl::LockOpenBill(conn, u.billCode)) return {kLineNotAddedText, "zcs"};
  LockCountedCard(conn, u.cardCode);
  const std::optional<CountedCard> card = CountedCardByCode(conn, u.cardCode);
  if (!card) return {"该次数卡项目不存在！", "zcs"};
  if (ExpiredBy(card->expiry, u.date)) return {"已过期,有效日期:" + card->expiry, "zcs"};
  // The uses left now, less those every open bill holds on the card: held uses never add up
  // to more than the card has, so each bill holding them can check out.
  if (*uses > card->left - PendingElsewhere(conn, u.cardCode, QString())) return {tooMany, "zcs", " "};
  const int codeId = NextCodeId(conn, "SalesServiceCustomer");
  if (conn.Scalar("select 1 from SalesServiceCustomer where Del = '0' and car_bs = '0' and car_code = :c and "
                  "updm_khid = :k and updm_xmid = :x and updm_stockid = :s",
                  {{"c", u.billCode}, {"k", u.memberCode}, {"x", u.itemCode}, {"s", u.cardCode}})
          .isValid())
    return {"该服务项目已存在开单记录，请修改或删除重新录入！", "zcs"};
  vcl::Params p{{"cid", codeId},  {"updm", RowCode(codeId)}, {"khid", u.memberCode}, {"xmid", u.itemCode},
                {"stock", u.cardCode}, {"code", u.billCode}, {"rq", u.date},       {"rq2", u.date.left(7)},
                {"gzr", u.handler}, {"bz", u.remark},      {"n", *uses},         {"sc", u.left},
                {"sy", u.left - *uses}};
  AddStamp(p);
  conn.Exec(QString("insert into SalesServiceCustomer (code_id, up_dm, updm_khid, updm_xmid, updm_stockid, car_code, "
                    "car_bs, rq, rq2, gzr, bzsm, xfrq, xssl, scsl, sysl, tc, tcje, car_group, car_group_num, %1) "
                    "values (:cid, :updm, :khid, :xmid, :stock, :code, '0', :rq, :rq2, :gzr, :bz, :rq, :n, :sc, :sy, "
                    "0, 0, '', '0', %2)")
                .arg(kStampColumns, kStampValues),
            p);
  t.Commit();
  return {};
}

// ------------------------------------------------------------------ service line edit

Refusal SaveServiceLineEdit(vcl::Connection& conn, const ServiceLineEdit& e) {
  if (e.itemName.trimmed().isEmpty()) return {"【服务项目名称】不能为空！", "xmmc"};
  if (e.openCard && e.boughtText.trimmed() == "0") return {"【开卡次数】不能为零！", "czcs"};
  if (!e.openCard && e.quantityText.trimmed() == "0") return {"【数量】不能为零！", "sl"};
  // Counts and prices that are no numbers (an empty count among them) are refused as well.
  const khgl::EntryRefusal bad = khgl::CheckServiceLine(e.itemName, e.openCard, e.quantityText, e.boughtText,
                                                        e.bonusText, e.priceText);
  if (!bad.field.isEmpty()) return {bad.message, bad.field};
  const Decimal price = Decimal::ParseOr0(e.priceText.trimmed());
  const Decimal bought = *khgl::ParseWholeNumber(e.boughtText.trimmed().isEmpty() ? "0" : e.boughtText.trimmed());
  const Decimal bonus = *khgl::ParseWholeNumber(e.bonusText.trimmed().isEmpty() ? "0" : e.bonusText.trimmed());
  const Decimal qty = e.openCard ? bought : Decimal::ParseOr0(e.quantityText.trimmed());
  const Decimal amount = (qty * price).Round(2);
  vcl::Transaction t(conn);
  if (!khgl::LockOpenBillOfLine(conn, "SalesServiceItem", e.id)) return {kLineNotSavedText, "xmmc"};
  conn.Exec("update SalesServiceItem set xssl = :q, xsdj = :dj, xsje = :je, yxsje = :je, sel_qx = :qx, yxrq = :yx, "
            "czcs = :cz, zscs = :zs, zcs = :zc, gzr = :gzr, gw = :gw, bzsm = :bz, sel_bk = :bk, zs = :gift "
            "where id = :id",
            {{"q", qty},
             {"dj", price},
             {"je", amount},
             {"qx", Flag(!e.expiry.isEmpty())},
             {"yx", e.expiry},
             {"cz", bought},
             {"zs", bonus},
             {"zc", bought + bonus},
             {"gzr", e.handler},
             {"gw", e.adviser},
             {"bz", e.remark},
             {"bk", Flag(e.openCard)},
             {"gift", Flag(e.gift)},
             {"id", e.id}});
  t.Commit();
  return {};
}

// ------------------------------------------------------------------ product lines

std::optional<Decimal> PriceAtLevel(vcl::Connection& conn, qlonglong stockId, const QString& level) {
  static const QMap<QString, QString> kColumn = {
      {"", "lsdj"}, {"A", "lsdj1"}, {"B", "lsdj2"}, {"C", "lsdj3"}, {"D", "lsdj4"}};
  if (!kColumn.contains(level)) return std::nullopt;
  const QVariant v = conn.Scalar("select " + kColumn.value(level) + " from Stock where id = :id", {{"id", stockId}});
  if (!v.isValid()) return std::nullopt;
  return Decimal::FromVariant(v);
}

namespace {
// The values the add and the edit of a product line both write.
vcl::Params ProductValues(const ProductLine& l, Decimal qty, Decimal price) {
  const QString now = NowText();
  return {{"cx", l.model},  {"cd", l.origin}, {"zs", Flag(l.gift)},           {"gzr", l.handler},
          {"q", qty},       {"p", price},     {"user", Login().CurUserName}, {"now", now},
          {"today", now.left(10)}};
}

Refusal CheckProductNumbers(const ProductLine& l, Decimal* qty, Decimal* price) {
  const std::optional<Decimal> q = Decimal::Parse(l.quantityText.trimmed().remove(','));
  if (!q || q->IsZero()) return {"数量不能为空！", "xssl"};
  const std::optional<Decimal> p = Decimal::Parse(l.priceText.trimmed().remove(','));
  if (!p) return {"【销售单价】不是有效的数字！", "xsdj"};
  *qty = *q;
  *price = *p;
  return {};
}
}  // namespace

Refusal AddProductLine(vcl::Connection& conn, const ProductLine& l) {
  Decimal qty, price;
  if (Refusal r = CheckProductNumbers(l, &qty, &price)) return r;
  vcl::Params p = ProductValues(l, qty, price);
  p.Set("bill", l.billCode).Set("code", l.code).Set("name", l.name).Set("sid", l.stockId);
  vcl::Transaction t(conn);
  if (!khgl::LockOpenBill(conn, l.billCode)) return {kLineNotAddedText, "xssl"};
  const int added = conn.Exec(
      "insert into SalesList (car_glid, car_code, car_bs, pjbm, pjmc, cx, cd, pjbm_dy, pjmc_dy, cx_dy, cd_dy, "
      "sel_bdz, sel_zdzl, zdzl, zs, gzr, xssl, xsdj, kddj, jhdj, pjmc_jm, ycbm, hhm, pjfl, tycx, dw, hw, ck, "
      "car_name, car_time, oper_name, oper_date, oper_time) "
      "select id, :bill, '1', pjbm, pjmc, cx, cd, :code, :name, :cx, :cd, "
      "case when sel_bdz = '1' then '1' else '0' end, case when sel_zdzl = '1' then '1' else '0' end, zdzl, :zs, "
      ":gzr, :q, :p, :p, jhdj, pjmc_jm, ycbm, hhm, pjfl, tycx, dw, hw, ck, :user, :now, :user, :today, :now "
      "from Stock where id = :sid",
      p);
  if (added != 1) return {"该配件已不在库存中！", "xssl"};
  t.Commit();
  return {};
}

Refusal EditProductLine(vcl::Connection& conn, const ProductLine& l) {
  Decimal qty, price;
  if (Refusal r = CheckProductNumbers(l, &qty, &price)) return r;
  vcl::Params p = ProductValues(l, qty, price);
  p.Set("id", l.lineId);
  vcl::Transaction t(conn);
  if (!khgl::LockOpenBillOfLine(conn, "SalesList", l.lineId)) return {kLineNotSavedText, "xssl"};
  conn.Exec("update SalesList set zs = :zs, cx = :cx, cd = :cd, gzr = :gzr, xssl = :q, xsdj = :p, kddj = :p, "
            "car_name = :user, car_time = :now, oper_name = :user, oper_date = :today, oper_time = :now "
            "where id = :id",
            p);
  t.Commit();
  return {};
}

QString StockSearchSql(const StockCriteria& c, vcl::Params* p) {
  QStringList where{"1 = 1"};
  forms::AddMatch(where, *p, {"pjbm"}, c.code.trimmed(), c.exact, "bm");
  forms::AddMatch(where, *p, {"pjmc", "pjmc_jm"}, c.name.trimmed(), c.exact, "mc");
  forms::AddMatch(where, *p, {"cx", "cx_jm"}, c.model.trimmed(), c.exact, "cx");
  forms::AddMatch(where, *p, {"cd"}, c.origin.trimmed(), c.exact, "cd");
  forms::AddMatch(where, *p, {"ck"}, c.store.trimmed(), c.exact, "ck");
  if (c.inStockOnly) where << "rksl > 0";
  return "select id, pjbm, pjmc, cx, cd, dw, rksl, jhdj, lsdj, lsdj1, lsdj2, lsdj3, lsdj4, pfdj, dbdj, ycdj, wbdj, "
         "hw, ck, tycx, ycbm, hhm, sel_kc, sel_bdz, bz from Stock where " +
         where.join(" and ") + " order by pjmc";
}

// ------------------------------------------------------------------ service-item pickers

QString ServiceItemSearchSql(const QString& name, const QString& number, bool exact, bool noPackages, vcl::Params* p) {
  QStringList where{"Del = '0'"};
  if (noPackages) where << "sel_taocan = '0'";
  forms::AddMatch(where, *p, {"xmmc", "xmmc_jm"}, name.trimmed(), exact, "mc");
  forms::AddMatch(where, *p, {"xmbm"}, number.trimmed(), exact, "bm");
  return "select id, up_dm, xmbm, xmmc, je, sel_taocan from ServiceItems where " + where.join(" and ") +
         " order by xmmc";
}

std::optional<std::pair<QString, QString>> DefaultCountedItem(vcl::Connection& conn) {
  const QString code =
      conn.Scalar("select updm_xmid from ServiceItems_Fix where xh = '1' order by id desc limit 1").toString();
  if (code.isEmpty()) return std::nullopt;
  const QVariant name =
      conn.Scalar("select xmmc from ServiceItems where up_dm = :c order by id desc limit 1", {{"c", code}});
  if (!name.isValid()) return std::nullopt;
  return std::pair{code, name.toString()};
}

bool SetDefaultCountedItem(vcl::Connection& conn, const QString& itemCode) {
  vcl::Transaction t(conn);
  vcl::LockTableForWrite(conn, "ServiceItems_Fix");
  bool stored = true;
  if (conn.Scalar("select count(*) from ServiceItems_Fix").toInt() == 0)
    conn.Exec("insert into ServiceItems_Fix (xh, updm_xmid) values ('1', :x)", {{"x", itemCode}});
  else
    stored = conn.Exec("update ServiceItems_Fix set updm_xmid = :x where xh = '1'", {{"x", itemCode}}) > 0;
  t.Commit();
  return stored;
}

}  // namespace dealer::fw
