#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QApplication>
#include <QTest>
#include <functional>
#include <optional>

#include "dealer/form_registry.h"
#include "dealer/khgl/topup.h"
#include "dealer/repair/order_form.h"
#include "dealer/repair/workshop_forms.h"
#include "repair_fixture.h"
#include "vcl/dialect.h"
#include "vcl/testing/click.h"
#include "vcl/testing/stations.h"

namespace dealer::repair {
namespace {

class WorkshopTest : public testing::RepairTest {
 protected:
  void SetUp() override {
    RepairTest::SetUp();
    conn().Exec("insert into RepairMember (rybm, ryxm, ryxm_jm, rybz, tcbl) values ('01', '张三', 'ZS', '一组', 10), "
                "('02', '李四', 'LS', '二组', 10), ('03', '王五', 'WW', '一组', 5), ('04', '张三', 'ZS', '三组', 20)");
  }
  void TearDown() override {
    SetDispatchPickerRunner({});
    SetRepairPrintTarget({});
    RepairTest::TearDown();
  }
  // A new repair order in the form, with the stand-in writing lines under its number.
  void Open(TForm_wx_wxd& f, const QString& prefix = "WX") {
    f.BillPrefix = prefix;
    f.car_code->setText(NewBillCode(conn(), "Repair", prefix));
    f.FormShow();
    o.code = f.BillCode();
    o.prefix = prefix;
  }
  // A new order with two labour lines (60.00 and 80.00) in the form, and its dispatch window.
  void OpenDispatch(TForm_wx_wxd& f, TForm_wx_wxpg_add& d) {
    Open(f);
    Labour(o, 1, 60);
    Labour(o, 1, 80);
    d.BillCode = f.BillCode();
    d.FormShow();
  }
  // The order `o` of 100.00 held to be paid from the card, with the settlement prompt
  // answered by settling without a slip.
  void HoldCardOrder() {
    conn().Exec("insert into DataDictionary (lb, mc, sl) values ('结算方式', '充值卡', '1')");
    o = Order();
    Labour(o, 1, 100);
    HoldOrder(conn(), o.code, Head("京A12345", "充值卡"), ReadLineSums(conn(), o.code), {}, "0", actor);
    SetOrderDialogRunner([](vcl::Form& d) {
      if (auto* info = dynamic_cast<TForm_wx_wxd_info*>(&d)) {
        info->show();
        QTest::keyClick(info, Qt::Key_F3);  // settle without a slip
      }
    });
  }
  // `o` in `f` as the history list opens it to settle.
  void OpenToSettle(TForm_wx_wxd& f) {
    OpenFromHistory(f, o.code, "Form_wx_wxd_lscx_js");
    ASSERT_EQ(f.jsfs->currentText(), "充值卡");
    ASSERT_EQ(f.W_sfje->text(), "100.00");
  }
  // Shows `f` and settles from card K001 as the clerk does; `beforeSave` runs just before F1.
  static void SettleFromCard(TForm_wx_wxd& f, const std::function<void()>& beforeSave = {}) {
    f.show();
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    // The clerk takes the method again (up and back down the list), which opens the card
    // fields and puts the cursor in the card number.
    f.jsfs->setFocus();
    QTest::keyClick(f.jsfs, Qt::Key_Up);
    QTest::keyClick(f.jsfs, Qt::Key_Down);
    ASSERT_EQ(f.jsfs->currentText(), "充值卡");
    ASSERT_TRUE(f.card_kbh->hasFocus());
    QTest::keyClicks(f.card_kbh, "K001");
    QTest::keyClick(f.card_kbh, Qt::Key_Tab);
    QTest::keyClicks(f.mm, "1234");
    if (beforeSave) beforeSave();
    QTest::keyClick(f.mm, Qt::Key_F1);
  }
  qlonglong LastLabour() { return Dec("select max(id) from RepairItemList").ToDouble(); }
  DispatchStamp Stamp(const QString& slip = "PG-1") { return {slip, "2011-01-05", "admin", actor.now}; }
  // The held order `o` opened from the history list to settle, in cash, and settled from the
  // money panel as the clerk does: Left from 本次收款 to 优惠金额 and Enter back (the box is
  // left once `typed` is typed over it; nothing typed when it is null), then Enter in it and
  // F3 in the prompt. The prompt's payment line, and 本次收款 and 尚欠金额 as they stood.
  struct Settled {
    QString prompt, shown, owed;
  };
  Settled SettleTyped(const char* typed) {
    HoldOrder(conn(), o.code, Head(), ReadLineSums(conn(), o.code), {}, "0", actor);
    Settled out;
    SetOrderDialogRunner([&out](vcl::Form& d) {
      if (auto* info = dynamic_cast<TForm_wx_wxd_info*>(&d)) {
        out.prompt = info->L_2->text();
        info->show();
        QTest::keyClick(info, Qt::Key_F3);
      }
    });
    TForm_wx_wxd f;
    OpenFromHistory(f, o.code, "Form_wx_wxd_lscx_js");
    f.show();
    QApplication::setActiveWindow(&f);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
    f.W_sfje->setFocus();
    if (typed) {
      f.W_sfje->selectAll();
      QTest::keyClicks(f.W_sfje, typed);
      QTest::keyClick(f.W_sfje, Qt::Key_Left);
      EXPECT_EQ(f.focusWidget(), f.W_yhje);
      QTest::keyClick(f.W_yhje, Qt::Key_Return);
      EXPECT_EQ(f.focusWidget(), f.W_sfje);
    }
    out.shown = f.W_sfje->text();
    out.owed = f.W_sqje->text();
    QTest::keyClick(f.W_sfje, Qt::Key_Return);
    SetOrderDialogRunner({});
    return out;
  }
  testing::StandInOrder o;
};

TEST_P(WorkshopTest, DispatchReplacesCommissionRowsAndUndoKeepsTheSlip) {
  o = Order();
  Labour(o, 2, 100);  // internal 2 h at 50: base 100
  const qlonglong line = LastLabour();
  DispatchLine(conn(), line, {"张三", "一组", 10}, Stamp());
  DispatchLine(conn(), line, {"李四", "二组", 20}, Stamp());
  EXPECT_EQ(Rows("select count(*) from RepairItemList_Tcmx where itemid = :c", line), 1);
  EXPECT_EQ(Text("select tc_zxr from RepairItemList_Tcmx where itemid = :c", line), "李四");
  EXPECT_EQ(Dec("select tc_dgtcje from RepairItemList_Tcmx where itemid = :c", line), Decimal(20));
  EXPECT_EQ(Dec("select nbgs_tc from RepairItemList where id = :c", line), Decimal(20));  // derived by the database
  UndoDispatch(conn(), line);
  EXPECT_EQ(Text("select zxr || '|' || wxbz || '|' || pg_code || '|' || car_date from RepairItemList where id = :c", line),
            "||PG-1|2011-01-05");
  EXPECT_EQ(Rows("select count(*) from RepairItemList_Tcmx"), 0);

  Labour(o, 1, 40, "客户结算", /*kdd=*/true);
  DispatchAll(conn(), o.code, {"王五", "一组", 5}, Stamp());
  EXPECT_EQ(Rows("select count(*) from RepairItemList_Tcmx where car_code = :c", o.code), 2);  // the virtual line too
  EXPECT_EQ(Dec("select sum(tc_tcje) from RepairItemList_Tcmx"), Decimal(120));
  UndoDispatchAll(conn(), o.code);
  EXPECT_EQ(Rows("select count(*) from RepairItemList where zxr <> ''"), 0);
}

TEST_P(WorkshopTest, SeveralWorkersShareTheBaseEvenly) {
  o = Order();
  Labour(o, 2, 100);
  const qlonglong line = LastLabour();
  DispatchWorkers(conn(), line, o.code, {"张三", "李四", "王五"}, 100, Stamp());
  EXPECT_EQ(Text("select zxr from RepairItemList where id = :c", line), "张三,李四,王五");
  vcl::Query q(conn());
  q.SetSQL("select tc_zxr, tc_tcbl, tc_tcje, tc_dgtcje from RepairItemList_Tcmx order by id").Open();
  const Decimal share = Decimal::ParseOr0("33.33");
  const std::pair<Decimal, Decimal> expected[] = {
      {10, Decimal::ParseOr0("3.33")}, {10, Decimal::ParseOr0("3.33")}, {5, Decimal::ParseOr0("1.67")}};
  ASSERT_EQ(q.RecordCount(), 3);
  for (int i = 0; i < 3; ++i, q.Next()) {
    EXPECT_EQ(Decimal::FromField(q.FieldByName("tc_tcje")), share);
    EXPECT_EQ(Decimal::FromField(q.FieldByName("tc_tcbl")), expected[i].first);  // 张三: the lowest id
    EXPECT_EQ(Decimal::FromField(q.FieldByName("tc_dgtcje")), expected[i].second);
  }
  DispatchWorkers(conn(), line, o.code, {"无名", "李四"}, 100, Stamp());
  EXPECT_EQ(Dec("select tc_dgtcje from RepairItemList_Tcmx where tc_zxr = '无名'"), Decimal(0));
  EXPECT_EQ(Dec("select tc_tcje from RepairItemList_Tcmx where tc_zxr = '李四'"), Decimal(50));
  DispatchWorkers(conn(), line, o.code, {}, 100, Stamp("PG-2"));
  EXPECT_EQ(Text("select zxr || '|' || pg_code from RepairItemList where id = :c", line), "|PG-2");
  EXPECT_EQ(Rows("select count(*) from RepairItemList_Tcmx"), 0);
  DispatchTeams(conn(), line, {"一组", "二组"}, Stamp());
  EXPECT_EQ(Text("select wxbz from RepairItemList where id = :c", line), "一组,二组");
}

TEST_P(WorkshopTest, TheDispatchFormNumbersOneSlipBatchPerOrder) {
  TForm_wx_wxd f;
  TForm_wx_wxpg_add d;
  OpenDispatch(f, d);
  EXPECT_EQ(d.Query_wxxm.RecordCount(), 2);
  d.ryxm->setText("L");  // the initials of 李四
  ASSERT_EQ(d.Query_wxpg.RecordCount(), 1);
  d.Dispatch();
  const QString slip = f.pg_code();
  EXPECT_FALSE(slip.isEmpty());
  d.DBGridEh_wxxm->SetCurrentSourceRow(1);
  d.Dispatch();
  EXPECT_EQ(Rows("select count(*) from RepairItemList where pg_code = :c and zxr = '李四'", slip), 2);
  EXPECT_EQ(f.Query_xm.FieldByName("zxr").AsString(), "李四");  // the order's grid was read again
  SetDispatchPickerRunner([](TForm_wx_wxpg_select& p) {
    p.show();
    p.search->setText("Z");
    p.Search();
    ASSERT_EQ(p.mobname->count(), 2);
    EXPECT_EQ(p.L_num->text(), "[2]个");
    p.ToggleAll();
    vcl::testing::Click(p.Btn_select);
  });
  d.SeveralWorkers();
  EXPECT_EQ(Rows("select count(*) from RepairItemList_Tcmx where itemid = :c", d.CurrentLine()), 2);
  f.car_newcode();
  EXPECT_TRUE(f.pg_code().isEmpty());
}

// The dispatch window left open while another workstation deletes the labour lines under
// it: each of its steps on a line that is gone says so, writes nothing (no worker, no
// commission row, no slip number drawn) and reads the lines again.
TEST_P(WorkshopTest, ADispatchOfALineDeletedOnAnotherStationIsToldAndWritesNothing) {
  TForm_wx_wxd f;
  TForm_wx_wxpg_add d;
  OpenDispatch(f, d);
  d.show();
  ASSERT_EQ(d.Query_wxxm.RecordCount(), 2);
  QTest::keyClicks(d.ryxm, "L");  // 李四 by the initials
  ASSERT_EQ(d.Query_wxpg.RecordCount(), 1);
  vcl::Connection other;
  other.Open(db_->Params());
  const int slipsBefore = Rows("select count(*) from RepairItemList_Take");
  SetDispatchPickerRunner([](TForm_wx_wxpg_select& p) {
    QTest::mouseClick(p.Btn_all, Qt::LeftButton);
    QTest::mouseClick(p.Btn_select, Qt::LeftButton);
  });
  struct Case {
    int key;
    bool wholeOrder;
    QString message;
  } const cases[] = {
      {Qt::Key_F2, false, "该维修项目已在其他工作站删除，本次未派工！"},
      {Qt::Key_F5, false, "该维修项目已在其他工作站删除，本次未退派！"},
      {Qt::Key_F7, false, "该维修项目已在其他工作站删除，本次未派工！"},
      {Qt::Key_F8, false, "该维修项目已在其他工作站删除，本次未派工！"},
      {Qt::Key_F3, true, "该维修单的维修项目已在其他工作站删除，本次未派工！"},
      {Qt::Key_F6, true, "该维修单的维修项目已在其他工作站删除，本次未退派！"},
  };
  for (const Case& k : cases) {
    if (d.Query_wxxm.IsEmpty()) {  // lines again for the next case
      Labour(o, 1, 60);
      d.wxxm_fresh();
    }
    ASSERT_FALSE(d.Query_wxxm.IsEmpty());
    const qlonglong line = d.CurrentLine();
    if (k.wholeOrder)
      other.Exec("delete from RepairItemList where car_code = :c", {{"c", o.code}});
    else
      DeleteLabourLine(other, line);
    vcl::ScopedMessageAnswers answers;
    d.DBGridEh_wxxm->setFocus();
    QTest::keyClick(d.DBGridEh_wxxm, Qt::Key(k.key));
    EXPECT_EQ(answers.Texts(), QStringList{k.message}) << k.key;
    EXPECT_EQ(d.Query_wxxm.RecordCount(), Rows("select count(*) from RepairItemList where car_code = :c", o.code))
        << k.key;  // read again
    EXPECT_EQ(Rows("select count(*) from RepairItemList_Tcmx"), 0) << k.key;
    EXPECT_EQ(Rows("select count(*) from RepairItemList where zxr <> '' or wxbz <> '' or pg_code <> ''"), 0) << k.key;
  }
  EXPECT_TRUE(f.pg_code().isEmpty());
  EXPECT_EQ(Rows("select count(*) from RepairItemList_Take"), slipsBefore);
}

// A line dispatched to several workers on one workstation while another deletes it: the
// line goes with every commission row it had, whichever comes first.
TEST_P(WorkshopTest, ALineDispatchedWhileDeletedLeavesNoCommissionBehind) {
  o = Order();
  for (int round = 0; round < 6; ++round) {
    Labour(o, 2, 100);
    const qlonglong line = LastLabour();
    bool dispatched = false;
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
      if (s == 0)
        dispatched = DispatchWorkers(own, line, o.code, {"张三", "李四"}, 100, Stamp());
      else
        DeleteLabourLine(own, line);
    });
    ASSERT_EQ(failures, (std::vector<std::string>{"", ""})) << "round " << round;
    EXPECT_EQ(Rows("select count(*) from RepairItemList where id = :c", line), 0) << "round " << round;
    EXPECT_EQ(Rows("select count(*) from RepairItemList_Tcmx"), 0) << "round " << round << (dispatched ? " after" : " before");
  }
}

