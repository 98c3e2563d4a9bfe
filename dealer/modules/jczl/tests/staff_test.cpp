// Handlers and member categories on both engines.
#include <gtest/gtest.h>

#include "dealer/testing/form_fixture.h"
#include "dealer/jczl/forms.h"
#include "dealer/jczl/staff.h"
#include "dealer/rights.h"
#include "dealer/session.h"

#include <QTest>

using namespace dealer;
using namespace dealer::jczl;

class StaffTest : public dealer::testing::FormTest {};

TEST_P(StaffTest, HandlersAreUniqueByNumberAndNameWithinTheirKind) {
  vcl::Connection& c = Data().Conn;
  EXPECT_EQ(SaveStaff(c, {"经手人", "", "甲", ""}), EntryRefusal::NoNumber);
  EXPECT_EQ(SaveStaff(c, {"经手人", "1", "", ""}), EntryRefusal::NoName);
  EXPECT_EQ(SaveStaff(c, {"经手人", "1", "甲", ""}), EntryRefusal::None);
  EXPECT_EQ(SaveStaff(c, {"经手人", "1", "乙", ""}), EntryRefusal::NumberTaken);
  EXPECT_EQ(SaveStaff(c, {"经手人", "2", "甲", ""}), EntryRefusal::NameTaken);
  EXPECT_EQ(SaveStaff(c, {"美容师", "1", "甲", ""}), EntryRefusal::None);  // another kind may share both
  const qlonglong id = c.Scalar("select id from CA_Data_SalesMan where lx = '经手人'").toLongLong();
  EXPECT_EQ(SaveStaff(c, {"经手人", "1", "甲", "改"}, id), EntryRefusal::None);  // its own number and name
  EXPECT_EQ(Count("select count(*) from CA_Data_SalesMan where lx = '经手人' and bz = '改' and Del = '0' "
                  "and oper_name = 'admin'"),
            1);
}

