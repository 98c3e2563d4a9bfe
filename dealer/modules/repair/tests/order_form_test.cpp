// The repair order window as a clerk uses it: mouse clicks and key presses through the
// shown window, which move the focus as a person's do, on both engines.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "dealer/form_registry.h"
#include "dealer/repair/forms.h"
#include "dealer/repair/history_forms.h"
#include "dealer/repair/base_data.h"
#include "dealer/repair/pickers.h"
#include "dealer/repair/workshop_forms.h"
#include "dealer/repair/order_form.h"
#include "repair_fixture.h"

namespace dealer::repair {
namespace {

class OrderFormTest : public testing::RepairTest {
 protected:
  void TearDown() override {
    for (const QString& c : stubbed_) UnregisterForm(c);
    SetOrderDialogRunner({});
    SetRepairOrderRunner({});
    other_.Close();  // before the account set goes
    RepairTest::TearDown();
  }
  // A form that, when built, records that it was opened.
  void Stub(const QString& formClass) {
    RegisterForm(formClass, [this, formClass](const OpenRequest&) { opened << formClass; });
    stubbed_ << formClass;
  }
  void Open(TForm_wx_wxd& f) {
    f.BillPrefix = "WX";
    f.car_code->setText(NewBillCode(conn(), "Repair", "WX"));
    f.FormShow();
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.cphm->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), f.cphm);
  }
  static void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
  // The window's order with a labour line of 100.00 (and two oil filters at 25.00), read into
  // its grids.
  testing::StandInOrder WithLines(TForm_wx_wxd& f, bool material) {
    testing::StandInOrder o;
    o.code = f.BillCode();
    Labour(o, 1, 100);
    if (material) Material(f, oil, 2, 25);
    f.wxxm_fresh();
    f.wxll_fresh();
    return o;
  }
  // Opens the line editor of the current line with `button`; once it shows, `elsewhere`
  // deletes the line on another workstation, and a new quantity is typed into the box
  // `box` and saved with F1. Returns what the editor said; it has closed.
  QStringList EditAfterElsewhere(QPushButton* button, const char* box, const std::function<void()>& elsewhere) {
    QStringList told;
    bool edited = false;
    SetOrderDialogRunner([&](vcl::Form& d) {
      auto* e = d.findChild<QLineEdit*>(box);
      if (!e) return;
      edited = true;
      d.show();
      elsewhere();
      e->setFocus();
      e->selectAll();
      QTest::keyClicks(e, "3");
      vcl::ScopedMessageAnswers answers;
      QTest::keyClick(e, Qt::Key_F1);
      told = answers.Texts();
      EXPECT_FALSE(d.isVisible());
    });
    Click(button);
    SetOrderDialogRunner({});
    EXPECT_TRUE(edited);
    return told;
  }
  // Another workstation settles the order, or voids it.
  void CloseElsewhere(vcl::Connection& other, const testing::StandInOrder& o, bool voiding,
                      const QString& plate = "京A12345") {
    if (voiding)
      VoidOrder(other, o.code, "WX", false, actor);
    else
      ASSERT_FALSE(SettleOrder(other, Request(o, Head(plate)), actor).refused);
  }
  // The window opened on a new order with its lines, which another workstation then settles.
  testing::StandInOrder SettledElsewhere(TForm_wx_wxd& f) {
    if (!other_.Connected()) other_.Open(db_->Params());
    Open(f);
    const testing::StandInOrder o = WithLines(f, true);
    CloseElsewhere(other_, o, false);
    return o;
  }
  QStringList opened;

 private:
  vcl::Connection other_;
  QStringList stubbed_;
};