TEST_P(WorkshopTest, TheCheckListInsertsOnceAndMarksAReopenedOrder) {
  TForm_wx_wxd f;
  Open(f);
  TForm_wx_wxd_scfj s, early;  // two check-lists that both read the order without a list
  for (TForm_wx_wxd_scfj* l : {&s, &early}) {
    l->BillCode = f.BillCode();
    l->FormShow();
  }
  EXPECT_FALSE(s.RowId());
  s.show();
  s.E[0]->setFocus();
  QTest::keyClick(s.E[0], Qt::Key_Up);  // nothing above the first
  QTest::keyClick(s.E[0], Qt::Key_A);   // typed text is no mark
  EXPECT_TRUE(s.E[0]->text().isEmpty());
  QTest::keyClick(s.E[0], Qt::Key_Left);
  QTest::keyClick(s.E[0], Qt::Key_Return);
  QTest::keyClick(s.E[1], Qt::Key_Down);
  QTest::keyClick(s.E[1], Qt::Key_Return);
  QTest::keyClick(s.E[2], Qt::Key_PageDown);
  EXPECT_EQ(s.E[0]->text() + s.E[1]->text() + s.E[2]->text(), "√×○");
  QTest::keyClick(s.E[2], Qt::Key_F1);
  EXPECT_FALSE(s.isVisible());
  EXPECT_EQ(f.marks[0]->text(), "√");
  EXPECT_EQ(f.RzPageControl_wxxm->currentIndex(), 1);
  // The second saves into the list the first added, with F1.
  early.show();
  early.E[1]->setFocus();
  QTest::keyClick(early.E[1], Qt::Key_Down);
  QTest::keyClick(early.E[1], Qt::Key_Return);
  QTest::keyClick(early.E[2], Qt::Key_Left);
  QTest::keyClick(early.E[2], Qt::Key_F1);
  EXPECT_FALSE(early.isVisible());
  EXPECT_EQ(Rows("select count(*) from RepairAccesory where car_code = :c", f.BillCode()), 1);
  EXPECT_EQ(Text("select E_1 || '|' || E_2 || '|' || E_3 from RepairAccesory where car_code = :c", f.BillCode()),
            "|×|√");
  // Cleared with F2 and left with Esc, the list keeps its marks; cleared and saved with F1,
  // the same row takes the empty marks.
  for (const bool save : {false, true}) {
    TForm_wx_wxd_scfj again;
    again.BillCode = f.BillCode();
    again.FormShow();
    again.show();
    QTest::keyClick(again.E[0], Qt::Key_F2);
    EXPECT_EQ(again.E[1]->text(), "");
    QTest::keyClick(again.E[0], save ? Qt::Key_F1 : Qt::Key_Escape);
    EXPECT_FALSE(again.isVisible());
    EXPECT_EQ(Text("select E_2 from RepairAccesory where car_code = :c", f.BillCode()), save ? "" : "×");
  }
  EXPECT_EQ(Rows("select count(*) from RepairAccesory where car_code = :c", f.BillCode()), 1);
  EXPECT_EQ(Text("select E_1 from RepairAccesory where car_code = :c", f.BillCode()), "");

  // A settled order opened again from the history: the change marks the row and the order.
  const QString code = f.BillCode();
  conn().Exec("update Repair set car_bs = '2', cphm = '京A12345' where car_code = :c", {{"c", code}});
  TForm_wx_wxd g;
  g.CallerTag = "Form_wx_wxd_lscx";
  g.LoadedBillState = "2";
  g.car_code->setText(code);
  g.FormShow();
  TForm_wx_wxd_scfj third;
  third.BillCode = code;
  third.FormShow();
  third.show();
  QTest::keyClick(third.E[0], Qt::Key_F1);
  EXPECT_FALSE(third.isVisible());
  EXPECT_EQ(Text("select edit_bs from RepairAccesory where car_code = :c", code), "！");
  EXPECT_EQ(Text("select car_bs from Repair where car_code = :c", code), "3");
}

