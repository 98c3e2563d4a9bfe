#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

#include "dealer/data_module.h"
#include "dealer/main_window.h"
#include "dealer/params.h"
#include "dealer/password.h"
#include "dealer/repair/pickers.h"
#include "dealer/testing/form_fixture.h"
#include "dealer/repair/testing/order_stand_in.h"
#include "vcl/testing/click.h"
#include "vcl/testing/stations.h"

namespace dealer::repair {
namespace {

class MaterialPickerTest : public dealer::testing::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    MutableParams().cs_qt_dh = "4";  // slip numbers without a period
    MutableParams().cs_wxll_jd = "0";
    vcl::Connection& c = Data().Conn;
    // SP_1 stands in two stores, so a code alone does not name a row. Its 二仓 row is the one with
    // sel_kc 'True', and the underscore in the code serves the search test.
    c.Exec("insert into Stock (pjbm, pjmc, pjmc_jm, cx, cx_jm, cd, dw, ck, rksl, lsdj, jhdj, sel_kc) values "
           "('JL-1', '机油滤清器', 'JYLQQ', '轿车', 'JC', '原厂', '个', '总仓库', 10, 25, 12, ''), "
           "('JL-2', '机油', 'JY', '货车', 'HC', '国产', '升', '总仓库', 0, 40, 20, 'False'), "
           "('SP_1', '刹车片', 'SCP', '轿车', 'JC', '进口', '套', '二仓', 5, 300, 150, 'True'), "
           "('SP_1', '刹车片', 'SCP', '货车', 'HC', '进口', '套', '总仓库', 5, 320, 160, '')");
    // Saves need this row with car_bs '0'; the slip number test sets it to '2' and expects a
    // refusal.
    c.Exec("insert into Repair (car_code, car_bs) values (:c, '0')", {{"c", order.code}});  // the order's head
  }
  // The password test installs a prompt that refers to its own local variable, so the prompt must
  // not outlive that test.
  void TearDown() override {
    SetPasswordPrompt({});
    FormTest::TearDown();
  }
  // Takes the store as well as the code, since SP_1 has one row in each of two stores.
  Decimal Stock(const char* code, const char* ck = "总仓库") {
    return Decimal::FromVariant(Data().Conn.Scalar("select rksl from Stock where pjbm = :b and ck = :ck",
                                                   {{"b", code}, {"ck", ck}}));
  }
  // The newest line is the one with the highest id. The column name becomes part of the SQL text,
  // because a name cannot be bound as a parameter.
  QString Last(const QString& column) {
    return Data().Conn.Scalar("select " + column + " from RepairSalesList order by id desc limit 1").toString();
  }
  // Finds `name` and picks the first row listed.
  static void PickByName(TForm_wx_wxll_add& f, const QString& name) {
    f.pjmc_cx->setText(name);
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(f.Pick());
  }
  testing::StandInOrder order;
};

