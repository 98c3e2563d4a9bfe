// The transfer time window: the hours checked as a table, then the window refusing 5 to 5
// and 25 with the focus where the mistake is, taking 22 to 6, loading the stored window
// and Tab between the edits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "binding_support.h"
#include "dialogs/skin_defaults.h"
#include "dialogs_test_support.h"
#include "foundation/ui_config.h"
#include "skydesk/app.h"
#include "skydesk/dlg_sync_timer.h"
#include "skydesk/session_backup.h"
#include "skydesk/session_state.h"
#include "skin_dialog_support.h"
#include "ui/skin_manager.h"
#include "win/text.h"

namespace desk {
namespace {

TEST(SyncHours, TextsAreCheckedByTheirLeadingDigits) {
  struct Case {
    const wchar_t *begin, *end;
    int result, b, e;
  } cases[] = {
      {L"22", L"6", 0, 22, 6},    // across midnight
      {L"0", L"24", 0, 0, 24},    // the whole day
      {L"5", L"5", 1, 5, 5},      // no window at all
      {L"3", L"25", 2, 3, 25},    // the end is wrong
      {L"25", L"3", 1, 25, 3},    // the begin is wrong
      {L"ab", L"7", 0, 0, 7},     // letters count as 0
      {L"8x", L"x9", 0, 8, 0},    // leading digits only
      {L"", L"", 1, 0, 0},
      {L"99999999999", L"1", 1, 1000, 1},
  };
  for (const Case& c : cases) {
    int b = -1, e = -1;
    EXPECT_EQ(CheckSyncHours(c.begin, c.end, b, e), c.result) << c.begin << " " << c.end;
    EXPECT_EQ(b, c.b) << c.begin;
    EXPECT_EQ(e, c.e) << c.end;
  }
}

class SyncTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareSkinDialogTest(temp);
    config = std::make_unique<CUIConfig>();
    config->SetUser(L"10001");
    state = std::make_unique<CSessionState>(*config);
  }
  std::unique_ptr<CDlgSyncTimer> Open(int mode) {
    auto dlg = std::make_unique<CDlgSyncTimer>(*config, [this](int m, int b, int e) {
      return m == 1 ? state->SetAutoSyncHours(b, e) : state->SetAutoBackupHours(b, e);
    });
    dlg->SetMode(mode);
    dlg->SetMessageBox([this](HWND, const std::wstring& text, const std::wstring& caption, UINT) {
      boxes.push_back(text + L"|" + caption);
      return IDOK;
    });
    EXPECT_NE(dlg->CreateDialogWindow(nullptr), nullptr) << "the skin file did not load";
    return dlg;
  }
  void Type(CDlgSyncTimer& dlg, const wchar_t* begin, const wchar_t* end) {
    dlg.SetText(L"EditTimeBegin", begin);
    dlg.SetText(L"EditTimeEnd", end);
  }

  testing::TempFolder temp;
  std::unique_ptr<CUIConfig> config;
  std::unique_ptr<CSessionState> state;
  std::vector<std::wstring> boxes;
};

