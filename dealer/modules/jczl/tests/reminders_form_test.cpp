// The reminders window, headless, on both engines: tab counts, stop and date forms.
#include <gtest/gtest.h>

#include "jczl_fixture.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/jczl/forms.h"
#include "dealer/rights.h"
#include "dealer/schema.h"
#include "dealer/session.h"
#include "vcl/testing/app.h"
#include "vcl/testing/pg_cluster.h"

using namespace dealer;
using namespace dealer::jczl;

class RemindersFormTest : public dealer::jczl::testing::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    MutableParams().PrefixWX = "WX";
    MutableParams().PrefixXS = "XS";
    MutableParams().PrefixDB = "DB";
    MutableParams().cs_wx_txts_bxdq = "30";
    const QString t = today_.toString("yyyy-MM-dd");
    Data().Conn.Exec("insert into Repair (car_code, car_bs, W_sqje, zkrq, sfyy, wgrq, cphm, khmc) values "
                     "('WX-1', '2', 100, :t, '0', '2024-03-01', '京A10001', '张三'), "
                     "('WX-2', '2', 80, :t, '0', '2024-03-02', '京A10002', '李四'), "
                     "('WX-3', '2', 60, :t, '0', '2024-03-03', '京A10003', '王五')",
                     {{"t", t}});
    Data().Conn.Exec("insert into RepairCustomer (cphm, khmc, txrq, sfyy, srrq) values "
                     "('京B1', '赵六', :t, '1', '1980-03-15'), ('京B2', '钱七', :t, '0', '')",
                     {{"t", t}});
    Data().Conn.Exec("insert into Stock (pjbm, pjmc, rksl, kcsx, kcxx) values ('P1', '机油', 0, 50, 5)");
  }
  void TearDown() override {
    SetDateFormRunner({});
    UnregisterForm("TForm_wx_lscx_mx");
    FormTest::TearDown();
  }
  const QDate today_{2024, 3, 15};
};

TEST_P(RemindersFormTest, TabsCountTheDueRowsAndFollowStopsAndDateMoves) {
  TForm_sjwh_mrtx f;
  f.today = today_;
  f.FormShow();
  EXPECT_EQ(f.PageControl1->currentIndex(), 0);
  EXPECT_EQ(f.TabTitle(ReminderPage::RepairDebt), "维修追款(3)");
  EXPECT_EQ(f.TabTitle(ReminderPage::Insurance), "保险提醒(2)");  // counts the stopped vehicle it lists
  EXPECT_EQ(f.TabTitle(ReminderPage::Birthday), "车主生日(1)");
  EXPECT_EQ(f.TabTitle(ReminderPage::Shortage), "库存缺货(1)");
  EXPECT_EQ(f.TabTitle(ReminderPage::SalesDebt), "销售追款(0)");
  EXPECT_EQ(f.queries[0]->RecordCount(), 3);

  vcl::ScopedMessageAnswers answers;
  f.grids[0]->SetCurrentSourceRow(1);
  vcl::ClickIfEnabled(f.buttons["Btn_wxzktz"]);
  EXPECT_EQ(answers.Shown().at(0).caption, "每日提醒");
  EXPECT_EQ(f.TabTitle(ReminderPage::RepairDebt), "维修追款(2)");

  SetDateFormRunner([](TForm_mrtx_date& d) {
    EXPECT_EQ(d.windowTitle(), "追款日期");
    d.zkrq->setDate(QDate(2024, 4, 1));
    d.SaveDate();
  });
  answers.Clear();
  vcl::ClickIfEnabled(f.buttons["Btn_cswxzk"]);
  EXPECT_EQ(answers.Texts(), QStringList{"追款日期设置成功！"});
  EXPECT_EQ(f.TabTitle(ReminderPage::RepairDebt), "维修追款(1)");
}

TEST_P(RemindersFormTest, RepairDetailsOpenThroughTheRegistryWithTheOrderCode) {
  TForm_sjwh_mrtx f;
  f.today = today_;
  f.FormShow();
  EXPECT_FALSE(f.buttons["Btn_wxmx"]->isEnabled());  // no detail form registered
  QString opened;
  RegisterForm("TForm_wx_lscx_mx", [&](const OpenRequest& r) { opened = r.extra.value("OrderCode"); });
  f.FormShow();
  ASSERT_TRUE(f.buttons["Btn_wxmx"]->isEnabled());
  vcl::ClickIfEnabled(f.buttons["Btn_wxmx"]);
  EXPECT_EQ(opened, "WX-1");
}

INSTANTIATE_TEST_SUITE_P(Engines, RemindersFormTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

class BirthdayFormTest : public dealer::jczl::testing::FormTest {};

TEST_P(BirthdayFormTest, ASpanOverTheYearEndListsBothSidesAndNoEmptyBirthday) {
  Data().Conn.Exec("insert into CustomerMember (kh, khmc, sr, up_dm) values ('dec', '京A1', '1990-12-28', 'Z1'), "
                   "('jan', '京A2', '1985-01-03', 'Z2'), ('mar', '京B3', '1970-03-10', 'Z3'), ('none', '京A4', '', 'Z4'), "
                   "('head', '京A5', '1990-12-29', 'A0')");
  TForm_khgl_khda_srtx f;
  f.FormShow();
  f.rq1_1->setDate(QDate(2024, 12, 25));
  f.rq2_1->setDate(QDate(2025, 1, 5));
  f.Search();
  EXPECT_EQ(f.Query_khda.RecordCount(), 2);
  f.khmc->setText("A2");  // fuzzy on the plate
  f.Search();
  ASSERT_EQ(f.Query_khda.RecordCount(), 1);
  EXPECT_EQ(f.Query_khda.FieldByName("kh").AsString(), "jan");
}

INSTANTIATE_TEST_SUITE_P(Engines, BirthdayFormTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);