TEST_P(MaterialPickerTest, IssuesAndReturnsMoveTheStockAndTakeSlipNumbers) {
  TForm_wx_wxll_add f(order);
  f.FormShow();
  // Matches the short name JYLQQ of JL-1 but not JY of JL-2, so the pick below has one candidate.
  f.pjmc_cx->setText("JYL");
  // The form has not been shown yet, so isVisible() would be false here even for an open panel.
  ASSERT_FALSE(f.Panel_wxll->isHidden());
  if (const QString shots = qEnvironmentVariable("DEALERDESK_SCREENSHOTS"); !shots.isEmpty()) {
    f.show();
    f.grab().save(QDir(shots).filePath("material_picker.png"));
  }
  ASSERT_TRUE(f.Pick());
  EXPECT_EQ(f.xssl->text(), "1");
  EXPECT_EQ(f.kddj->text(), "25.00");
  EXPECT_FALSE(f.pjmc->isReadOnly());
  f.xssl->setText("3");
  f.xsdj->setText("10");
  f.kddj->setText("12");
  f.splb->setCurrentText("公司客户对半结算");
  f.lly->setEditText("张三");
  // A new search after the pick: the save still takes the picked row.
  f.pjbm_cx->setText("SP");
  ASSERT_TRUE(f.Save());
  // 10 - 3 = 7. SP_1 keeps its 5, although its code was in the search box at the time of the save.
  EXPECT_EQ(Stock("JL-1"), Decimal(7));
  EXPECT_EQ(Stock("SP_1"), Decimal(5));
  EXPECT_EQ(order.slip, "LL-000001");
  EXPECT_EQ(order.materialFreshes, 1);
  EXPECT_FALSE(order.startButtonsOn);
  // The chosen split halves both amounts: sales 3 x 10 = 30 gives 15 and 15, billed 3 x 12 = 36
  // gives 18 and 18.
  EXPECT_EQ(Count("select count(*) from RepairSalesList where car_code = 'WX-1' and pjbm = 'JL-1' and xssl = 3 and "
                  "xsje_khjs = 15 and xsje_gsjs = 15 and kdje_khjs = 18 and kdje_gsjs = 18 and xsje_cjjs = 0 and "
                  "splb_bs = '▲' and jhdj = 12 and ll_code = 'LL-000001' and lly = '张三' and car_lx = '0' and "
                  "ck = '总仓库' and pjmc_jm = 'JYLQQ'"),
            1);
  EXPECT_TRUE(f.pjmc->isReadOnly());  // cleared for the next line
  EXPECT_FALSE(f.PickedId().has_value());

  // Returned material raises the stock and takes a "TL" number; the next issue "LL" again.
  PickByName(f, "机油滤");
  // Issuing -2 gives 7 + 2 = 9. The two prefixes count separately, so the next issue is LL-000002.
  f.xssl->setText("-2");
  ASSERT_TRUE(f.Save());
  EXPECT_EQ(Stock("JL-1"), Decimal(9));
  EXPECT_EQ(order.slip, "TL-000001");
  PickByName(f, "机油滤");
  ASSERT_TRUE(f.Save());
  EXPECT_EQ(order.slip, "LL-000002");
  EXPECT_EQ(Stock("JL-1"), Decimal(8));

  // Another station issues the same part between this pick and its save: both count.
  PickByName(f, "机油滤");
  // 8 - 3 - 1 = 4. A save that wrote back the quantity read at the pick would leave 7.
  Data().Conn.Exec("update Stock set rksl = rksl - 3 where pjbm = 'JL-1'");
  ASSERT_TRUE(f.Save());
  EXPECT_EQ(Stock("JL-1"), Decimal(4));

  // A part whose quantity is not kept stays as it is.
  f.ck->setEditText("二仓");
  ASSERT_TRUE(f.Pick());
  ASSERT_TRUE(f.Save());
  EXPECT_EQ(Stock("SP_1", "二仓"), Decimal(5));
}

TEST_P(MaterialPickerTest, EstimatesVirtualLinesAndLaterApprovalLeaveTheStock) {
  // With this prefix the line is stored with car_lx '1' instead of '0' and takes nothing from the
  // stock.
  order.prefix = "WGJ";
  TForm_wx_wxll_add f(order);
  f.show();
  f.FormShow();
  PickByName(f, "机油滤");
  ASSERT_TRUE(f.Save());
  EXPECT_EQ(Last("car_lx"), "1");
  EXPECT_EQ(Stock("JL-1"), Decimal(10));

  order.prefix = "WX";
  PickByName(f, "机油滤");
  f.kddj->setText("30");
  vcl::testing::Click(f.car_kdd);  // virtual: no sales price, the bill price kept
  EXPECT_EQ(f.xsdj->text(), "0");
  EXPECT_EQ(f.kddj->text(), "30");
  ASSERT_TRUE(f.Save());
  EXPECT_EQ(Last("car_kdd"), "1");
  // The stock row has a cost of 12, but a virtual line is saved with 0.
  EXPECT_EQ(Decimal::FromVariant(Last("jhdj")), Decimal(0));
  EXPECT_EQ(Decimal::FromVariant(Last("kddj")), Decimal(30));
  EXPECT_EQ(Stock("JL-1"), Decimal(10));

  // With this parameter set the line is still written, as the count of 3 shows, but saving it
  // leaves the stock alone.
  MutableParams().cs_wxd_shck = "1";
  PickByName(f, "机油滤");
  ASSERT_TRUE(f.Save());
  EXPECT_EQ(Stock("JL-1"), Decimal(10));
  EXPECT_EQ(Count("select count(*) from RepairSalesList"), 3);
}

