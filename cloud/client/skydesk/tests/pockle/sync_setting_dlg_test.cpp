// The sync-folder windows over the companion and the real skysync.so: the settings dialog
// walks its states 1 to 5 as the user clicks (the pickers, message boxes and the waiting box
// answered by the test), refusals leave the choice as it was, the details show a folder
// under "Computer", and the wizard answers IDOK only for "我知道了".
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>

#include "clickable_controls.h"
#include "dialogs/skin_defaults.h"
#include "dialogs_test_support.h"
#include "foundation/ui_config.h"
#include "pockle_fixture.h"
#include "skydesk/dlg_sync_setting.h"
#include "skydesk/session_state.h"
#include "skydesk/shell_modules.h"
#include "skydesk/sync_folder_session.h"
#include "ui/button.h"
#include "ui/skin_manager.h"
#include "win/error.h"
#include "win/registry.h"
#include "win/text.h"
#include "win/testing/pictures.h"

namespace desk {
namespace {

namespace fs = std::filesystem;

// The settings dialog with a scripted person at the keyboard.
class ScriptedSyncSetting : public CDlgSyncSetting {
 public:
  using CDlgSyncSetting::CDlgSyncSetting;
  std::deque<std::wstring> cloudPicks, localPicks;
  std::deque<int> answers;  // for questions; IDOK when none is left
  std::vector<std::wstring> boxes, waits, opened, details;
  int timers = 0;
  bool pumpWhileWaiting = false;
  int hour = 12;
  std::wstring defaultLocal;

 protected:
  int Ask(const std::wstring& text, UINT style) override {
    boxes.push_back(text);
    if ((style & MB_OKCANCEL) == 0 || answers.empty()) return IDOK;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  bool PickCloudFolder(std::wstring& folder) override { return Take(cloudPicks, folder); }
  bool PickLocalFolder(std::wstring& folder) override { return Take(localPicks, folder); }
  void ShowWaiting(const std::wstring& text, int) override {
    waits.push_back(text);
    // The real box runs a modal loop: the apply posted behind it runs while it is up.
    if (pumpWhileWaiting) Pump();
  }
  void RunSyncTimer() override { ++timers; }
  void RunDetails(const std::wstring& name, const std::wstring& local) override { details.push_back(name + L"|" + local); }
  void OpenFolder(const std::wstring& folder) override { opened.push_back(folder); }
  std::vector<win::VolumeEntry> Volumes() override { return {{L"/", L"/dev/sda1", L"ext4", L"", L"", false}}; }
  int CurrentHour() override { return hour; }
  std::wstring DefaultLocalFolder() override { return defaultLocal; }

 private:
  static bool Take(std::deque<std::wstring>& q, std::wstring& out) {
    if (q.empty()) return false;
    out = q.front();
    q.pop_front();
    return true;
  }
};

class SyncSettingDlgTest : public pockletest::PockleTest {
 protected:
  void SetUp() override {
    PockleTest::SetUp();
    fs::create_directories(win::WideToUtf8(tree.Path("data/VexaCloudUI/u10001")));
    dlgtest::UseDefaultSkin();
    StartupGdiplus();
    const char* build = std::getenv("SUITE_BINARY_DIR");
    GetSkinManager()->LoadSkin(win::Utf8ToWide(std::string(build != nullptr ? build : ".") + "/bin").c_str(), L"");
    ApplyControlSkinDefaults();
    config.SetUser(L"u10001");
    companion.SetUserInfo(L"alice", L"u10001", L"Alice", L"Q=qq;T=tt;", L"");
    local = win::Utf8ToWide(box.string());
  }
  std::unique_ptr<ScriptedSyncSetting> Open(int mode) {
    auto dlg = std::make_unique<ScriptedSyncSetting>(companion, config, state);
    dlg->defaultLocal = local;
    dlg->SetMode(mode);
    EXPECT_NE(dlg->CreateDialogWindow(nullptr), nullptr) << "the skin file did not load";
    return dlg;
  }
  static void Click(CUIXmlSkinDialog& dlg, CUIControl* control) {
    ASSERT_NE(control, nullptr);
    if (!uitest::ExpectClickable(dlg.GetPaintManager(), control, "sync setting window")) return;
    TNotifyUI msg;
    msg.Type = NotifyClick;
    msg.pSender = control;
    dlg.Notify(msg);
    Pump();
  }
  static void Click(CUIXmlSkinDialog& dlg, const wchar_t* name) { Click(dlg, dlg.FindControl(name)); }
  static std::vector<std::wstring> RowPaths(ScriptedSyncSetting& dlg) {
    std::vector<std::wstring> paths;
    for (CSyncListItem* row : dlg.Rows()) paths.push_back(row->Path());
    return paths;
  }

