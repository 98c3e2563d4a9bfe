#include <gtest/gtest.h>

#include <QTest>

#include "dealer/data_module.h"
#include "dealer/params.h"
#include "dealer/repair/base_data_forms.h"
#include "dealer/repair/pickers.h"
#include "dealer/testing/form_fixture.h"
#include "dealer/repair/testing/order_stand_in.h"
#include "vcl/testing/click.h"

namespace dealer::repair {
namespace {

class ItemPickerTest : public dealer::testing::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    Data().Conn.Exec("insert into RepairItem (wxxmbm, wxxmmc, wxxmmc_jm, cx, cx_jm, bzgs, bzgs_dj, nbgs, nbgs_dj) "
                     "values ('BY-1', '更换机油', 'GHJY', '轿车', 'JC', 1.5, 80, 1, 40), "
                     "('BY_2', '更换轮胎', 'GHLT', '', '', 1, 50, 0, 0)");
    Data().Conn.Exec("insert into Repair (car_code, car_bs) values (:c, '0')", {{"c", order.code}});  // the order's head
  }
  // The runner is set through a free function and outlives the fixture, so it is emptied here;
  // otherwise the next test would inherit this one's dialog script.
  void TearDown() override {
    SetBaseDataDialogRunner({});
    FormTest::TearDown();
  }
  testing::StandInOrder order;
  // Reads one column of the newest line with this name. The column is spliced into the SQL because
  // a column name cannot be bound; the item name is bound.
  QString Line(const QString& column, const QString& name) {
    return Data().Conn.Scalar("select " + column + " from RepairItemList where wxxmmc = :n order by id desc limit 1",
                              {{"n", name}})
        .toString();
  }
};

TEST_P(ItemPickerTest, APickedItemBecomesALineWithItsLastPriceAndTheOrderIsTold) {
  // An earlier order of this plate paid 70 for the item.
  Data().Conn.Exec("insert into Repair (car_code, cphm) values ('WX-0', '京A12345')");
  // The catalogue id is looked up by code rather than assumed, so the old line points at BY-1
  // whatever id the engine gave it.
  Data().Conn.Exec("insert into RepairItemList (car_code, car_glid, wxxmmc, bzgs_dj) values ('WX-0', :id, '更换机油', 70)",
                   {{"id", Data().Conn.Scalar("select id from RepairItem where wxxmbm = 'BY-1'").toString()}});
  TForm_wx_wxxm_add f(order);
  f.FormShow();
  f.xmmc->setText("GHJ");  // initials
  ASSERT_FALSE(f.Panel_wxxm->isHidden());
  EXPECT_EQ(f.Query_wxxm.RecordCount(), 1);
  EXPECT_EQ(f.Panel_scxsdj->text(), "上次工时单价：￥70.00");
  f.xmmc->setText("_");  // "_" only matches itself
  EXPECT_TRUE(f.Panel_wxxm->isHidden());
  // Both codes start with BY; the pick takes the first, BY-1.
  f.xmbm->setText("BY");
  ASSERT_TRUE(f.Pick());
  EXPECT_EQ(f.wxxmmc->text(), "更换机油");
  EXPECT_EQ(f.bzgs_kddj->text(), "80.00");  // follows the hourly price
  EXPECT_TRUE(f.xmbm->text().isEmpty());
  EXPECT_EQ(f.L_scxsdj_je->text(), "￥70.00");
  f.bzgs_kddj->setText("90");
  ASSERT_TRUE(f.Save());
  EXPECT_EQ(order.itemFreshes, 1);
  EXPECT_FALSE(order.startButtonsOn);
  // 1.5 hours at 80 give 120, and at the typed 90 give 135. The 70 from the earlier order is only
  // displayed and enters neither sum.
  EXPECT_EQ(Count("select count(*) from RepairItemList where car_code = 'WX-1' and car_lx = '0' and bzgs = 1.5 and "
                  "bzgs_khjs = 120 and bzgs_khjs_kd = 135 and bzgs_gsjs = 0 and splb_bs = '●' and wxxmmc_jm = 'GHJY' "
                  "and car_name = 'admin'"),
            1);
  EXPECT_EQ(Count("select count(*) from RepairItem"), 2);  // a known name adds no catalogue row
  EXPECT_TRUE(f.wxxmmc->text().isEmpty());

  // Typed by hand after the pick: no item id from before, and the catalogue learns it.
  f.wxxmmc->setText("补胎");
  f.bzgs->setText("2");
  f.bzgs_dj->setText("50");
  f.bzgs_kddj->setText("60");
  f.splb->setCurrentText("公司客户对半结算");
  ASSERT_TRUE(f.Save());
  // An id left over from the first pick would tie this typed item to BY-1.
  EXPECT_EQ(Line("car_glid", "补胎"), "");
  EXPECT_EQ(Line("splb_bs", "补胎"), "▲");
  // Half and half: 2 x 50 = 100 splits into 50 and 50, and 2 x 60 = 120 into 60 and 60.
  EXPECT_EQ(Count("select count(*) from RepairItemList where wxxmmc = '补胎' and bzgs_khjs = 50 and bzgs_gsjs = 50 "
                  "and bzgs_khjs_kd = 60 and bzgs_gsjs_kd = 60 and bzgs_cjjs = 0"),
            1);
  EXPECT_EQ(Count("select count(*) from RepairItem where wxxmmc = '补胎' and cx = '' and bzgs = 2"), 1);
}

