// The reminders window, headless, on both engines: tab counts, stop and date forms.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>

#include "dealer/testing/form_fixture.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/jczl/forms.h"
#include "dealer/programs.h"
#include "dealer/rights.h"
#include "dealer/schema.h"
#include "dealer/session.h"
#include "dealer/settings.h"
#include "vcl/testing/app.h"
#include "vcl/testing/pg_cluster.h"

using namespace dealer;
using namespace dealer::jczl;

// Covers two windows: the daily reminders with their tab counts, and the member birthday list with
// printing and text messages. The first fixture seeds rows due on a fixed day, and the tests hand
// that day to the window before FormShow, so the counts do not depend on the clock. Acting on a
// row takes it out of the due rows and lowers the count in the tab title. Date forms, detail
// windows and outside programs are replaced by callbacks, which have to be removed again because
// they refer to variables of the test.
class RemindersFormTest : public dealer::testing::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    MutableParams().PrefixWX = "WX";
    MutableParams().PrefixXS = "XS";
    MutableParams().PrefixDB = "DB";
    MutableParams().cs_wx_txts_bxdq = "30";
    const QString t = today_.toString("yyyy-MM-dd");
    Data().Conn.Exec("insert into Repair (car_code, car_bs, W_sqje, zkrq, wgrq, cphm, khmc) values "
                     "('WX-1', '2', 100, :t, '2024-03-01', '京A10001', '张三'), "
                     "('WX-2', '2', 80, :t, '2024-03-02', '京A10002', '李四'), "
                     "('WX-3', '2', 60, :t, '2024-03-03', '京A10003', '王五')",
                     {{"t", t}});
    // Both vehicles are due today. 京B2 is the stopped one (sfyy '0') and has no birthday, which
    // gives 2 for insurance but 1 for birthdays.
    Data().Conn.Exec("insert into RepairCustomer (cphm, khmc, txrq, sfyy, srrq) values "
                     "('京B1', '赵六', :t, '1', '1980-03-15'), ('京B2', '钱七', :t, '0', '')",
                     {{"t", t}});
    // A stock of 0 is below the lower limit of 5, so the part counts as short.
    Data().Conn.Exec("insert into Stock (pjbm, pjmc, rksl, kcsx, kcxx) values ('P1', '机油', 0, 50, 5)");
  }
  void TearDown() override {
    SetDateFormRunner({});
    // The registered opener writes to a local variable of the test and must not stay in the
    // registry after it.
    UnregisterForm("TForm_wx_lscx_mx");
    FormTest::TearDown();
  }
  const QDate today_{2024, 3, 15};
};

TEST_P(RemindersFormTest, TabsCountTheDueRowsAndFollowStopsAndDateMoves) {
  TForm_sjwh_mrtx f;
  f.today = today_;
  f.FormShow();
  EXPECT_EQ(f.PageControl1->currentIndex(), 0);
  EXPECT_EQ(f.TabTitle(ReminderPage::RepairDebt), "维修追款(3)");
  EXPECT_EQ(f.TabTitle(ReminderPage::Insurance), "保险提醒(2)");  // counts the stopped vehicle it lists
  EXPECT_EQ(f.TabTitle(ReminderPage::Birthday), "车主生日(1)");
  EXPECT_EQ(f.TabTitle(ReminderPage::Shortage), "库存缺货(1)");
  EXPECT_EQ(f.TabTitle(ReminderPage::SalesDebt), "销售追款(0)");
  EXPECT_EQ(f.queries[0]->RecordCount(), 3);

  vcl::ScopedMessageAnswers answers;
  // Stops a row other than the first, so the button has to follow the grid's current row; three
  // debts become two.
  f.grids[0]->SetCurrentSourceRow(1);
  vcl::ClickIfEnabled(f.buttons["Btn_wxzktz"]);
  EXPECT_EQ(answers.Shown().at(0).caption, "每日提醒");
  EXPECT_EQ(f.TabTitle(ReminderPage::RepairDebt), "维修追款(2)");

  SetDateFormRunner([](TForm_mrtx_date& d) {
    EXPECT_EQ(d.windowTitle(), "追款日期");
    // 1 April lies after the window's day, 15 March, so this debt is no longer due and the count
    // falls from 2 to 1.
    d.zkrq->setDate(QDate(2024, 4, 1));
    d.SaveDate();
  });
  answers.Clear();
  vcl::ClickIfEnabled(f.buttons["Btn_cswxzk"]);
  EXPECT_EQ(answers.Texts(), QStringList{"追款日期设置成功！"});
  EXPECT_EQ(f.TabTitle(ReminderPage::RepairDebt), "维修追款(1)");
}

