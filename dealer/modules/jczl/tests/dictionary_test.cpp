// The data dictionary form, headless, on both engines.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTabBar>
#include <QTest>

#include "dealer/testing/form_fixture.h"
#include "dealer/data_module.h"
#include "dealer/jczl/dictionary.h"
#include "dealer/jczl/forms.h"
#include "dealer/rights.h"
#include "dealer/schema.h"
#include "dealer/session.h"
#include "vcl/testing/app.h"
#include "vcl/testing/faults.h"
#include "vcl/testing/pg_cluster.h"

using namespace dealer;
using namespace dealer::jczl;

// Drives the data dictionary window and its entry dialogs with focus changes, clicks and key
// presses, then judges the result by counting rows in DataDictionary. The tests are
// value-parameterized, so they run on SQLite and on PostgreSQL, and expected texts and counts must
// hold on both. Dialogs that a button would open are replaced by a runner, a callback that gets
// the dialog and works it directly. Runners outlive a single test, so TearDown clears them before
// the base fixture goes down; a lambda left behind would be called by the next test that opens the
// same dialog.
class DictionaryTest : public dealer::testing::FormTest {
 protected:
  void TearDown() override {
    SetEntryRunner({});
    SetBatchDeleteRunner({});
    FormTest::TearDown();
  }
};

// Both edits carry columns that a save must not take over: lb in the first, id in the second. The
// typed mc_jm 'X' must not survive either, and because the check is mc_jm <> 'X', the stored value
// must also be non-null.
TEST_P(DictionaryTest, GridEditsAreWrittenAllOrNothingAndNeverTheCategoryOrTheId) {
  Data().Conn.Exec("insert into DataDictionary (lb, mc) values ('产地', '长春')");
  Data().Conn.Exec("insert into DataDictionary (lb, mc) values ('产地', '十堰')");
  const qlonglong first = Data().Conn.Scalar("select max(id) from DataDictionary where mc = '长春'").toLongLong();
  const qlonglong second = Data().Conn.Scalar("select max(id) from DataDictionary where mc = '十堰'").toLongLong();
  const QVector<DictionaryEdit> edits{{first, {{"mc", "吉林长春"}, {"lb", "品牌"}, {"bz", "一汽"}}},
                                      {second, {{"id", "999999"}, {"mc", "湖北十堰"}, {"mc_jm", "X"}}}};
  // The whole save runs inside the callback so that it can be broken off at its statements; a
  // fault in the result means that a failed save left something behind. The counts below then need
  // both edits to have been written in the end.
  const auto run = vcl::testing::FailEachStatement(Data().Conn, {"DataDictionary"},
                                                   [&] { SaveDictionaryEdits(Data().Conn, edits); });
  EXPECT_TRUE(run.faults.empty()) << vcl::testing::Describe(run);
  // Keeps the empty fault list from passing for nothing: a save that issued no statements could
  // not fail either.
  EXPECT_GE(run.statements, 3);
  EXPECT_EQ(Count("select count(*) from DataDictionary where lb = '产地' and mc = '吉林长春' and bz = '一汽'"), 1);
  EXPECT_EQ(Count("select count(*) from DataDictionary where lb = '产地' and mc = '湖北十堰' and mc_jm <> 'X'"), 1);
  EXPECT_EQ(Count("select count(*) from DataDictionary where id = 999999"), 0);
}

TEST_P(DictionaryTest, F1AddsARowOfThePageCategoryOnlyWhileTheGridHasNoFocus) {
  TForm_sjwh_jbxx f;
  f.show();
  f.FormShow();
  const int before = Count("select count(*) from DataDictionary where lb = '产地'");
  // Page 2 holds the category '产地' and page 7 '结算方式'; the same index selects the page, its grid,
  // its query and the argument of Add.
  f.PageControl1->setCurrentIndex(2);
  f.activateWindow();
  // Focus in the grid makes Add(2) do nothing, so the count stays at before. Moving the focus to
  // the page control is the one change made ahead of the second, successful call.
  f.grids[2]->setFocus();
  f.Add(2);
  EXPECT_EQ(Count("select count(*) from DataDictionary where lb = '产地'"), before);
  f.PageControl1->setFocus();
  f.Add(2);
  EXPECT_EQ(Count("select count(*) from DataDictionary where lb = '产地'"), before + 1);
  EXPECT_EQ(f.queries[2]->RecordCount(), before + 1);

  // A settlement method starts as paid on the spot; a typed name is written on save.
  f.PageControl1->setCurrentIndex(7);
  f.PageControl1->setFocus();
  f.Add(7);
  EXPECT_EQ(Count("select count(*) from DataDictionary where lb = '结算方式' and mc = '' and sl = '1'"), 1);
  auto* model = f.grids[7]->model();
  // The new entry is taken to be the last row of the grid, with its name in column 0.
  const int last = model->rowCount() - 1;
  ASSERT_TRUE(model->setData(model->index(last, 0), "挂账", Qt::EditRole));
  f.SaveChanges(7);
  EXPECT_EQ(Count("select count(*) from DataDictionary where lb = '结算方式' and mc = '挂账' and sl = '1'"), 1);
}

