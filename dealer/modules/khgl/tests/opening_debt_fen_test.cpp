// A member's opening debt typed in the window beyond the fen is recorded to the fen: shown so
// once the box is left, stored so, and summed so in the debt list; an amount that rounds to
// nothing is refused like a zero.
#include <gtest/gtest.h>

#include <QTabWidget>
#include <QTest>

#include "dealer/khgl/opening_form.h"
#include "dealer/testing/module_fixture.h"
#include "dealer/testing/typing.h"
#include "vcl/dialogs.h"
#include "vcl/testing/click.h"
#include "vcl/testing/stations.h"

namespace dealer::khgl {
namespace {

class OpeningDebtFenTest : public testing::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    MutableParams().HostId = "1";
    MutableParams().PrefixXJD = "XJD";
    MutableLogin().CurOperNo = "01";
    conn().Exec("insert into CustomerMember (code_id, up_dm, kh, khmc, yck) values (7, 'Z7', '8001', '粤A12345', 0)");
  }
  Decimal Num(const QString& sql) { return Decimal::FromVariant(conn().Scalar(sql)); }
  // The window on member Z7, active, on its page of debts.
  static void OpenOnDebts(OpeningEntriesForm& f) {
    f.MemberCode = "Z7";
    f.L_cardcode->setText("8001");
    f.L_khmc->setText("粤A12345");
    f.Prepare();
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.PageControl1->setCurrentIndex(2);
  }
};

TEST_P(OpeningDebtFenTest, ADebtTypedBeyondTheFenIsRecordedToTheFen) {
  struct Case {
    const char* typed;
    const char* shown;  // once the box is left
    Decimal stored;
  } cases[] = {{"12.345", "12.35", 12.35_d}, {"0.005", "0.01", 0.01_d}, {"1.994", "1.99", 1.99_d},
               {"1,000.005", "1000.01", 1000.01_d}, {"-3.335", "-3.34", -3.34_d}};
  OpeningEntriesForm f;
  ASSERT_NO_FATAL_FAILURE(OpenOnDebts(f));
  Decimal listed;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    dealer::testing::TypeOver(f.zcs, c.typed);
    QTest::keyClick(f.zcs, Qt::Key_Tab);  // on to the remark
    EXPECT_EQ(f.zcs->text(), c.shown);
    vcl::ScopedMessageAnswers answers;
    vcl::testing::Click(f.Btn_save3);
    EXPECT_EQ(answers.Texts(), QStringList{"保存成功  "});
    EXPECT_EQ(Num("select B_qdgz from Sales where id = (select max(id) from Sales)"), c.stored);
    listed += c.stored;
    EXPECT_EQ(Num("select sum(B_qdgz) from Sales where sel_old = '1' and sel_jk = '1'"), listed);
    EXPECT_EQ(f.GridEh_khda3->FooterText(2), listed.ToString(2));
  }

  // Saved straight from the box, without leaving it first: taken to the fen all the same.
  dealer::testing::TypeOver(f.zcs, "7.125");
  {
    vcl::ScopedMessageAnswers answers;
    vcl::testing::Click(f.Btn_save3);
    EXPECT_EQ(answers.Texts(), QStringList{"保存成功  "});
  }
  EXPECT_EQ(Num("select B_qdgz from Sales where id = (select max(id) from Sales)"), 7.13_d);
}

TEST_P(OpeningDebtFenTest, ADebtOfLessThanHalfAFenOrNoNumberIsRefused) {
  struct Case {
    const char* typed;
    const char* message;
  } cases[] = {{"0.004", "【欠款金额】不能为0！"}, {"-0.0049", "【欠款金额】不能为0！"}, {"12a", "【欠款金额】必须是数字！"}};
  OpeningEntriesForm f;
  ASSERT_NO_FATAL_FAILURE(OpenOnDebts(f));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    dealer::testing::TypeOver(f.zcs, c.typed);
    vcl::ScopedMessageAnswers answers;
    vcl::testing::Click(f.Btn_save3);
    EXPECT_EQ(answers.Texts(), QStringList{c.message});
    EXPECT_EQ(Num("select count(*) from Sales"), Decimal(0));
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, OpeningDebtFenTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::khgl