TEST_P(ItemPickerTest, RefusalsLeaveNothingAndAnEstimateLineIsMarked) {
  // The prefix turns the stored car_lx from '0' into '1', and the mark ends up in edit_bs.
  order.prefix = "WGJ";
  order.mark = "！";
  TForm_wx_wxxm_add f(order);
  f.FormShow();
  vcl::ScopedMessageAnswers answers;
  f.SaveAndReturn();  // refused, and closed all the same
  EXPECT_EQ(f.result(), QDialog::Accepted);
  f.wxxmmc->setText("洗车");
  f.bzgs->setText("1,5x");
  EXPECT_FALSE(f.Save());
  EXPECT_EQ(answers.Texts(), (QStringList{"【项目名称】不能为空！", "【标准工时】必须是数字！"}));
  EXPECT_EQ(Count("select count(*) from RepairItemList"), 0);
  // Neither refused save got as far as asking the order.
  EXPECT_EQ(order.editAsks, 0);
  f.bzgs->setText("1");
  f.car_zs->setChecked(true);  // a gift costs nothing
  EXPECT_EQ(f.bzgs_kddj->text(), "0");
  ASSERT_TRUE(f.Save());
  EXPECT_EQ(Line("car_lx", "洗车"), "1");
  EXPECT_EQ(Line("edit_bs", "洗车"), "！");
  EXPECT_EQ(Line("car_zs", "洗车"), "1");
}

TEST_P(ItemPickerTest, TheStartBoxGoesIntoTheNewestParameterRowAndTheBaseDataFormPicksToo) {
  Data().Conn.Exec("insert into RepairParameterPrint (wxxm_jd) values ('0')");
  const qlonglong newest = Data().Conn.Scalar("select max(id) from RepairParameterPrint").toLongLong();
  TForm_wx_wxxm_add f(order);
  f.show();
  f.FormShow();
  vcl::testing::Click(f.R_cx);
  EXPECT_EQ(Params().cs_wxxm_jd, "2");
  // One row holding '2', and that row being the newest, together show that no other parameter row
  // was changed.
  EXPECT_EQ(Count("select count(*) from RepairParameterPrint where wxxm_jd = '2'"), 1);
  EXPECT_EQ(Data().Conn.Scalar("select wxxm_jd from RepairParameterPrint where id = :id", {{"id", newest}}).toString(),
            "2");
  {
    // A second form on the same order shows that the choice is read back from storage, not kept in
    // the first form.
    TForm_wx_wxxm_add again(order);
    again.FormShow();
    EXPECT_TRUE(again.R_cx->isChecked());
  }

  // Plays the user in the dialog that PickFromBaseData opens. The reference cast throws if a
  // different form arrives, so a wrong dialog cannot pass unnoticed.
  SetBaseDataDialogRunner([](vcl::Form& form) {
    auto& base = dynamic_cast<TForm_sjwh_jbxx_wx&>(form);
    EXPECT_FALSE(base.PageControl1->isTabVisible(1));
    base.GridEh_wxxm->SetCurrentSourceRow(1);  // newest first: the oil change is the older row
    EXPECT_TRUE(base.SelectItem());
  });
  f.PickFromBaseData();
  EXPECT_EQ(f.wxxmmc->text(), "更换机油");
  EXPECT_EQ(f.nbgs_dj->text(), "40.00");
  ASSERT_TRUE(f.Save());
  EXPECT_EQ(Line("car_glid", "更换机油"),
            Data().Conn.Scalar("select id from RepairItem where wxxmbm = 'BY-1'").toString());
  EXPECT_TRUE(f.R_cx->isChecked());  // the start box survives the save
}

INSTANTIATE_TEST_SUITE_P(Engines, ItemPickerTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::repair