// A clerk without the right to save (qx5) cannot change an entry by typing into its cell,
// also not by pressing 新增, which writes the edits typed so far first.
TEST_P(DictionaryTest, TypingIntoTheGridNeedsTheRightToSave) {
  Data().Conn.Exec("insert into DataDictionary (lb, mc) values ('产地', '长春')");
  // The round without the right must come first: it has to leave '长春' untouched, and the second
  // round needs that same row to edit. Swapped, the first round would already have renamed it.
  for (const bool mayKeep : {false, true}) {
    SCOPED_TRACE(mayKeep ? "with the right to save" : "without the right to save");
    // The rights are one comma-separated text, so a right is taken away by dropping its exact
    // entry and joining the rest again.
    QStringList rights = AllRightsText().split(',');
    if (!mayKeep) rights.removeAll("*qx5@");
    MutableLogin().CurUserRights = rights.join(',');
    TForm_sjwh_jbxx f;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.FormShow();
    QTabBar* tabs = f.PageControl1->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    ASSERT_EQ(f.PageControl1->currentIndex(), 2);
    vcl::DataGrid* grid = f.grids[2];
    int row = -1;
    // The row is found by its text, so neither the sort order nor other entries of the category
    // matter.
    for (int r = 0; r < grid->model()->rowCount(); ++r)
      if (grid->model()->index(r, 0).data().toString() == "长春") row = r;
    ASSERT_GE(row, 0);
    // visualRect gives viewport coordinates, which is why the click goes to the viewport and not
    // to the grid itself.
    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::keyClicks(grid, "X");
    // Return goes to whatever has the focus; if the typing opened a cell editor, that is the
    // editor, and its text is committed to the grid before the buttons are clicked.
    if (QWidget* editor = QApplication::focusWidget()) QTest::keyClick(editor, Qt::Key_Return);
    QTest::mouseClick(f.addButtons[2], Qt::LeftButton);
    if (mayKeep) QTest::mouseClick(f.saveButtons[2], Qt::LeftButton);
    // With the right, the typed X replaces the old name and no '长春' is left; without it, the row
    // must still be there.
    EXPECT_EQ(Count("select count(*) from DataDictionary where lb = '产地' and mc = '长春'"), mayKeep ? 0 : 1);
    f.hide();
  }
}

TEST_P(DictionaryTest, ASalesmansCommissionThatIsNoNumberIsRefused) {
  // Letters in a commission rate were saved as 0.
  TForm_sjwh_jbxx dict;
  dict.FormShow();
  // With true the dialog enters salesmen, category '业务员', with the two rates sl and sl2; the car
  // model tests pass false.
  TForm_dict_entry add(true, &dict);
  add.show();
  add.mc->setText("王五");
  // The order matters for the messages: sl is refused first and corrected to 5, so in the second
  // pass sl2 is the wrong one that F1 reports.
  for (QLineEdit* box : {add.sl, add.sl2}) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, "5%");
    vcl::ScopedMessageAnswers answers;
    QTest::keyClick(box, Qt::Key_F1);
    EXPECT_EQ(answers.Texts(), QStringList{box == add.sl ? "[销售业务提成%]输入错误，请重新输入！"
                                                         : "[维修业务提成%]输入错误，请重新输入！"});
    EXPECT_EQ(add.focusWidget(), box);
    // Replaces the refused text only if the refusal left it selected. Otherwise the box would hold
    // both inputs, and the final save with '5.00' would not come about.
    QTest::keyClicks(box, "5");
  }
  EXPECT_EQ(Data().Conn.Scalar("select count(*) from DataDictionary where lb = '业务员' and mc = '王五'").toInt(), 0);
  vcl::ScopedMessageAnswers answers;
  QTest::keyClick(add.sl2, Qt::Key_F1);
  EXPECT_EQ(Data().Conn.Scalar("select count(*) from DataDictionary where lb = '业务员' and mc = '王五' and sl = '5.00' "
                               "and sl2 = '5.00'")
                .toInt(),
            1);
}

