// The automatic backup's dialogs over the default skin and a stand-in engine: folders added
// through the picker with the refusals, pause and resume from the row's button, removal
// after the question, the add button at 50 tasks, the hours line, and the guide that adds
// the desktop and hands over to the management dialog.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QString>
#include <cstdlib>
#include <deque>
#include <optional>

#include "clickable_controls.h"
#include "backup/auto_backup_dialogs.h"
#include "backup/file_cache.h"
#include "dialogs/com_skin_dialog.h"
#include "dialogs/skin_defaults.h"
#include "fake_backup_engine.h"
#include "foundation/ui_config.h"
#include "ui/list_control.h"
#include "ui/skin_manager.h"
#include "ui_test_support.h"
#include "win/text.h"
#include "win/time.h"
#include "win/window.h"

namespace backup::testing {
namespace {

struct Host : IBackupHost {
  std::wstring desktop;
  HWND main = nullptr;
  bool IsInAutoBackupHours() override { return true; }
  std::wstring DesktopFolder() override { return desktop; }
  HWND MainWindow() override { return main; }
};

// The folder picker and message boxes answer from the test.
struct DialogHost : AutoBackupDialogHost {
  using AutoBackupDialogHost::AutoBackupDialogHost;
  std::deque<std::wstring> picks;
  std::vector<std::wstring> messages;
  int answer = IDOK;
  std::wstring syncFolder;
  bool PickFolder(HWND, std::wstring& folder) override {
    if (picks.empty()) return false;
    folder = picks.front();
    picks.pop_front();
    return true;
  }
  int ShowMessage(HWND, const std::wstring& text, const std::wstring&, UINT) override {
    messages.push_back(text);
    return answer;
  }
  std::wstring SyncFolder() override { return syncFolder; }
  // The hours window: stores `hours` when set (as its OK), else is cancelled.
  bool offersHours = false;
  std::optional<std::pair<int, int>> hours;
  std::vector<HWND> hoursOwners;
  bool OffersBackupHours() override { return offersHours; }
  bool EditBackupHours(HWND owner) override {
    hoursOwners.push_back(owner);
    if (!hours) return false;
    Config().SetAutoBackupBeginHour(hours->first, hours->second);
    return true;
  }
};

// The main window's part the test needs: the watcher's change messages are taken.
struct MainWindow : CMessageWindow {
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
    std::wstring unused;
    if (message == WM_AUTOBACKUP_FILECHANGE && TakeOwnString(wParam, unused)) return 0;
    return CMessageWindow::HandleMessage(message, wParam, lParam);
  }
};

class AutoBackupDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SUITE_DATA_HOME", std::filesystem::path(dir.Path("data")).c_str(), 1);
    setenv("SUITE_CONFIG_HOME", std::filesystem::path(dir.Path("config")).c_str(), 1);
    dir.MakeDir("data/VexaCloudUI/10001");
    EnsureUiTestApp();
    StartupGdiplus();
    const char* build = std::getenv("SUITE_BINARY_DIR");
    GetSkinManager()->LoadSkin(win::Utf8ToWide(std::string(build != nullptr ? build : ".") + "/bin").c_str(), L"");
    // The program's control looks (check box marks) come from the same package.
    CComSkinDialog::SetSkin(GetSkinManager());
    ApplyControlSkinDefaults();
    engine = InstallFakeEngine(dir);
    main.Create(L"dialogs-test-main");
    host.main = main.Handle();
    host.desktop = dir.Path("Desktop");
    dir.MakeDir("Desktop");
    SetBackupHost(&host);
    config = std::make_unique<CUIConfig>();
    config->SetUser(L"10001");
    dialogHost = std::make_unique<DialogHost>(*config);
  }
  void TearDown() override {
    GetAutoBackupLogic().Shutdown(true);
    GetBackupTaskRegistry().StopAll();
    Pump();
    CBackupFileCache::Instance().Reset();
    SetBackupHost(nullptr);
    CComSkinDialog::SetSkin(nullptr);
  }
  std::wstring Text(CUIXmlSkinDialog& dialog, const wchar_t* name) { return dialog.GetControlText(name).GetData(); }
  // Pumps and moves the clock until the engine's tasks rest (the rows follow by message).
  void Settle() {
    win::testing::Drive([&] {
      std::vector<AutoBackupTaskRow> rows;
      GetAutoBackupLogic().ListTasks(rows);
      for (const AutoBackupTaskRow& row : rows)
        if (const AutoBackupTask* task = GetAutoBackupLogic().Find(row.name); task && task->state != 5 && task->state != 4)
          return false;
      return true;
    }, [&] {
      clock.Advance(500);
      Pump();
    }, kPace);
    Pump();
  }
  // SKYDESK_TEST_SHOTS=DIR saves the window's picture; on a display SKYDESK_TEST_HOLD keeps it
  // up for that many seconds to be looked at.
  void Shot(HWND hwnd, const char* name) {
    if (const char* folder = std::getenv("SKYDESK_TEST_SHOTS"))
      win::SurfaceOf(hwnd).save(QString::fromUtf8((std::string(folder) + "/" + name).c_str()), "PNG");
    if (const char* hold = std::getenv("SKYDESK_TEST_HOLD")) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(hold));
      while (std::chrono::steady_clock::now() < until) {
        Pump();
        // The display's own events (the paints reach the screen there); the layer's waits
        // would stand still on the test's clock.
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  }

  // The file cache's waits run on the layer's clock, which the test moves.
  win::ManualClock clock{1000};
  TempDir dir;
  Host host;
  MainWindow main;
  std::shared_ptr<FakeBackupEngine> engine;
  std::unique_ptr<CUIConfig> config;
  std::unique_ptr<DialogHost> dialogHost;
};