  CUIConfig config;
  CSessionState state{config};
  std::wstring local;
};

TEST_F(SyncSettingDlgTest, TheDialogWalksItsStatesAsTheUserClicks) {
  auto dlg = Open(kSyncOffNothingChosen);
  ASSERT_NE(dlg->GetHWND(), nullptr);
  EXPECT_TRUE(dlg->IsControlVisible(L"BtnSelect"));
  EXPECT_FALSE(dlg->IsControlVisible(L"FolderList"));
  EXPECT_TRUE(dlg->IsControlEnabled(L"SyncTimeSetting")) << "auto-sync is on by default";

  // State 4: the first choice waits for confirmation.
  dlg->cloudPicks = {L"/m/Docs"};
  Click(*dlg, L"BtnSelect");
  EXPECT_EQ(dlg->State(), kSyncFirstChoiceWaiting);
  EXPECT_TRUE(dlg->IsControlVisible(L"BtnApply"));
  EXPECT_FALSE(dlg->IsControlVisible(L"BtnSelect"));
  EXPECT_EQ(std::wstring(dlg->GetControlText(L"ApplyInfo").GetData()), L"已经添加同步文件夹，您需要确认才能生效");
  EXPECT_EQ(std::wstring(dlg->GetControlText(L"InitLocal").GetData()), L"本地文件夹：" + local);
  EXPECT_EQ(RowPaths(*dlg), (std::vector<std::wstring>{L"/m/Docs", L""})) << "the folder, then the add row";

  // The add row posts 2045; the same folder in other letters is refused.
  dlg->cloudPicks = {L"/M/docs"};
  Click(*dlg, dlg->Rows().back()->Button(L"Add"));
  EXPECT_EQ(dlg->boxes.back(), L"您已经添加过该文件夹，请重新选择！");
  dlg->cloudPicks = {L"/m/Photos"};
  Click(*dlg, dlg->Rows().back()->Button(L"Add"));
  EXPECT_EQ(RowPaths(*dlg), (std::vector<std::wstring>{L"/m/Docs", L"/m/Photos", L""}));

  // Applying inside the sync hours signs skysync in and stores the choice: state 2.
  dlg->boxes.clear();
  Click(*dlg, L"BtnApply");
  EXPECT_EQ(dlg->State(), kSyncOnApplied);
  EXPECT_EQ(dlg->waits, std::vector<std::wstring>{L"正在生效，请稍候..."});
  EXPECT_EQ(dlg->boxes, std::vector<std::wstring>{L"同步文件夹的设置已生效。"});
  EXPECT_TRUE(companion.IsBound());
  EXPECT_EQ(std::wstring(config.GetSelectSyncPath().GetString()), L"/m/Docs|/m/Photos|" + local);
  EXPECT_TRUE(dlg->IsControlVisible(L"WorkingInfo"));
  EXPECT_FALSE(dlg->IsControlVisible(L"BtnApply"));

  // The row buttons: open the mirror, the details with the applied folder, delete (2046).
  Click(*dlg, dlg->Rows()[0]->Button(L"Open"));
  EXPECT_EQ(dlg->opened, std::vector<std::wstring>{local + L"/Docs"});
  Click(*dlg, dlg->Rows()[0]->Button(L"Set"));
  EXPECT_EQ(dlg->details, std::vector<std::wstring>{L"Docs|" + local});
  Click(*dlg, dlg->Rows()[1]->Button(L"Delete"));
  EXPECT_EQ(dlg->State(), kSyncChangeWaiting);
  EXPECT_EQ(std::wstring(dlg->GetControlText(L"ApplyInfo").GetData()), L"已经删除同步文件夹，您需要确认才能生效");
  EXPECT_EQ(RowPaths(*dlg), (std::vector<std::wstring>{L"/m/Docs", L""}));

  // Switched off: state 3 under the overlay, the applied folders back, skysync stopped.
  Click(*dlg, L"BtnSwitch");
  EXPECT_EQ(dlg->State(), kSyncSwitchedOff);
  EXPECT_TRUE(dlg->IsControlVisible(L"Disable"));
  EXPECT_EQ(RowPaths(*dlg), (std::vector<std::wstring>{L"/m/Docs", L"/m/Photos"})) << "no add row while off";
  EXPECT_EQ(config.GetAutoSync(), 0);
  EXPECT_FALSE(dlg->IsControlEnabled(L"SyncTimeSetting"));
  EXPECT_FALSE(companion.IsBound());

  // Switched on again: applied without a report.
  dlg->boxes.clear();
  dlg->waits.clear();
  Click(*dlg, L"BtnSwitch");
  EXPECT_EQ(dlg->State(), kSyncOnApplied);
  EXPECT_EQ(config.GetAutoSync(), 1);
  EXPECT_TRUE(companion.IsBound());
  EXPECT_EQ(dlg->waits, std::vector<std::wstring>{L"正在"});
  EXPECT_TRUE(dlg->boxes.empty());
  EXPECT_TRUE(dlg->IsControlEnabled(L"SyncTimeSetting"));

  // Everything removed and applied: switched off and nothing stored (state 1).
  Click(*dlg, dlg->Rows()[0]->Button(L"Delete"));
  Click(*dlg, dlg->Rows()[0]->Button(L"Delete"));
  Click(*dlg, L"BtnApply");
  EXPECT_EQ(dlg->State(), kSyncOffNothingChosen);
  EXPECT_EQ(std::wstring(config.GetSelectSyncPath().GetString()), L"");
  EXPECT_FALSE(companion.IsBound());
  EXPECT_TRUE(dlg->IsControlVisible(L"BtnSelect"));

  // Closing without a stored choice gives the instance mutex back.
  DestroyWindow(dlg->GetHWND());
  EXPECT_FALSE(companion.HoldsInstanceMutex());
}

// A row's removal posted and not yet done when the dialog closes is dropped with its path copy
// (the sanitizer's leak check is the assertion); the stored choice is left as it was.
TEST_F(SyncSettingDlgTest, ARemovalStillQueuedWhenTheDialogClosesIsFreedWithIt) {
  auto dlg = Open(kSyncOffNothingChosen);
  const HWND hwnd = dlg->GetHWND();
  ASSERT_NE(hwnd, nullptr);
  ASSERT_TRUE(PostMessageW(hwnd, CDlgSyncSetting::WM_SYNC_REMOVE, 0, CDlgSyncSetting::HandRemoval(L"/docs")));
  DestroyWindow(hwnd);
  MSG m{};
  EXPECT_FALSE(PeekMessageW(&m, hwnd, CDlgSyncSetting::WM_SYNC_REMOVE, CDlgSyncSetting::WM_SYNC_REMOVE, PM_NOREMOVE));
  EXPECT_EQ(std::wstring(config.GetSelectSyncPath().GetString()), L"");
}

// Another process may post the removal with any number: neither a made-up one nor the
// address of a real path of this process removes a row; the row's own button still does.
TEST_F(SyncSettingDlgTest, ARemovalPostedWithANumberNotHandedOverRemovesNothing) {
  auto dlg = Open(kSyncOffNothingChosen);
  const HWND hwnd = dlg->GetHWND();
  ASSERT_NE(hwnd, nullptr);
  dlg->cloudPicks = {L"/m/Docs"};
  Click(*dlg, L"BtnSelect");
  ASSERT_EQ(RowPaths(*dlg), (std::vector<std::wstring>{L"/m/Docs", L""}));
  std::wstring live = L"/m/Docs";
  for (const LPARAM forged : {LPARAM{0x5A5A5A5A}, reinterpret_cast<LPARAM>(&live)}) {
    ASSERT_TRUE(PostMessageW(hwnd, CDlgSyncSetting::WM_SYNC_REMOVE, 0, forged));
    Pump();
    EXPECT_EQ(RowPaths(*dlg), (std::vector<std::wstring>{L"/m/Docs", L""})) << forged;
  }
  EXPECT_EQ(live, L"/m/Docs");
  Click(*dlg, dlg->Rows()[0]->Button(L"Delete"));
  EXPECT_EQ(RowPaths(*dlg), (std::vector<std::wstring>{L""}));
}

TEST_F(SyncSettingDlgTest, RefusalsLeaveTheChoiceAsItWas) {
  auto dlg = Open(kSyncOffNothingChosen);
  // A folder of the automatic backup, and a mirror with another account's files that the
  // user does not want: nothing is added.
  dlg->cloudPicks = {L"/我的自动备份文件夹/x"};
  Click(*dlg, L"BtnSelect");
  EXPECT_EQ(dlg->boxes.back(), L"您已经自动备份过该文件夹，请重新选择同步文件夹！");
  fs::create_directories(box / "Theirs");
  ASSERT_TRUE(companion.WriteFolderDesktopIni(local + L"/Theirs", L"u2", L"n", L"a"));
  dlg->cloudPicks = {L"/m/Theirs"};
  dlg->answers = {IDCANCEL};
  Click(*dlg, L"BtnSelect");
  EXPECT_EQ(dlg->boxes.back(), L"对应的本地文件夹包含其它用户的文件，会同步文件到您的云盘里。\n\n您确定要同步该文件夹？");
  EXPECT_EQ(dlg->State(), kSyncOffNothingChosen);
  EXPECT_TRUE(dlg->Model().Edited().empty());

  // The account's own mirror is added without a question.
  fs::create_directories(box / "Mine");
  ASSERT_TRUE(companion.WriteFolderDesktopIni(local + L"/Mine", L"u10001", L"n", L"a"));
  dlg->boxes.clear();
  dlg->cloudPicks = {L"/m/Mine"};
  Click(*dlg, L"BtnSelect");
  EXPECT_TRUE(dlg->boxes.empty());
  EXPECT_EQ(dlg->State(), kSyncFirstChoiceWaiting);

  // A drive root as local folder: the apply is refused before anything starts.
  dlg->localPicks = {L"/"};
  Click(*dlg, L"InitChange");
  EXPECT_EQ(dlg->Model().EditedLocal(), L"/");
  Click(*dlg, L"BtnApply");
  EXPECT_EQ(dlg->boxes.back(), L"您指定的目录为磁盘根目录，请重新选择。");
  EXPECT_EQ(dlg->State(), kSyncFirstChoiceWaiting);
  EXPECT_TRUE(dlg->waits.empty());
  EXPECT_FALSE(companion.IsBound());
  EXPECT_EQ(std::wstring(config.GetSelectSyncPath().GetString()), L"");
}

TEST_F(SyncSettingDlgTest, TakingEffectIsReportedOnlyOnceSkysyncStarted) {
  for (const bool pump : {false, true}) {
    auto dlg = Open(kSyncOffNothingChosen);
    dlg->pumpWhileWaiting = pump;
    dlg->cloudPicks = {L"/m/Docs"};
    Click(*dlg, L"BtnSelect");
    Click(*dlg, L"BtnApply");
    EXPECT_EQ(dlg->State(), kSyncOnApplied) << pump;
    EXPECT_EQ(dlg->boxes, std::vector<std::wstring>{L"同步文件夹的设置已生效。"}) << pump;
    companion.StopSync(false);
    companion.ReleaseInstanceMutex();
  }
  // Without skysync the apply fails: a warning, no report, still waiting for confirmation.
  fs::remove(prog / "Pockle" / "skysync.so");
  config.SetSelectSyncPath(L"");
  auto dlg = Open(kSyncOffNothingChosen);
  dlg->cloudPicks = {L"/m/Docs"};
  Click(*dlg, L"BtnSelect");
  Click(*dlg, L"BtnApply");
  EXPECT_EQ(dlg->State(), kSyncFirstChoiceWaiting);
  EXPECT_EQ(dlg->boxes, std::vector<std::wstring>{L"同步文件夹功能开启失败，请稍后重试。"});
  EXPECT_EQ(std::wstring(config.GetSelectSyncPath().GetString()), L"");
}

TEST_F(SyncSettingDlgTest, TheSyncHoursNoteAndOutsideTheHoursOnlyTheChoiceIsTaken) {
  ASSERT_TRUE(state.SetAutoSyncHours(22, 6));
  auto dlg = Open(kSyncOffNothingChosen);
  EXPECT_EQ(std::wstring(dlg->GetControlText(L"InfoSyncTime").GetData()), L"云盘将在 22 时\n至次日 6 时自动同步");
  dlg->hour = 12;
  dlg->cloudPicks = {L"/m/Docs"};
  Click(*dlg, L"BtnSelect");
  Click(*dlg, L"BtnApply");
  EXPECT_EQ(dlg->State(), kSyncOnApplied);
  EXPECT_FALSE(companion.IsBound()) << "the application starts skysync when the hours begin";
  EXPECT_EQ(std::wstring(config.GetSelectSyncPath().GetString()), L"/m/Docs|" + local);

  Click(*dlg, L"SyncTimeSetting");
  EXPECT_EQ(dlg->timers, 1);
  EXPECT_EQ(dlg->State(), kSyncOnApplied);
}

TEST_F(SyncSettingDlgTest, AutoSyncOffOpensSwitchedOffWithTheStoredFolders) {
  config.SetAutoSync(0);
  auto dlg = Open(kSyncOnApplied);
  dlg->SetFolders({L"/m/Docs"}, local);
  dlg->ShowState();
  EXPECT_EQ(dlg->State(), kSyncSwitchedOff);
  EXPECT_TRUE(dlg->IsControlVisible(L"Disable"));
  EXPECT_FALSE(dlg->IsControlEnabled(L"InfoSyncTime"));
}

// Only the dialog opened on syncing folders checks the file manager's modules: with skybar
// registered from an older folder, the built skydesk registers it again from its own. While
// the dialog is up the companion knows the settings are open.
TEST_F(SyncSettingDlgTest, OpenedOnSyncingFoldersTheDialogHasTheModulesRegisteredFromTheProgramsFolder) {
  const fs::path bin = fs::path(std::getenv("SUITE_BINARY_DIR")) / "bin";
  const std::wstring binDir = win::Utf8ToWide(bin.string()), old = L"/opt/old/skybar.so";
  const std::wstring bandKey = std::wstring(L"CLSID\\") + kBarBandClass + L"\\InprocServer32";
  ASSERT_EQ(SHSetValueW(HKEY_CLASSES_ROOT, bandKey.c_str(), nullptr, REG_SZ, old.c_str(),
                        static_cast<DWORD>((old.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  companion.SetProgramDir(binDir);
  companion.SetSelfProgram(binDir + L"/skydesk");
  config.SetAutoSync(1);
  for (int mode : {kSyncOffNothingChosen, kSyncFirstChoiceWaiting}) {
    auto dlg = Open(mode);
    EXPECT_TRUE(companion.SettingsOpen());
    companion.JoinShellModuleCheck();
    EXPECT_FALSE(companion.ModuleCheckDone()) << mode;
    DestroyWindow(dlg->GetHWND());
    EXPECT_FALSE(companion.SettingsOpen());
  }
  config.SetAutoSync(0);  // opens switched off
  Open(kSyncOnApplied).reset();
  companion.JoinShellModuleCheck();
  EXPECT_FALSE(companion.ModuleCheckDone());
  EXPECT_EQ(RegisteredBarModule(), old);

  config.SetAutoSync(1);
  auto dlg = Open(kSyncOnApplied);
  dlg->SetFolders({L"/m/Docs"}, local);
  companion.JoinShellModuleCheck();
  EXPECT_TRUE(companion.ModuleCheckDone());
  EXPECT_EQ(RegisteredBarModule(), binDir + L"/skybar.so");
}

TEST_F(SyncSettingDlgTest, TheDetailsShowTheFolderUnderComputerAndCancelChangesNothing) {
  companion.SetUserConfigFile(tree.Write("ui/uiconfig.ini", "[setting]\r\n"));
  fs::create_directories(box / "Docs");
  int index = -1;
  {
    CDlgDetailSetting details(companion);
    details.SetFolder(L"Docs", local);
    ASSERT_NE(details.CreateDialogWindow(nullptr), nullptr);
    EXPECT_FALSE(details.IsChecked()) << "no entry yet";
    details.SetChecked(true);
    Click(details, L"1002");
    EXPECT_EQ(details.GetResult(), IDCANCEL);
    EXPECT_FALSE(companion.FindFolderEntry(L"Docs", index));
  }
  {
    CDlgDetailSetting details(companion);
    details.SetFolder(L"Docs", local);
    ASSERT_NE(details.CreateDialogWindow(nullptr), nullptr);
    details.SetChecked(true);
    Click(details, L"1001");
    EXPECT_EQ(details.GetResult(), IDOK);
    EXPECT_TRUE(companion.FindFolderEntry(L"Docs", index));
    EXPECT_TRUE(companion.IsFolderShownInComputer(L"Docs"));
  }
  {
    CDlgDetailSetting details(companion);
    details.SetFolder(L"Docs", local);
    ASSERT_NE(details.CreateDialogWindow(nullptr), nullptr);
    EXPECT_TRUE(details.HadEntry());
    EXPECT_TRUE(details.IsChecked());
    details.SetChecked(false);
    Click(details, L"1001");
    EXPECT_FALSE(companion.FindFolderEntry(L"Docs", index));
  }
  companion.RemoveFolderEntries();
}

TEST_F(SyncSettingDlgTest, TheWizardAnswersOkOnlyForItsButton) {
  for (const auto& [button, result] : {std::pair{L"1003", IDOK}, std::pair{L"1005", IDCANCEL}}) {
    CDlgSyncWizard wizard;
    ASSERT_NE(wizard.CreateDialogWindow(nullptr), nullptr);
    EXPECT_EQ(std::wstring(wizard.GetControlText(L"1004").GetData()), L"同步文件夹");
    Click(wizard, button);
    EXPECT_EQ(wizard.GetResult(), result) << button;
  }
}

TEST_F(SyncSettingDlgTest, TheOpenerShowsTheWizardOnceThenTheSettingsInTheStoredState) {
  int wizards = 0, wizardAnswer = IDCANCEL;
  std::vector<int> states;
  std::vector<std::vector<std::wstring>> folders;
  std::vector<std::wstring> informed;
  std::vector<int> stats;
  const SyncFolderOpener opener{[&] { return ++wizards, wizardAnswer; }, [&](int event) { stats.push_back(event); },
                                [&](CDlgSyncSetting& dlg) {
                                  states.push_back(dlg.State());
                                  folders.push_back(dlg.Model().Edited());
                                },
                                [&](const std::wstring& text) { informed.push_back(text); }};
  auto open = [&] { return OpenSyncFolderSettings(nullptr, companion, config, state, nullptr, opener); };

  EXPECT_EQ(open(), 0) << "the wizard closed without 我知道了";
  EXPECT_EQ(wizards, 1);
  EXPECT_TRUE(states.empty());
  EXPECT_EQ(open(), kSyncOffNothingChosen) << "the wizard is shown once";
  EXPECT_EQ(wizards, 1);
  EXPECT_EQ(stats, std::vector<int>{319}) << "the wizard's one showing is counted";
  EXPECT_FALSE(companion.HoldsInstanceMutex());

  // A stored sync folder that cannot be made is no choice: the wizard's road (state 1).
  fs::create_directories(box);
  std::ofstream(box / "plain") << "x";
  config.SetSelectSyncPath((L"/m/Docs|" + local + L"/plain/box").c_str());
  EXPECT_EQ(open(), kSyncOffNothingChosen);
  EXPECT_EQ(std::wstring(config.GetSelectSyncPath().GetString()), L"");

  config.SetSelectSyncPath((L"/m/Docs|/m/Photos|" + local + L"/made").c_str());
  EXPECT_EQ(open(), kSyncOnApplied);
  EXPECT_TRUE(fs::is_directory(win::WideToUtf8(local + L"/made"))) << "a missing sync folder is made";
  EXPECT_EQ(folders.back(), (std::vector<std::wstring>{L"/m/Docs", L"/m/Photos"}));
  config.SetAutoSync(0);
  EXPECT_EQ(open(), kSyncSwitchedOff);
  companion.ReleaseInstanceMutex();

  // The older client runs (holds the mutex): auto-sync goes off and nothing opens.
  config.SetAutoSync(1);
  CPockleMgr older;
  ASSERT_TRUE(older.AcquireGlobalInstanceMutex());
  EXPECT_EQ(open(), 0);
  EXPECT_EQ(informed, std::vector<std::wstring>{L"需要退出Vexa云盘同步版，才能开启同步文件夹功能"});
  EXPECT_EQ(config.GetAutoSync(), 0);
  EXPECT_EQ(states.size(), 4u);
  older.ReleaseInstanceMutex();
}

TEST_F(SyncSettingDlgTest, SkysyncIsGivenTheChosenFoldersAsTheEngineMirrorsThem) {
  CSyncSettingModel model(companion);
  model.AddFolder(L"/m/Docs", local);
  CSyncSettingModel::UserSettings settings;
  settings.toLocalPath = [](const std::wstring& folder) { return L"/mirror" + folder; };
  ASSERT_TRUE(model.Apply(false, true, settings));
  EXPECT_EQ(companion.Folders(), std::vector<std::wstring>{L"/mirror/m/Docs"});
  EXPECT_EQ(model.Applied(), std::vector<std::wstring>{L"/m/Docs"}) << "the choice keeps the cloud paths";
}

PICTURE_F(SyncSettingDlgTest, PictureWhenAsked) {
  if (std::getenv("SKYDESK_TEST_SHOTS") == nullptr) GTEST_SKIP() << "SKYDESK_TEST_SHOTS names no folder";
  auto dlg = Open(kSyncOffNothingChosen);
  dlgtest::SaveWindowPicture(dlg->GetHWND(), "SKYDESK_TEST_SHOTS", "sync_setting_1", true);
  dlg->cloudPicks = {L"/m/Docs", L"/m/Photos"};
  Click(*dlg, L"BtnSelect");
  Click(*dlg, dlg->Rows().back()->Button(L"Add"));
  dlgtest::SaveWindowPicture(dlg->GetHWND(), "SKYDESK_TEST_SHOTS", "sync_setting_4", true);
  Click(*dlg, L"BtnApply");
  dlgtest::SaveWindowPicture(dlg->GetHWND(), "SKYDESK_TEST_SHOTS", "sync_setting_2", true);
  Click(*dlg, L"BtnSwitch");
  dlgtest::SaveWindowPicture(dlg->GetHWND(), "SKYDESK_TEST_SHOTS", "sync_setting_3", true);
  CDlgDetailSetting details(companion);
  details.SetFolder(L"Docs", local);
  ASSERT_NE(details.CreateDialogWindow(nullptr), nullptr);
  dlgtest::SaveWindowPicture(details.GetHWND(), "SKYDESK_TEST_SHOTS", "sync_detail", true);
  CDlgSyncWizard wizard;
  ASSERT_NE(wizard.CreateDialogWindow(nullptr), nullptr);
  dlgtest::SaveWindowPicture(wizard.GetHWND(), "SKYDESK_TEST_SHOTS", "sync_wizard", true);
}

TEST(SyncDefaultFolder, TheOlderClientsFolderComesFirst) {
  enginetest::TempTree tree;
  const std::wstring old = tree.Path("old sync");
  fs::create_directories(win::WideToUtf8(old));
  wchar_t appData[MAX_PATH] = {};
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appData), S_OK);
  const fs::path ini = fs::path(win::WideToUtf8(appData)) / "VexaCloudWin" / "u7" / "config.ini";
  fs::create_directories(ini.parent_path());
  std::ofstream(ini) << "[user]\nsyncpath=" << win::WideToUtf8(old) << "\n";
  EXPECT_EQ(DefaultLocalSyncFolder(L"u7", {}), old);
  // Another account has no older folder; without volumes it is the root or the documents.
  wchar_t documents[MAX_PATH] = {};
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 0, documents), S_OK);
  const std::wstring other = DefaultLocalSyncFolder(L"u8", {});
  EXPECT_TRUE(other == L"/云盘同步文件夹" || other == std::wstring(documents) + L"/云盘同步文件夹") << other;

  // The write test: a folder yes, a file or a missing folder no, and nothing left behind.
  EXPECT_TRUE(IsFolderWritable(old));
  EXPECT_TRUE(fs::is_empty(win::WideToUtf8(old)));
  EXPECT_FALSE(IsFolderWritable(win::Utf8ToWide(ini.string())));
  EXPECT_FALSE(IsFolderWritable(tree.Path("missing")));
}

}  // namespace
}  // namespace desk