TEST_P(DictionaryTest, CarModelDialogRefusesAnotherModelsNameAndReportsAFailedInsert) {
  Data().Conn.Exec("insert into DataDictionary (lb, mc) values ('车型', '捷达'), ('车型', '桑塔纳')");
  TForm_sjwh_jbxx dict;
  dict.FormShow();
  vcl::ScopedMessageAnswers answers;
  TForm_dict_entry add(false, &dict);
  add.mc->setText("捷达");
  EXPECT_FALSE(add.Save());
  EXPECT_EQ(answers.Texts(), QStringList{" 该车型已存在，请重新输入！"});
  add.mc->setText("宝来");
  add.mc_jm->setText("BL");
  EXPECT_TRUE(add.Save());
  EXPECT_EQ(add.mc->text(), "");  // stays open and empty for the next entry
  // Two models inserted above plus '宝来' make 3; the opener's list is refreshed by the dialog
  // without a further call here.
  EXPECT_EQ(dict.queries[0]->RecordCount(), 3);

  const QString id = Data().Conn.Scalar("select id from DataDictionary where mc = '捷达'").toString();
  TForm_dict_entry edit(false, &dict);
  // EditId turns the save into a change of that row, and the duplicate check then has to leave
  // this id out.
  edit.EditId = id;
  edit.mc->setText("捷达");  // its own name is no duplicate
  EXPECT_TRUE(edit.Save());
  edit.mc->setText("桑塔纳");
  answers.Clear();
  EXPECT_FALSE(edit.Save());
  EXPECT_EQ(answers.Texts(), QStringList{" 该车型已存在，请重新输入！"});

  // A failing insert is reported instead of swallowed.
  Data().Conn.Exec(Data().Conn.engine() == vcl::Engine::SQLite
                       ? "create trigger short_names before insert on DataDictionary when length(new.mc) >= 4 "
                         "begin select raise(abort, 'too long'); end"
                       : "alter table DataDictionary add constraint short_names check (length(mc) < 4) not valid");
  // Six characters break the limit on either engine: the SQLite trigger aborts from 4 on, the
  // PostgreSQL constraint wants fewer than 4. SQLite cannot add a check to an existing table,
  // hence the trigger; "not valid" spares PostgreSQL the check of rows already there.
  add.mc->setText("高尔夫旅行版");
  answers.Clear();
  EXPECT_FALSE(add.Save());
  ASSERT_EQ(answers.Texts().size(), 1);
  EXPECT_TRUE(answers.Texts()[0].startsWith("保存失败"));
  EXPECT_EQ(add.mc->text(), "高尔夫旅行版");  // the dialog keeps its inputs
}

TEST_P(DictionaryTest, BatchDeleteTakesOnlyCarModelsAndClosingRefillsTheOpenersLists) {
  Data().Conn.Exec("insert into DataDictionary (lb, mc, drph) values ('车型', 'M', '202406011230'), "
                   "('产地', 'O', '202406011230')");
  Data().Conn.Exec("insert into AccessoriesName (pjmc, drph) values ('P', '202406011230')");
  // Stands in for the sales bill: the dictionary finds its opener by the object name given as
  // CallerTag, and the combo boxes by theirs. It is declared outside the block so that it outlives
  // the dictionary.
  QWidget sales;
  sales.setObjectName("Form_xs_xsd");
  auto* cx = new QComboBox(&sales);
  cx->setObjectName("cx");
  auto* cd = new QComboBox(&sales);
  cd->setObjectName("cd");
  {
    TForm_sjwh_jbxx dict;
    dict.CallerTag = "Form_xs_xsd";
    dict.FormShow();
    vcl::ScopedMessageAnswers answers;
    SetBatchDeleteRunner([](TForm_batch_delete& f) {
      f.drph->setText("202406011230");
      f.Run();
    });
    vcl::ClickIfEnabled(dict.Btn_drsc);
    // Three rows share the batch number, but just the car model 'M' goes; the origin 'O' and the
    // part name 'P' remain.
    EXPECT_EQ(Count("select count(*) from DataDictionary where drph = '202406011230'"), 1);
    EXPECT_EQ(Count("select count(*) from AccessoriesName"), 1);
    // Inserted behind the window's back, so the name can reach the box cx only through the refill
    // on closing.
    Data().Conn.Exec("insert into DataDictionary (lb, mc) values ('车型', '新车型')");
    dict.reject();
  }
  EXPECT_GE(cx->findText("新车型"), 0);
  EXPECT_EQ(cd->count(), 0);  // not a list the sales bill takes from here
}

// GoogleTest instantiates the whole suite, including tests defined further down, so the one after
// this line runs on both engines too.
INSTANTIATE_TEST_SUITE_P(Engines, DictionaryTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

TEST_P(DictionaryTest, InitialsAreRewrittenForTheCarModelsFound) {
  Data().Conn.Exec("insert into DataDictionary (lb, mc, mc_jm) values ('车型', '捷达', ''), ('车型', '宝来', '')");
  TForm_sjwh_jbxx dict;
  dict.FormShow();
  // The search narrows the list to '捷达', and the conversion works on the listed rows: 捷达 becomes
  // JD while 宝来 keeps its empty initials.
  dict.cxmc->setText("捷");
  dict.SearchCarModels();
  vcl::ScopedMessageAnswers answers;
  vcl::ClickIfEnabled(dict.Btn_zjm);
  EXPECT_EQ(answers.Texts().last(), "车型简码转换成功！");
  EXPECT_EQ(Count("select count(*) from DataDictionary where mc = '捷达' and mc_jm = 'JD'"), 1);
  EXPECT_EQ(Count("select count(*) from DataDictionary where mc = '宝来' and mc_jm = ''"), 1);  // not found, not converted
  EXPECT_EQ(dict.windowTitle(), "数据字典");
}
