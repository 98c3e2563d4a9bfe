// Both backup roads through skyapi.so against the cloud service stand-in: a batch file
// named with "/bakbat=" (a quoted folder, a file that clashes with a cloud folder, and
// "delthis") and an automatic backup folder, each landing in its cloud folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "api_client.h"
#include "backup/autobackup.h"
#include "backup/file_cache.h"
#include "binding_support.h"
#include "cloud_server_fixture.h"
#include "temp_tree.h"
#include "foundation/path_util.h"
#include "win/folders.h"
#include "win/testing/recording.h"
#include "win/testing/wait.h"

namespace backup::testing {
namespace {

namespace cs = cloudservice::testing;
// The engine and the service share the machine with the other tests.
constexpr std::chrono::seconds kLimit(120);
using desk::testing::TestHost;
using desk::testing::ViewRecorder;

// The shell's notify window, found by its class: what the save commands report (the names
// of saved files it is handed are freed as they come).
struct NotifyWindow : win::testing::RecordingWindow {
  // The filter names the two messages this test deals with: the end of a save command, which is
  // counted later, and the saved file name, which carries a string to free.
  NotifyWindow()
      : RecordingWindow({.className = kNotifyWindowClass,
                         .style = 0,
                         .width = 0,
                         .height = 0,
                         .keeps = [](UINT m) { return m == WM_BACKUP_3RDSAVE_RESULT || m == WM_IPC_FILE_SAVED; }}) {
    // The early return matters: the lParam of WM_BACKUP_3RDSAVE_RESULT is a plain number (the test
    // compares it with 1), so it must not reach TakeOwnString as if it were a string.
    onMessage = [](const win::testing::Posted& p) {
      if (p.message != WM_IPC_FILE_SAVED) return;
      std::wstring unused;
      TakeOwnString(static_cast<WPARAM>(p.lParam), unused);
    };
  }
};

// Answers yes at any hour, so the automatic backup below does not depend on the time of day the
// test runs.
struct Host : IBackupHost {
  bool IsInAutoBackupHours() override { return true; }
};

// An entry that exists but is in another state, such as one still on its way up, counts as not
// there yet, so callers poll this until it turns true. It serves for folders as well as files.
bool CloudHas(desk::ZErozeimpl& binding, const std::wstring& path) {
  skyapi::FileItemRecord row{};
  return binding.GetFileInfo(path, row) && (row.state == skyapi::kItemSynced || row.state == skyapi::kItemNotDown);
}

// Finds a name whose middle part is not known beforehand. The strict size check demands at least
// one character between the two ends: with a start of 14 characters and ").txt" of 5, a match has
// 20 or more. With several matches the last one wins; with none the result is empty.
std::wstring FindSuffixed(desk::ZErozeimpl& binding, const std::wstring& folder, const std::wstring& start,
                          const std::wstring& end) {
  uint32_t count = 0;
  skyapi::PathInfoEntry* list = binding.GetPathInfoList(folder, 0, &count);
  std::wstring found;
  for (uint32_t i = 0; list && i < count; ++i) {
    const std::wstring name = NameOf(list[i].path ? list[i].path : L"");
    if (name.rfind(start, 0) == 0 && name.ends_with(end) && name.size() > start.size() + end.size()) found = name;
  }
  // The entries belong to the binding and go back to it; the name found is already a copy of its
  // own.
  if (list) binding.FreePathInfoList(list);
  return found;
}

TEST(BackupOverSkyapi, BatchAndAutomaticBackupReachTheStandIn) {
  cs::CloudServer server;
  ASSERT_TRUE(server.running());
  const cs::AccountCookies account = server.CreateAccount("10001", "pw");
  enginetest::TempTree tree;
  // The stream is a temporary, so the file is written and closed at the end of this statement,
  // before Init and StartSession run.
  std::ofstream(win::WideToUtf8(win::ProgramDir() + L"/sync.ini"))
      << "[server]\nlogin=" << server.hostPort() << "\n[log]\napi=1\n";

  TestHost host;
  ViewRecorder view;
  desk::testing::MessageWindow main;
  desk::ZErozeimpl binding(&host);
  ASSERT_TRUE(binding.Init(win::ProgramDir() + L"/../skyapi.so", L"")) << "skyapi.so was not bound";
  binding.AddObserver(&view);
  binding.SetMainWindow(main.hwnd);
  ASSERT_EQ(binding.StartSession(L"10001", win::Utf8ToWide(account.LoginText())), 1);
  ASSERT_TRUE(view.Wait([](ViewRecorder& v) { return v.ready > 0; }, std::chrono::seconds(60))) << "never signed in";
  const std::wstring root = binding.GetDiskRoot();
  CBackupFileCache::Instance().SetEngine(&binding);
  Host backupHost;
  SetBackupHost(&backupHost);
  NotifyWindow notify;

  // The cloud holds a folder named like the file the batch sends.
  std::filesystem::create_directories(win::WideToUtf8(root + L"/in/clash.txt"));
  // The folder has to be in the cloud before the batch starts, or the file could go up as plain
  // clash.txt with no clash to resolve.
  ASSERT_TRUE(win::testing::PumpUntil([&] { return CloudHas(binding, root + L"/in/clash.txt"); }, kLimit)) << "the cloud folder never synced";

  tree.Write("send/my docs/a.txt", "first file");
  tree.Write("send/my docs/sub/b.txt", "second file");
  tree.Write("send/clash.txt", "a file where the cloud has a folder");
  // The quotes keep "my docs" together despite its space. Only the two upload lines yield ids;
  // "delthis" adds none.
  const std::wstring batch = tree.Write("job.bak", "upload \"" + win::WideToUtf8(tree.Path("send/my docs")) +
                                                       "\" /in/docs\r\nupload " +
                                                       win::WideToUtf8(tree.Path("send/clash.txt")) +
                                                       " /in\r\ndelthis\r\n");
  const std::vector<int> ids = RunSaveRequest(batch, L"", true);
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(win::WideToUtf8(batch))) << "the batch deletes itself";
  // The contents of "my docs" land directly in /in/docs, with the subfolder kept and no "my docs"
  // level between.
  EXPECT_TRUE(win::testing::PumpUntil([&] {
    return CloudHas(binding, root + L"/in/docs/a.txt") && CloudHas(binding, root + L"/in/docs/sub/b.txt");
  }, kLimit)) << "the quoted folder never reached the service";
  std::wstring renamed;
  EXPECT_TRUE(win::testing::PumpUntil([&] {
    renamed = FindSuffixed(binding, root + L"/in", L"clash(冲突时的文件备份", L").txt");
    return !renamed.empty() && CloudHas(binding, root + L"/in/" + renamed);
  }, kLimit)) << "the clashing file never went up under its new name";
  EXPECT_TRUE(win::testing::PumpUntil([&] {
    return std::count_if(notify.posted.begin(), notify.posted.end(), [](const win::testing::Posted& p) {
             return p.message == WM_BACKUP_3RDSAVE_RESULT && p.lParam == 1;
           }) == 1;
  }, kLimit)) << "the upload command never reported its end";

  // The automatic road: a task folder goes up to the automatic backup folder.
  std::filesystem::create_directories(win::WideToUtf8(Join(GetAppDataDir(false).GetString(), L"10001")));
  tree.Write("auto/Notes/n.txt", "kept backed up");
  CAutoBackupLogic& logic = GetAutoBackupLogic();
  ASSERT_EQ(logic.AddTask(tree.Path("auto/Notes"), L""), kAddOk);
  EXPECT_TRUE(win::testing::PumpUntil([&] { return CloudHas(binding, root + L"/我的自动备份文件夹/Notes/n.txt"); }, kLimit))
      << "the automatic backup never reached the service";
  // Find gives a pointer that may be null, so it is tested before the state is read.
  EXPECT_TRUE(win::testing::PumpUntil([&] { return logic.Find(L"Notes") && logic.Find(L"Notes")->state == 5; }, kLimit))
      << "the task never finished";

  // The users of the engine stop first, then the cache and the host pointer let go of this
  // function's locals, and the binding stops last.
  logic.Shutdown(true);
  GetBackupTaskRegistry().StopAll();
  CBackupFileCache::Instance().Reset();
  SetBackupHost(nullptr);
  binding.Stop();
}

}  // namespace
}  // namespace backup::testing
