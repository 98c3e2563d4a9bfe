// An account set with one member (card 8001, price level B, category VIP at 0.9, stored
// value 500.00, password 123), service items, stock rows and a counted card, for the
// car-beauty tests on both engines.
#pragma once
#include <QTimer>
#include <functional>

#include "dealer/fw/beauty.h"
#include "dealer/fw/forms.h"
#include "dealer/khgl/partners.h"
#include "dealer/forms/kit.h"
#include "dealer/testing/module_fixture.h"

namespace dealer::fw::testing {

// Runs `step` once the window of that form variable is shown; `step` may open further modal
// windows, each awaited the same way.
inline void WhenShown(const QString& form, std::function<void(QWidget*)> step) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, form, step] {
    QWidget* w = forms::FindForm(form);
    if (!w || !w->isVisible() || !w->isActiveWindow()) return;
    timer->stop();
    timer->deleteLater();
    step(w);
  });
  timer->start();
}

class BeautyTest : public dealer::testing::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    MutableParams().HostId = "1";
    MutableParams().cs_dz_sswr = "2";
    MutableParams().cs_jf_je = 10;
    MutableParams().cs_jf_jf = 1;
    MutableLogin().CurOperNo = "01";
    conn().Exec("insert into DataDictionary (lb, mc, sl) values ('外销客户类别', 'VIP', '0.9')");
    conn().Exec("insert into CustomerMember (code_id, up_dm, kh, card_kh, khmc, khlb, khlb_xs, yck, jf, kyjf, mm, lxdh) "
                "values (7, 'Z7', '8001', '0A2B3C4D', '粤A12345', 'VIP', 'B', 500, 100, 100, :mm, '13800000000')",
                {{"mm", khgl::MemberPasswordForStorage("123")}});
    conn().Exec("insert into CustomerMember (code_id, up_dm, kh, khmc, sel_nouse, mm) values (8, 'Z8', '8002', "
                "'粤B0001', '1', :mm)",
                {{"mm", khgl::MemberPasswordForStorage("123")}});
    conn().Exec("insert into CustomerMember (code_id, up_dm, kh, khmc, yxrq) values (9, 'Z9', '8003', '粤C0001', "
                "'2000-01-01')");
    guest_ = conn().Scalar("select GuestId from CustomerMember where up_dm = 'Z7'").toLongLong();
    conn().Exec("insert into RepairCustomer_Mx (glid, cphm) values (:g, '粤A99999'), (:g, '粤A55555')",
                {{"g", guest_}});
    for (const char* sql : {
             "insert into ServiceItems (up_dm, xmbm, xmmc, xmmc_jm, je) values ('S1', 'X01', '精洗', 'JX', 80)",
             "insert into ServiceItems (up_dm, xmbm, xmmc, xmmc_jm, je, sel_bdz) values ('S2', 'X02', '打蜡', 'DL', 20, '1')",
             "insert into ServiceItems (up_dm, xmbm, xmmc, xmmc_jm, je) values ('S3', 'X03', '洗车卡', 'XCK', 30)",
             "insert into ServiceItems (up_dm, xmbm, xmmc, xmmc_jm, je, sel_taocan) values ('P1', 'T01', '美容套餐', "
             "'MRTC', 200, '1')",
             "insert into Stock (pjbm, pjmc, pjmc_jm, dw, rksl, jhdj, lsdj, lsdj2) values ('C01', '车蜡', 'CL', '瓶', 10, "
             "12, 30, 25)",
             "insert into Stock (pjbm, pjmc, pjmc_jm, dw, rksl, jhdj, lsdj, lsdj2, sel_kc) values ('C02', '香水', 'XS', "
             "'瓶', 0, 5, 20, 18, '1')",
             // A counted card: 10 washes with 4 left, filed by an earlier bill.
             "insert into CustomerMember_ServiceList (code_id, up_dm, updm_khid, updm_xmid, car_code, czcs, zcs, sycs, "
             "yycs) values (1, 'Z1', 'Z7', 'S1', 'LS1-OLD', 10, 10, 4, 6)",
         })
      conn().Exec(sql);
    wax_ = conn().Scalar("select id from Stock where pjbm = 'C01'").toLongLong();
    scent_ = conn().Scalar("select id from Stock where pjbm = 'C02'").toLongLong();
  }

  QString One(const QString& sql, const vcl::Params& p = {}) { return conn().Scalar(sql, p).toString(); }
  Decimal Dec(const QString& sql, const vcl::Params& p = {}) { return Decimal::FromVariant(conn().Scalar(sql, p)); }
  int Count(const QString& sql, const vcl::Params& p = {}) { return conn().Scalar(sql, p).toInt(); }

  QString NewMemberBill() {
    return OpenBeautyBill(conn(), {.memberCode = "Z7", .date = "2011-01-05", .plate = "粤A12345"});
  }
  // Shows member Z7's bill `bill` in `form` as the counter opens it.
  static void ShowMemberBill(BillForm& form, const QString& bill) {
    form.BillCode = bill;
    form.MemberCode = "Z7";
    form.CardNo = "8001";
    form.CallerTag = "Form_windows";
    form.Prepare();
    form.show();
  }
  // A walk-in's bill with plate 粤Z1 and one wash of 80 on it.
  QString NewWalkInWash() {
    const QString bill = OpenBeautyBill(conn(), {.memberCode = kWalkInCode, .date = "2011-01-05", .plate = "粤Z1"});
    AddService(bill, "S1", 80, 1);
    return bill;
  }
  // Shows the walk-in's bill `bill` in `form` as the counter opens it.
  static void ShowWalkInBill(BillForm& form, const QString& bill) {
    form.BillCode = bill;
    form.MemberCode = kWalkInCode;
    form.CallerTag = "Form_windows";
    form.khmc->setEditText("粤Z1");
    form.Prepare();
    form.show();
  }
  // A service line as the service entry writes it.
  void AddService(const QString& bill, const char* item, Decimal price, Decimal qty, const char* bdz = "0",
                  bool card = false, Decimal bought = 0, Decimal bonus = 0) {
    conn().Exec("insert into SalesServiceItem (car_code, updm_khid, updm_xmid, rq, xssl, xsdj, xsje, sel_bdz, sel_bk, "
                "czcs, zscs, zcs) values (:c, 'Z7', :i, '2011-01-05', :q, :p, :je, :bdz, :bk, :cz, :zs, :zc)",
                {{"c", bill}, {"i", item}, {"q", card ? bought : qty}, {"p", price}, {"je", price * (card ? bought : qty)},
                 {"bdz", bdz}, {"bk", card ? "1" : "0"}, {"cz", bought}, {"zs", bonus}, {"zc", bought + bonus}});
  }
  // A product line of `qty` wax at 25 and one use of card Z1, as the bill window adds them.
  void AddWaxAndUse(const QString& bill, const char* qty) {
    ASSERT_FALSE(AddProductLine(conn(), {.stockId = wax_, .billCode = bill, .quantityText = qty, .priceText = "25"}));
    ASSERT_FALSE(AddPendingUse(conn(), {.billCode = bill, .memberCode = "Z7", .itemCode = "S1", .cardCode = "Z1",
                                        .date = "2011-01-05", .usesText = "1", .left = 4}));
  }
  CheckoutInput Input(const QString& bill, Decimal due) {
    CheckoutInput in;
    in.billCode = bill;
    in.cardNo = "8001";
    in.memberCode = "Z7";
    in.date = "2011-01-05";
    in.plate = "粤A12345";
    in.rateText = "1";
    in.gross = in.discounted = in.due = due;
    in.pay[kCash] = due;
    in.password = "123";
    in.jfJe = 10;
    in.jfJf = 1;
    return in;
  }
  // The checkout of the walk-in's bill: no card, no password.
  CheckoutInput WalkInInput(const QString& bill, Decimal due) {
    CheckoutInput in = Input(bill, due);
    in.cardNo.clear();
    in.memberCode = kWalkInCode;
    in.password.clear();
    in.plate = "粤Z1";
    return in;
  }
  // Everything a checkout writes, to show that a refused one wrote nothing.
  QString Snapshot() {
    return One("select count(*) from Sales_Bill_History") + "|" + One("select count(*) from CustomerMember_ServiceList") +
           "|" + Dec("select sum(sycs) from CustomerMember_ServiceList").ToPlainString() + "|" +
           Dec("select yck from CustomerMember where up_dm = 'Z7'").ToPlainString() + "|" +
           Dec("select jf from CustomerMember where up_dm = 'Z7'").ToPlainString() + "|" +
           Dec("select sum(rksl) from Stock").ToPlainString() + "|" +
           One("select count(*) from Sales where car_bs = '2'") + "|" +
           One("select count(*) from SalesServiceCustomer where car_bs = '2'");
  }

  qlonglong guest_ = 0, wax_ = 0, scent_ = 0;
};

}  // namespace dealer::fw::testing