// "定时备份" opens the application's hours window over the dialog; new hours change the
// hours line, a cancelled window leaves it.
TEST_F(AutoBackupDialogs, TheHoursButtonOpensTheHoursWindowAndNewHoursShowInTheLine) {
  config->SetAutoBackupBeginHour(22, 6);
  dialogHost->offersHours = true;
  CDlgAutoBackup dialog(*dialogHost);
  ASSERT_NE(dialog.CreateDialogWindow(nullptr), nullptr);
  uitest::ExpectEveryControlTakesItsClicks(dialog.GetPaintManager(), "automatic backup window");
  ASSERT_TRUE(dialog.IsControlEnabled(L"BackTimeSetting"));
  auto click = [&] {
    TNotifyUI msg;
    msg.Type = NotifyClick;
    msg.pSender = dialog.FindControl(L"BackTimeSetting");
    ASSERT_NE(msg.pSender, nullptr);
    dialog.Notify(msg);
  };
  click();  // cancelled
  EXPECT_EQ(dialogHost->hoursOwners, std::vector<HWND>{dialog.GetHWND()});
  EXPECT_EQ(Text(dialog, L"InfoBackupTime"), L"云盘将在 22 时至次日 6 时自动备份");
  dialogHost->hours = std::make_pair(8, 18);
  click();
  EXPECT_EQ(Text(dialog, L"InfoBackupTime"), L"云盘将在 8 时至 18 时自动备份");
  DestroyWindow(dialog.GetHWND());
}

