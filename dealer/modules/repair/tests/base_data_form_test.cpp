#include <gtest/gtest.h>

#include <QTest>

#include "dealer/data_module.h"
#include "dealer/params.h"
#include "dealer/repair/base_data_forms.h"
#include "dealer/testing/form_fixture.h"

namespace dealer::repair {
namespace {

class RepairBaseDataFormTest : public dealer::testing::FormTest {
 protected:
  void TearDown() override {
    SetBaseDataDialogRunner({});
    FormTest::TearDown();
  }
  static int Page(const char* word) {
    const auto& pages = RepairDictPages();
    for (int i = 0; i < pages.size(); ++i)
      if (pages[i].word == word) return i;
    return -1;
  }
  // Types `text` into the shown column of the current row of a dictionary tab.
  static void Type(TForm_sjwh_jbxx_wx& f, int page, const QString& text) {
    vcl::DataGrid* g = f.dictGrids[page];
    g->model()->setData(g->model()->index(g->currentIndex().row(), 0), text, Qt::EditRole);
  }
};

TEST_P(RepairBaseDataFormTest, TheItemDialogAddsReportsFailuresAndKeepsItsInputs) {
  TForm_sjwh_jbxx_wx f;
  f.FormShow();
  vcl::ScopedMessageAnswers answers;
  SetBaseDataDialogRunner([&](vcl::Form& form) {
    auto& d = dynamic_cast<TForm_sjwh_jbxx_wx_wxxm&>(form);
    d.wxxmmc->setText("更换机油");
    d.bzgs->setText("一点五");
    EXPECT_FALSE(d.Save());
    d.bzgs->setText("1.5");
    EXPECT_TRUE(d.Save());
    EXPECT_TRUE(d.wxxmmc->text().isEmpty());  // cleared for the next item
    // A failing statement is reported and keeps what was typed.
    Data().Conn.Exec("drop table RepairItem");
    d.wxxmmc->setText("补胎");
    EXPECT_FALSE(d.Save());
    EXPECT_EQ(d.wxxmmc->text(), "补胎");
    schema::ApplySchema(Data().Conn);
  });
  f.OpenItemDialog(false);
  ASSERT_EQ(answers.Texts().size(), 2);
  EXPECT_EQ(answers.Texts()[0], "【标准工时】必须是数字！");
  EXPECT_TRUE(answers.Texts()[1].startsWith("保存失败"));
  EXPECT_EQ(Count("select count(*) from RepairItem"), 0);  // the table made again, empty

  Data().Conn.Exec("insert into RepairItem (wxxmmc, bzgs) values ('更换机油', 1.5)");
  f.SearchItems();
  // "修改" loads the row; the save changes it and re-reads the list in place.
  SetBaseDataDialogRunner([&](vcl::Form& form) {
    auto& d = dynamic_cast<TForm_sjwh_jbxx_wx_wxxm&>(form);
    EXPECT_EQ(d.windowTitle(), "维修项目[修改]");
    EXPECT_EQ(d.bzgs->text(), "1.50");
    d.bz->setText("改过");
    EXPECT_TRUE(d.Save());
  });
  f.OpenItemDialog(true);
  EXPECT_EQ(Count("select count(*) from RepairItem where bz = '改过' and wxxmmc = '更换机油'"), 1);
}

TEST_P(RepairBaseDataFormTest, EnterOnAnItemPicksItInPickerModeAndEditsItOtherwise) {
  Data().Conn.Exec("insert into RepairItem (wxxmmc, bzgs) values ('更换机油', 1.5)");
  int dialogs = 0;
  SetBaseDataDialogRunner([&](vcl::Form&) { ++dialogs; });
  {
    TForm_sjwh_jbxx_wx f;
    f.FormShow();
    f.show();
    f.GridEh_wxxm->setFocus();
    QTest::keyClick(f.GridEh_wxxm, Qt::Key_Return);
    EXPECT_EQ(dialogs, 1);
  }
  TForm_sjwh_jbxx_wx f;
  f.EnterPickMode();
  f.FormShow();
  EXPECT_FALSE(f.PageControl1->isTabVisible(1));
  EXPECT_TRUE(f.PageControl1->isTabVisible(f.DictTab(Page("csys"))));
  QString picked;
  f.ItemPicked = [&](const vcl::Query& item) { picked = item.FieldByName("wxxmmc").AsString(); };
  f.show();
  f.GridEh_wxxm->setFocus();
  QTest::keyClick(f.GridEh_wxxm, Qt::Key_Return);
  EXPECT_EQ(picked, "更换机油");
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(f.result(), QDialog::Accepted);
}

TEST_P(RepairBaseDataFormTest, DictionaryRowsAreKeptOnlyWhenSavedAndTheFirstRatioIsTheOneInUse) {
  TForm_sjwh_jbxx_wx f;
  f.FormShow();
  const int brands = Page("cp");
  f.PageControl1->setCurrentIndex(f.DictTab(brands));
  f.DictAdd(brands);
  Type(f, brands, "东风");
  f.DictSave(brands);
  EXPECT_EQ(Count("select count(*) from DataDictionaryRepair where lb = '厂牌' and mc = '东风'"), 1);
  // Added, typed and never saved: gone when the tab is read again.
  f.DictAdd(brands);
  Type(f, brands, "未保存");
  f.PageControl1->setCurrentIndex(0);
  f.PageControl1->setCurrentIndex(f.DictTab(brands));
  EXPECT_EQ(f.dictQueries[brands]->RecordCount(), 1);
  EXPECT_EQ(Count("select count(*) from DataDictionaryRepair where lb = '厂牌'"), 1);

  // The seeded first row of the fee ratio is the one in use; a second row changes nothing.
  const int fee = Page("glfbl");
  f.PageControl1->setCurrentIndex(f.DictTab(fee));
  f.DictAdd(fee);
  Type(f, fee, "5");
  f.DictSave(fee);
  EXPECT_EQ(Params().cs_glfbl, "0");
  f.dictGrids[fee]->SetCurrentSourceRow(0);
  {
    vcl::ScopedMessageAnswers refused;
    Type(f, fee, "八");
    f.DictSave(fee);
    EXPECT_EQ(refused.Texts(), QStringList{"【管理费比例%】必须是数字！"});
    EXPECT_EQ(Params().cs_glfbl, "0");
  }
  Type(f, fee, "8");
  f.DictSave(fee);
  EXPECT_EQ(Params().cs_glfbl, "8");

  // Deleting the only tax row keeps the ratio in use until the next save of the tab.
  const int tax = Page("sjbl");
  MutableParams().cs_sjbl = "3";
  f.PageControl1->setCurrentIndex(f.DictTab(tax));
  vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes};
  f.DictDelete(tax);
  EXPECT_EQ(Count("select count(*) from DataDictionaryRepair where lb = '税金比例'"), 0);
  EXPECT_EQ(Params().cs_sjbl, "3");
  f.DictSave(tax);
  EXPECT_EQ(Params().cs_sjbl, "0");

  // Closing the form drops a row added and not saved.
  f.DictAdd(brands);
  f.reject();
  EXPECT_EQ(Count("select count(*) from DataDictionaryRepair where lb = '厂牌'"), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, RepairBaseDataFormTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::repair
