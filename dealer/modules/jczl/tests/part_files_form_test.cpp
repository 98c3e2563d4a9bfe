// The part-file list and editor, headless, on both engines.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include "dealer/testing/form_fixture.h"
#include "dealer/col_select.h"
#include "report/preview.h"
#include "dealer/data_module.h"
#include "dealer/jczl/forms.h"
#include "dealer/rights.h"
#include "dealer/schema.h"
#include "dealer/session.h"
#include "vcl/testing/app.h"
#include "vcl/testing/pg_cluster.h"

using namespace dealer;
using namespace dealer::jczl;

// Works the part-file list and its editor: finding a part, changing its key, pricing it and
// refusing bad input. The list opens the editor through a runner, which fills the boxes and calls
// Save inside the button click; other tests create the editor on their own. Boxes are reached by
// column name through the edits and combos maps. SetUp fixes the two price factors that the
// expected prices rest on, and TearDown removes the runner before the base fixture ends.
class PartFilesFormTest : public dealer::testing::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    // Factor from purchase to sale price: 10 × 1.5 = 15.00.
    MutableParams().cs_lsdj_bl = Decimal::ParseOr0("1.5");
    // Factor from the sale price to lsdj1: 15.00 × 0.9 = 13.50.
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
  // The name itself holds no Latin letters, so 'JY' can match only through pjmc_jm. That column is
  // filled after FormShow, which makes the explicit Search necessary.
  list.pjmc->setText("JY");  // fuzzy search also matches the initials
  Data().Conn.Exec("update Attributes set pjmc_jm = 'JY' where pjmc = '机油'");
  list.Search();
  ASSERT_EQ(list.Query_sx.RecordCount(), 1);
  vcl::ScopedMessageAnswers answers;
  SetPartEditorRunner([](TForm_sjwh_pjsx_add_edit& f) {
    EXPECT_EQ(f.windowTitle(), "配件属性、档案[修改]");
    // A part is identified by code, name, model and origin together. All four are set to those of
    // B1, whose model and origin are empty, to bring about the clash.
    f.edits["pjbm"]->setText("B1");
    f.edits["pjmc"]->setText("滤芯");
    f.combos["cx"]->setEditText("");
    f.combos["cd"]->setEditText("");
    EXPECT_FALSE(f.Save());  // B1 滤芯 is another part
    // The same editor goes on after the refusal: the other three fields get their old values back,
    // and just the code changes from A1 to A2.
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
  // Both saves happened inside the click, so their messages arrive here in order: the refusal,
  // then the success.
  EXPECT_EQ(answers.Texts(), (QStringList{"该配件编码、名称、车型、产地已属于另一配件，不能修改！", "保存成功！"}));
  EXPECT_EQ(Count("select count(*) from Stock where pjbm = 'A2' and jhdj = 10 and lsdj = 15"), 1);
  // The row was inserted without pjbm_dy; the save has to fill it along with the new code.
  EXPECT_EQ(Count("select count(*) from RepairSalesList where pjbm = 'A2' and pjbm_dy = 'A2'"), 1);
  EXPECT_EQ(list.Query_sx.FieldByName("pjbm").AsString(), "A2");  // the list was refreshed
}

TEST_P(PartFilesFormTest, AnEditorOpenedForAnUnknownPartAddsItWithTheDefaultLimits) {
  MutableParams().cs_rk_kcsx = "20";
  MutableParams().cs_rk_kcxx = "2";
  TForm_sjwh_pjsx_add_edit f;
  f.CallerTag = "Form_rk_rkd_edit_rk";
  // No part has this code, so FormShow finds nothing to edit, EditId stays empty and Save will
  // insert.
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
  // The lower limit was never typed or looked at in the form; 2 in the table shows that the
  // default reached the insert.
  EXPECT_EQ(Count("select count(*) from Attributes where pjbm = 'N1' and kcsx = 20 and kcxx = 2"), 1);
}

TEST_P(PartFilesFormTest, ThePriceBoxesRefuseLettersAndANegativePrice) {
  // A price with letters was saved as 0, a negative one as it stood.
  TForm_sjwh_pjsx_add_edit f;
  f.FormShow();
  f.show();
  f.edits["pjbm"]->setText("N1");
  f.edits["pjmc"]->setText("新件");
  const struct {
    const char* box;
    const char* typed;
    QString message;
  } cases[] = {{"jhdj", "1o", "[进货单价]输入错误，请重新输入！"}, {"lsdj", "-8", "[销售单价]输入错误，请重新输入！"}};
  // The price corrected in the first pass stays in its box, so the second F1 gets past jhdj and
  // stops at lsdj.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    QLineEdit* box = f.edits[c.box];
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, c.typed);
    vcl::ScopedMessageAnswers answers;
    QTest::keyClick(box, Qt::Key_F1);
    EXPECT_EQ(answers.Texts(), QStringList{c.message});
    EXPECT_EQ(f.focusWidget(), box);
    QTest::keyClicks(box, "12");  // the refused text is selected: typing replaces it
  }
  EXPECT_EQ(Count("select count(*) from Attributes"), 0);
  vcl::ScopedMessageAnswers answers;
  QTest::keyClick(f.edits["lsdj"], Qt::Key_F1);
  // The typed sale price wins: lsdj is 12, not the 18 that 12 × 1.5 would give.
  EXPECT_EQ(Count("select count(*) from Attributes where pjbm = 'N1' and jhdj = 12 and lsdj = 12"), 1);
}

