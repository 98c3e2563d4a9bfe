// The road of repairs through the program: log in, open "1.维修单" from the main menu,
// find vehicles by plate and by member card, add labour and material, hold, settle in
// cash and from a stored-value card, dispatch a line to two workers, tick the accessories,
// print the check-in and settlement slips, void a held order.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "dealer/testing/app_fixture.h"
#include "dealer/form_registry.h"
#include "dealer/khgl/partners.h"
#include "dealer/login_form.h"
#include "dealer/main_window.h"
#include "dealer/params.h"
#include "dealer/repair/forms.h"
#include "dealer/repair/order_form.h"
#include "dealer/repair/pickers.h"
#include "dealer/repair/workshop_forms.h"
#include "vcl/testing/click.h"

namespace dealer::repair {
namespace {

class WorkshopRoadTest : public dealer::testing::DeskTest {
 protected:
  void TearDown() override {
    SetRepairOrderRunner({});
    SetOrderDialogRunner({});
    SetRepairPrintTarget({});
    SetDispatchPickerRunner({});
    DeskTest::TearDown();
  }
};

bool IsPdf(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) && f.read(4) == "%PDF";
}

TEST_P(WorkshopRoadTest, OrdersFromTheMenuToPaperAndBack) {
  vcl::ScopedMessageAnswers answers;
  RegisterForms();
  QTemporaryDir out;
  QStringList printed;
  SetRepairPrintTarget([&](const QString& tpl) {
    printed << tpl;
    return out.filePath(QString(tpl).replace(".fr3", ".pdf"));
  });
  // The pickers and the prompt as a person uses them.
  int step = 0;
  QString settlePassword;
  SetOrderDialogRunner([&](vcl::Form& d) {
    if (auto* labour = dynamic_cast<TForm_wx_wxxm_add*>(&d)) {
      labour->wxxmmc->setText("更换机油");
      labour->bzgs->setText("1");
      labour->bzgs_dj->setText("80");
      labour->bzgs_kddj->setText("80");
      ASSERT_TRUE(labour->Save());
    } else if (auto* material = dynamic_cast<TForm_wx_wxll_add*>(&d)) {
      material->pjmc_cx->setText("JYLQQ");
      ASSERT_TRUE(material->Pick());
      material->xssl->setText("2");
      material->xsdj->setText("35");
      material->kddj->setText("35");
      ASSERT_TRUE(material->Save());
    } else if (auto* dispatch = dynamic_cast<TForm_wx_wxpg_add*>(&d)) {
      ASSERT_EQ(dispatch->Query_wxxm.RecordCount(), 1);
      dispatch->SeveralWorkers();
    } else if (auto* check = dynamic_cast<TForm_wx_wxd_scfj*>(&d)) {
      check->E[0]->setText("√");
      check->E[24]->setText("×");  // 备胎
      check->Save();
    } else if (auto* info = dynamic_cast<TForm_wx_wxd_info*>(&d)) {
      info->show();
      QTest::keyClick(info, step == 0 ? Qt::Key_F2 : Qt::Key_F3);  // preview the slip, then no slip
    }
  });
  SetDispatchPickerRunner([](TForm_wx_wxpg_select& p) {
    p.show();
    p.Search();
    ASSERT_EQ(p.mobname->count(), 2);
    p.ToggleAll();
    vcl::testing::Click(p.Btn_select);
  });
  QString cash, card, voided;
  double stockBefore = 0;
  TForm_win_user login(settings_);
  login.runMainWindow = [&](TForm_windows& w) {
    w.show();
    vcl::Connection& c = Data().Conn;
    c.Exec("insert into Stock (pjbm, pjmc, pjmc_jm, cx, cd, ck, dw, rksl, jhdj, lsdj, sel_kc) values "
           "('JL-1012', '机油滤清器', 'JYLQQ', '凯美瑞', '原厂', '总仓库', '个', 40, 18, 35, '')");
    c.Exec("insert into RepairCustomer (cphm, cphm_jm, cx, khmc, lxr, lxdh) values "
           "('京A12345', 'JA12345', '凯美瑞', '城东汽修厂', '李师傅', '13900000001'), "
           "('沪B00001', 'HB00001', '雅阁', '王先生', '王先生', '13900000002')");
    c.Exec("insert into CustomerMember (kh, khmc, lxr, mm, yck, sel_nouse, Del, up_dm) values "
           "('K001', '沪B00001', '王先生', :mm, 500, '0', '0', '')",
           {{"mm", khgl::MemberPasswordForStorage("1234")}});
    c.Exec("insert into DataDictionary (lb, mc, sl) values ('结算方式', '充值卡', '1')");
    c.Exec("insert into RepairMember (rybm, ryxm, ryxm_jm, rybz, tcbl) values ('01', '张三', 'ZS', '一组', 10), "
           "('02', '李四', 'LS', '二组', 10)");
    MutableParams().cs_wx_rqsel = "1";  // completion and settlement dates ticked, first method chosen
    stockBefore = c.Scalar("select rksl from Stock").toDouble();
    SetRepairOrderRunner([&](TForm_wx_wxd& f) {
      f.show();
      EXPECT_EQ(f.windowTitle(), "维修单");
      // By plate, from the drop-down list.
      cash = f.car_code->text();
      f.cphm->setFocus();
      QTest::keyClicks(f.cphm, "JA1");
      ASSERT_TRUE(f.Panel_cphm->isVisible());
      f.TakePlateRow();
      EXPECT_EQ(f.khmc->text(), "城东汽修厂");
      EXPECT_FALSE(f.SB_2->isEnabled());
      f.AddLabour();
      f.AddMaterial();
      EXPECT_EQ(f.Query_xm.RecordCount(), 1);
      EXPECT_EQ(f.Query_cl.RecordCount(), 1);
      EXPECT_EQ(f.W_yfje->text(), "150.00");
      EXPECT_EQ(f.W_sfje->text(), "150.00");  // the first method pays now
      ASSERT_TRUE(f.SB_pg->isEnabled());
      vcl::testing::Click(f.SB_pg);
      EXPECT_EQ(f.Query_xm.FieldByName("zxr").AsString(), "张三,李四");
      ASSERT_TRUE(f.SB_scfj->isEnabled());
      vcl::testing::Click(f.SB_scfj);
      EXPECT_EQ(f.marks[0]->text(), "√");
      EXPECT_TRUE(f.Hold());
      const QString shots = qEnvironmentVariable("DEALERDESK_SCREENSHOTS");
      if (!shots.isEmpty()) f.grab().save(QDir(shots).filePath("repair_order.png"));
      f.PrintCheckIn();
      f.W_sfje->setFocus();
      QTest::keyClick(f.W_sfje, Qt::Key_F1);  // settle: prompt, preview, next number
      EXPECT_NE(f.car_code->text(), cash);

      // By member card, paid from the card: a wrong password first.
      step = 1;
      card = f.car_code->text();
      f.kbh->setText("K001");
      ASSERT_TRUE(f.FindByCard());
      EXPECT_EQ(f.cphm->text(), "沪B00001");
      f.AddLabour();
      f.jsfs->setCurrentText("充值卡");
      ASSERT_TRUE(f.card_kbh->isEnabled());
      f.card_kbh->setText("K001");
      f.mm->setText("9999");
      EXPECT_FALSE(f.Settle());
      EXPECT_TRUE(f.mm->text().isEmpty());
      f.mm->setText("1234");
      EXPECT_TRUE(f.Settle());

      // A third order with material, voided from the form.
      voided = f.car_code->text();
      f.cphm->setText("京A12345");
      f.AddMaterial();
      EXPECT_TRUE(f.Hold());
      f.Void();
      EXPECT_EQ(f.Query_cl.RecordCount(), 0);  // a fresh order (the freed number may come again)
      EXPECT_TRUE(f.cphm->text().isEmpty());
      f.close();
    });
    ASSERT_TRUE(w.Entry("T14_1")->isEnabled());
    w.RunEntry("T14_1");
    w.hide();
  };
  login.show();
  login.soft_user->setEditText("admin");
  login.soft_pwd->setText("secret");
  login.Btn_dlClick();
  ASSERT_TRUE(login.LoggedIn());
  ASSERT_FALSE(cash.isEmpty());

  vcl::Connection& c = Data().Conn;
  auto text = [&](const QString& sql, const QString& code) { return c.Scalar(sql, {{"c", code}}).toString(); };
  EXPECT_EQ(text("select car_bs from Repair where car_code = :c", cash), "2");
  EXPECT_EQ(text("select billcode from Repair_M_History where car_code = :c", cash).left(4), "WYS-");
  EXPECT_DOUBLE_EQ(c.Scalar("select C_bcjk_hj from Repair_M_History where car_code = :c", {{"c", cash}}).toDouble(), 150);
  EXPECT_EQ(text("select car_bs from Repair where car_code = :c", card), "2");
  EXPECT_DOUBLE_EQ(c.Scalar("select yck from CustomerMember where kh = 'K001'").toDouble(), 420);
  EXPECT_EQ(text("select card_kbh from Repair where car_code = :c", card), "K001");
  // The material of the settled order left stock; the voided order's came back.
  EXPECT_DOUBLE_EQ(c.Scalar("select rksl from Stock").toDouble(), stockBefore - 2);
  EXPECT_EQ(text("select count(*) from Repair where car_code = :c", voided), "0");
  EXPECT_EQ(text("select count(*) from Repair_Log where car_code = :c", voided), "1");
  EXPECT_EQ(text("select count(*) from RepairSalesList_Log where car_code = :c", voided), "1");
  // The first order's labour line went to two workers, each with a commission row.
  EXPECT_EQ(text("select count(*) from RepairItemList_Tcmx where car_code = :c", cash), "2");
  EXPECT_EQ(text("select E_1 || E_25 from RepairAccesory where car_code = :c", cash), "√×");
  EXPECT_TRUE(answers.Texts().contains("密码不正确，请重新输入")) << answers.Texts().join("|").toStdString();
  EXPECT_TRUE(answers.Texts().contains(cash + " 单据己暂存，但尚未结算！"));
  EXPECT_EQ(printed, (QStringList{"wx_jcd.fr3", "wxd.fr3"}));
  EXPECT_TRUE(IsPdf(out.filePath("wx_jcd.pdf")));
  EXPECT_TRUE(IsPdf(out.filePath("wxd.pdf")));
  const QString keep = qEnvironmentVariable("DEALERDESK_SCREENSHOTS");
  if (!keep.isEmpty())
    for (const char* f : {"wx_jcd.pdf", "wxd.pdf"})
      QFile::copy(out.filePath(f), QDir(keep).filePath(vcl::EngineName(GetParam()) + "_" + f));
}

INSTANTIATE_TEST_SUITE_P(Engines, WorkshopRoadTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::repair
