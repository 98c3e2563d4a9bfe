/*
 * Drives the receipt bill and the transfer window together, from the click on the bill to the rows
 * in the database. The bill's buttons open the transfer window for one of three jobs: reopening a
 * held bill, turning a completed order into lines, or importing a workbook. The fixture replaces
 * the function that runs that window, so a test's `drive_` acts inside the click and has to be set
 * before it. What the bill shows and what the tables hold is checked once the click has returned.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/rk/bill_transfer.h"
#include "dealer/rk/bill_transfer_form.h"
#include "dealer/sheet_import.h"
#include "dealer/testing/module_fixture.h"
#include "rk_fixture.h"
#include "vcl/dialogs.h"
#include "vcl/testing/click.h"
#include "vcl/testing/workbooks.h"

namespace dealer::rk {
namespace {

using vcl::MsgResult;

// A receipt bill with a reserved number, the forms registered as the program does, and
// the transfer window driven by `drive` whenever the bill opens it.
class BillTransferFormTest : public dealer::testing::ModuleTest {
 protected:
  // The runner must be in place before a test clicks, since opening the window goes through it.
  // The bill starts with a number already taken from Storage, which the reopening test later
  // expects to be given back.
  void SetUp() override {
    ModuleTest::SetUp();
    testing::SetWindowReceivingParams(MutableParams());
    MutableParams().PrefixDH = "DH";
    RegisterForms();
    // A window the test did not bring to Accepted is rejected here, so its closing work, such as
    // dropping the staging table, happens in the failing cases too.
    SetBillTransferRunner([this](TForm_rk_rkd_jdzr& f) {
      ++opened_;
      if (drive_) drive_(f);
      if (f.result() != QDialog::Accepted) f.reject();
    });
    bill_ = std::make_unique<TForm_rk_rkd>();
    bill_->BillPrefix = "RK";
    bill_->car_code->setText(NewBillCode("Storage", "RK"));
    bill_->show();
    bill_->FormShow();
  }
  // The bill goes first, while the connection of the base fixture still exists. The runners
  // outlive a test, and the transfer runner captures `this`, so both are emptied before the
  // fixture is gone.
  void TearDown() override {
    bill_.reset();
    SetBillTransferRunner({});
    SetInfoPromptRunner({});
    ModuleTest::TearDown();
  }
  // The C_sl of 3 is fixed and not tied to the lines added by Line, so it says nothing about their
  // quantities.
  void Head(const QString& code, const QString& state) {
    conn().Exec(
        "insert into Storage (car_code, car_bs, rkrq, gys, lxdh, jsfs, fpzl, ywy, bz, C_sl, car_name, oper_name) "
        "values (:c, :s, :d, '华北配件', '010-5550100', '现金', '普通发票', '李四', '上月的单', 3, 'admin', 'admin')",
        {{"c", code}, {"s", state}, {"d", QDate::currentDate().toString("yyyy-MM-dd")}});
  }
  // The code is bound twice, so pjmc equals pjbm in these lines.
  void Line(const QString& code, const QString& state, const QString& pjbm, int qty, int cost) {
    conn().Exec(
        "insert into StorageList (car_code, car_bs, pjbm, pjmc, ck, rksl, jhdj) values (:c, :s, :b, :b, '总仓库', :q, :j)",
        {{"c", code}, {"s", state}, {"b", pjbm}, {"q", qty}, {"j", cost}});
  }
  int Count(const QString& sql, const vcl::Params& p = {}) { return conn().Scalar(sql, p).toInt(); }

  std::unique_ptr<TForm_rk_rkd> bill_;
  // Usually captures locals of the test body by reference, so it may run only during that body, as
  // it does inside a click.
  std::function<void(TForm_rk_rkd_jdzr&)> drive_;
  int opened_ = 0;
};

TEST_P(BillTransferFormTest, HeldBillIsReopenedAndCompleted) {
  Head("RK-OLD", "1");
  Line("RK-OLD", "1", "F-1", 4, 10);
  Line("RK-OLD", "1", "F-2", 1, 30);
  Head("RK-UPG", "1");
  conn().Exec("update Storage set sel_update = '1' where car_code = 'RK-UPG'");
  // Kept because car_code is overwritten when the old bill is loaded.
  const QString reserved = bill_->car_code->text();
  ASSERT_TRUE(bill_->SB_jd->isEnabled());
  vcl::ScopedMessageAnswers answers;
  drive_ = [&](TForm_rk_rkd_jdzr& f) {
    EXPECT_EQ(f.windowTitle(), "修改旧单");
    EXPECT_TRUE(f.PageControl1->isTabVisible(0));
    EXPECT_FALSE(f.PageControl1->isTabVisible(2));
    f.Btn_1Click();
    // A failing ASSERT leaves just this lambda; the rest of the test body still runs after the
    // click.
    ASSERT_EQ(f.Query_zc.RecordCount(), 2);
    // The newest first: the bill of the previous version is refused.
    f.GridEh_zc->SetCurrentSourceRow(0);
    f.Btn_selClick();
    // Both heads have the same day and RK-UPG was inserted last, so it is row 0. It is refused
    // before any question is asked, which is why no answer has been supplied yet.
    EXPECT_EQ(answers.Texts(), QStringList{"本单据是系统升级前的单据,不能修改,升级后新录入的单据才能修改！"});
    f.GridEh_zc->SetCurrentSourceRow(1);
    EXPECT_EQ(f.Query_zcmx.RecordCount(), 2);  // the lines follow the cursor
    // Drops the refusal text, so the next check sees the question alone.
    answers.Clear();
    answers.Push(MsgResult::Yes);
    f.Btn_selClick();
    EXPECT_EQ(answers.Texts(), QStringList{"您确定要编辑此单据吗？"});
  };
  vcl::testing::Click(bill_->SB_jd);
  // Shows that `drive_` really ran; otherwise the expectations inside it could be skipped
  // unnoticed.
  EXPECT_EQ(opened_, 1);
  EXPECT_EQ(bill_->car_code->text(), "RK-OLD");
  EXPECT_EQ(bill_->LoadedBillState, "1");
  EXPECT_EQ(bill_->gys->text(), "华北配件");
  EXPECT_EQ(bill_->jsfs->currentText(), "现金");
  EXPECT_EQ(bill_->ywy->currentText(), "李四");
  EXPECT_EQ(bill_->bz->text(), "上月的单");
  EXPECT_EQ(bill_->SB_jd->text(), "取消[F5]");
  // 4 × 10 + 1 × 30, worked out from the loaded lines.
  EXPECT_EQ(bill_->C_pjje->text(), "70.00");
  // Taking over RK-OLD's number must remove the row reserved for the new bill, or an empty head
  // would stay behind.
  EXPECT_EQ(Count("select count(*) from Storage where car_code = :c", {{"c", reserved}}), 0);

  // Settling opens this prompt, so its runner has to be installed before SB_jsClick; pressing
  // Btn_3 lets the bill be completed.
  SetInfoPromptRunner([](TForm_rk_rkd_info& info) {
    info.show();
    vcl::testing::Click(info.Btn_3);
  });
  bill_->SB_jsClick();
  EXPECT_EQ(Count("select count(*) from Storage where car_code = 'RK-OLD' and car_bs = '2'"), 1);
  // Stock receives both reopened lines, 4 + 1.
  EXPECT_EQ(Count("select sum(rksl) from Stock"), 5);
}

TEST_P(BillTransferFormTest, CompletedOrderIsTransferredIntoTheBill) {
  Head("DH001", "2");
  Line("DH001", "2", "F-1", 4, 10);
  Line("DH001", "2", "F-2", 2, 5);
  Head("DH002", "1");  // not completed: not offered
  vcl::ScopedMessageAnswers answers({MsgResult::Yes});
  drive_ = [&](TForm_rk_rkd_jdzr& f) {
    // This button opens the same window on its second page, where SB_jd used the first.
    EXPECT_EQ(f.PageControl1->currentIndex(), 1);
    f.Btn_2Click();
    ASSERT_EQ(f.Query_dh.RecordCount(), 1);
    // No row was chosen by the test: the lines of the first order are loaded by the search itself.
    EXPECT_EQ(f.Query_dhmx.RecordCount(), 2);
    f.Btn_sel2Click();
  };
  vcl::testing::Click(bill_->SB_dhzr);
  EXPECT_EQ(answers.Texts(), QStringList{"您确定要将此订货单转成入库单吗？"});
  EXPECT_EQ(bill_->gys->text(), "华北配件");
  EXPECT_EQ(bill_->lxdh->text(), "010-5550100");
  EXPECT_EQ(bill_->Query_rk.RecordCount(), 2);
  // 4 × 10 + 2 × 5.
  EXPECT_EQ(bill_->C_pjje->text(), "50.00");
  // The order's lines have state 2, but their copies start at 0 like lines typed into an unsaved
  // bill.
  EXPECT_EQ(Count("select count(*) from StorageList where car_code = :c and car_bs = '0'",
                  {{"c", bill_->car_code->text()}}),
            2);
}

// 500 lines from an .xlsx, one of them with a word for its quantity and one with quote
// marks, through the window's two stages.
TEST_P(BillTransferFormTest, FiveHundredSheetRowsAreImported) {
  QTemporaryDir dir;
  const QString book = dir.filePath("进货.xlsx");
  // The heading 名称 occurs twice, so the two columns need different names once staged; the second
  // is expected as 名称1, the sixth choice in the mapping lists.
  vcl::testing::WorkbookRows rows = {{"编码", "名称", "数量", "进价", "仓库", "名称"}};
  for (int i = 1; i <= 500; ++i)
    rows.push_back({QString("P-%1").arg(i), QString("配件%1").arg(i), i % 7 + 1, 2.5, "总仓库", "重复的标题"});
  // Row 0 holds the headings, so this is the line P-17, and index 2 is its quantity.
  rows[17][2] = "三";
  rows[18][1] = "O'Neil \"垫片\"";
  ASSERT_TRUE(vcl::testing::WriteXlsx(book, {{"Sheet1", rows}}));
  // Read before the import, so the lines are looked up under the number the bill had when the
  // window opened.
  const QString code = bill_->car_code->text();
  vcl::ScopedMessageAnswers answers;
  vcl::ScopedFileDialogAnswers files({{true, book}});
  drive_ = [&](TForm_rk_rkd_jdzr& f) {
    // One button does both stages. The first press has no file to read, a later one stages the
    // sheet and changes the caption, and the presses after that import.
    f.Btn_sc_drClick();
    EXPECT_EQ(answers.Texts(), QStringList{"请选择您要导入的Excel文件！"});
    f.Browse();
    EXPECT_EQ(f.excel_path->text(), book);
    answers.Clear();
    f.Btn_sc_drClick();
    EXPECT_EQ(answers.Texts(), QStringList{"Excel数据保存成功，请设置对应字段！"});
    EXPECT_EQ(f.Btn_sc_dr->text(), "导入Excel");
    EXPECT_EQ(f.Mapping["pjmc"]->count(), 6);
    EXPECT_EQ(f.Mapping["pjmc"]->itemText(5), "名称1");
    answers.Clear();
    // Nothing is mapped yet, so the press is refused and names the missing column; the staged rows
    // remain for the next try.
    f.Btn_sc_drClick();
    EXPECT_EQ(answers.Texts(), QStringList{"[配件名称]不能为空！"});
    for (auto [column, header] : {std::pair{"pjbm", "编码"}, {"pjmc", "名称"}, {"rksl", "数量"}, {"jhdj", "进价"},
                                  {"ck", "仓库"}})
      f.Mapping[column]->setEditText(header);
    f.BitBtn2Click();
    answers.Clear();
    f.Btn_sc_drClick();
    ASSERT_EQ(answers.Texts().size(), 1);
    EXPECT_TRUE(answers.Texts()[0].startsWith("Excel表数据导入成功,请输入供应商后进行结算！"));
    // The one row left out is P-17, whose quantity is a word, hence 499 lines below.
    EXPECT_TRUE(answers.Texts()[0].contains("1 行")) << answers.Texts()[0].toStdString();
  };
  vcl::testing::Click(bill_->SB_dr);
  // Imported lines arrive as held, state 1, and carry a batch mark in drph.
  EXPECT_EQ(Count("select count(*) from StorageList where car_code = :c and car_bs = '1' and drph <> ''",
                  {{"c", code}}),
            499);
  // P-18 is imported with both kinds of quote mark taken out of its name.
  EXPECT_EQ(Count("select count(*) from StorageList where pjmc = 'ONeil 垫片'"), 1);
  EXPECT_EQ(bill_->Query_rk.RecordCount(), 499);
  EXPECT_FALSE(TableExists(conn(), StagingTable(kLineSheetTarget)));  // dropped on closing
  EXPECT_EQ(Count("select count(*) from StorageList_ExcelConfig where pjmc = '名称' and ck = '仓库'"), 1);
}

TEST_P(BillTransferFormTest, SheetThatCannotBeReadWritesNothing) {
  QTemporaryDir dir;
  const QString empty = dir.filePath("empty.xlsx"), damaged = dir.filePath("damaged.xls");
  ASSERT_TRUE(vcl::testing::WriteXlsx(empty, {{"Sheet1", {{"名称", "仓库"}}}}));
  QFile bad(damaged);
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  // The content begins like a zip archive, as an .xlsx does, but what follows is plain text, so
  // neither the extension nor the first bytes make it readable.
  bad.write("PK\x03\x04 not a workbook");
  bad.close();
  vcl::ScopedMessageAnswers answers;
  drive_ = [&](TForm_rk_rkd_jdzr& f) {
    f.excel_path->setText(damaged);
    f.Btn_sc_drClick();
    EXPECT_EQ(answers.Texts(), QStringList{"Excel保存错误，请关闭Excel表，按F3键，再重新导入！"});
    // The caption shows that a failed read leaves the window at its first stage.
    EXPECT_EQ(f.Btn_sc_dr->text(), "保存");
    f.DropSheetTable();
    f.excel_path->setText(empty);
    f.e_page->setValue(2);  // there is no "Sheet2"
    answers.Clear();
    f.Btn_sc_drClick();
    EXPECT_EQ(answers.Texts(), QStringList{"Excel保存错误，请关闭Excel表，按F3键，再重新导入！"});
    f.e_page->setValue(1);
    answers.Clear();
    // Three presses, and three messages in order: the sheet is staged, ck is found unmapped, and
    // the sheet turns out to have headings but no rows.
    f.Btn_sc_drClick();
    f.Mapping["pjmc"]->setEditText("名称");
    f.Btn_sc_drClick();
    f.Mapping["ck"]->setEditText("仓库");
    f.Btn_sc_drClick();
    EXPECT_EQ(answers.Texts(), QStringList({"Excel数据保存成功，请设置对应字段！", "[仓库]不能为空！",
                                            "Excel表中没有任何数据！"}));
    // As the window was not accepted, the fixture rejects it afterwards, and that closing must
    // drop the staging table checked below.
    EXPECT_FALSE(f.result());  // the window stays open
  };
  vcl::testing::Click(bill_->SB_dr);
  EXPECT_EQ(Count("select count(*) from StorageList"), 0);
  EXPECT_FALSE(TableExists(conn(), StagingTable(kLineSheetTarget)));
}

INSTANTIATE_TEST_SUITE_P(Engines, BillTransferFormTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::rk
