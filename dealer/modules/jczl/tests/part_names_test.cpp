// The part-name form and the shared import form, headless, on both engines.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include "dealer/testing/form_fixture.h"
#include "dealer/data_module.h"
#include "dealer/rights.h"
#include "dealer/jczl/forms.h"
#include "dealer/schema.h"
#include "dealer/sheet_import.h"
#include "dealer/session.h"
#include "vcl/testing/app.h"
#include "vcl/testing/pg_cluster.h"
#include "vcl/testing/workbooks.h"

using namespace dealer;
using namespace dealer::jczl;

// Takes part names in from workbooks and from stock, and checks the list form that shows them. An
// import goes in steps that depend on each other: SaveSheet copies a sheet into a staging table
// and sets dr_bs, a header is then chosen for the column, and Import moves the rows over under a
// new batch number. That number is what the batch deletion later needs. Workbooks are written into
// a temporary directory owned by the fixture, and both runners are cleared in TearDown.
class PartNamesFormTest : public dealer::testing::FormTest {
 protected:
  void TearDown() override {
    SetImportRunner({});
    SetBatchDeleteRunner({});
    FormTest::TearDown();
  }
  QTemporaryDir dir_;
};

TEST_P(PartNamesFormTest, ImportsASheetThroughTheFormAndDeletesTheBatchAgain) {
  Data().Conn.Exec("insert into AccessoriesName (pjmc) values ('机油')");
  const QString path = dir_.filePath("names.xlsx");
  // Of the three data rows one is new: 机油 is already in the table and the second 刹车片 repeats the
  // first, hence 1 imported and 2 skipped. The quotes in the header test that a column name is
  // quoted properly in the SQL.
  ASSERT_TRUE(vcl::testing::WriteXlsx(
      path, {{"Sheet1", {{"x"}}}, {"Sheet2", {{"编号", "名称 \"'"}, {1, "刹车片"}, {2, "机油"}, {3, "刹车片"}}}}));
  TForm_sjwh_pjmc form;
  form.FormShow();
  vcl::ScopedMessageAnswers answers;
  QString batch;
  SetImportRunner([&](TForm_sheet_import& f) {
    f.excel_name->setText(path);
    // Picks the second sheet; the first has a single cell, so the two headers counted below prove
    // the choice.
    f.C_page->setEditText("2");
    f.SaveSheet();
    // An ASSERT in here leaves only this lambda, not the test; batch then stays empty and the
    // checks after the click fail.
    ASSERT_TRUE(f.dr_bs);
    ASSERT_EQ(f.E[0]->count(), 2);
    f.E[0]->setEditText("名称 \"'");
    ASSERT_TRUE(f.BitBtn2->isEnabled());
    f.SaveMapping();
    // Emptied first, so that the header can only come back from the stored mapping.
    f.E[0]->setEditText("");
    f.LoadMapping();  // the mapping saved above comes back
    EXPECT_EQ(f.E[0]->currentText(), "名称 \"'");
    f.Import();
    // The row inserted at the start has no batch number, so the maximum is the one of this import.
    batch = Data().Conn.Scalar("select max(drph) from AccessoriesName").toString();
  });
  vcl::ClickIfEnabled(form.Btn_dr_excel);
  EXPECT_TRUE(answers.Texts().contains("Excel数据导入成功！\n导入 1 条，跳过 2 条，失败 0 条。"))
      << answers.Texts().join('|').toStdString();
  EXPECT_FALSE(TableExists(Data().Conn, "AccessoriesName_Exceltable"));  // dropped on closing
  EXPECT_EQ(form.Query_pjmc.RecordCount(), 2);  // the list was refreshed
  EXPECT_EQ(batch.size(), 12);

  SetBatchDeleteRunner([&](TForm_batch_delete& f) {
    f.drph->setText(batch);
    f.Run();
  });
  answers.Clear();
  vcl::ClickIfEnabled(form.Btn_drsc);
  EXPECT_EQ(answers.Texts(), (QStringList{"数据删除不能恢复，是否确认要删除该导入批号的全部数据？", "再次确认是否要删除？",
                                          "     删除成功     "}));
  // 机油 was there before the import and carries no batch number, so the deletion passes it by.
  EXPECT_EQ(Count("select count(*) from AccessoriesName"), 1);
  EXPECT_EQ(form.Query_pjmc.RecordCount(), 1);
}