TEST_P(WorkshopTest, SlipsPrintTheirBatches) {
  QTemporaryDir out;
  SetRepairPrintTarget([&](const QString& tpl) { return out.filePath(tpl + ".pdf"); });
  o = Order();
  Material(o, oil, 1, 25);
  Material(o, pads, 1, 300);
  {
    TForm_wx_wxd_slip s(TForm_wx_wxd_slip::Kind::Issue);
    s.BillCode = o.code;
    s.FormShow();
    EXPECT_TRUE(s.Query_list.IsEmpty());  // not held yet
    EXPECT_EQ(s.Print(TForm_wx_wxd_slip::Batch::All), -1);
  }
  HoldOrder(conn(), o.code, Head(), ReadLineSums(conn(), o.code), {}, "0", actor);
  o.slip.clear();  // a new batch
  Material(o, oil, 2, 25);
  conn().Exec("update RepairSalesList set car_bs = '1' where car_code = :c", {{"c", o.code}});
  Material(o, oil, -1, 25);  // a return
  conn().Exec("update RepairSalesList set car_bs = '1' where car_code = :c", {{"c", o.code}});
  TForm_wx_wxd_slip issue(TForm_wx_wxd_slip::Kind::Issue);
  issue.BillCode = o.code;
  issue.FormShow();
  EXPECT_EQ(issue.Query_list.RecordCount(), 3);
  issue.GridEh_pjmx->SetCurrentSourceRow(0);  // the newest: the second batch
  EXPECT_EQ(issue.Print(TForm_wx_wxd_slip::Batch::One), 1);
  EXPECT_EQ(issue.Print(TForm_wx_wxd_slip::Batch::All), 3);
  EXPECT_EQ(issue.Print(TForm_wx_wxd_slip::Batch::Line), -1);
  TForm_wx_wxd_slip ret(TForm_wx_wxd_slip::Kind::Return);
  ret.BillCode = o.code;
  ret.FormShow();
  EXPECT_EQ(ret.Query_list.RecordCount(), 1);
  EXPECT_TRUE(QFile::exists(out.filePath("wx_lld.fr3.pdf")));

  Labour(o, 1, 60);
  Labour(o, 1, 40, "客户结算", /*kdd=*/true);
  DispatchAll(conn(), o.code, {"张三", "一组", 10}, Stamp());
  TForm_wx_wxd_slip pg(TForm_wx_wxd_slip::Kind::Dispatch);
  pg.BillCode = o.code;
  pg.FormShow();
  pg.GridEh_pjmx->SetCurrentSourceRow(1);  // the virtual line
  EXPECT_EQ(pg.Print(TForm_wx_wxd_slip::Batch::One), 1);
  EXPECT_EQ(pg.Print(TForm_wx_wxd_slip::Batch::All), 1);
  EXPECT_EQ(pg.Print(TForm_wx_wxd_slip::Batch::Line), 1);
  EXPECT_TRUE(QFile::exists(out.filePath("wx_pgd.fr3.pdf")));
}