TEST_P(MaterialPickerTest, RefusalsWriteNothingAndF2StillCloses) {
  TForm_wx_wxll_add f(order);
  f.FormShow();
  vcl::ScopedMessageAnswers answers;
  EXPECT_FALSE(f.Save());
  PickByName(f, "机油滤");
  f.car_bdy->setChecked(true);
  f.kddj->setText("12.50");
  EXPECT_FALSE(f.Save());
  // The box is still ticked with a price of 12.50, yet only the quantity message comes: the number
  // check runs first and a refused save reports one reason.
  f.xssl->setText("两个");
  EXPECT_FALSE(f.Save());
  // The save inside is refused and adds the fourth message, but the dialog still closes as
  // accepted.
  f.SaveAndReturn();
  EXPECT_EQ(f.result(), QDialog::Accepted);
  EXPECT_EQ(answers.Texts(), (QStringList{"【配件名称】不能为空，请查询库存进行领料！", "只有开单单价为0，才能设置不打印！",
                                          "【销售数量】必须是数字！", "【销售数量】必须是数字！"}));
  EXPECT_EQ(Count("select count(*) from RepairSalesList"), 0);
  EXPECT_EQ(Stock("JL-1"), Decimal(10));
  EXPECT_TRUE(order.slip.isEmpty());
  // The refusals kept the picked row, so correcting the two boxes is enough to save.
  f.xssl->setText("1");
  f.kddj->setText("0");
  ASSERT_TRUE(f.Save());
  EXPECT_EQ(Last("car_bdy"), "1");
}

// A save refused because the order or the part went at another station after the pick
// takes no slip number: the next line saved gets the first one, and no number is lost.
TEST_P(MaterialPickerTest, ARefusedSaveTakesNoSlipNumber) {
  TForm_wx_wxll_add f(order);
  f.FormShow();
  f.show();
  // Runs the SQL on a connection of its own, as one other station. The single empty string means
  // that station reported no failure.
  const auto elsewhere = [&](const char* sql) {
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), 1, [&](vcl::Connection& own, int) { own.Exec(sql); });
    ASSERT_EQ(failures, std::vector<std::string>{""});
  };
  const auto pressF1 = [&] {
    vcl::ScopedMessageAnswers answers;
    f.xssl->setFocus();
    QTest::keyClick(f.xssl, Qt::Key_F1);
    return answers.Texts();
  };
  struct Case {
    const char* change;  // at another station, between the pick and the save
    // Empty when the change stays. The deletion therefore has to come last, because every round
    // starts by picking JL-1.
    const char* undo;
    QString message;
  } cases[] = {
      {"update Repair set car_bs = '2'", "update Repair set car_bs = '0'",
       "该单据已在其他工作站结算或作废，本次领料未保存，请重新打开该单据！"},
      {"delete from Stock where pjbm = 'JL-1'", "", "【配件名称】不能为空，请查询库存进行领料！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    PickByName(f, "机油滤");
    elsewhere(c.change);
    EXPECT_EQ(pressF1(), QStringList{c.message});
    EXPECT_TRUE(order.slip.isEmpty());
    // This table gains a row when a slip number is taken, so a refusal must leave it empty too.
    EXPECT_EQ(Count("select count(*) from RepairSalesList_Take"), 0);
    EXPECT_EQ(Count("select count(*) from RepairSalesList"), 0);
    if (*c.undo) elsewhere(c.undo);
  }
  // JL-1 is gone by now. The store is set as well because SP_1 alone would match two rows.
  f.pjbm_cx->setText("SP_1");
  f.ck->setEditText("总仓库");
  ASSERT_TRUE(f.Pick());
  EXPECT_TRUE(pressF1().isEmpty());
  EXPECT_EQ(order.slip, "LL-000001");
  EXPECT_EQ(Last("ll_code"), "LL-000001");
  EXPECT_EQ(Count("select count(*) from RepairSalesList_Take"), 1);
}