TEST_P(PartNamesFormTest, ABadWorkbookGivesTheCopyMessageAndAMissingColumnImportsNothing) {
  const QString path = dir_.filePath("bad.xls");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a workbook");
  f.close();
  vcl::ScopedMessageAnswers answers;
  TForm_sheet_import form(PartNameImport());
  form.excel_name->setText(path);
  form.SaveSheet();
  EXPECT_FALSE(form.dr_bs);
  EXPECT_EQ(answers.Texts(), QStringList{"Excel保存错误，数据表已存在，请点击删除表(F3键)后再点击[保存]！"});

  const QString good = dir_.filePath("good.xls");
  ASSERT_TRUE(vcl::testing::WriteXls(good, {{"Sheet1", {{"名称"}, {"刹车片"}}}}));
  // The same form is used again: a failed copy must not keep a readable workbook from being
  // staged.
  form.excel_name->setText(good);
  answers.Clear();
  form.SaveSheet();
  ASSERT_TRUE(form.dr_bs);
  // The sheet's header is 名称, so this name matches no staged column.
  form.E[0]->setEditText("名字");
  form.Import();
  EXPECT_EQ(answers.Texts().size(), 3);  // saved, confirm, the error naming the column
  EXPECT_TRUE(answers.Texts().last().contains("名字"));
  EXPECT_EQ(Count("select count(*) from AccessoriesName"), 0);
}

TEST_P(PartNamesFormTest, FillsTypeAheadAndForbiddenCharacters) {
  Data().Conn.Exec("insert into Stock (pjbm, pjmc, pjmc_jm) values ('1', '左前门', 'ZQM'), ('2', '左前门', 'ZQM'), "
                   "('3', '座垫', 'ZD')");
  TForm_sjwh_pjmc form;
  form.FormShow();
  vcl::ScopedMessageAnswers answers;
  vcl::ClickIfEnabled(form.Btn_dr_kc);
  EXPECT_EQ(answers.Texts().last(), "库存配件名称导入成功！");
  // Three stock rows hold two distinct names, as 左前门 appears under two codes.
  EXPECT_EQ(form.Query_pjmc.RecordCount(), 2);
  form.GridEh_pjmc->setFocus();
  // Letters typed into the grid filter by initials: ZQ fits ZQM but not ZD, and the title shows
  // what was typed.
  QTest::keyClicks(form.GridEh_pjmc, "ZQ");
  EXPECT_EQ(form.windowTitle(), "配件名称查询 ┄（ZQ）");
  EXPECT_EQ(form.Query_pjmc.RecordCount(), 1);
  // One Backspace for each typed letter; with the filter empty, the full list and the plain title
  // return.
  QTest::keyClick(form.GridEh_pjmc, Qt::Key_Backspace);
  QTest::keyClick(form.GridEh_pjmc, Qt::Key_Backspace);
  EXPECT_EQ(form.windowTitle(), "配件名称");
  EXPECT_EQ(form.Query_pjmc.RecordCount(), 2);

  form.pjmc->setText("a[b]'c");
  answers.Clear();
  // The key is refused, and the brackets and quote already in the box are removed with it: a[b]'c
  // becomes abc.
  QTest::keyClick(form.pjmc, Qt::Key_BracketLeft);
  EXPECT_EQ(answers.Texts(), QStringList{"非法字符，不能输入！"});
  EXPECT_EQ(form.pjmc->text(), "abc");
  form.Save();
  form.Save();  // the same name twice gives two rows
  EXPECT_EQ(Count("select count(*) from AccessoriesName where pjmc = 'abc'"), 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, PartNamesFormTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

TEST_P(PartNamesFormTest, InitialsAreRewrittenForTheListedNames) {
  Data().Conn.Exec("insert into AccessoriesName (pjmc, pjmc_jm) values ('机油', ''), ('刹车片', 'X')");
  TForm_sjwh_pjmc form;
  form.FormShow();
  vcl::ScopedMessageAnswers answers;
  vcl::ClickIfEnabled(form.Btn_zjm);
  EXPECT_EQ(answers.Texts().last(), "转换成功！");
  // Initials that are already filled are replaced too: 'X' turns into SCP just as the empty ones
  // turn into JY.
  EXPECT_EQ(Count("select count(*) from AccessoriesName where pjmc_jm in ('JY', 'SCP')"), 2);
  EXPECT_TRUE(form.Converting.isEmpty());
}
