// The sync-folder companion over the real skysync.so: what it and skysync write (desktop.ini,
// "Computer" entries, skysync's account settings) is read back with skybar's account table,
// and a stop takes every trace away again. skysync.so runs no engine thread of its own yet,
// so its sign-in report (code 101) is played to the companion's callback here.
#include <gtest/gtest.h>
#include <algorithm>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "bar/accounts.h"
#include "bar/explorer_band.h"
#include "com/objbase.h"
#include "dialogs_test_support.h"
#include "skydesk/cloud_bar.h"
#include "skydesk/command_line.h"
#include "skydesk/pockle_mgr.h"
#include "skydesk/shell_modules.h"
#include "skydesk/sync_folder_session.h"
#include "skydesk/sync_setting_model.h"
#include "sync/interface.h"
#include "pockle_fixture.h"
#include "temp_tree.h"
#include "win/folders.h"
#include "win/profile.h"
#include "win/error.h"
#include "win/registry.h"
#include "win/text.h"

namespace desk {
namespace {

namespace fs = std::filesystem;

using pockletest::PockleTest;
using pockletest::Recorder;

std::wstring RegDefault(HKEY root, const std::wstring& key) {
  wchar_t buffer[260] = {};
  DWORD size = sizeof buffer;
  if (SHGetValueW(root, key.c_str(), nullptr, nullptr, buffer, &size) != ERROR_SUCCESS) return L"<none>";
  return buffer;
}

std::wstring Ini(const fs::path& file, const wchar_t* section, const wchar_t* key) {
  wchar_t buffer[260] = {};
  GetPrivateProfileStringW(section, key, L"", buffer, 260, win::Utf8ToWide(file.string()).c_str());
  return buffer;
}

const std::wstring kNameSpace = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MyComputer\\NameSpace\\";

TEST_F(PockleTest, SignedInItDressesTheFoldersSkybarFindsThemAndAStopTakesThemAway) {

  // Nothing goes to skysync without the whole account and a folder choice.
  EXPECT_FALSE(companion.LoginSyncEngine({L"/disk/文档"}, win::Utf8ToWide(box.string())));
  companion.SetUserInfo(L"alice", L"u10001", L"Alice", L"Q=qq;T=tt;", L"");
  EXPECT_FALSE(companion.LoginSyncEngine({}, win::Utf8ToWide(box.string())));
  EXPECT_FALSE(companion.IsBound());
  EXPECT_TRUE(companion.IsSyncStateFive()) << "unbound counts as stopped";

  // Two shown folders and one hidden from "Computer" in the account's uiconfig.ini.
  const std::wstring uiconfig = tree.Write("ui/uiconfig.ini", "[setting]\r\nhidden=0\r\n");
  companion.SetUserConfigFile(uiconfig);
  ASSERT_TRUE(companion.LoginSyncEngine({L"/mirror/文档", L"/mirror/hidden", L"/mirror/photos/"},
                                        win::Utf8ToWide(box.string())));
  EXPECT_TRUE(companion.IsBound());
  EXPECT_TRUE(tree.Exists("data/VexaCloudWin2/config.ini")) << "skysync was started in mode \"2\"";
  EXPECT_EQ(companion.GetSelectionText(),
            L"/mirror/文档|/mirror/hidden|/mirror/photos|" + win::Utf8ToWide(box.string()));

  // skysync's sign-in reports 101 on its thread; the notify window hears 1537.
  std::thread([&] { CPockleMgr::SyncCallback(&companion, skysync::SYNCCB_USER_DETAIL_FAILED, 0, nullptr); }).join();
  recorder.Pump();
  ASSERT_TRUE(recorder.Has(WM_POCKLE_ENGINE_READY, 0));
  companion.OnSyncEngineReady();

  const fs::path docs = box / win::WideToUtf8(L"文档");
  const fs::path docsIni = docs / "desktop.ini";
  ASSERT_TRUE(fs::exists(docsIni));
  EXPECT_EQ(Ini(docsIni, L".ShellClassInfo", L"IconFile"), win::Utf8ToWide((prog / "Pockle/icons/new_desktop_win7.ico").string()));
  EXPECT_EQ(Ini(docsIni, L".ShellClassInfo", L"IconIndex"), L"0");
  EXPECT_EQ(Ini(docsIni, L"Vexacloud", L"nickname"), L"Alice");
  EXPECT_EQ(Ini(docsIni, L"Vexacloud", L"name"), L"alice");
  EXPECT_EQ(Ini(docsIni, L"compare", L"qid"), L"u10001");
  EXPECT_FALSE(companion.WriteFolderDesktopIni(win::Utf8ToWide(docs.string()), L"u10001", L"Alice", L"alice"))
      << "a desktop.ini that names the icon and the account is left alone";

  // skybar's table: every mirror folder belongs to the account, with skysync's user values.
  bar::AccountTable table;
  bar::LoadAccounts(table);
  ASSERT_EQ(table.size(), 3u);
  for (const bar::SyncAccount& a : table) {
    EXPECT_EQ(a.kind, bar::kSkydeskAccount);
    EXPECT_EQ(a.accountId, L"u10001");
    EXPECT_EQ(a.nickName, L"Alice");
    EXPECT_EQ(a.userName, L"alice");
  }
  bar::SyncAccount found;
  EXPECT_EQ(bar::FindAccountForPath(table, win::Utf8ToWide((box / "photos" / "a.jpg").string()), found), 1);

  // Entries under "Computer": the hidden folder takes no index.
  EXPECT_EQ(RegDefault(HKEY_CURRENT_USER, kNameSpace + FolderEntryClsid(0)), L"文档");
  EXPECT_EQ(RegDefault(HKEY_CURRENT_USER, kNameSpace + FolderEntryClsid(1)), L"photos");
  EXPECT_EQ(RegDefault(HKEY_CURRENT_USER, L"Software\\Classes\\CLSID\\" + FolderEntryClsid(1) +
                                              L"\\Instance\\InitPropertyBag"),
            L"<none>");
  int index = -1;
  EXPECT_TRUE(companion.FindFolderEntry(L"PHOTOS", index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(companion.FindFolderEntry(L"hidden", index));
  EXPECT_EQ(companion.FirstFreeFolderEntry(), 2);

  companion.StopSync(true);
  recorder.Pump();
  EXPECT_TRUE(recorder.Has(WM_POCKLE_SYNC_STATE, kPockleStateStopped));
  EXPECT_FALSE(companion.IsBound());
  EXPECT_TRUE(companion.IsSyncStateFive());
  EXPECT_EQ(Ini(docsIni, L"Vexacloud", L"qid"), L"");
  EXPECT_EQ(Ini(docsIni, L".ShellClassInfo", L"IconFile"), L"");
  EXPECT_EQ(Ini(docsIni, L"compare", L"qid"), L"u10001") << "the owner stays on record for the settings";
  EXPECT_EQ(RegDefault(HKEY_CURRENT_USER, kNameSpace + FolderEntryClsid(0)), L"<none>");
  EXPECT_EQ(RegDefault(HKEY_CURRENT_USER, L"Software\\Classes\\CLSID\\" + FolderEntryClsid(1)), L"<none>");
  bar::LoadAccounts(table);
  EXPECT_TRUE(table.empty()) << "no folder names the account any more";
}

// skysync keeps settings of its own; the transfer limits of skydesk's settings rule them. A
// sign-in hands them over the ones skysync stored earlier, a change while skysync runs is
// taken at once, and skysync stores what it took for its next start.
TEST_F(PockleTest, SkydesksSpeedLimitsReplaceSkysyncsOwnAtTheSignInAndAtOnceWhileItRuns) {
  const fs::path own = fs::path(win::WideToUtf8(tree.Path("data/VexaCloudWin2/u10001/config.ini")));
  tree.Write("data/VexaCloudWin2/u10001/config.ini", "[user]\r\nspeed_limit_up=300\r\nspeed_limit_down=400\r\n");
  // The limit skysync last took (its log names each one as it hands it to its HTTP library).
  const auto taken = [&](const std::string& key) {
    std::ifstream file(win::WideToUtf8(tree.Path("data/VexaCloudWin2/sync.log")), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string log = win::WideToUtf8(win::Utf16LeToWide(bytes.size() >= 2 ? bytes.substr(2) : bytes));
    const std::string line = "[config] " + key + " = ";
    const size_t at = log.rfind(line);
    return at == std::string::npos ? std::string("<none>") : log.substr(at + line.size(), log.find(' ', at + line.size()) - at - line.size());
  };
  companion.SetSpeedLimits(20, 0);  // nothing bound yet: kept for the sign-in
  companion.SetUserInfo(L"alice", L"u10001", L"Alice", L"Q=qq;T=tt;", L"");
  ASSERT_TRUE(companion.LoginSyncEngine({L"/m/a"}, win::Utf8ToWide(box.string())));
  EXPECT_EQ(taken("speed_limit_up"), "20");
  EXPECT_EQ(taken("speed_limit_down"), "0");
  EXPECT_EQ(Ini(own, L"user", L"speed_limit_up"), L"20");
  EXPECT_EQ(Ini(own, L"user", L"speed_limit_down"), L"0");

  companion.SetSpeedLimits(64, 120);
  EXPECT_EQ(taken("speed_limit_up"), "64");
  EXPECT_EQ(taken("speed_limit_down"), "120");
  EXPECT_EQ(Ini(own, L"user", L"speed_limit_down"), L"120");

  // Stopped, skysync takes nothing; its next start reads what it stored, and the sign-in
  // then hands the limits set meanwhile.
  companion.StopSync(false);
  companion.SetSpeedLimits(8, -1);
  EXPECT_EQ(Ini(own, L"user", L"speed_limit_up"), L"64");
  ASSERT_TRUE(companion.LoginSyncEngine({L"/m/a"}, win::Utf8ToWide(box.string())));
  EXPECT_EQ(Ini(own, L"user", L"speed_limit_up"), L"8");
  EXPECT_EQ(taken("speed_limit_down"), "0") << "no limit is not a negative one";
}

TEST_F(PockleTest, CallbacksBecomePostsAndStatusCopiesGoOnlyToALiveCloudBar) {
  skysync::SyncStatusRecord status{};
  status.publicState = kPockleStateUploading;
  CPockleMgr::SyncCallback(nullptr, skysync::SYNCCB_STATUS, sizeof status, &status);  // no context: nothing
  // Without a cloud bar window 100 posts only the state, 103 nothing.
  CPockleMgr::SyncCallback(&companion, skysync::SYNCCB_STATUS, sizeof status, &status);
  CPockleMgr::SyncCallback(&companion, skysync::SYNCCB_STATUS_TICK, sizeof status, &status);
  CPockleMgr::SyncCallback(&companion, skysync::SYNCCB_PASS_DONE, 0, nullptr);
  CPockleMgr::SyncCallback(&companion, 999, 0, nullptr);
  recorder.Pump();
  ASSERT_EQ(recorder.posted.size(), 2u);
  EXPECT_EQ(recorder.posted[0].message, static_cast<UINT>(WM_POCKLE_SYNC_STATE));
  EXPECT_EQ(recorder.posted[0].wParam, static_cast<WPARAM>(kPockleStateUploading));
  EXPECT_EQ(recorder.posted[1].message, static_cast<UINT>(WM_POCKLE_SYNC_DONE));

  // With a cloud bar window (the recorder stands in for it) 100 and 103 each carry a copy;
  // a record shorter than the status record is not copied.
  ASSERT_TRUE(companion.BindSyncEngine());
  companion.SetCloudBarWindowMaker([&] { return recorder.hwnd; }, [] {});
  companion.SetUserInfo(L"n", L"q", L"k", L"Q=1;T=2;", L"");
  ASSERT_TRUE(companion.LoginSyncEngine({L"/m/a"}, win::Utf8ToWide(box.string())));
  companion.OnSyncEngineReady();
  recorder.posted.clear();
  // skysync, bound now, may post a status of its own meanwhile: ours carry a mark.
  status.downloadCount = 4242;
  CPockleMgr::SyncCallback(&companion, skysync::SYNCCB_STATUS, sizeof status, &status);
  CPockleMgr::SyncCallback(&companion, skysync::SYNCCB_STATUS_TICK, sizeof status, &status);
  CPockleMgr::SyncCallback(&companion, skysync::SYNCCB_STATUS_TICK, 8, &status);
  recorder.Pump();
  EXPECT_EQ(std::count(recorder.statusDownloadCounts.begin(), recorder.statusDownloadCounts.end(), 4242), 2);
  companion.StopSync(false);
}

// A window of the bars' class that answers what skydesk sends, and the file manager's
// window the strip is made in.
struct BarAndHost {
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return msg == WM_COPYDATA ? 1 : DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  BarAndHost() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &BarAndHost::Proc;
    wc.lpszClassName = kExplorerBarClass;
    RegisterClassW(&wc);
    wc.lpszClassName = L"pockle_test_host";
    RegisterClassW(&wc);
    bar = CreateWindowExW(0, kExplorerBarClass, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    host = CreateWindowExW(0, L"pockle_test_host", L"", WS_POPUP, 0, 0, 640, 39, nullptr, nullptr, nullptr, nullptr);
  }
  ~BarAndHost() {
    DestroyWindow(host);
    DestroyWindow(bar);
  }
  // The bar's request for its strip, as skybar sends it.
  LRESULT Ask(HWND cloudBar, const std::wstring& account) {
    ZizudOduCreateInfo info{};
    info.barWindow = static_cast<int64_t>(reinterpret_cast<intptr_t>(bar));
    CopyToField(info.accountId, 32, account);
    CopyToField(info.userName, 1024, L"alice@example.com");
    info.hostWindow = static_cast<int64_t>(reinterpret_cast<intptr_t>(host));
    COPYDATASTRUCT data{ZIZUDODU_CMD_CREATE_DIALOG, sizeof info, &info};
    return SendMessageW(cloudBar, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  }
  HWND bar = nullptr, host = nullptr;
};

std::wstring TextOf(HWND hwnd) {
  wchar_t text[256] = {};
  GetWindowTextW(hwnd, text, 256);
  return text;
}

// The program's cloud bar window handed to the companion: made when skysync is ready, every
// status skysync reports reaches its strips, and the stop closes it with them.
TEST_F(PockleTest, TheHandedCloudBarWindowIsMadeWhenReadyShowsEachStatusAndClosesWithTheStop) {
  dlgtest::UseDefaultSkin();
  CZizudOduWnd bars([] { return std::wstring(L"q"); },
                    [this](skysync::SyncStatusRecord& s) { companion.GetSyncStatus(&s); });
  companion.UseCloudBarWindow(&bars);
  companion.SetUserInfo(L"n", L"q", L"k", L"Q=1;T=2;", L"");
  ASSERT_TRUE(companion.LoginSyncEngine({L"/m/a"}, win::Utf8ToWide(box.string())));
  EXPECT_EQ(bars.Window(), nullptr) << "no window before skysync is ready";
  companion.OnSyncEngineReady();
  ASSERT_NE(bars.Window(), nullptr);
  EXPECT_EQ(FindWindowW(kCloudBarWindowClass, nullptr), bars.Window());

  BarAndHost fileManager;
  EXPECT_EQ(fileManager.Ask(bars.Window(), L"q"), 1);
  recorder.Pump();
  const std::vector<HWND> strips = bars.DialogsOf(L"Q");
  ASSERT_EQ(strips.size(), 1u);
  // skysync's reports as its threads make them: our records carry a count of their own. The
  // live engine reports its own state meanwhile, so ours is reported again until it shows.
  auto shows = [&](int32_t code, const skysync::SyncStatusRecord& status, const std::wstring& text) {
    for (int i = 0; i < 500; ++i) {
      CPockleMgr::SyncCallback(&companion, code, sizeof status, &status);
      recorder.Pump();
      if (TextOf(strips[0]) == text) return true;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      recorder.Pump();
      if (TextOf(strips[0]) == text) return true;
    }
    return false;
  };
  skysync::SyncStatusRecord status{};
  status.publicState = kPockleStateUploading;
  status.uploadCount = 37;
  status.uploadSpeed = 80;
  EXPECT_TRUE(shows(skysync::SYNCCB_STATUS, status, L"alice  上传37个文件  速度80KB/s"))
      << win::WideToUtf8(TextOf(strips[0]));
  status.publicState = kPockleStateDownloading;
  status.downloadCount = 41;
  status.downloadSpeed = 2048;
  status.runningDownloads = 1;
  EXPECT_TRUE(shows(skysync::SYNCCB_STATUS_TICK, status, L"alice  下载41个文件  速度2.00MB/s"))
      << win::WideToUtf8(TextOf(strips[0]));

  companion.StopSync(false);
  EXPECT_EQ(bars.Window(), nullptr);
  EXPECT_FALSE(IsWindow(strips[0])) << "the strips go with the window";
  EXPECT_EQ(FindWindowW(kCloudBarWindowClass, nullptr), nullptr);
  companion.UseCloudBarWindow(nullptr);
}

TEST_F(PockleTest, TheDeviceMonitorHearsStatesPassesAndTheStopAndTheReadinessOnlyWithoutANotifyWindow) {
  Recorder monitor;
  companion.SetMonitorHwnd(monitor.hwnd);
  skysync::SyncStatusRecord status{};
  status.publicState = kPockleStateUploading;
  CPockleMgr::SyncCallback(&companion, skysync::SYNCCB_STATUS, sizeof status, &status);
  CPockleMgr::SyncCallback(&companion, skysync::SYNCCB_PASS_DONE, 0, nullptr);
  CPockleMgr::SyncCallback(&companion, skysync::SYNCCB_USER_DETAIL_FAILED, 0, nullptr);  // the notify window's
  companion.StopSync(false);
  monitor.Pump();
  ASSERT_EQ(monitor.posted.size(), 3u);
  EXPECT_EQ(monitor.posted[0].message, static_cast<UINT>(WM_POCKLE_SYNC_STATE));
  EXPECT_EQ(monitor.posted[0].wParam, static_cast<WPARAM>(kPockleStateUploading));
  EXPECT_EQ(monitor.posted[1].message, static_cast<UINT>(WM_POCKLE_SYNC_DONE));
  EXPECT_TRUE(monitor.Has(WM_POCKLE_SYNC_STATE, kPockleStateStopped));
  companion.SetNotifyWindow(nullptr);
  monitor.posted.clear();
  CPockleMgr::SyncCallback(&companion, skysync::SYNCCB_USER_DETAIL_FAILED, 0, nullptr);
  monitor.Pump();
  EXPECT_TRUE(monitor.Has(WM_POCKLE_ENGINE_READY, 0));
  // A window that is gone hears nothing, and nothing fails.
  companion.SetMonitorHwnd(nullptr);
  CPockleMgr::SyncCallback(&companion, skysync::SYNCCB_PASS_DONE, 0, nullptr);
}

TEST_F(PockleTest, TheInstanceMutexIsHeldOnceAndTheSixthFolderGetsNoEntry) {
  EXPECT_TRUE(companion.AcquireGlobalInstanceMutex());
  CPockleMgr other;
  EXPECT_FALSE(other.AcquireGlobalInstanceMutex()) << "the older client's check sees it taken";
  companion.ReleaseInstanceMutex();
  EXPECT_TRUE(other.AcquireGlobalInstanceMutex());
  other.ReleaseInstanceMutex();

  EXPECT_TRUE(FolderEntryClsid(5).empty());
  EXPECT_FALSE(companion.RegisterFolderEntry(win::Utf8ToWide((box / "sixth").string()), 5));
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, kNameSpace.substr(0, kNameSpace.size() - 1).c_str(), 0, KEY_READ, &key),
            ERROR_SUCCESS)
      << "no registry key was touched";
}

TEST(SyncFolderSelection, FoldersComeFirstAndTheSyncFolderLast) {
  SyncFolderChoice choice;
  ASSERT_TRUE(ParseSyncFolderSelection(L"/a|/b/c||/box", choice));
  EXPECT_EQ(choice.folders, (std::vector<std::wstring>{L"/a", L"/b/c"}));
  EXPECT_EQ(choice.syncFolder, L"/box");
  for (const wchar_t* nothing : {L"", L"/box", L"|", L"/box|"}) EXPECT_FALSE(ParseSyncFolderSelection(nothing, choice)) << nothing;
}

// The session's start from the stored choice, as the sync hours begin.
class SyncFolderSessionTest : public PockleTest {
 protected:
  void SetUp() override {
    PockleTest::SetUp();
    config.SetUser(L"alice");
    session.Begin(L"alice", L"u10001", L"", L"Q=qq;T=tt;", L"");
  }
  void Store(const std::wstring& text) { config.SetSelectSyncPath(text.c_str()); }
  std::wstring Stored() { return config.GetSelectSyncPath().GetString(); }

  CUIConfig config;
  CSyncFolderSession session{companion, config};
  // The engine knows the cloud folders below "/cloud" and mirrors them below "/mirror".
  CSyncFolderSession::EngineView engine{
      [](const std::wstring& folder) { return folder.rfind(L"/cloud/", 0) == 0 ? L"/mirror" + folder.substr(6) : L""; },
      [](const std::wstring& local) { return local != L"/mirror/gone"; }};
};

TEST_F(SyncFolderSessionTest, TheStoredChoiceSignsSkysyncInAndItsReportDressesTheMirror) {
  const std::wstring sync = win::Utf8ToWide((box / "new").string());
  Store(L"/cloud/文档|/cloud/gone|/elsewhere|" + sync);
  ASSERT_TRUE(session.StartFromSelection(engine));
  EXPECT_EQ(Stored(), L"/cloud/文档|" + sync) << "folders the engine does not know are dropped";
  EXPECT_TRUE(companion.HoldsInstanceMutex());
  EXPECT_EQ(companion.Folders(), (std::vector<std::wstring>{L"/mirror/文档"}));
  EXPECT_FALSE(session.StartFromSelection(engine)) << "running already";

  // skysync's sign-in report reaches the session's notify window, which dresses the mirror.
  std::thread([&] { CPockleMgr::SyncCallback(&companion, skysync::SYNCCB_USER_DETAIL_FAILED, 0, nullptr); }).join();
  recorder.Pump();
  EXPECT_EQ(Ini(box / "new" / win::WideToUtf8(L"文档") / "desktop.ini", L"Vexacloud", L"nickname"), L"alice")
      << "without a nickname the account name stands in";

  session.End();
  EXPECT_FALSE(companion.IsBound());
  EXPECT_FALSE(companion.HoldsInstanceMutex());
}

// The hour scheduler: entering the sync hours starts skysync once, leaving them stops it,
// and the next time they begin it starts again.
TEST_F(SyncFolderSessionTest, SkysyncRunsInsideTheSyncHoursOnlyAndStartsOncePerEntering) {
  Store(L"/cloud/a|" + win::Utf8ToWide(box.string()));
  EXPECT_FALSE(session.FollowSyncHours(false, engine)) << "outside the hours nothing starts";
  EXPECT_FALSE(companion.IsBound());
  EXPECT_TRUE(session.FollowSyncHours(true, engine));
  EXPECT_TRUE(companion.IsBound());
  EXPECT_TRUE(session.FollowSyncHours(true, engine)) << "still inside: it runs on";
  EXPECT_FALSE(session.FollowSyncHours(false, engine));
  EXPECT_FALSE(companion.IsBound()) << "the hours ended";
  EXPECT_EQ(Stored(), L"/cloud/a|" + win::Utf8ToWide(box.string())) << "the choice stays for the next hours";
  EXPECT_TRUE(session.FollowSyncHours(true, engine));
  session.End();
}

TEST_F(SyncFolderSessionTest, NothingStartsWhenTheChoiceIsGoneTheFeatureIsOffOrTheOlderClientRuns) {
  const std::wstring sync = win::Utf8ToWide(box.string());
  Store(L"/cloud/gone|" + sync);
  EXPECT_FALSE(session.StartFromSelection(engine));
  EXPECT_EQ(Stored(), L"") << "a choice of nothing the engine knows is dropped";

  // A sync folder that cannot be made (below a plain file) makes the choice invalid too.
  fs::create_directories(box);
  std::ofstream(box / "plain") << "x";
  Store(L"/cloud/a|" + sync + L"/plain/box");
  EXPECT_FALSE(session.StartFromSelection(engine));
  EXPECT_EQ(Stored(), L"");

  Store(L"/cloud/a|" + sync);
  config.SetAutoSync(0);
  ASSERT_TRUE(companion.AcquireGlobalInstanceMutex());
  EXPECT_FALSE(session.StartFromSelection(engine));
  EXPECT_EQ(Stored(), L"/cloud/a|" + sync) << "switched off, the choice stays";
  EXPECT_FALSE(companion.HoldsInstanceMutex()) << "switched off, the older client may have the mutex";

  config.SetAutoSync(1);
  CPockleMgr olderClient;
  ASSERT_TRUE(olderClient.AcquireGlobalInstanceMutex());
  EXPECT_FALSE(session.StartFromSelection(engine));
  EXPECT_EQ(config.GetAutoSync(), 0) << "the feature gives way to the older client";
  EXPECT_FALSE(companion.IsBound());
  olderClient.ReleaseInstanceMutex();
}

TEST(SyncSettingNotes, ChangesAndHoursReadAsTheUserSeesThem) {
  EXPECT_EQ(SyncChangeNote(kSyncChangeWaiting, 1, 2), L"已经删除同步文件夹，您需要确认才能生效");
  EXPECT_EQ(SyncChangeNote(kSyncChangeWaiting, 3, 2), L"已经添加同步文件夹，您需要确认才能生效");
  EXPECT_EQ(SyncChangeNote(kSyncChangeWaiting, 2, 2), L"同步位置已经改变，您需要确认才能生效");
  EXPECT_EQ(SyncChangeNote(kSyncOnApplied, 1, 2), L"");
  EXPECT_EQ(SyncTimeNote(22, 6), L"云盘将在 22 时\n至次日 6 时自动同步");
  EXPECT_EQ(SyncTimeNote(8, 18), L"云盘将在 8 时\n至 18 时自动同步");
  for (auto [b, e] : {std::pair{0, 24}, std::pair{5, 5}, std::pair{-1, 7}, std::pair{3, 25}})
    EXPECT_EQ(SyncTimeNote(b, e), L"云盘将在任一时段自动同步") << b << "-" << e;
}

TEST(SyncSettingChecks, ALocalFolderIsRefusedForTheFirstRuleItBreaks) {
  const std::vector<win::VolumeEntry> volumes = {{L"/", L"/dev/sda1", L"ext4", L"", L"", false},
                                                 {L"/media/usb", L"/dev/sdb1", L"vfat", L"", L"", true},
                                                 {L"/mnt/share", L"server:/x", L"nfs", L"", L"", false},
                                                 {L"/data", L"/dev/sdc1", L"ext4", L"", L"", false}};
  const struct {
    const wchar_t* folder;
    const wchar_t* warning;  // null: accepted
  } cases[] = {
      {L"/data/", L"您指定的目录为磁盘根目录，请重新选择。"},
      {L"/", L"您指定的目录为磁盘根目录，请重新选择。"},
      {L"/usr/share/x", L"您选择的是系统文件夹，请选择其他文件夹。"},
      {L"/lib64/y", L"您选择的是系统文件夹，请选择其他文件夹。"},
      {L"//server/share", L"请选择本地文件夹，不支持选择网络文件夹。"},
      {L"/mnt/share/sync", L"请选择本地文件夹，不支持选择网络文件夹。"},
      {L"/media/usb/sync", L"请选择本地文件夹，不支持选择移动设备上的文件夹。"},
      {L"/home/a/Cache/sub", L"您选择的目录与缓存文件位置存在相互包含关系，请重新选择！"},
      {L"/home/a", L"您选择的目录与缓存文件位置存在相互包含关系，请重新选择！"},
      {L"/data/sync", nullptr},
      {L"/home/a/sync", nullptr},
  };
  for (const auto& c : cases) {
    std::wstring warning;
    EXPECT_EQ(CheckLocalSyncFolder(c.folder, L"/home/a/cache", volumes, warning), c.warning == nullptr) << c.folder;
    EXPECT_EQ(warning, c.warning ? c.warning : L"") << c.folder;
  }
  std::wstring warning = L"x";
  EXPECT_FALSE(CheckLocalSyncFolder(L"", L"/c", volumes, warning));
  EXPECT_EQ(warning, L"") << "an empty folder is refused without a text";
}

// The settings walk states 1 to 5 over the companion and skysync.
TEST_F(PockleTest, TheSettingsWalkTheirStatesAndApplyThroughTheCompanion) {
  companion.SetUserInfo(L"alice", L"u10001", L"Alice", L"Q=qq;T=tt;", L"");
  std::wstring stored = L"-";
  int autoSync = -1;
  const CSyncSettingModel::UserSettings settings{[&](const std::wstring& t) { stored = t; }, [&](int v) { autoSync = v; }};
  const std::wstring local = win::Utf8ToWide(box.string());

  CSyncSettingModel model(companion);
  EXPECT_EQ(model.State(), kSyncOffNothingChosen);
  EXPECT_EQ(model.AddFolder(L"/m/Docs", local), L"");
  EXPECT_EQ(model.State(), kSyncFirstChoiceWaiting);
  EXPECT_EQ(model.EditedLocal(), local) << "the default local folder is taken when none is set";
  EXPECT_EQ(model.AddFolder(L"/m/docs", L"/other"), L"您已经添加过该文件夹，请重新选择！");
  model.RemoveFolder(L"/M/DOCS");
  EXPECT_EQ(model.State(), kSyncOffNothingChosen) << "an undone edit is no change";
  model.AddFolder(L"/m/Docs", local);
  model.AddFolder(L"/m/Photos", local);

  ASSERT_TRUE(model.Apply(false, true, settings));
  EXPECT_EQ(model.State(), kSyncOnApplied);
  EXPECT_TRUE(companion.IsBound());
  EXPECT_TRUE(companion.HoldsInstanceMutex());
  EXPECT_EQ(stored, L"/m/Docs|/m/Photos|" + local);
  EXPECT_EQ(autoSync, 1);

  model.RemoveFolder(L"/m/Photos");
  model.AddFolder(L"/m/Photos", local);
  EXPECT_EQ(model.State(), kSyncOnApplied) << "the same folders in another order are no change";
  model.SetLocalFolder(local + L"/X");
  EXPECT_EQ(model.State(), kSyncChangeWaiting);
  EXPECT_EQ(model.Note(), L"同步位置已经改变，您需要确认才能生效");
  model.SetLocalFolder(local);
  model.RemoveFolder(L"/m/Docs");
  EXPECT_EQ(model.Note(), L"已经删除同步文件夹，您需要确认才能生效");

  model.SwitchOff(settings);
  recorder.Pump();
  EXPECT_EQ(model.State(), kSyncSwitchedOff);
  EXPECT_EQ(model.Edited(), model.Applied()) << "the edits give way to what was applied";
  EXPECT_EQ(autoSync, 0);
  EXPECT_FALSE(companion.IsBound());
  EXPECT_TRUE(recorder.Has(WM_POCKLE_SYNC_STATE, kPockleStateStopped));

  // Outside the sync hours the choice is only taken; then everything is switched off.
  model.SetMode(kSyncOnApplied);
  ASSERT_TRUE(model.Apply(false, false, settings));
  EXPECT_FALSE(companion.IsBound()) << "the application starts skysync when the hours begin";
  ASSERT_TRUE(model.Apply(true, false, settings));
  EXPECT_EQ(model.State(), kSyncOffNothingChosen);
  EXPECT_EQ(stored, L"");
  EXPECT_TRUE(model.Edited().empty());
}

TEST_F(PockleTest, AMirrorOfAnotherAccountOrWithFilesIsAskedAboutAndTheOwnAddedSilently) {
  const fs::path mirror = box / "Docs";
  const std::wstring path = win::Utf8ToWide(mirror.string());
  EXPECT_EQ(MirrorQuestion(path, L"u1"), L"") << "a new mirror";
  fs::create_directories(mirror);
  EXPECT_EQ(MirrorQuestion(path, L"u1"), L"对应的本地文件夹已经包含文件，会同步这些文件到您的云盘里。\n\n您确定要同步该文件夹？");
  ASSERT_TRUE(companion.WriteFolderDesktopIni(path, L"u1", L"n", L"a"));
  EXPECT_EQ(MirrorQuestion(path, L"u1"), L"");
  EXPECT_EQ(MirrorQuestion(path, L"u2"), L"对应的本地文件夹包含其它用户的文件，会同步文件到您的云盘里。\n\n您确定要同步该文件夹？");
}

TEST_F(PockleTest, TheFolderDetailsShowAndHideAFolderUnderComputer) {
  const std::wstring uiconfig = tree.Write("ui/uiconfig.ini", "[setting]\r\nDocs=0\r\n");
  companion.SetUserConfigFile(uiconfig);
  const std::wstring local = win::Utf8ToWide(box.string());
  ApplyFolderDetail(companion, L"Docs", local, true);
  int index = -1;
  EXPECT_FALSE(companion.FindFolderEntry(L"Docs", index)) << "no mirror folder yet: nothing registered";

  fs::create_directories(box / "Docs");
  ApplyFolderDetail(companion, L"Docs", local, true);
  ASSERT_TRUE(companion.FindFolderEntry(L"Docs", index));
  EXPECT_EQ(RegDefault(HKEY_CURRENT_USER, kNameSpace + FolderEntryClsid(index)), L"Docs");
  EXPECT_TRUE(companion.IsFolderShownInComputer(L"Docs"));

  ApplyFolderDetail(companion, L"Docs", local, false);
  EXPECT_FALSE(companion.FindFolderEntry(L"Docs", index));
  EXPECT_FALSE(companion.IsFolderShownInComputer(L"Docs"));
  EXPECT_EQ(RegDefault(HKEY_CURRENT_USER, kNameSpace + FolderEntryClsid(0)), L"<none>");

  // All five indexes taken: the sixth folder gets nothing.
  for (int i = 0; i < kFolderEntryCount; ++i) {
    fs::create_directories(box / ("f" + std::to_string(i)));
    ApplyFolderDetail(companion, L"f" + std::to_wstring(i), local, true);
  }
  EXPECT_EQ(companion.FirstFreeFolderEntry(), -1);
  ApplyFolderDetail(companion, L"Docs", local, true);
  EXPECT_FALSE(companion.FindFolderEntry(L"Docs", index));
  companion.RemoveFolderEntries();
}

TEST_F(PockleTest, ApplyingWithoutSkysyncKeepsTheStateAndTheMutex) {
  fs::remove(prog / "Pockle" / "skysync.so");
  companion.SetUserInfo(L"alice", L"u10001", L"Alice", L"Q=qq;T=tt;", L"");
  CSyncSettingModel model(companion);
  model.AddFolder(L"/m/Docs", win::Utf8ToWide(box.string()));
  EXPECT_FALSE(model.Apply(false, true, {}));
  EXPECT_EQ(model.State(), kSyncFirstChoiceWaiting) << "a refused start is not reported as on";
  EXPECT_FALSE(companion.HoldsInstanceMutex());
}

// skybar's registration counts as ours while it lies in the program's folder: another file
// name there is no reason to register again, another folder (or none at all) is; folders
// compare without regard to case. The class read is skybar's band's.
TEST(ShellModuleRegistration, OnlyAnotherFolderCallsForARegistration) {
  EXPECT_EQ(std::wstring(kBarBandClass), com::GuidText(bar::CLSID_ExplorerBand));
  struct Case {
    const wchar_t* registered;
    bool elsewhere;
  } cases[] = {{L"/opt/vexa/skybar.so", false},  {L"/opt/vexa/skybar64.so", false}, {L"/OPT/Vexa/skybar.so", false},
               {L"/opt/vexa//skybar.so", false}, {L"/opt/old/skybar.so", true},     {L"/opt/vexa/sub/skybar.so", true},
               {L"", true},                      {L"skybar.so", true}};
  for (const Case& c : cases)
    EXPECT_EQ(BarRegisteredElsewhere(c.registered, OwnBarModule(L"/opt/vexa")), c.elsewhere) << win::WideToUtf8(c.registered);
}

// The check over the built program: skybar registered from an older folder makes the
// companion start skydesk with "/zizudodu", which registers skybar and skyshellext from its
// own folder through regsvr32; the check then does nothing more. An unsigned program is
// never started for it, and a registration already ours starts nothing.
TEST_F(PockleTest, TheModuleCheckHasSkydeskRegisterTheModulesFromItsFolder) {
  const fs::path bin = fs::path(std::getenv("SUITE_BINARY_DIR")) / "bin";
  for (const char* file : {"skydesk", "skybar.so", "skyshellext.so", "regsvr32"}) ASSERT_TRUE(fs::exists(bin / file)) << file;
  const std::wstring binDir = win::Utf8ToWide(bin.string());
  const std::wstring bandKey = std::wstring(L"CLSID\\") + kBarBandClass + L"\\InprocServer32";
  const std::wstring overlayKey = L"CLSID\\{39BCBD42-7296-410c-8870-7F285C7713C3}\\InProcServer32";
  auto setRegistered = [&](const std::wstring& module) {
    ASSERT_EQ(SHSetValueW(HKEY_CLASSES_ROOT, bandKey.c_str(), nullptr, REG_SZ, module.c_str(),
                          static_cast<DWORD>((module.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  };
  companion.SetProgramDir(binDir);

  // Not our signed program (this test): nothing is started, the check may run again.
  setRegistered(L"/opt/old/skybar.so");
  companion.SetSelfProgram(win::ProgramPath());
  companion.ShellModuleCheck();
  EXPECT_FALSE(companion.ModuleCheckDone());
  EXPECT_EQ(RegisteredBarModule(), L"/opt/old/skybar.so");

  // skydesk itself, on the companion's worker.
  companion.SetSelfProgram(binDir + L"/skydesk");
  companion.StartShellModuleCheck();
  companion.JoinShellModuleCheck();
  EXPECT_TRUE(companion.ModuleCheckDone());
  EXPECT_EQ(RegisteredBarModule(), binDir + L"/skybar.so");
  EXPECT_EQ(RegDefault(HKEY_CLASSES_ROOT, overlayKey), binDir + L"/skyshellext.so");

  // Done once: moved away again, the registration is left to the next process.
  setRegistered(L"/opt/old/skybar.so");
  companion.StartShellModuleCheck();
  companion.JoinShellModuleCheck();
  EXPECT_EQ(RegisteredBarModule(), L"/opt/old/skybar.so");

  // A registration in the program's folder starts nothing.
  CPockleMgr fresh;
  fresh.SetProgramDir(binDir);
  fresh.SetSelfProgram(binDir + L"/skydesk");
  setRegistered(binDir + L"/skybar.so");
  fresh.ShellModuleCheck();
  EXPECT_FALSE(fresh.ModuleCheckDone());
}

// skysync getting ready checks the modules only while the sync-folder settings are open.
TEST_F(PockleTest, AnEngineReadyWhileTheSettingsAreOpenChecksTheModules) {
  const std::wstring bin = win::Utf8ToWide((fs::path(std::getenv("SUITE_BINARY_DIR")) / "bin").string());
  const std::wstring bandKey = std::wstring(L"CLSID\\") + kBarBandClass + L"\\InprocServer32", old = L"/opt/old/skybar.so";
  ASSERT_EQ(SHSetValueW(HKEY_CLASSES_ROOT, bandKey.c_str(), nullptr, REG_SZ, old.c_str(),
                        static_cast<DWORD>((old.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  companion.SetSelfProgram(bin + L"/skydesk");
  companion.SetUserInfo(L"n", L"q", L"k", L"Q=1;T=2;", L"");
  for (bool settingsOpen : {false, true}) {
    companion.SetSettingsOpen(settingsOpen);
    ASSERT_TRUE(companion.LoginSyncEngine({L"/m/a"}, win::Utf8ToWide(box.string())));
    companion.OnSyncEngineReady();
    companion.JoinShellModuleCheck();
    EXPECT_EQ(companion.ModuleCheckDone(), settingsOpen);
    EXPECT_EQ(RegisteredBarModule(), settingsOpen ? bin + L"/skybar.so" : old);
    companion.StopSync(false);
  }
}

}  // namespace
}  // namespace desk