TEST_P(WorkshopTest, RemarksAreTenRows) {
  TForm_sjwh_jbxx_wx_bzxx f;
  f.FormShow();
  vcl::ScopedMessageAnswers answers;
  f.bz[2]->setText("保修三个月");
  f.Save();
  f.Save();
  EXPECT_EQ(Rows("select count(*) from RepairPrintMemo"), 10);
  EXPECT_EQ(Text("select bz from RepairPrintMemo where xh = '3'"), "保修三个月");
  EXPECT_EQ(answers.Texts().first(), "数据已保存！");
  TForm_sjwh_jbxx_wx_bzxx g;
  g.FormShow();
  EXPECT_EQ(g.bz[2]->text(), "保修三个月");
}

// ---------------------------------------------------------------- the order form

TEST_P(WorkshopTest, ViewModesAndEstimatesLockWhatTheyMust) {
  RegisterForm("TForm_wx_wxd_lscx", [](const OpenRequest&) {});  // the estimate transfer, as if built
  TForm_wx_wxd wx;
  Open(wx);
  EXPECT_TRUE(wx.SB_gjzr->isEnabled());
  TForm_wx_wxd wgj;
  Open(wgj, "WGJ");
  EXPECT_FALSE(wgj.SB_gjzr->isEnabled());
  wgj.car_newcode();
  EXPECT_FALSE(wgj.SB_gjzr->isEnabled());
  UnregisterForm("TForm_wx_wxd_lscx");

  o = HeldLabourOrder(100);
  TForm_wx_wxd view;
  OpenFromHistory(view, o.code, "Form_wx_wxd_lscx_ck");
  EXPECT_EQ(view.cphm->text(), "京A12345");
  EXPECT_EQ(view.W_yfje->text(), "100.00");
  for (QWidget* w : std::initializer_list<QWidget*>{view.SB_js, view.SB_js2, view.SB_zc, view.SB_xz, view.SPB_sc,
                                                     view.W_gsyh_zk, view.SB_2})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  EXPECT_TRUE(view.SB_jcd->isEnabled());  // the check-in slip still prints
  EXPECT_FALSE(view.Settle());
}