TEST_P(RemindersFormTest, RepairDetailsOpenThroughTheRegistryWithTheOrderCode) {
  TForm_sjwh_mrtx f;
  f.today = today_;
  f.FormShow();
  EXPECT_FALSE(f.buttons["Btn_wxmx"]->isEnabled());  // no detail form registered
  QString opened;
  RegisterForm("TForm_wx_lscx_mx", [&](const OpenRequest& r) { opened = r.extra.value("OrderCode"); });
  // Run again because the button's state is settled in FormShow; registering the form alone does
  // not enable it.
  f.FormShow();
  ASSERT_TRUE(f.buttons["Btn_wxmx"]->isEnabled());
  vcl::ClickIfEnabled(f.buttons["Btn_wxmx"]);
  // No row was chosen, so the code comes from the first one listed.
  EXPECT_EQ(opened, "WX-1");
}

INSTANTIATE_TEST_SUITE_P(Engines, RemindersFormTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

class BirthdayFormTest : public dealer::testing::FormTest {
 protected:
  // Opens the window and searches the birthdays from `from` to `to`.
  static void SearchSpan(TForm_khgl_khda_srtx& f, QDate from, QDate to) {
    // Comes before the dates are set, so that whatever FormShow puts into the boxes cannot replace
    // them.
    f.FormShow();
    f.rq1_1->setDate(from);
    f.rq2_1->setDate(to);
    f.Search();
  }
};

TEST_P(BirthdayFormTest, ASpanOverTheYearEndListsBothSidesAndNoEmptyBirthday) {
  Data().Conn.Exec("insert into CustomerMember (kh, khmc, sr, up_dm) values ('dec', '京A1', '1990-12-28', 'Z1'), "
                   "('jan', '京A2', '1985-01-03', 'Z2'), ('mar', '京B3', '1970-03-10', 'Z3'), ('none', '京A4', '', 'Z4'), "
                   "('head', '京A5', '1990-12-29', 'A0')");
  TForm_khgl_khda_srtx f;
  SearchSpan(f, QDate(2024, 12, 25), QDate(2025, 1, 5));
  // Month and day decide, not the year: 12-28 and 01-03 fall between 12-25 and 01-05, 03-10 does
  // not. The empty birthday is left out, and so is 'head', whose 12-29 would fit but whose up_dm
  // is 'A0'.
  EXPECT_EQ(f.Query_khda.RecordCount(), 2);
  f.khmc->setText("A2");  // fuzzy on the plate
  f.Search();
  ASSERT_EQ(f.Query_khda.RecordCount(), 1);
  EXPECT_EQ(f.Query_khda.FieldByName("kh").AsString(), "jan");

  // "打印" previews the listed rows under the window's caption.
  f.khmc->clear();
  f.Search();
  QStringList texts;
  // The hook stays in force to the end of the test, so the last click would raise its count to 2
  // if it still opened a preview.
  report::ScopedDialogHook hook = dealer::testing::PreviewTexts(texts);
  vcl::ClickIfEnabled(f.Btn_dy);
  EXPECT_EQ(hook.Count(), 1);
  EXPECT_TRUE(texts.contains("会员生日提醒"));
  EXPECT_TRUE(texts.contains("dec") && texts.contains("jan")) << texts.join("|").toStdString();
  EXPECT_FALSE(texts.contains("mar"));
  // Nothing listed, nothing to print.
  f.khmc->setText("无此车");
  f.Search();
  vcl::ClickIfEnabled(f.Btn_dy);
  EXPECT_EQ(hook.Count(), 1);
}

// "发短信" hands the mobile numbers of the members listed (11 characters, the first "1"),
// in list order, to the SMS platform: smsdesk started beside dealerdesk with them, or,
// with an outside platform, the clipboard and the platform's address. With no such
// number a message says so and nothing starts.
TEST_P(BirthdayFormTest, SendSmsHandsTheListedMobileNumbersToTheSmsPlatform) {
  // Two numbers qualify, those of a and f. b has 10 digits, c starts with 2, d has 12 and e has
  // none; g has a good number but its birthday is in April.
  Data().Conn.Exec("insert into CustomerMember (kh, sr, up_dm, lxdh) values ('a', '1990-03-15', 'Z1', '13800000001'), "
                   "('b', '1991-03-15', 'Z2', '0105551234'), ('c', '1992-03-15', 'Z3', '23800000001'), "
                   "('d', '1993-03-15', 'Z4', '138000000012'), ('e', '1994-03-15', 'Z5', ''), "
                   "('f', '1995-03-15', 'Z6', '15900000002'), ('g', '1996-04-01', 'Z7', '13900000003')");
  QStringList run, opened;
  SetProgramHooks(
      [&](const QString& program, const QStringList& args) {
        run << program << args;
        return true;
      },
      [&](const QString& target) { opened << target; });
  // Clears the hooks on leaving the test, also when an ASSERT returns early. Declared after run
  // and opened, it is destroyed before them, so the hooks never refer to dead lists.
  struct Unhook {
    ~Unhook() { SetProgramHooks({}, {}); }
  } unhook;
  vcl::ScopedMessageAnswers answers;
  MutableParams().cs_info_type = "0";
  MutableParams().cs_info_link = "http://sms.example/send";

  TForm_khgl_khda_srtx f;
  SearchSpan(f, QDate(2024, 3, 15), QDate(2024, 3, 15));
  // Six of the seven members are listed, so the numbers dropped below are dropped by their form
  // and not by the search.
  ASSERT_EQ(f.Query_khda.RecordCount(), 6);
  ASSERT_TRUE(f.Btn_xg->isEnabled());
  vcl::ClickIfEnabled(f.Btn_xg);
  // The number of f stands before that of a because the list order counts, not the order of
  // insertion.
  EXPECT_EQ(run, QStringList({QDir(ProgramFolder()).filePath("smsdesk"), "--mob", "15900000002,13800000001"}));
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_TRUE(answers.Shown().empty());

  // An outside platform cannot be handed numbers: they go to the clipboard.
  run.clear();
  // Changed while the window is open: the platform type is read at the click.
  MutableParams().cs_info_type = "1";
  vcl::ClickIfEnabled(f.Btn_xg);
  EXPECT_TRUE(run.isEmpty());
  EXPECT_EQ(opened, QStringList({"http://sms.example/send"}));
  EXPECT_EQ(QApplication::clipboard()->text(), "15900000002,13800000001");
  EXPECT_EQ(answers.Texts(), QStringList({"手机号码已复制到剪贴板，请在短信平台中粘贴。"}));

  // Listed members without a mobile number: nothing to hand over.
  answers.Clear();
  opened.clear();
  MutableParams().cs_info_type = "0";
  // Narrows the list to b, whose 10-digit number does not count as a mobile number.
  f.kh->setText("b");
  f.Search();
  ASSERT_EQ(f.Query_khda.RecordCount(), 1);
  vcl::ClickIfEnabled(f.Btn_xg);
  EXPECT_TRUE(run.isEmpty());
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_EQ(answers.Texts(), QStringList({"没有可发送短信的手机号码！"}));
}

INSTANTIATE_TEST_SUITE_P(Engines, BirthdayFormTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);