TEST_P(MaterialPickerTest, SearchesMatchAsTypedAndABarcodeWithOneHitPicksAtOnce) {
  TForm_wx_wxll_add f(order);
  f.FormShow();
  // Gives the hits as code/model, and an empty list when the panel is hidden.
  auto listed = [&] {
    QStringList out;
    if (f.Panel_wxll->isHidden()) return out;
    for (int r = 0; r < f.Query_wxll.RecordCount(); ++r)
      out << f.Query_wxll.Value(r, f.Query_wxll.FieldIndex("pjbm")).toString() + "/" +
                 f.Query_wxll.Value(r, f.Query_wxll.FieldIndex("cx")).toString();
    return out;
  };
  f.pjbm_cx->setText("P_");
  EXPECT_EQ(listed(), (QStringList{"SP_1/轿车", "SP_1/货车"}));
  // Taken as plain text, which no code contains; as an SQL wildcard it would list all four rows.
  f.pjbm_cx->setText("%");
  EXPECT_EQ(listed(), QStringList{});
  f.pjbm_cx->clear();
  // JL-2 also has 机油 in its name but a stock of 0, so it drops out.
  f.R_1->setChecked(true);
  f.pjmc_cx->setText("机油");
  EXPECT_EQ(listed(), QStringList{"JL-1/轿车"});  // in stock only
  // A name piece and a model piece, starting with each, whatever the stock filter.
  MutableParams().cs_qt_mccx = "1";
  // Both JL rows have short names starting with JY, but only JL-2 has a model starting with H. It
  // is listed despite its stock of 0.
  f.pjmc_cx->setText("JY,H");
  EXPECT_EQ(listed(), QStringList{"JL-2/货车"});
  f.pjmc_cx->setText("机油,");  // one trailing comma: the plain name search, comma included
  EXPECT_EQ(listed(), QStringList{});
  f.pjmc_cx->clear();

  f.pjbm_tm->setText("SP_1");
  f.pjbm_tm->setFocus();
  f.show();
  QTest::keyClick(f.pjbm_tm, Qt::Key_Return);
  EXPECT_FALSE(f.PickedId().has_value());  // two rows: listed
  EXPECT_FALSE(f.Panel_wxll->isHidden());
  f.pjbm_tm->setText("JL-2");
  f.R_2->setChecked(true);
  QTest::keyClick(f.pjbm_tm, Qt::Key_Return);
  ASSERT_TRUE(f.PickedId().has_value());
  EXPECT_EQ(f.pjmc_old->text(), "机油");
}

TEST_P(MaterialPickerTest, TheCostColumnsNeedThePasswordItsHashWasStoredFor) {
  MutableParams().cs_cbjbs = "1";
  MutableParams().cs_cbjmm = HashPassword("8888");
  QString answer;
  // Reads the answer by reference, so changing the variable between toggles changes what the next
  // prompt returns.
  SetPasswordPrompt([&](const QString&, const QString&, QString& value) {
    value = answer;
    return true;
  });
  TForm_wx_wxll_add f(order);
  f.FormShow();
  f.pjmc_cx->setText("机油");
  const int cost = f.DBGridEh_wxll->FindColumn("jhdj");
  answer = "8889";
  f.ToggleCost();
  EXPECT_TRUE(f.DBGridEh_wxll->isColumnHidden(cost));
  answer = MutableParams().cs_cbjmm;  // the stored hash itself is no password
  f.ToggleCost();
  EXPECT_TRUE(f.DBGridEh_wxll->isColumnHidden(cost));
  answer = "8888";
  f.ToggleCost();
  EXPECT_FALSE(f.DBGridEh_wxll->isColumnHidden(cost));
  EXPECT_EQ(f.CostShown, "1");
  // The same call hides the column again once it is shown.
  f.ToggleCost();
  EXPECT_TRUE(f.DBGridEh_wxll->isColumnHidden(cost));
}

// Runs every test above once per engine; without this line the TEST_P bodies would not be run.
INSTANTIATE_TEST_SUITE_P(Engines, MaterialPickerTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::repair