TEST_P(WorkshopTest, HoldRefusesUnknownPlatesAndBadCardsAndClosingFollowsTheRules) {
  vcl::ScopedMessageAnswers answers;
  TForm_wx_wxd f;
  Open(f);
  f.cphm->setText("粤Z99999");
  EXPECT_FALSE(f.Hold());
  f.cphm->setText("京A12345");
  f.W_gsyh_zk->setText("8");
  f.card_dzkh->setText("K002");  // a disabled card
  EXPECT_FALSE(f.Hold());
  EXPECT_EQ(f.W_gsyh_zk->text(), "0");
  EXPECT_EQ(answers.Texts(), (QStringList{"该车牌号码不存在！", "【打折卡号】K002已停用或禁用，请重新输入！"}));
  EXPECT_EQ(Text("select car_bs from Repair where car_code = :c", f.BillCode()), "0");
  // Letters do not go into a money box.
  f.W_wjfy->clear();
  QTest::keyClicks(f.W_wjfy, "1x2");
  EXPECT_EQ(f.W_wjfy->text(), "12");
  EXPECT_EQ(f.W_yfje->text(), "12.00");

  // Closing with a plate and answering 取消 keeps the form and writes nothing.
  answers.Push(vcl::MsgResult::Cancel);
  f.show();
  EXPECT_FALSE(f.close());
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(Text("select car_bs from Repair where car_code = :c", f.BillCode()), "0");
  // Without a plate and lines the reservation goes without a question.
  f.cphm->clear();
  answers.Clear();
  const QString code = f.BillCode();
  EXPECT_TRUE(f.close());
  EXPECT_TRUE(answers.Texts().isEmpty()) << answers.Texts().join("|").toStdString();
  EXPECT_EQ(Rows("select count(*) from Repair where car_code = :c", code), 0);
}