TEST_F(AutoBackupDialogs, TwoFoldersAddedPauseAndResumeFromTheRowAndRemovalAsksFirst) {
  dir.Write("Docs/a.txt", "a");
  dir.Write("Photos/p.jpg", "p");
  dir.MakeDir("sync/me/inner");
  config->SetAutoBackupBeginHour(22, 6);
  CDlgAutoBackup dialog(*dialogHost);
  ASSERT_NE(dialog.CreateDialogWindow(nullptr), nullptr) << "auto_backup\\skin.xml did not load";
  uitest::ExpectEveryControlTakesItsClicks(dialog.GetPaintManager(), "automatic backup window");
  ShowWindow(dialog.GetHWND(), SW_SHOW);
  EXPECT_EQ(Text(dialog, L"InfoBackupTime"), L"云盘将在 22 时至次日 6 时自动备份");
  EXPECT_FALSE(dialog.IsControlEnabled(L"BackTimeSetting")) << "no hours window offered by this host";
  ASSERT_NE(dialog.List(), nullptr);
  EXPECT_EQ(dialog.List()->GetCount(), 0);

  // Two folders; a root, a folder in the account's sync folder and a repeat are refused.
  dialogHost->syncFolder = dir.Path("sync/me");
  for (const std::wstring& pick : {dir.Path("Docs"), dir.Path("Photos"), std::wstring(L"/"), dir.Path("sync/me/inner"),
                                   dir.Path("Docs")})
    dialogHost->picks.push_back(pick);
  for (int i = 0; i < 5; ++i) dialog.AddFolder();
  Pump();
  EXPECT_EQ(dialogHost->messages, (std::vector<std::wstring>{L"选择路径不能为磁盘根目录", L"不能选择您同一帐号的同步版文件夹",
                                                             L"磁盘路径已在列表中"}));
  ASSERT_EQ(dialog.List()->GetCount(), 2);
  Settle();
  const int docs = dialog.FindRow(L"Docs");
  ASSERT_GE(docs, 0);
  EXPECT_EQ(std::wstring(dialog.List()->GetItemText(docs, CDlgAutoBackup::kColState).GetData()), L"完成");
  EXPECT_TRUE(dialog.List()->GetItemColumnCheck(docs, CDlgAutoBackup::kColPause)) << "a running task offers pause";
  auto* row = dynamic_cast<CUIListTextElement*>(dialog.List()->GetItemAt(docs));
  ASSERT_NE(row, nullptr);
  EXPECT_NE(row->GetColumnImage(CDlgAutoBackup::kColState).pImage, nullptr) << "the state's icon";
  Shot(dialog.GetHWND(), "auto_backup_two_folders.png");

  // The row's first button pauses a running task and resumes a paused one.
  dialog.OnListButton(docs, CDlgAutoBackup::kColPause);
  Pump();
  EXPECT_EQ(GetAutoBackupLogic().Find(L"Docs")->state, 4);
  EXPECT_EQ(std::wstring(dialog.List()->GetItemText(docs, CDlgAutoBackup::kColState).GetData()), L"已暂停");
  EXPECT_FALSE(dialog.List()->GetItemColumnCheck(docs, CDlgAutoBackup::kColPause));
  Shot(dialog.GetHWND(), "auto_backup_paused.png");
  dialog.OnListButton(docs, CDlgAutoBackup::kColPause);
  Pump();
  EXPECT_NE(GetAutoBackupLogic().Find(L"Docs")->state, 4) << "resumed: compared again";
  EXPECT_TRUE(dialog.List()->GetItemColumnCheck(docs, CDlgAutoBackup::kColPause));

  // State messages name their task by a number the dialog handed out: a made-up number or
  // the address of a real name of this process (as another process could post) is no task.
  const std::wstring shownState = dialog.List()->GetItemText(docs, CDlgAutoBackup::kColState).GetData();
  wchar_t* name = wcsdup(L"Docs");
  for (WPARAM forged : {WPARAM{0x5eed1234}, reinterpret_cast<WPARAM>(name)})
    ASSERT_TRUE(PostMessageW(dialog.GetHWND(), CDlgAutoBackup::WM_TASK_STATE, forged, 4));
  Pump();
  EXPECT_EQ(std::wstring(dialog.List()->GetItemText(docs, CDlgAutoBackup::kColState).GetData()), shownState);
  EXPECT_EQ(std::wstring(name), L"Docs");
  free(name);

  // The second button asks; "cancel" keeps the task, OK removes it and its row.
  dialogHost->answer = IDCANCEL;
  dialog.OnListButton(docs, CDlgAutoBackup::kColDelete);
  Pump();
  EXPECT_NE(GetAutoBackupLogic().Find(L"Docs"), nullptr);
  EXPECT_EQ(dialogHost->messages.back(), L"确定不再备份文件夹“<b>Docs</b>”吗？");
  dialogHost->answer = IDOK;
  dialog.OnListButton(docs, CDlgAutoBackup::kColDelete);
  Pump();
  EXPECT_EQ(GetAutoBackupLogic().Find(L"Docs"), nullptr);
  EXPECT_EQ(dialog.List()->GetCount(), 1);
  EXPECT_EQ(dialog.FindRow(L"Docs"), -1);
  uitest::ExpectEveryControlTakesItsClicks(dialog.GetPaintManager(), "automatic backup window with a task");

  // A task whose folder went cannot be opened.
  std::filesystem::remove_all(std::filesystem::path(dir.Path("Photos")));
  dialog.OnListDoubleClick(dialog.FindRow(L"Photos"));
  EXPECT_EQ(dialogHost->messages.back(), L"自动备份目录已不存在！");
  DestroyWindow(dialog.GetHWND());
}