TEST_P(StaffTest, CategoriesRefuseAZeroRateAndARenameReachesTheMembers) {
  vcl::Connection& c = Data().Conn;
  CategoryEntry e{"01", "金卡", "", 0, true, false};
  EXPECT_EQ(SaveCategory(c, e), EntryRefusal::NoRate);
  e.sl = Decimal::ParseOr0("0.85");
  EXPECT_EQ(SaveCategory(c, e), EntryRefusal::None);
  EXPECT_EQ(SaveCategory(c, {"01", "银卡", "", 1}), EntryRefusal::NumberTaken);
  c.Exec("insert into CustomerMember (kh, khlb) values ('K1', '金卡'), ('K2', '普通')");
  c.Exec("insert into Customer (khmc, khlb) values ('客户', '金卡')");
  const qlonglong id = c.Scalar("select id from DataDictionary where lb = '外销客户类别' and mc = '金卡'").toLongLong();
  e.mc = "钻石卡";
  EXPECT_EQ(SaveCategory(c, e, id, "金卡"), EntryRefusal::None);
  EXPECT_EQ(Count("select count(*) from CustomerMember where khlb = '钻石卡'"), 1);
  EXPECT_EQ(Count("select count(*) from Customer where khlb = '金卡'"), 1);  // customers keep theirs
  EXPECT_EQ(Count("select count(*) from DataDictionary where mc = '钻石卡' and sl = '0.85' and C_1 = '1' and C_2 = '0'"), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, StaffTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

class StaffFormTest : public dealer::testing::FormTest {
 protected:
  void TearDown() override {
    SetStaffEntryRunner({});
    FormTest::TearDown();
  }
};

TEST_P(StaffFormTest, EntryFormsReportRefusalsAndRefreshTheirList) {
  TForm_staff_list list(false, "经手人");
  list.FormShow();
  vcl::ScopedMessageAnswers answers;
  SetStaffEntryRunner([](TForm_staff_entry& f) {
    QTest::keyClicks(f.bh, "1a2");
    EXPECT_EQ(f.bh->text(), "12");  // digits only
    EXPECT_FALSE(f.Save());
    f.mc->setEditText("甲");
    EXPECT_TRUE(f.Save());
    EXPECT_EQ(f.bh->text(), "");  // empty again for the next entry
    f.bh->setText("12");
    f.mc->setEditText("乙");
    EXPECT_FALSE(f.Save());
  });
  vcl::ClickIfEnabled(list.Btn_add);
  EXPECT_EQ(answers.Texts(), (QStringList{"姓名不能为空！", "     保存成功!     ", "此编号【12】己存在"}));
  EXPECT_EQ(list.Query_list.RecordCount(), 1);

  TForm_staff_list cats(true, QString());
  cats.FormShow();
  answers.Clear();
  SetStaffEntryRunner([](TForm_staff_entry& f) {
    f.bh->setText("1");
    f.mc->setEditText("金卡");
    f.sl->setText("0");
    EXPECT_FALSE(f.Save());
    f.sl->setText("0.9");
    EXPECT_TRUE(f.Save());
  });
  vcl::ClickIfEnabled(cats.Btn_add);
  EXPECT_EQ(answers.Texts(), (QStringList{"折率不能为空或为零！", "     保存成功!     "}));
  EXPECT_EQ(cats.Query_list.RecordCount(), 1);
}

TEST_P(StaffFormTest, PrintPreviewsTheListedRowsUnderItsRight) {
  Data().Conn.Exec("insert into CA_Data_SalesMan (bh, mc, lx, Del) values ('1', '王五', '经手人', '0'), "
                   "('2', '赵六', '业务员', '0')");
  Data().Conn.Exec("insert into DataDictionary (lb, bh, mc, sl, Del) values ('外销客户类别', '1', '银卡', 0.95, '0')");
  const struct {
    bool categories;
    const char* kind;
    const char* title;
    const char* listed;
    const char* right;
  } cases[] = {{false, "经手人", "经手人", "王五", "qx2625"}, {true, "", "会员类别", "银卡", "qx2725"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    MutableLogin().CurUserRights = AllRightsText();
    TForm_staff_list list(c.categories, c.kind);
    list.FormShow();
    QStringList texts;
    report::ScopedDialogHook hook = dealer::testing::PreviewTexts(texts);
    list.grid->setFocus();
    QTest::keyClick(list.grid, Qt::Key_F9);
    EXPECT_EQ(hook.Count(), 1);
    EXPECT_TRUE(texts.contains(c.title));
    EXPECT_TRUE(texts.contains(c.listed)) << texts.join("|").toStdString();
    EXPECT_FALSE(texts.contains("赵六"));
    // Without the print right the button and its key do nothing.
    MutableLogin().CurUserRights.remove(RightToken(c.right), Qt::CaseInsensitive);
    list.FormShow();
    EXPECT_FALSE(list.Btn_dy->isEnabled());
    QTest::keyClick(list.grid, Qt::Key_F9);
    EXPECT_EQ(hook.Count(), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, StaffFormTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

class OldVersionFormTest : public dealer::testing::FormTest {};

TEST_P(OldVersionFormTest, ACopyAsksFirstAndNamesWhatItImported) {
  vcl::testing::TestDatabase old(GetParam(), "rivaradod");
  TForm_sjwh_sjcl f;
  f.Conn_y.Open(old.Params());
  f.Conn_y.ExecScript("create table Customer (id integer, khmc text, khmc_jm text, khdm text, lxr text, lxdh text, "
                      "gscz text, yzbm text, gsdz text, khyh text);"
                      "insert into Customer values (1, '老客户', 'LKH', '', '', '', '', '', '', '')");
  Data().Conn.Exec("insert into Customer (khmc) values ('现有')");
  vcl::ScopedMessageAnswers answers({vcl::MsgResult::No});
  vcl::ClickIfEnabled(f.buttons["BitBtn1"]);
  EXPECT_EQ(Count("select count(*) from Customer where khmc = '现有'"), 1);
  vcl::ClickIfEnabled(f.buttons["BitBtn1"]);
  EXPECT_EQ(answers.Texts(), (QStringList{"您确定要导入_客户档案吗？", "您确定要导入_客户档案吗？", "客户档案导入成功"}));
  EXPECT_EQ(Count("select count(*) from Customer"), 1);
  f.Conn_y.Close();
}

INSTANTIATE_TEST_SUITE_P(Engines, OldVersionFormTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);
