// An account set on each engine with a vehicle file, a member card and stock, and helpers
// that open repair orders and put lines on them, for the repair order tests.
#pragma once
#include "dealer/cwgl/settlement.h"
#include "dealer/function_unit.h"
#include "dealer/khgl/partners.h"
#include "dealer/modules/testing/ledger_support.h"
#include "dealer/repair/material_lines.h"
#include "dealer/repair/order_form.h"
#include "dealer/repair/repair_order.h"
#include "dealer/testing/form_fixture.h"
#include "dealer/repair/testing/order_stand_in.h"

namespace dealer::repair::testing {

class RepairTest : public dealer::testing::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    MutableParams().cs_qt_dh = "4";  // bill numbers without a period
    MutableParams().BillPeriod = "20110105";
    vcl::Connection& c = conn();
    c.Exec("insert into RepairCustomer (cphm, cphm_jm, cx, khmc, lxr, lxdh, fdjh) values "
           "('京A12345', 'JA12345', '凯美瑞', '城东汽修厂', '李师傅', '13900000001', 'E-1'), "
           "('沪B00001', 'HB00001', '雅阁', '王先生', '王先生', '13900000002', 'E-2')");
    c.Exec("insert into CustomerMember (kh, khmc, lxr, mm, yck, sel_nouse, Del, up_dm) values "
           "('K001', '京A12345', '李师傅', :mm, 500, '0', '0', ''), ('K002', '张三', '张三', :mm, 80, '1', '0', '')",
           {{"mm", khgl::MemberPasswordForStorage("1234")}});
    oil = AddStock("JL-1", "机油滤清器", 10, 12, 25);
    pads = AddStock("SC-1", "刹车片", 5, 150, 300);
    actor = {"admin", "admin", "admin", "2011-01-05 10:00:00", "20110105"};
  }
  vcl::Connection& conn() { return Data().Conn; }
  qlonglong AddStock(const QString& code, const QString& name, int qty, int cost, int price) {
    conn().Exec("insert into Stock (pjbm, pjmc, pjmc_jm, cx, cd, dw, ck, rksl, lsdj, jhdj, sel_kc) values "
                "(:b, :m, :jm, '轿车', '原厂', '个', '总仓库', :q, :p, :c, '')",
                {{"b", code}, {"m", name}, {"jm", GetPinyinInitials(name)}, {"q", qty}, {"p", price}, {"c", cost}});
    return conn().LastInsertId();
  }
  // A new order (reservation row in state "0") for the stand-in.
  StandInOrder Order(const QString& prefix = "WX") {
    StandInOrder o;
    o.prefix = prefix;
    o.code = NewBillCode(conn(), "Repair", prefix);
    return o;
  }
  void Labour(StandInOrder& o, int hours, int price, const QString& splb = "客户结算", bool kdd = false,
              bool zs = false, int billPrice = -1) {
    LabourLine l;
    l.wxxmmc = "保养";
    l.bzgs = hours;
    l.bzgs_dj = price;
    l.bzgs_kddj = billPrice < 0 ? price : billPrice;
    l.nbgs = hours;
    l.nbgs_dj = price / 2;
    l.splb = splb;
    l.kdd = kdd;
    l.zs = zs;
    ASSERT_TRUE(SaveLabourLine(conn(), o, l, "admin", actor.now));
  }
  // A new order with one hour of labour at `price`, held in cash.
  StandInOrder HeldLabourOrder(int price) {
    StandInOrder o = Order();
    Labour(o, 1, price);
    HoldOrder(conn(), o.code, Head(), ReadLineSums(conn(), o.code), {}, "0", actor);
    return o;
  }
  // The held order `code` in the order window `f` as the history list opens it: `caller` is
  // the list's tag for the button used ("Form_wx_wxd_lscx_js" settles, "..._ck" views).
  static void OpenFromHistory(TForm_wx_wxd& f, const QString& code, const QString& caller) {
    f.CallerTag = caller;
    f.LoadedBillState = "1";
    f.car_code->setText(code);
    f.FormShow();
  }
  // A material line of `qty` from stock row `stock` at `price`, issued on 2011-01-05.
  static MaterialLine Line(qlonglong stock, int qty, int price) {
    MaterialLine m;
    m.stockId = stock;
    m.pjmc_dy = "件";
    m.xssl = qty;
    m.xsdj = m.kddj = price;
    m.llrq = "2011-01-05";
    return m;
  }
  void Material(IRepairOrder& o, qlonglong stock, int qty, int price, bool kdd = false, bool zs = false,
                bool approveLater = false) {
    MaterialLine m = Line(stock, qty, price);
    m.kdd = kdd;
    m.zs = zs;
    ASSERT_EQ(SaveMaterialLine(conn(), o, m, approveLater, "admin", actor.now), MaterialSave::Saved);
  }
  // The editor's values for the newest material line of `o`, 5 of the oil filter at 25,
  // changed to 3 on 2011-01-06.
  MaterialEdit OilOf5EditedTo3(const StandInOrder& o) {
    MaterialEdit me;
    me.lineId = Dec("select max(id) from RepairSalesList where car_code = :c", o.code).ToDouble();
    me.stockId = oil;
    me.slipCode = o.slip;
    me.prefix = "WX";
    me.oldQty = 5;
    me.pjmc_dy = "机油滤清器";
    me.xssl = 3;
    me.xsdj = me.kddj = 25;
    me.llrq = "2011-01-06";
    return me;
  }
  OrderHead Head(const QString& plate = "京A12345", const QString& method = "现金") {
    OrderHead h;
    h.cphm = plate;
    h.khmc = "城东汽修厂";
    h.jsfs = method;
    h.settleFlag = method == "挂账" ? "0" : "1";
    h.wgrq = h.wcrq = h.jcrq = h.ywgrq = "2011-01-05";
    return h;
  }
  SettleRequest Request(const StandInOrder& o, const OrderHead& h, Decimal collectedBefore = 0) {
    SettleRequest r;
    r.code = o.code;
    r.prefix = o.prefix;
    r.head = h;
    r.money.settleFlag = h.settleFlag;
    r.money.collectedBefore = collectedBefore;
    r.collectedNow = ComputeTotals(ReadLineSums(conn(), o.code), r.money).W_sfje;
    r.loadedState = Text("select car_bs from Repair where car_code = :c", o.code);  // as a window opens it
    return r;
  }
  // Settles `o` at the counter with `amount` taken from the card K001 (password 1234), after
  // `collectedBefore` was taken before.
  void SettleFromCard(vcl::Connection& c, const StandInOrder& o, Decimal amount, Decimal collectedBefore = 0) {
    SettleRequest r = Request(o, Head("京A12345", "充值卡"), collectedBefore);
    r.collectedNow = amount;
    r.cardNo = "K001";
    r.password = "1234";
    const SettleResult s = SettleOrder(c, r, actor);
    ASSERT_FALSE(s.refused) << s.refused->message.toStdString();
  }
  // Finance's settlement of the repair receivables `codes` (owing `owed` together): `paid`
  // taken from the card `card` (in cash when it is empty), `discount` granted on top.
  cwgl::SettleResult PayInFinance(vcl::Connection& c, const QStringList& codes, Decimal owed, Decimal paid,
                                  Decimal discount = 0, const QString& card = "K001") {
    cwgl::SettleInput in =
        dealer::testing::SettlementInput(cwgl::Ledger::Repair, "城东汽修厂", codes, owed, paid, "2011-01-05", "admin");
    in.Y = discount;
    if (!card.isEmpty()) in.method = "充值卡";
    in.cardNo = card;
    return cwgl::Settle(c, in);
  }
  Decimal Card(const QString& card = "K001") { return Dec("select yck from CustomerMember where kh = :c", card); }
  Decimal Dec(const QString& sql, const QVariant& v = {}) {
    vcl::Params p;
    if (v.isValid()) p.Set("c", v);
    return Decimal::FromVariant(conn().Scalar(sql, p));
  }
  QString Text(const QString& sql, const QVariant& v = {}) {
    vcl::Params p;
    if (v.isValid()) p.Set("c", v);
    return conn().Scalar(sql, p).toString();
  }
  int Rows(const QString& sql, const QVariant& v = {}) { return Dec(sql, v).ToDouble(); }
  Decimal Qty(qlonglong stock) { return Dec("select rksl from Stock where id = :c", stock); }

  qlonglong oil = 0, pads = 0;
  Actor actor;
};

}  // namespace dealer::repair::testing