// Covers the tests below this line as well, since GoogleTest collects the suite by name and not by
// position.
INSTANTIATE_TEST_SUITE_P(Engines, PartFilesFormTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

// The keys of ' [ ] are refused in code, name, model and fits-all model, with or without
// Ctrl; what such a field already holds of them goes too. Their shifted " { } type as usual.
TEST_P(PartFilesFormTest, TheEditorRefusesQuotesAndBracketsInTheIdentifyingFields) {
  TForm_sjwh_pjsx_add_edit f;
  f.FormShow();
  f.show();
  vcl::ScopedMessageAnswers answers;
  for (QLineEdit* box : {f.edits["pjbm"], f.edits["pjmc"], f.combos["cx"]->lineEdit(), f.combos["tycx"]->lineEdit()}) {
    box->setFocus();
    box->setText("A]");  // pasted earlier
    box->end(false);
    // The first refused key also removes the "]" set above, leaving "A"; the other two keys must
    // then leave that "A" as it is.
    for (const auto& [key, modifiers] : std::initializer_list<std::pair<char, Qt::KeyboardModifiers>>{
             {'[', Qt::NoModifier}, {'\'', Qt::NoModifier}, {']', Qt::ControlModifier}}) {
      answers.Clear();
      QTest::keyClick(box, key, modifiers);
      EXPECT_EQ(answers.Texts(), QStringList({"非法字符，不能输入！"})) << box->objectName().toStdString() << key;
      EXPECT_EQ(box->text(), "A") << box->objectName().toStdString() << key;
    }
    answers.Clear();
    // Appended to the remaining "A", which gives the expected text with the shifted characters in
    // it.
    QTest::keyClicks(box, "{\"}b");
    EXPECT_TRUE(answers.Texts().isEmpty());
    EXPECT_EQ(box->text(), "A{\"}b");
  }
  // Other fields take them.
  f.edits["bz"]->setFocus();
  QTest::keyClicks(f.edits["bz"], "[x']");
  EXPECT_EQ(f.edits["bz"]->text(), "[x']");
  EXPECT_TRUE(answers.Texts().isEmpty());
}

// "显示设置[F12]" opens the column settings of the list's grid, and only with its right.
TEST_P(PartFilesFormTest, F12OpensTheGridSettingsOfTheList) {
  // Has to come before the key press, because F12 reaches the settings dialog through what is
  // registered here.
  RegisterColSelect();
  TForm_sjwh_pjsx list;
  list.FormShow();
  list.show();
  EXPECT_EQ(list.Btn_xssz->text(), "显示设置[F12]");
  int shown = 0;
  {
    report::ScopedDialogHook hook([&](QDialog& d) {
      ++shown;
      EXPECT_NE(dynamic_cast<TFrm_ColSelect*>(&d), nullptr);
    });
    list.GridEh_sx->setFocus();
    QTest::keyClick(list.GridEh_sx, Qt::Key_F12);
  }
  // The type check sits in the hook and would be skipped if no dialog came up; the count proves
  // that it ran exactly once.
  EXPECT_EQ(shown, 1);
  // Leaves the clerk a single right, which is not the one for the column settings. The window is
  // built afterwards so that it starts out with these rights.
  MutableLogin().CurUserRights = "*qx8@";
  TForm_sjwh_pjsx clerk;
  clerk.FormShow();
  EXPECT_FALSE(clerk.Btn_xssz->isEnabled());
}