TEST_P(WorkshopTest, ALoadedSettledOrderSettlesAgainWithOnlyTheNewMoney) {
  vcl::ScopedMessageAnswers answers;
  o = Order();
  Labour(o, 1, 100);
  SettleOrder(conn(), Request(o, Head()), actor);
  TForm_wx_wxd f;
  f.CallerTag = "Form_wx_wxd_lscx_js";
  f.LoadedBillState = "2";
  f.car_code->setText(o.code);
  f.FormShow();
  EXPECT_EQ(f.W_ysje->text(), "100.00");
  conn().Exec("update RepairItemList set bzgs = 1.2 where car_code = :c", {{"c", o.code}});
  f.wxxm_fresh();
  EXPECT_EQ(f.W_sfje->text(), "20.00");
  SetOrderDialogRunner([](vcl::Form& d) {
    if (auto* info = dynamic_cast<TForm_wx_wxd_info*>(&d)) {
      info->SettleAnd(3);
      info->SettleAnd(3);  // a second press settles nothing more
    }
  });
  EXPECT_TRUE(f.Settle());
  SetOrderDialogRunner({});
  EXPECT_EQ(Dec("select W_sfje from Repair where car_code = :c", o.code), Decimal(120));
  EXPECT_EQ(Rows("select count(*) from Repair_M_History where car_code = :c", o.code), 2);
}

// Money is taken to the fen. A payment typed 5.555 was booked as typed: three decimals in the
// order and its settlement, the order left owing 194.445. Now a typed payment is taken to the
// fen (half away from zero), shown so once the box is left, and booked so.
TEST_P(WorkshopTest, APaymentTypedBeyondTheFenIsTakenToTheFen) {
  for (const auto& c : dealer::testing::kMoneyTypedBeyondTheFen) {  // shown once left and on the prompt
    SCOPED_TRACE(c.typed);
    o = Order();
    Labour(o, 1, 200);
    const Settled s = SettleTyped(c.typed);
    EXPECT_EQ(s.shown, c.shown);
    EXPECT_EQ(s.owed, (200 - c.taken).ToString(2));
    EXPECT_EQ(s.prompt, QString("本次收款：￥") + c.shown);
    EXPECT_EQ(Text("select car_bs from Repair where car_code = :c", o.code), "2");
    EXPECT_EQ(Dec("select W_sfje from Repair where car_code = :c", o.code), c.taken);
    EXPECT_EQ(Dec("select W_sqje from Repair where car_code = :c", o.code), 200 - c.taken);
    EXPECT_EQ(Dec("select sum(C_bcjk_hj) from Repair_M_History where car_code = :c", o.code), c.taken);
    EXPECT_EQ(Dec("select sum(je) from Repair_M_History_Mx where car_code = :c", o.code), c.taken);
  }
}

// A receivable of lines carries sub-fen amounts (4 hours at 2.333 = 9.332, shown 9.33): the
// payment as put in, or typed as the amount shown, takes it exactly and leaves nothing owed;
// another amount typed is taken to the fen.
TEST_P(WorkshopTest, AReceivableOfSubFenAmountsPaidAsShownIsSettledExactly) {
  for (const auto& c : dealer::testing::kPaymentsOfASubFenDue) {
    SCOPED_TRACE(c.typed ? c.typed : "as put in");
    o = Order();
    LabourLine l;
    l.wxxmmc = "保养";
    l.bzgs = l.nbgs = 4;
    l.bzgs_dj = l.bzgs_kddj = 2.333_d;
    l.splb = "客户结算";
    ASSERT_TRUE(SaveLabourLine(conn(), o, l, "admin", actor.now));
    const Settled s = SettleTyped(c.typed);
    EXPECT_EQ(s.shown, c.shown);
    EXPECT_EQ(s.owed, (9.332_d - c.taken).ToString(2));
    EXPECT_EQ(Text("select car_bs from Repair where car_code = :c", o.code), "2");
    EXPECT_EQ(Dec("select W_yfje from Repair where car_code = :c", o.code), 9.332_d);
    EXPECT_EQ(Dec("select W_sfje from Repair where car_code = :c", o.code), c.taken);
    EXPECT_EQ(Dec("select W_sqje from Repair where car_code = :c", o.code), 9.332_d - c.taken);
    EXPECT_EQ(Dec("select sum(C_bcjk_hj) from Repair_M_History where car_code = :c", o.code), c.taken);
  }
}

// Two windows opened the same held order of 100.00 to be paid from the card (500.00). The
// first settles it; the second, still showing it unsettled, is told to open it again, and
// neither the card nor finance sees a second payment.
TEST_P(WorkshopTest, ASecondWindowStillShowingTheOrderUnsettledSettlesNothing) {
  vcl::ScopedMessageAnswers answers;
  HoldCardOrder();
  TForm_wx_wxd first, second;
  for (TForm_wx_wxd* f : {&first, &second}) ASSERT_NO_FATAL_FAILURE(OpenToSettle(*f));
  ASSERT_NO_FATAL_FAILURE(SettleFromCard(first));
  EXPECT_FALSE(first.isVisible());  // settled: the form closed
  EXPECT_EQ(Dec("select yck from CustomerMember where kh = 'K001'"), Decimal(400));
  answers.Clear();
  ASSERT_NO_FATAL_FAILURE(SettleFromCard(second));
  EXPECT_EQ(answers.Texts(),
            QStringList{"单号：[" + o.code + "]已在其他工作站结算或修改，本次未记录任何款项，请重新打开该单据！"});
  EXPECT_TRUE(second.isVisible());
  EXPECT_TRUE(second.W_sfje->hasFocus());
  EXPECT_EQ(Dec("select yck from CustomerMember where kh = 'K001'"), Decimal(400));
  EXPECT_EQ(Rows("select count(*) from Repair_M_History where car_code = :c", o.code), 1);
  EXPECT_EQ(Dec("select W_sfje from Repair where car_code = :c", o.code), Decimal(100));
  EXPECT_EQ(Text("select card_scye || '/' || card_bcye from Repair where car_code = :c", o.code), "500/400");
  SetOrderDialogRunner({});
}