// From the plate box the toolbar is reached with one click: an empty or unchanged plate is
// not checked again on the way out, and a toolbar button does not take the focus from it.
TEST_P(OrderFormTest, TheMouseReachesTheToolbarFromThePlateBox) {
  Stub("TForm_wx_wxd_xgjd");
  Stub("TForm_wx_wxd_lscx");
  vcl::ScopedMessageAnswers answers;
  TForm_wx_wxd f;
  Open(f);
  Click(f.SB_2);
  Click(f.SB_gjzr);
  EXPECT_EQ(opened, (QStringList{"TForm_wx_wxd_xgjd", "TForm_wx_wxd_lscx"}));
  EXPECT_TRUE(answers.Texts().isEmpty()) << answers.Texts().join("|").toStdString();

  // A click into another field from the empty plate box goes there.
  Click(f.sxr);
  EXPECT_EQ(QApplication::focusWidget(), f.sxr);
  EXPECT_TRUE(answers.Texts().isEmpty()) << answers.Texts().join("|").toStdString();

  // An unknown plate typed is asked about once; 取消 returns to it, and leaving it
  // unchanged again does not ask again.
  Click(f.cphm);
  QTest::keyClicks(f.cphm, "ZZ99999");
  answers.Push(vcl::MsgResult::Cancel);
  Click(f.sxr);
  ASSERT_EQ(answers.Texts().size(), 1);
  EXPECT_TRUE(answers.Texts().first().startsWith("该车牌号码不存在，确认要新增？"));
  EXPECT_EQ(QApplication::focusWidget(), f.cphm);
  Click(f.sxr);
  EXPECT_EQ(answers.Texts().size(), 1);
  EXPECT_EQ(QApplication::focusWidget(), f.sxr);
  // The toolbar still answers: 退出 offers to discard the order, which has no lines.
  const QString code = f.BillCode();
  answers.Push(vcl::MsgResult::Yes);
  Click(f.SB_tc);
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(Rows("select count(*) from Repair where car_code = :c", code), 0);
}

// Enter on a plate typed whole takes that vehicle, though the look-up list shows others too.
TEST_P(OrderFormTest, EnterOnAKnownPlateTakesItsVehicle) {
  conn().Exec("insert into RepairCustomer (cphm, cphm_jm, cx, khmc, lxr) values ('B12345', 'B12345', '卡罗拉', '赵先生', "
              "'赵先生'), ('B123456', 'B123456', '思域', '钱先生', '钱先生')");
  vcl::ScopedMessageAnswers answers;
  TForm_wx_wxd f;
  Open(f);
  QTest::keyClicks(f.cphm, "B12345");
  ASSERT_TRUE(f.Panel_cphm->isVisible());
  EXPECT_EQ(f.Query_cphm.RecordCount(), 2);
  QTest::keyClick(f.cphm, Qt::Key_Return);
  EXPECT_FALSE(f.Panel_cphm->isVisible());
  EXPECT_EQ(f.khmc->text(), "赵先生");
  EXPECT_EQ(f.cx->text(), "卡罗拉");
  EXPECT_EQ(QApplication::focusWidget(), f.sxr);
  EXPECT_TRUE(answers.Texts().isEmpty()) << answers.Texts().join("|").toStdString();
}

// 在厂未结算查询 › 结算 on a held order opens it for settling, and settling it there lists it no more.
// The list opens empty (F1 lists): until then the buttons that act on an order are disabled
// instead of swallowing the click.
TEST_P(OrderFormTest, TheUnsettledListSettlesAHeldOrder) {
  RegisterForms();
  vcl::ScopedMessageAnswers answers;
  testing::StandInOrder o = Order();
  Labour(o, 1, 100);
  HoldOrder(conn(), o.code, Head(), ReadLineSums(conn(), o.code), {}, "0", actor);
  ASSERT_EQ(Text("select car_bs from Repair where car_code = :c", o.code), "1");
  TForm_wx_wxd_lscx list;
  list.Mode = HistoryModeFor("unsettled");
  list.FormShow();
  list.show();
  list.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
  ASSERT_FALSE(list.Query_dh.Active());
  for (QPushButton* b : {list.Btn_jcxg, list.Btn_xm, list.Btn_ll, list.Btn_js, list.Btn_zf, list.Btn_show})
    EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
  bool opened = false;
  SetRepairOrderRunner([&](TForm_wx_wxd&) { opened = true; });
  Click(list.Btn_js);
  EXPECT_FALSE(opened);
  SetRepairOrderRunner({});
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
  ASSERT_EQ(list.Query_dh.RecordCount(), 1);
  for (QPushButton* b : {list.Btn_jcxg, list.Btn_xm, list.Btn_ll, list.Btn_js, list.Btn_zf, list.Btn_show})
    EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
  const int codeColumn = list.GridEh_dh->FindColumn("car_code");
  EXPECT_GT(list.GridEh_dh->columnWidth(codeColumn), list.GridEh_dh->fontMetrics().horizontalAdvance(o.code));
  // The order window opens modally, as from the menu, and is settled there with the mouse.
  bool shown = false;
  QTimer::singleShot(0, [&] {
    auto* f = qobject_cast<TForm_wx_wxd*>(QApplication::activeModalWidget());
    ASSERT_TRUE(f);
    shown = true;
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    EXPECT_EQ(f->BillCode(), o.code);
    EXPECT_EQ(f->cphm->text(), "京A12345");
    EXPECT_EQ(f->W_yfje->text(), "100.00");
    ASSERT_TRUE(f->SB_js2->isEnabled());
    SetOrderDialogRunner([](vcl::Form& d) {
      if (auto* info = dynamic_cast<TForm_wx_wxd_info*>(&d)) info->SettleAnd(3);
    });
    Click(f->SB_js2);
    if (f->isVisible()) f->done(0);  // not settled: do not hang
  });
  Click(list.Btn_js);
  EXPECT_TRUE(shown);
  EXPECT_EQ(Text("select car_bs from Repair where car_code = :c", o.code), "2") << answers.Texts().join("|").toStdString();
  EXPECT_EQ(list.Query_dh.RecordCount(), 0);
}

