// The part-file list and editor, headless, on both engines.
#include <gtest/gtest.h>

#include "jczl_fixture.h"
#include "dealer/data_module.h"
#include "dealer/jczl/forms.h"
#include "dealer/rights.h"
#include "dealer/schema.h"
#include "dealer/session.h"
#include "vcl/testing/app.h"
#include "vcl/testing/pg_cluster.h"

using namespace dealer;
using namespace dealer::jczl;

class PartFilesFormTest : public dealer::jczl::testing::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    MutableParams().cs_lsdj_bl = Decimal::ParseOr0("1.5");
    MutableParams().cs_xs_xsdja = Decimal::ParseOr0("0.9");
  }
  void TearDown() override {
    SetPartEditorRunner({});
    FormTest::TearDown();
  }
};

TEST_P(PartFilesFormTest, EditingACodeThroughTheListRenamesTheStockAndRefusesAnotherPartsKey) {
  Data().Conn.Exec("insert into Attributes (pjbm, pjmc, cx, cd) values ('A1', '机油', '捷达', '长春'), "
                   "('B1', '滤芯', '', '')");
  Data().Conn.Exec("insert into Stock (pjbm, pjmc, cx, cd) values ('A1', '机油', '捷达', '长春')");
  Data().Conn.Exec("insert into RepairSalesList (pjbm, pjmc, cx, cd) values ('A1', '机油', '捷达', '长春')");
  TForm_sjwh_pjsx list;
  list.FormShow();
  list.pjmc->setText("JY");  // fuzzy search also matches the initials
  Data().Conn.Exec("update Attributes set pjmc_jm = 'JY' where pjmc = '机油'");
  list.Search();
  ASSERT_EQ(list.Query_sx.RecordCount(), 1);
  vcl::ScopedMessageAnswers answers;
  SetPartEditorRunner([](TForm_sjwh_pjsx_add_edit& f) {
    EXPECT_EQ(f.windowTitle(), "配件属性、档案[修改]");
    f.edits["pjbm"]->setText("B1");
    f.edits["pjmc"]->setText("滤芯");
    f.combos["cx"]->setEditText("");
    f.combos["cd"]->setEditText("");
    EXPECT_FALSE(f.Save());  // B1 滤芯 is another part
    f.edits["pjbm"]->setText("A2");
    f.edits["pjmc"]->setText("机油");
    f.combos["cx"]->setEditText("捷达");
    f.combos["cd"]->setEditText("长春");
    f.edits["jhdj"]->setText("10");
    f.PurchasePriceChanged();
    EXPECT_EQ(f.edits["lsdj"]->text(), "15.00");
    EXPECT_EQ(f.edits["lsdj1"]->text(), "13.50");
    EXPECT_TRUE(f.Save());
  });
  vcl::ClickIfEnabled(list.Btn_edit);
  EXPECT_EQ(answers.Texts(), (QStringList{"该配件编码、名称、车型、产地已属于另一配件，不能修改！", "保存成功！"}));
  EXPECT_EQ(Count("select count(*) from Stock where pjbm = 'A2' and jhdj = 10 and lsdj = 15"), 1);
  EXPECT_EQ(Count("select count(*) from RepairSalesList where pjbm = 'A2' and pjbm_dy = 'A2'"), 1);
  EXPECT_EQ(list.Query_sx.FieldByName("pjbm").AsString(), "A2");  // the list was refreshed
}

TEST_P(PartFilesFormTest, AnEditorOpenedForAnUnknownPartAddsItWithTheDefaultLimits) {
  MutableParams().cs_rk_kcsx = "20";
  MutableParams().cs_rk_kcxx = "2";
  TForm_sjwh_pjsx_add_edit f;
  f.CallerTag = "Form_rk_rkd_edit_rk";
  f.OldPjbm = "N1";
  f.FormShow();
  EXPECT_TRUE(f.EditId.isEmpty());
  EXPECT_EQ(f.edits["kcsx"]->text(), "20");
  vcl::ScopedMessageAnswers answers;
  EXPECT_FALSE(f.Save());
  EXPECT_EQ(answers.Texts(), QStringList{"【配件名称】不能为空！"});
  f.edits["pjbm"]->setText("N1");
  f.edits["pjmc"]->setText("新件");
  EXPECT_TRUE(f.Save());
  EXPECT_EQ(Count("select count(*) from Attributes where pjbm = 'N1' and kcsx = 20 and kcxx = 2"), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, PartFilesFormTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);