TEST_F(SyncTimerTest, RefusesFiveToFiveAndTwentyFiveAndTakesTwentyTwoToSix) {
  auto dlg = Open(0);
  ASSERT_NE(dlg->GetHWND(), nullptr);
  EXPECT_EQ(dlg->GetControlText(L"EditTimeBegin"), CStdString(L"0"));  // the stored default, 0 to 24
  EXPECT_EQ(dlg->GetControlText(L"EditTimeEnd"), CStdString(L"24"));

  Type(*dlg, L"5", L"5");
  dlg->OnOK();
  EXPECT_EQ(boxes, (std::vector<std::wstring>{L"您设置的时间段有误，请重新设置！|Vexa云盘"}));
  EXPECT_EQ(dlg->FocusedName(), L"EditTimeBegin");
  EXPECT_TRUE(IsWindow(dlg->GetHWND()));

  Type(*dlg, L"3", L"25");
  dlg->OnOK();
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_EQ(dlg->FocusedName(), L"EditTimeEnd");
  int begin = -1, end = -1;
  config->GetAutoBackupHours(begin, end);
  EXPECT_EQ(begin, 0) << "nothing stored";
  EXPECT_EQ(end, 24);

  // Tab moves between the edits and is consumed there.
  MSG tab{dlg->GetHWND(), WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
  EXPECT_TRUE(dlg->PreTranslateMessage(&tab));
  EXPECT_EQ(dlg->FocusedName(), L"EditTimeBegin");

  Type(*dlg, L"22", L"6");
  dlg->OnOK();
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(PumpUntilClosed(dlg->GetHWND())) << "OK ends the window";
  EXPECT_EQ(dlg->GetResult(), IDOK);
  ASSERT_TRUE(config->GetAutoBackupHours(begin, end));
  EXPECT_EQ(begin, 22);
  EXPECT_EQ(end, 6);
  EXPECT_TRUE(state->IsInAutoBackupHours(23));
  EXPECT_FALSE(state->IsInAutoBackupHours(12));
  if (IsWindow(dlg->GetHWND())) DestroyWindow(dlg->GetHWND());

  // The sync folder's window is its own; the backup's stored window is loaded next time.
  auto sync = Open(1);
  EXPECT_EQ(sync->GetControlText(L"EditTimeBegin"), CStdString(L"0"));
  DestroyWindow(sync->GetHWND());
  auto again = Open(0);
  EXPECT_EQ(again->GetControlText(L"EditTimeBegin"), CStdString(L"22"));
  EXPECT_EQ(again->GetControlText(L"EditTimeEnd"), CStdString(L"6"));
  // Cancel ends without storing.
  Type(*again, L"1", L"2");
  TNotifyUI click;
  click.Type = NotifyClick;
  click.pSender = again->FindControl(L"BtnCancel");
  ASSERT_NE(click.pSender, nullptr);
  again->Notify(click);
  EXPECT_EQ(again->GetResult(), IDCANCEL);
  config->GetAutoBackupHours(begin, end);
  EXPECT_EQ(begin, 22);
  if (IsWindow(again->GetHWND())) DestroyWindow(again->GetHWND());
}

// The backup dialog's "定时备份" runs the window in mode 0 over the session's hours: stored
// hours are the ones the backup's hour check then follows; a refused or cancelled window
// stores nothing.
TEST_F(SyncTimerTest, TheBackupsHoursWindowStoresTheHoursTheBackupThenFollows) {
  CTaveloApp app;
  app.Config().SetUser(L"10001");
  int hour = 23;
  app.Backup().SetHourSource([&] { return hour; });
  std::wstring begin = L"22", end = L"6";
  std::vector<int> modes;
  app.Backup().SetHoursDialogRunner([&](CDlgSyncTimer& dialog, HWND) -> INT_PTR {
    modes.push_back(dialog.GetMode());
    dialog.SetMessageBox([this](HWND, const std::wstring& text, const std::wstring&, UINT) {
      boxes.push_back(text);
      return IDOK;
    });
    if (dialog.CreateDialogWindow(nullptr) == nullptr) return -1;
    dialog.SetText(L"EditTimeBegin", begin.c_str());
    dialog.SetText(L"EditTimeEnd", end.c_str());
    dialog.OnOK();
    const INT_PTR result = dialog.GetResult();
    DestroyWindow(dialog.GetHWND());
    return result == IDOK ? IDOK : IDCANCEL;
  });
  EXPECT_TRUE(app.Backup().IsInAutoBackupHours()) << "0 to 24 by default";
  hour = 12;
  ASSERT_TRUE(app.Backup().EditBackupHours(nullptr));
  EXPECT_EQ(modes, std::vector<int>{0});
  EXPECT_FALSE(app.Backup().IsInAutoBackupHours());
  hour = 23;
  EXPECT_TRUE(app.Backup().IsInAutoBackupHours());
  EXPECT_TRUE(app.State().IsInAutoBackupHours(5));

  begin = end = L"5";
  EXPECT_FALSE(app.Backup().EditBackupHours(nullptr));
  EXPECT_EQ(boxes.size(), 1u);
  hour = 12;
  EXPECT_FALSE(app.Backup().IsInAutoBackupHours()) << "the refused 5 to 5 was not stored";
}

}  // namespace
}  // namespace desk