// The held order of 100.00 is settled from card K001 (500.00) while another station's payment
// of 150.00 from the card holds the member's row. The settlement waits for it, takes its 100.00
// off what is left, and the order records the balances around its own payment (350.00 and
// 250.00), not the balance read before the other payment was committed.
TEST_P(WorkshopTest, AnOrderSettledFromTheCardWhileAnotherPaymentIsUnderWayRecordsTheBalancesItLeft) {
  vcl::ScopedMessageAnswers answers;
  HoldCardOrder();
  TForm_wx_wxd f;
  ASSERT_NO_FATAL_FAILURE(OpenToSettle(f));
  std::optional<vcl::testing::WriteUnderWay> elsewhere;
  ASSERT_NO_FATAL_FAILURE(SettleFromCard(f, [&] {
    elsewhere.emplace(*db_, GetParam(), [](vcl::Connection& own) {
      own.Exec("update CustomerMember set yck = " + vcl::Dialect::RoundDecimal("yck - :a") + " where kh = 'K001'",
               {{"a", Decimal(150)}});
    });
  }));
  EXPECT_EQ(elsewhere->Finish(), "");
  SetOrderDialogRunner({});
  EXPECT_FALSE(f.isVisible()) << answers.Texts().join("\n").toStdString();  // settled: the form closed
  EXPECT_EQ(Card(), Decimal(250));
  EXPECT_EQ(Dec("select card_scye from Repair where car_code = :c", o.code), Decimal(350));
  EXPECT_EQ(Dec("select card_bcye from Repair where car_code = :c", o.code), Decimal(250));
}

// Card K001 was given to a second member row too. A top-up and finance's settlement charge
// every row of the card; the order window's settlement charged the newest row only, so the
// rows' balances drifted apart. Every row keeps the one balance, also when two stations
// settle from the card at once.
TEST_P(WorkshopTest, ACardOnTwoMemberRowsKeepsOneBalanceOnBothThroughSettlements) {
  vcl::ScopedMessageAnswers answers;
  // The schema keeps card numbers unique; a set carried over with a number on two rows
  // is staged by dropping that rule.
  conn().Exec("drop index ux_customermember_kh");
  conn().Exec("update CustomerMember set up_dm = 'M1' where kh = 'K001'");
  conn().Exec("insert into CustomerMember (kh, khmc, lxr, mm, yck, sel_nouse, Del, up_dm) values "
              "('K001', '京A12345', '李师傅', :mm, 500, '0', '0', 'M2')",
              {{"mm", khgl::MemberPasswordForStorage("1234")}});
  // The lowest and the highest balance of the card's rows.
  auto balances = [&] {
    return std::pair{Dec("select min(yck) from CustomerMember where kh = 'K001'"),
                     Dec("select max(yck) from CustomerMember where kh = 'K001'")};
  };
  auto same = [](Decimal d) { return std::pair{d, d}; };
  khgl::TopUpInput topUp;
  topUp.memberCode = "M2";
  topUp.cardNo = "K001";
  topUp.date = "2011-01-05";
  topUp.paid = topUp.cash = 0.05_d;
  khgl::SaveTopUp(conn(), topUp);
  ASSERT_EQ(balances(), same(500.05_d));
  HoldCardOrder();
  {
    TForm_wx_wxd f;
    ASSERT_NO_FATAL_FAILURE(OpenToSettle(f));
    ASSERT_NO_FATAL_FAILURE(SettleFromCard(f));
    EXPECT_FALSE(f.isVisible()) << answers.Texts().join("\n").toStdString();
  }
  SetOrderDialogRunner({});
  EXPECT_EQ(balances(), same(400.05_d));
  EXPECT_EQ(Text("select card_scye || '/' || card_bcye from Repair where car_code = :c", o.code), "500.05/400.05");

  testing::StandInOrder orders[2] = {Order(), Order()};
  SettleRequest requests[2];
  for (int i = 0; i < 2; ++i) {
    Labour(orders[i], 1, 150);
    requests[i] = Request(orders[i], Head("京A12345", "充值卡"));
    requests[i].cardNo = "K001";
    requests[i].password = "1234";
  }
  const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
    if (const SettleResult done = SettleOrder(own, requests[s], actor); done.refused)
      throw std::runtime_error(done.refused->message.toStdString());
  });
  EXPECT_EQ(failures, std::vector<std::string>(2));
  EXPECT_EQ(balances(), same(100.05_d));
}