// A material line is deleted on another workstation while its editor is open: the save says
// that nothing was saved, the stock stays as the delete left it and the order shows no line.
TEST_P(OrderFormTest, AMaterialEditorOfALineDeletedMeanwhileSaysNothingWasSaved) {
  RegisterForms();
  TForm_wx_wxd f;
  Open(f);
  const Decimal before = Qty(oil);
  Material(f, oil, 5, 25);
  f.wxll_fresh();
  ASSERT_EQ(f.Query_cl.RecordCount(), 1);
  const qlonglong line = f.Query_cl.FieldByName("id").AsLargeInt();
  vcl::Connection other;
  other.Open(db_->Params());
  EXPECT_EQ(EditAfterElsewhere(f.SPB_xg, "xssl", [&] { DeleteMaterialLine(other, line, "WX", false); }),
            QStringList{"该材料明细已不存在（可能已在其他工作站删除），本次修改未保存！"});
  EXPECT_EQ(Qty(oil), before);
  EXPECT_EQ(Rows("select count(*) from RepairSalesList where car_code = :c", f.BillCode()), 0);
  EXPECT_EQ(f.Query_cl.RecordCount(), 0);
}

// The order is settled, or voided, on another workstation while its window still shows it
// unsettled: 暂存 in the window is refused and told, and the settlement stays whole.
TEST_P(OrderFormTest, AHoldFromAStaleWindowNeverUndoesWhatAnotherStationDid) {
  conn().Exec("insert into RepairCustomer (cphm, cphm_jm, cx, khmc, lxr) values ('C54321', 'C54321', '卡罗拉', '赵先生', "
              "'赵先生')");
  vcl::Connection other;
  other.Open(db_->Params());
  for (const bool voiding : {false, true}) {
    SCOPED_TRACE(voiding ? "void" : "settle");
    TForm_wx_wxd f;
    Open(f);
    {
      vcl::ScopedMessageAnswers quiet;
      QTest::keyClicks(f.cphm, "C54321");
      QTest::keyClick(f.cphm, Qt::Key_Return);
      ASSERT_EQ(f.khmc->text(), "赵先生") << quiet.Texts().join("|").toStdString();
    }
    const testing::StandInOrder o = WithLines(f, false);
    CloseElsewhere(other, o, voiding, "C54321");
    const QString before = Text("select car_bs || '|' || W_sfje || '|' || W_yfje from Repair where car_code = :c",
                                o.code);
    vcl::ScopedMessageAnswers answers;
    Click(f.SB_zc);
    EXPECT_EQ(answers.Texts(),
              QStringList{"单号：[" + o.code + "]" +
                          (voiding ? "已在其他工作站作废，本次暂存未保存！"
                                   : "已在其他工作站结算，本次暂存未保存，请重新打开该单据！")});
    EXPECT_EQ(Text("select car_bs || '|' || W_sfje || '|' || W_yfje from Repair where car_code = :c", o.code),
              before);
    EXPECT_EQ(Rows("select count(*) from RepairItemList where car_code = :c and car_bs <> '2'", o.code), 0);
    EXPECT_EQ(Rows("select count(*) from Repair where car_code = :c", o.code), voiding ? 0 : 1);
    // Leaving the window asks to hold it (the voided order has no lines left); the hold is
    // refused and told again, and the window goes: it has nothing left to keep.
    vcl::ScopedMessageAnswers leaving{voiding ? vcl::MsgResult::No : vcl::MsgResult::Yes};
    QTest::keyClick(f.focusWidget() ? f.focusWidget() : static_cast<QWidget*>(&f), Qt::Key_Escape);
    ASSERT_EQ(leaving.Texts().size(), 2);
    EXPECT_EQ(leaving.Texts()[1], answers.Texts()[0]);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(Text("select car_bs || '|' || W_sfje || '|' || W_yfje from Repair where car_code = :c", o.code),
              before);
  }
}

