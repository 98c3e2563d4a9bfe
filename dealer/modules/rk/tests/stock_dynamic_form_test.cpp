// The stock dynamic table window: a search and a month carried forward twice.
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "dealer/rk/stock_forms.h"
#include "dealer/testing/module_fixture.h"

namespace dealer::rk {
namespace {

using vcl::MsgResult;

class StockDynamicFormTest : public dealer::testing::ModuleTest {};

TEST_P(StockDynamicFormTest, SearchThenCarryForwardAsksAgainForACarriedMonth) {
  // The rule that joins stock to its movements; here code and name alone identify a part.
  MutableParams().cs_rkppbz = "a.pjbm=b.pjbm and a.pjmc=b.pjmc";
  conn().Exec("insert into Stock (pjbm, pjmc, rksl, jhdj) values ('F-100', '机油滤清器', 3, 2.5)");
  TForm_kc_kccx_dtb f;
  f.show();
  f.FormShow();
  const QString month = QDate::currentDate().toString("yyyy-MM");
  {
    vcl::ScopedMessageAnswers answers;
    f.Btn_jyClick();  // nothing searched: nothing asked, nothing stored
    EXPECT_TRUE(answers.Texts().isEmpty());
  }
  f.Btn_sx->setFocus();
  // Insert on the search button runs the search, which the carry forward needs before it asks
  // anything.
  QTest::keyClick(f.Btn_sx, Qt::Key_Insert);
  ASSERT_EQ(f.Query_list.RecordCount(), 1);
  // The title carries the month without a leading zero, such as 3月库存 in March.
  EXPECT_EQ(f.GridEh_list->Column(10).title, QString::number(QDate::currentDate().month()) + "月库存");
  {
    // The answers are used up in order: Yes to the first question, Ok to the success message, No
    // to the second question, whose text says that the month is already carried.
    vcl::ScopedMessageAnswers answers({MsgResult::Yes, MsgResult::Ok, MsgResult::No});
    f.Btn_jyClick();
    f.Btn_jyClick();
    EXPECT_EQ(answers.Texts(), (QStringList{"\r您确定要结余 [" + month + "] 的数据吗？", "结余成功！     ",
                                            "\r[" + month + "] 的数据已经结余, 您确定要结余 [" + month + "] 的数据吗？"}));
  }
  // One part gives one row, and the No left it as it was.
  EXPECT_EQ(conn().Scalar("select count(*) from Stock_End where rq = :m", {{"m", month}}).toInt(), 1);
  MutableLogin().CurUserRights = RightsWithout({"qx653"});
  // Showing the form again applies the changed rights to the button.
  f.FormShow();
  EXPECT_FALSE(f.Btn_jy->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Engines, StockDynamicFormTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::rk
