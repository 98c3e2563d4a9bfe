// The repair history from the main window: every menu entry and repair-page button opens
// it in its own mode, and a settled order prints from the list.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "dealer/testing/app_fixture.h"
#include "dealer/form_registry.h"
#include "dealer/login_form.h"
#include "dealer/main_window.h"
#include "dealer/repair/forms.h"
#include "dealer/repair/history_forms.h"
#include "dealer/repair/order_form.h"
#include "vcl/testing/click.h"

namespace dealer::repair {
namespace {

// Logs in through the login form and, inside the main window callback, runs six menu entries and
// ten page buttons, checking how the history list behind each one is set up. A dialog runner takes
// the place of the modal display: it records caption, prefix, radio and button state, then hands
// the form to an optional second step. That step is set for the last entry alone, where it queries
// the list and presses both print buttons. The resulting files are checked once login has
// returned, so the directory and the recorded names are declared outside the callback.
class HistoryRoadTest : public dealer::testing::DeskTest {
 protected:
  // Both hooks are set through free functions and hold lambdas over the test's locals, so they are
  // emptied before another test could call into them.
  void TearDown() override {
    SetHistoryDialogRunner({});
    SetRepairPrintTarget({});
    DeskTest::TearDown();
  }
};

TEST_P(HistoryRoadTest, EveryEntryAndButtonOpensItsModeAndTheListPrints) {
  vcl::ScopedMessageAnswers answers;
  RegisterForms();
  QTemporaryDir out;
  QStringList printed;
  // Each template gets its own file in the temporary directory: wxd.fr3 is written to wxd.pdf.
  SetRepairPrintTarget([&](const QString& tpl) {
    printed << tpl;
    return out.filePath(QString(tpl).replace(".fr3", ".pdf"));
  });
  struct Opened {
    QString caption, prefix, state;
    bool f2f3Off;
  };
  QList<Opened> opened;
  // Empty during both loops, so there the runner only records.
  std::function<void(TForm_wx_wxd_lscx&)> also;
  // An ASSERT in here leaves just the lambda. It is the size check after each opening that then
  // stops the test, because nothing was appended.
  SetHistoryDialogRunner([&](vcl::Form& d) {
    d.show();
    auto* f = dynamic_cast<TForm_wx_wxd_lscx*>(&d);
    ASSERT_TRUE(f);
    opened << Opened{f->windowTitle(), f->BillPrefix,
                     f->R_all->isChecked() ? "全部" : f->R_wjs->isChecked() ? "未结算" : "结算",
                     !f->Btn_tsdj->isEnabled()};
    if (also) also(*f);
  });
  TForm_win_user login(settings_);
  login.runMainWindow = [&](TForm_windows& w) {
    w.show();
    // Settled (car_bs '2'), so the 已结算查询 list has exactly this order to find. The item row shares
    // its car_code and fills the detail pane with one line.
    Data().Conn.Exec(
        "insert into Repair (car_code, car_bs, cphm, khmc, jcrq, wgrq, W_yfje, W_gsyh_kd, Del) values "
        "('WX-20110105-001', '2', '京A12345', '城东汽修厂', '2011-01-05', '2011-01-05', 150, 150, '0')");
    Data().Conn.Exec("insert into RepairItemList (car_code, car_bs, wxxmmc, bzgs, bzgs_dj, bzgs_kddj) values "
                     "('WX-20110105-001', '2', '更换机油', 1, 150, 150)");
    struct Case {
      const char *entry, *caption, *prefix, *state;
    };
    const Case entries[] = {{"T14_2_0", "维修查询", "WX", "全部"},       {"T14_2_1", "在厂未结算查询", "WX", "未结算"},
                            {"T14_2_2", "已结算查询", "WX", "结算"},     {"T14_4", "估价历史查询", "WGJ", "结算"},
                            {"T14_5", "投诉登记", "WX", "结算"},         {"T14_6", "投诉查询", "WX", "结算"}};
    for (const Case& c : entries) {
      opened.clear();
      ASSERT_TRUE(w.Entry(c.entry)->isEnabled()) << c.entry;
      w.RunEntry(c.entry);
      ASSERT_EQ(opened.size(), 1) << c.entry;
      EXPECT_EQ(opened[0].caption, QString::fromUtf8(c.caption)) << c.entry;
      EXPECT_EQ(opened[0].prefix, QString::fromUtf8(c.prefix)) << c.entry;
      EXPECT_EQ(opened[0].state, QString::fromUtf8(c.state)) << c.entry;
    }
    const Case buttons[] = {{"WXCX0", "未结算车辆查询", "WX", "未结算"}, {"WXCX1", "在厂车辆查询", "WX", "全部"},
                            {"WXCX2", "完工车辆查询", "WX", "全部"},     {"WXCX3", "已结算查询", "WX", "结算"},
                            {"WXCX4", "已结算查询", "WX", "结算"},       {"WXCX5", "已结算查询", "WX", "结算"},
                            {"wxd_jcxg", "维修查询", "WX", "未结算"},    {"wxd_wxxm", "维修查询", "WX", "未结算"},
                            {"wxd_ckll", "维修查询", "WX", "未结算"},    {"wxd_cwjs", "维修查询", "WX", "未结算"}};
    for (const Case& c : buttons) {
      opened.clear();
      QAbstractButton* b = w.PageButton(c.entry);
      ASSERT_TRUE(b) << c.entry;
      ASSERT_TRUE(b->isEnabled()) << c.entry;
      vcl::testing::Click(b);
      ASSERT_EQ(opened.size(), 1) << c.entry;
      EXPECT_EQ(opened[0].caption, QString::fromUtf8(c.caption)) << c.entry;
      EXPECT_EQ(opened[0].state, QString::fromUtf8(c.state)) << c.entry;
      // f2f3Off is read from Btn_tsdj, so this says that the complaint button is off in a list
      // opened from a page button.
      EXPECT_TRUE(opened[0].f2f3Off) << c.entry;
    }
    // 已结算查询: the settled order, printed as the settlement and the finance copy.
    also = [&](TForm_wx_wxd_lscx& f) {
      f.Btn_cxClick();
      ASSERT_EQ(f.Query_dh.RecordCount(), 1);
      EXPECT_EQ(f.detail.items.RecordCount(), 1);
      vcl::testing::Click(f.Btn_jd);
      vcl::testing::Click(f.Btn_cwd);
      const QString shots = qEnvironmentVariable("DEALERDESK_SCREENSHOTS");
      if (!shots.isEmpty()) {
        f.show();
        f.grab().save(QDir(shots).filePath("repair_history.png"));
      }
    };
    // The runner works within this call, so the extra step can be dropped as soon as it returns.
    w.RunEntry("T14_2_2");
    also = {};
    w.hide();
  };
  login.show();
  login.soft_user->setEditText("admin");
  login.soft_pwd->setText("secret");
  login.Btn_dlClick();
  ASSERT_TRUE(login.LoggedIn());
  // Also shows that the callback ran at all: without the main window the list of printed templates
  // would be empty.
  EXPECT_EQ(printed, (QStringList{"wxd.fr3", "wxd_cw.fr3"}));
  for (const char* f : {"wxd.pdf", "wxd_cw.pdf"}) {
    QFile pdf(out.filePath(f));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << f;
    // The first four bytes of a PDF, so a file that exists but is empty or of another kind fails.
    EXPECT_EQ(pdf.read(4), "%PDF") << f;
  }
  const QString keep = qEnvironmentVariable("DEALERDESK_SCREENSHOTS");
  if (!keep.isEmpty())
    for (const char* f : {"wxd.pdf", "wxd_cw.pdf"})
      QFile::copy(out.filePath(f), QDir(keep).filePath(vcl::EngineName(GetParam()) + "_history_" + f));
}

INSTANTIATE_TEST_SUITE_P(Engines, HistoryRoadTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::repair