// 作废 in a window that still shows unsettled an order another workstation has settled is
// refused and told: the order, its settlement and the stock it took stay.
TEST_P(OrderFormTest, AVoidFromAStaleWindowKeepsASettlementMadeElsewhere) {
  TForm_wx_wxd f;
  const testing::StandInOrder o = SettledElsewhere(f);
  const Decimal stock = Qty(oil);
  vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes};
  Click(f.SPB_zf);
  EXPECT_EQ(answers.Texts(), QStringList({"您确定要作废该维修单吗？",
                                          "单号：[" + o.code + "]已在其他工作站结算，本次未作废，请重新打开该单据！"}));
  EXPECT_EQ(f.BillCode(), o.code);  // no new number: the clerk reopens the order
  EXPECT_EQ(Text("select car_bs from Repair where car_code = :c", o.code), "2");
  EXPECT_EQ(Rows("select count(*) from Repair_M_History where car_code = :c", o.code), 1);
  EXPECT_EQ(Rows("select count(*) from RepairSalesList where car_code = :c", o.code), 1);
  EXPECT_EQ(Rows("select count(*) from Repair_Log"), 0);
  EXPECT_EQ(Qty(oil), stock);
}

// The order is settled on another workstation while its window still shows it unsettled:
// deleting or editing a line there is refused and told, the stock and the lines stay as
// the settlement charged them.
TEST_P(OrderFormTest, LineChangesFromAWindowOfAnOrderSettledElsewhereAreRefused) {
  RegisterForms();
  TForm_wx_wxd f;
  const testing::StandInOrder o = SettledElsewhere(f);
  const Decimal stock = Qty(oil);
  const QString lines = "select count(*) || '|' || coalesce(sum(bzgs_zje), 0) from RepairItemList where car_code = :c";
  const QString materials = "select count(*) || '|' || coalesce(sum(xssl), 0) from RepairSalesList where car_code = :c";
  const QString before = Text(lines, o.code) + "/" + Text(materials, o.code);
  SetOrderDialogRunner([&](vcl::Form& d) {
    d.show();
    QLineEdit* box = nullptr;
    if (auto* e = dynamic_cast<TForm_wx_wxxm_edit*>(&d)) box = e->bzgs;
    if (auto* e = dynamic_cast<TForm_wx_wxll_edit*>(&d)) box = e->xssl;
    ASSERT_NE(box, nullptr);
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, "1");
    QTest::keyClick(box, Qt::Key_F1);
  });
  for (QPushButton* b : {f.SPB_sc, f.SB_sc, f.SB_xg, f.SPB_xg}) {
    SCOPED_TRACE(b->objectName().toStdString());
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes};
    Click(b);
    EXPECT_EQ(answers.Texts().last(), kOrderClosedForChange);
    EXPECT_EQ(Text(lines, o.code) + "/" + Text(materials, o.code), before);
    EXPECT_EQ(Qty(oil), stock);
    EXPECT_EQ(f.Query_xm.RecordCount(), 1);
    EXPECT_EQ(f.Query_cl.RecordCount(), 1);
  }
  SetOrderDialogRunner({});
  EXPECT_EQ(Text("select car_bs from Repair where car_code = :c", o.code), "2");
}