TEST_F(AutoBackupDialogs, TheAddButtonIsOffAtFiftyTasksAndTheHoursLineReadsAnyTimeForTheWholeDay) {
  for (int i = 0; i < 50; ++i) {
    dir.MakeDir("many/f" + std::to_string(i));
    ASSERT_EQ(GetAutoBackupLogic().AddTask(dir.Path("many/f" + std::to_string(i)), L""), kAddOk) << i;
  }
  CDlgAutoBackup dialog(*dialogHost);
  ASSERT_NE(dialog.CreateDialogWindow(nullptr), nullptr);
  uitest::ExpectEveryControlTakesItsClicks(dialog.GetPaintManager(), "automatic backup window");
  EXPECT_EQ(Text(dialog, L"InfoBackupTime"), L"云盘将在任一时段自动备份");
  EXPECT_EQ(dialog.List()->GetCount(), 50);
  EXPECT_FALSE(dialog.IsControlEnabled(L"BtnAddTask"));
  dialog.ConfirmRemoveTask(0);
  EXPECT_EQ(dialog.List()->GetCount(), 49);
  EXPECT_TRUE(dialog.IsControlEnabled(L"BtnAddTask"));
  DestroyWindow(dialog.GetHWND());
}

// A click at the centre of a control, through the window.
void ClickControl(CUIXmlSkinDialog& dialog, const wchar_t* name) {
  CUIControl* control = dialog.FindControl(name);
  ASSERT_NE(control, nullptr) << win::WideToUtf8(name);
  const RECT r = control->GetPos();
  ASSERT_TRUE(ClickThroughTheWindow(dialog.GetHWND(), (r.left + r.right) / 2, (r.top + r.bottom) / 2));
  Pump();
}