TEST_P(WorkshopTest, DiscountCardsAndAnUnknownPlateAsTheCounterMeetsThem) {
  vcl::ScopedMessageAnswers answers;
  conn().Exec("update CustomerMember set khlb = 'A' where kh = 'K001'");
  conn().Exec("insert into DataDictionary (lb, mc, sl, C_1, C_2) values ('外销客户类别', 'A', '0.8', '0', '1')");
  TForm_wx_wxd f;
  Open(f);
  Labour(o, 1, 100);
  Material(o, oil, 2, 50);
  f.wxxm_fresh();
  f.wxll_fresh();
  f.card_dzkh->setText("K001");
  EXPECT_TRUE(f.DiscountCardEntered());
  EXPECT_EQ(f.W_gsyh_zk->text(), "8.00");  // labour only: the category excludes materials
  EXPECT_EQ(f.W_clyh_zk->text(), "0");
  EXPECT_EQ(f.W_yfje->text(), "180.00");
  f.card_dzkh->setText("K404");
  EXPECT_FALSE(f.DiscountCardEntered());
  EXPECT_EQ(f.W_gsyh_zk->text(), "0");
  EXPECT_EQ(f.W_yfje->text(), "200.00");
  EXPECT_EQ(answers.Texts().last(), "打折卡号不存在，请重新输入！");
  f.card_dzkh->clear();
  EXPECT_TRUE(f.DiscountCardEntered());  // passing through an empty field changes nothing

  // Leaving an unknown plate: cancel returns, no and yes leaves the order voided.
  f.cphm->setText("粤Z99999");
  answers.Push(vcl::MsgResult::Cancel);
  f.LeavePlate();
  EXPECT_EQ(answers.Texts().last(), "该车牌号码不存在，确认要新增？\n\n\n是--新增  否--退出  取消--返回\n");
  EXPECT_EQ(Rows("select count(*) from Repair where car_code = :c", f.BillCode()), 1);
  const auto asked = answers.Texts().size();
  f.LeavePlate();  // unchanged: asked already
  EXPECT_EQ(answers.Texts().size(), asked);
  f.cphm->setText("粤Z99998");
  answers.Push(vcl::MsgResult::No);
  answers.Push(vcl::MsgResult::Yes);
  const QString code = f.BillCode();
  f.LeavePlate();
  EXPECT_EQ(answers.Texts().last(), "您确定要退出该维修单吗？");
  EXPECT_EQ(Rows("select count(*) from Repair where car_code = :c", code), 0);
  EXPECT_EQ(Qty(oil), Decimal(10));
}

TEST_P(WorkshopTest, AnOldSettledBillTakenIntoTheFormIsMarkedByLineChanges) {
  RegisterForm("TForm_wx_wxd_xgjd", [](const OpenRequest&) {});  // the old-bill picker, as if built
  o = Order();
  Labour(o, 1, 100);
  SettleOrder(conn(), Request(o, Head()), actor);
  const QString old = o.code;
  TForm_wx_wxd f;
  f.show();
  Open(f);
  const QString fresh = f.BillCode();
  f.TakeOldBill(old);
  EXPECT_EQ(Rows("select count(*) from Repair where car_code = :c", fresh), 0);  // the reservation went
  EXPECT_EQ(f.SB_2->text(), "取消");
  EXPECT_TRUE(f.SB_2->isEnabled());
  EXPECT_EQ(f.kbh->text(), "K001");
  EXPECT_EQ(f.car_edit_fresh(), "！");  // a new line of a settled bill carries the mark
  EXPECT_EQ(Text("select car_bs from Repair where car_code = :c", old), "3");
  vcl::ScopedMessageAnswers answers;
  EXPECT_TRUE(f.Hold());
  EXPECT_EQ(Rows("select count(*) from RepairItemList where car_code = :c and car_bs = '3'", old), 1);
  EXPECT_EQ(f.SB_2->text(), "旧单");  // held: the bill stays, 旧单 again
  f.TakeOldBill(old);
  vcl::testing::Click(f.SB_2);  // 取消: a new number, the old bill as it was written
  EXPECT_EQ(f.SB_2->text(), "旧单");
  EXPECT_EQ(Text("select car_bs from Repair where car_code = :c", old), "3");
  EXPECT_NE(f.BillCode(), old);
  EXPECT_EQ(f.car_edit_fresh(), "");
  UnregisterForm("TForm_wx_wxd_xgjd");
}

TEST_P(WorkshopTest, EnterAndLeftArrowFollowTheHeadOrder) {
  vcl::ScopedMessageAnswers answers;
  TForm_wx_wxd f;
  Open(f);
  f.show();
  f.activateWindow();
  f.cy->setFocus();
  QTest::keyClick(f.cy, Qt::Key_Return);
  EXPECT_EQ(f.focusWidget(), f.xslc);
  QTest::keyClick(f.xslc, Qt::Key_Left);
  EXPECT_EQ(f.focusWidget(), f.cy);
  f.jcr->setFocus();
  QTest::keyClick(f.focusWidget(), Qt::Key_Return);
  EXPECT_TRUE(f.wxfl->isAncestorOf(f.focusWidget()) || f.focusWidget() == f.wxfl);
  f.W_yhje->setFocus();
  QTest::keyClick(f.W_yhje, Qt::Key_Return);
  EXPECT_EQ(f.focusWidget(), f.W_sfje);
  f.cphm->setText("京A12345");
  answers.Push(vcl::MsgResult::No);  // no lines yet: 否 holds it all the same
  EXPECT_TRUE(f.close());  // held on the way out
  EXPECT_EQ(Text("select car_bs from Repair where car_code = :c", f.BillCode()), "1");
}

INSTANTIATE_TEST_SUITE_P(Engines, WorkshopTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::repair