// With issues approved later: the approval of a line withdrawn (退审) from a window whose
// order another workstation has settled meanwhile is refused and told, and gives nothing back.
TEST_P(OrderFormTest, AnIssueWithdrawnFromAWindowOfAnOrderSettledElsewhereGivesNothingBack) {
  MutableParams().cs_wxd_shck = "1";
  TForm_wx_wxd f;
  const testing::StandInOrder o = SettledElsewhere(f);
  const qlonglong line = Dec("select max(id) from RepairSalesList where car_code = :c", o.code).ToDouble();
  conn().Exec("update RepairSalesList set sel_shck = '1' where id = :id", {{"id", line}});
  f.wxll_fresh();
  const Decimal stock = Qty(oil);
  vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes};
  Click(f.Btn_sh);
  EXPECT_EQ(answers.Texts(), QStringList({"您确定要将该维修材料退审归库吗？", kOrderClosedForChange}));
  EXPECT_EQ(Qty(oil), stock);
  EXPECT_EQ(Text("select sel_shck from RepairSalesList where id = :c", line), "1");
}

// The order is settled, or voided, on another workstation while its window stays open: a
// material line picked, or a labour line typed, in the window afterwards is refused and
// told; nothing is written and no stock is taken.
TEST_P(OrderFormTest, ALineAddedForAnOrderClosedElsewhereIsRefused) {
  RegisterForms();
  vcl::Connection other;
  other.Open(db_->Params());
  for (const bool labour : {false, true})
    for (const bool voiding : {false, true}) {
      SCOPED_TRACE(std::string(labour ? "labour, " : "material, ") + (voiding ? "void" : "settle"));
      TForm_wx_wxd f;
      Open(f);
      const testing::StandInOrder o = WithLines(f, true);
      CloseElsewhere(other, o, voiding);
      const Decimal before = Qty(oil);
      QStringList told;
      bool entered = false;
      SetOrderDialogRunner([&](vcl::Form& d) {
        QWidget* last = nullptr;
        if (auto* p = dynamic_cast<TForm_wx_wxll_add*>(&d)) {
          p->show();
          p->pjbm_tm->setFocus();
          QTest::keyClicks(p->pjbm_tm, "JL-1");
          QTest::keyClick(p->pjbm_tm, Qt::Key_Return);  // one stock row: picked at once
          entered = p->PickedId() == oil;
          last = p->focusWidget() ? p->focusWidget() : static_cast<QWidget*>(p);
        } else if (auto* p = dynamic_cast<TForm_wx_wxxm_add*>(&d)) {
          p->show();
          p->wxxmmc->setFocus();
          QTest::keyClicks(p->wxxmmc, "BT");  // a name typed by hand
          p->bzgs->setFocus();
          QTest::keyClicks(p->bzgs, "2");
          entered = p->wxxmmc->text() == "BT";
          last = p->bzgs;
        } else {
          return;
        }
        vcl::ScopedMessageAnswers answers;
        QTest::keyClick(last, Qt::Key_F1);
        told = answers.Texts();
      });
      Click(labour ? f.SB_xz : f.SPB_xz);
      SetOrderDialogRunner({});
      EXPECT_TRUE(entered);
      EXPECT_EQ(told, QStringList{labour ? "该单据已在其他工作站结算或作废，本次维修项目未保存，请重新打开该单据！"
                                         : MaterialSaveMessage(MaterialSave::OrderClosed)});
      EXPECT_EQ(Qty(oil), before);
      for (const char* table : {"RepairItemList", "RepairSalesList"})
        EXPECT_EQ(Rows(QString("select count(*) from %1 where car_code = :c").arg(table), o.code), voiding ? 0 : 1)
            << table;
      EXPECT_EQ(Rows("select count(*) from RepairItemList where wxxmmc = 'BT'"), 0);
      EXPECT_EQ((labour ? f.Query_xm : f.Query_cl).RecordCount(), voiding ? 0 : 1);  // the lines as they are now
    }
}