// A row's buttons show while the mouse is over it: the mouse goes over the row's cell of the
// column, then clicks the button drawn there.
void ClickRowButton(CDlgAutoBackup& dialog, int row, int column) {
  auto* item = dynamic_cast<CUIListTextElement*>(dialog.List()->GetItemAt(row));
  ASSERT_NE(item, nullptr);
  const HWND hwnd = dialog.GetHWND();
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  Pump();
  const RECT cell = item->GetColumnSubRect(column);
  ASSERT_LT(cell.left, cell.right);
  ASSERT_TRUE(MoveThroughTheWindow(hwnd, (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  Pump();
  const RECT key = item->GetColumnKeyRect(column);
  ASSERT_LT(key.left, key.right) << "the row's button did not show under the mouse";
  ASSERT_TRUE(ClickThroughTheWindow(hwnd, (key.left + key.right) / 2, (key.top + key.bottom) / 2));
  Pump();
}

// While the task list cannot be written, a folder added or a task removed is told in the
// window's message box, and the rows stay what is stored.
TEST_F(AutoBackupDialogs, AnAddOrRemovalThatCannotBeSavedIsToldAndTheRowsStayWhatIsStored) {
  dir.MakeDir("Docs");
  dir.MakeDir("Photos");
  config->SetAutoBackupBeginHour(22, 6);
  ASSERT_EQ(GetAutoBackupLogic().AddTask(dir.Path("Docs"), L""), kAddOk);
  CDlgAutoBackup dialog(*dialogHost);
  ASSERT_NE(dialog.CreateDialogWindow(nullptr), nullptr);
  ShowWindow(dialog.GetHWND(), SW_SHOW);
  Pump();
  ASSERT_EQ(dialog.List()->GetCount(), 1);
  // A folder that is not empty stands where the new list is written first.
  dir.Write("data/VexaCloudUI/10001/autobackup_tasks.ini.new/in_the_way", "x");

  dialogHost->picks.push_back(dir.Path("Photos"));
  ClickControl(dialog, L"BtnAddTask");
  EXPECT_EQ(dialogHost->messages, std::vector<std::wstring>{kAddNotSavedText});
  EXPECT_EQ(dialog.List()->GetCount(), 1);
  EXPECT_EQ(dialog.FindRow(L"Photos"), -1);
  EXPECT_EQ(GetAutoBackupLogic().Find(L"Photos"), nullptr);

  dialogHost->answer = IDOK;
  ClickRowButton(dialog, dialog.FindRow(L"Docs"), CDlgAutoBackup::kColDelete);
  ASSERT_EQ(dialogHost->messages.size(), 3u) << "the question, then the failure";
  EXPECT_EQ(dialogHost->messages[1], L"确定不再备份文件夹“<b>Docs</b>”吗？");
  EXPECT_EQ(dialogHost->messages[2], kRemoveNotSavedText);
  EXPECT_GE(dialog.FindRow(L"Docs"), 0);
  EXPECT_NE(GetAutoBackupLogic().Find(L"Docs"), nullptr);

  // Once the list can be written the same clicks go through.
  std::filesystem::remove_all(std::filesystem::path(dir.Path("data/VexaCloudUI/10001/autobackup_tasks.ini.new")));
  ClickRowButton(dialog, dialog.FindRow(L"Docs"), CDlgAutoBackup::kColDelete);
  EXPECT_EQ(dialog.FindRow(L"Docs"), -1);
  EXPECT_EQ(GetAutoBackupLogic().Find(L"Docs"), nullptr);
  dialogHost->picks.push_back(dir.Path("Photos"));
  ClickControl(dialog, L"BtnAddTask");
  Pump();
  EXPECT_GE(dialog.FindRow(L"Photos"), 0);
  EXPECT_EQ(dialogHost->messages.size(), 4u) << "only the second question";
  DestroyWindow(dialog.GetHWND());
}

// The main window's side of the guide's end.
struct MainRecorder : MainWindow {
  int showTab = 0;
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SHOW_AUTOBACKUP_TAB) ++showTab;
    return MainWindow::HandleMessage(message, wParam, lParam);
  }
};

TEST_F(AutoBackupDialogs, TheGuideTickedAddsTheDesktopMarksItselfShownAndAsksForTheManagementDialog) {
  MainRecorder recorder;
  recorder.Create(L"dialogs-test-recorder");
  host.main = recorder.Handle();
  CDlgAutoBackupGuide guide(*dialogHost);
  ASSERT_NE(guide.CreateDialogWindow(nullptr), nullptr) << "auto_backup\\skin_guide.xml did not load";
  uitest::ExpectEveryControlTakesItsClicks(guide.GetPaintManager(), "automatic backup guide");
  ShowWindow(guide.GetHWND(), SW_SHOW);
  Pump();
  Shot(guide.GetHWND(), "auto_backup_guide.png");
  CUIButton* box = guide.FindButton(L"BackupDesktop");
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->IsChecked()) << "unticked at start";
  EXPECT_FALSE(config->GetShownRunAutoBackupGuide());
  box->SetChecked(true);
  guide.FinishGuide();
  Pump();
  ASSERT_NE(GetAutoBackupLogic().Find(kDesktopTaskName), nullptr);
  EXPECT_EQ(GetAutoBackupLogic().Find(kDesktopTaskName)->folder, dir.Path("Desktop"));
  EXPECT_TRUE(config->GetShownRunAutoBackupGuide());
  EXPECT_EQ(recorder.showTab, 1);
  DestroyWindow(guide.GetHWND());
}

// The guide ticked while the task list cannot be written: the user hears that the desktop
// was not added, and the management dialog it asks for lists no desktop.
TEST_F(AutoBackupDialogs, TheGuideTellsWhenTheDesktopCouldNotBeSaved) {
  MainRecorder recorder;
  recorder.Create(L"dialogs-test-recorder");
  host.main = recorder.Handle();
  dir.Write("data/VexaCloudUI/10001/autobackup_tasks.ini.new/in_the_way", "x");
  CDlgAutoBackupGuide guide(*dialogHost);
  ASSERT_NE(guide.CreateDialogWindow(nullptr), nullptr);
  ShowWindow(guide.GetHWND(), SW_SHOW);
  Pump();
  ClickControl(guide, L"BackupDesktop");
  ASSERT_TRUE(guide.FindButton(L"BackupDesktop")->IsChecked());
  ClickControl(guide, L"BeginBackup");
  Pump();
  EXPECT_EQ(dialogHost->messages, std::vector<std::wstring>{kAddNotSavedText});
  EXPECT_EQ(GetAutoBackupLogic().Find(kDesktopTaskName), nullptr);
  EXPECT_EQ(recorder.showTab, 1);
  if (IsWindow(guide.GetHWND())) DestroyWindow(guide.GetHWND());
}

}  // namespace
}  // namespace backup::testing
