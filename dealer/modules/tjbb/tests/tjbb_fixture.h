// A year's worth of the dealership in miniature, on each engine: sales-side bills (sale,
// return, transfer, an open sale, a beauty bill, an urgent-part sale) with lines, repair
// orders (one open with a material line, one settled, a repair bill), receiving bills
// (receipt, return, transfer, urgent receipt, an open receipt) with lines, and the stock.
#pragma once
#include <QDate>
#include <QDateEdit>
#include <QRegularExpression>
#include <QTest>

#include "dealer/decimal.h"
#include "dealer/testing/form_fixture.h"

namespace dealer::tjbb::testing {

// A period window as the user finds it: shown and opened (FormShow), then its two dates
// picked.
template <class Window>
void ShowOnDates(Window& w, const QDate& from, const QDate& to) {
  w.show();
  w.FormShow();
  w.rq1.date->setDate(from);
  w.rq2.date->setDate(to);
}

// Types `day` into a date picker as a person does: a click into it, Home, the year's
// digits selected with Shift+Right and typed over; each part typed moves on to the next
// (the digits of the picker's own format: a month picker takes the year and the month).
inline void TypeDate(QDateEdit* edit, const QDate& day) {
  QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(8, edit->height() / 2));
  QTest::keyClick(edit, Qt::Key_Home);
  for (int i = 0; i < 4; ++i) QTest::keyClick(edit, Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClicks(edit, day.toString(edit->displayFormat()).remove(QRegularExpression("[^0-9]")));
}

// Presses `key` where the window's focus is, as a person at the keyboard does.
inline void PressKey(QWidget& window, Qt::Key key) {
  QTest::keyClick(window.focusWidget() ? window.focusWidget() : &window, key);
}

class SeededTest : public dealer::testing::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    vcl::Connection& c = Data().Conn;
    // Sales-side heads: a sale, a return, a transfer (completed), a sale still open and a
    // completed beauty bill.
    c.Exec("insert into Sales (car_code, car_bs, xsrq, khmc, khmc_jm, yyy, C_xsje, C_jhje, C_jkje, C_yfje, sel_jk) values "
           "('XS1101', '2', '2011-01-05', '城东汽修厂', 'CDQXC', '张三', 100, 60, 100, 100, '0'), "
           "('XT1101', '2', '2011-01-10', '王先生', 'WXS', '李四', -20, -12, -20, -20, '0'), "
           "('DB1101', '2', '2011-02-01', '分店', 'FD', '张三', 50, 40, 50, 50, '0'), "
           "('XS1102', '1', '2011-01-06', '城东汽修厂', 'CDQXC', '张三', 999, 1, 999, 999, '0'), "
           "('LS1101', '2', '2011-01-07', '赵女士', 'ZNS', '张三', 80, 0, 80, 80, '1'), "
           "('XJ1101', '2', '2011-01-20', '城东汽修厂', 'CDQXC', '张三', 30, 20, 30, 30, '0')");
    auto line = [&c](const char* code, const char* bm, const char* mc, const char* jm, const char* qty,
                     const char* price, const char* cost, const char* dummy) {
      c.Exec("insert into SalesList (car_code, car_bs, pjbm, pjmc, pjmc_jm, xssl, xsdj, kddj, jhdj, sfhsp, oper_name) "
             "values (:c, '2', :b, :m, :jm, :q, :p, :p2, :j, :d, 'admin')",
             {{"c", code}, {"b", bm}, {"m", mc}, {"jm", jm}, {"q", Decimal::ParseOr0(qty)}, {"p", Decimal::ParseOr0(price)},
              {"p2", Decimal::ParseOr0(price)}, {"j", Decimal::ParseOr0(cost)}, {"d", dummy}});
      return c.LastInsertId();
    };
    oilLine = line("XS1101", "JL-1", "机油滤清器", "JYLQQ", "2", "25.5", "12.25", "0");
    line("XS1101", "SC-1", "刹车片", "SCP", "1", "49", "0", "1");
    line("XT1101", "JL-1", "机油滤清器", "JYLQQ", "-1", "20", "12", "0");
    line("DB1101", "SC-1", "刹车片", "SCP", "1", "50", "40", "0");
    line("XS1102", "JL-1", "机油滤清器", "JYLQQ", "1", "999", "1", "0");
    line("LS1101", "XC-1", "洗车液", "XCY", "1", "80", "0", "0");
    c.Exec("update SalesList set oper_name = 'clerk' where id = :id", {{"id", oilLine}});
    // A repair order still being worked on, with one material line.
    c.Exec("insert into Repair (car_code, car_bs, wgrq, khmc, W_clcb) values ('WX1101', '0', '2011-01-08', '王先生', 12)");
    c.Exec("insert into RepairSalesList (car_code, pjbm, pjmc, pjmc_jm, xssl, xsdj, kddj, jhdj, car_kdd) values "
           "('WX1101', 'JL-1', '机油滤清器', 'JYLQQ', 3, 10, 10, 4, '0')");
    repairLine = c.LastInsertId();
    // A settled repair order (amount 500, commission 50, materials 100) and a settled repair
    // bill, which only the receivables count.
    c.Exec("insert into Repair (car_code, car_bs, wgrq, khmc, W_yfje, W_gstc, W_clcb) values "
           "('WX1102', '2', '2011-01-12', '城东汽修厂', 500, 50, 100), ('WJ1101', '2', '2011-01-15', '王先生', 70, 0, 0)");
    // The stock: 15 pieces worth 870.
    c.Exec("insert into Stock (pjbm, pjmc, rksl, jhdj) values ('JL-1', '机油滤清器', 10, 12), ('SC-1', '刹车片', 5, 150)");
    // Receiving side: a receipt, a return and a transfer in (completed) and an open receipt.
    c.Exec("insert into Storage (car_code, car_bs, rkrq, gys, gys_jm, C_pjje, C_yfje) values "
           "('RK1101', '2', '2011-01-03', '东风配件', 'DFPJ', 300, 300), ('RT1101', '2', '2011-01-04', '东风配件', 'DFPJ', -50, -50), "
           "('RD1101', '2', '2011-01-09', '总店', 'ZD', 70, 70), ('RK1102', '0', '2011-01-09', '东风配件', 'DFPJ', 1000, 1000), "
           "('RJ1101', '2', '2011-01-21', '东风配件', 'DFPJ', 40, 40)");
    for (auto [code, qty, cost] : {std::tuple{"RK1101", 10, 30}, std::tuple{"RT1101", -2, 25}, std::tuple{"RD1101", 7, 10},
                                   std::tuple{"RK1102", 100, 10}})
      c.Exec("insert into StorageList (car_code, pjbm, pjmc, pjmc_jm, rksl, jhdj, lsdj) values "
             "(:c, 'JL-1', '机油滤清器', 'JYLQQ', :q, :j, 0)",
             {{"c", code}, {"q", qty}, {"j", cost}});
  }
  // Beauty money: two members (one deleted); payments of two January beauty bills, a
  // top-up's payment row (CZ), a credit collection and a February payment; top-ups (one
  // taken back, one of the deleted member); other income and expense.
  void SeedBeautyMoney() {
    vcl::Connection& c = Data().Conn;
    c.Exec("insert into CustomerMember (up_dm, kh, khmc, Del) values ('Z1', '001', '粤A1', '0'), "
           "('Z2', '002', '粤A2', '1')");
    c.Exec("insert into Sales_Bill_History (updm_khid, rq, car_code, sel_old, B_rmb, B_xyk, B_qdgz, B_czjk, B_yhj, "
           "B_syjf, B_ywjd, B_yh) values "
           "('Z1', '2011-01-07', 'LS1101', '0', 50, 20, 10, 5, 3, 2, 1, 4), "
           "('Z1', '2011-01-08', 'LS1102', '0', 30.25, 0, 0, 0, 0, 0, 0, 0), "
           "('Z1', '2011-01-08', 'CZ1101', '0', 999, 999, 0, 0, 0, 0, 0, 0), "
           "('Z1', '2011-01-09', '', '1', 15, 5, 0, 0, 0, 0, 0, 1), "
           "('Z1', '2011-02-01', 'LS1201', '0', 7, 0, 0, 0, 0, 0, 0, 0)");
    c.Exec("insert into CustomerMember_Money (updm_khid, rq, B_rmb, B_xyk, B_qdgz, sel_old) values "
           "('Z1', '2011-01-10', 100, 50, 25, '0'), ('Z1', '2011-01-10', 80, 0, 0, '1'), "
           "('Z2', '2011-01-10', 60, 0, 0, '0')");
    c.Exec("insert into IncomeExpend (lb, rq, xmmc, zffs, srje, zcje) values "
           "('收入', '2011-01-11', '废品', '现金', 12, 0), ('收入', '2011-01-11', '租金', '信用卡', 8, 0), "
           "('收入', '2011-01-11', '返利', '转账', 500, 0), ('支出', '2011-01-12', '水电', '现金', 0, 50), "
           "('支出', '2011-01-12', '网费', '支票', 0, 70)");
  }
  Decimal Dec(const QString& sql) { return Decimal::FromVariant(Data().Conn.Scalar(sql)); }
  qlonglong oilLine = 0, repairLine = 0;
};

}  // namespace dealer::tjbb::testing