// A labour line deleted on another workstation while its editor is open: the save says that
// nothing was saved, and the order shows no line.
TEST_P(OrderFormTest, ALabourEditorOfALineDeletedMeanwhileSaysNothingWasSaved) {
  RegisterForms();
  TForm_wx_wxd f;
  Open(f);
  const testing::StandInOrder o = WithLines(f, false);
  ASSERT_EQ(f.Query_xm.RecordCount(), 1);
  const qlonglong line = f.Query_xm.FieldByName("id").AsLargeInt();
  vcl::Connection other;
  other.Open(db_->Params());
  EXPECT_EQ(EditAfterElsewhere(f.SB_xg, "bzgs", [&] { DeleteLabourLine(other, line); }),
            QStringList{"该维修项目已不存在（可能已在其他工作站删除），本次修改未保存！"});
  EXPECT_EQ(Rows("select count(*) from RepairItemList where car_code = :c", o.code), 0);
  EXPECT_EQ(f.Query_xm.RecordCount(), 0);
}

// A new account set pays by stored-value card: its settlement methods have "充值卡", which
// opens the card boxes. The pickers of a set without items say where the items are set up;
// the demo's workshop rows fill them.
TEST_P(OrderFormTest, ANewSetPaysByCardAndEmptyPickersSayWhereTheirItemsAreKept) {
  EXPECT_EQ(Text("select sl from DataDictionary where lb = '结算方式' and mc = '充值卡'"), "1");
  vcl::ScopedMessageAnswers answers;
  TForm_wx_wxd f;
  Open(f);
  ASSERT_GE(f.jsfs->findText("充值卡"), 0);
  EXPECT_FALSE(f.card_kbh->isEnabled());
  f.jsfs->setCurrentIndex(f.jsfs->findText("充值卡"));
  EXPECT_TRUE(f.card_kbh->isEnabled());
  EXPECT_TRUE(f.mm->isEnabled());

  auto hint = [](QWidget& w) {
    auto* l = w.findChild<QLabel*>("L_where_kept");
    return l && !l->isHidden() ? l->text() : QString();
  };
  conn().Exec("delete from RepairMember");
  {
    TForm_wx_wxxm_add items(f);
    EXPECT_TRUE(hint(items).contains("基础资料 › 7.维修信息 › 维修项目")) << hint(items).toStdString();
    TForm_wx_wxpg_select workers(TForm_wx_wxpg_select::Kind::Workers);
    EXPECT_TRUE(hint(workers).contains("人员资料"));
    TForm_wx_wxpg_select teams(TForm_wx_wxpg_select::Kind::Teams);
    EXPECT_TRUE(hint(teams).contains("7.维修信息 › 班组"));
  }
  SeedWorkshopDemo(conn());
  SeedWorkshopDemo(conn());  // a second time adds nothing
  EXPECT_EQ(Rows("select count(*) from RepairItem"), 5);
  EXPECT_EQ(Rows("select count(*) from RepairMember"), 3);
  TForm_wx_wxxm_add items(f);
  EXPECT_EQ(hint(items), "");
  TForm_wx_wxpg_select workers(TForm_wx_wxpg_select::Kind::Workers);
  workers.FormShow();
  EXPECT_EQ(workers.mobname->count(), 3);
  EXPECT_EQ(hint(workers), "");
  TForm_wx_wxpg_select teams(TForm_wx_wxpg_select::Kind::Teams);
  teams.FormShow();
  EXPECT_EQ(teams.mobname->count(), 2);
}

TEST_P(OrderFormTest, TheWindowFitsALaptopScreen) {
  TForm_wx_wxd f;
  f.BillPrefix = "WX";
  f.car_code->setText(NewBillCode(conn(), "Repair", "WX"));
  f.FormShow();
  const QSize least = f.minimumSizeHint();
  EXPECT_LE(least.width(), 1366);
  EXPECT_LE(least.height(), 768 - 40 - 30);  // less a panel and the window's title bar
  EXPECT_LE(f.width(), 1366);
  EXPECT_LE(f.height(), 768 - 40 - 30);
}

INSTANTIATE_TEST_SUITE_P(Engines, OrderFormTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::repair
