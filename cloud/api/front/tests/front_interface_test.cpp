// The interface object on the caller's side: file operations inside the sync folder and the
// change events they feed, the folder monitor, downloads, identity texts and settings keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "front/callback.h"
#include "front/cloud_api.h"
#include "foundation/text_format.h"
#include "engine/file_system.h"
#include "transfer/record_text.h"
#include "front_support.h"
#include "../../engine/tests/test_support.h"
#include "tests/fake_http.h"
#include "win/dirwatch.h"
#include "win/error.h"
#include "win/profile.h"
#include "win/registry.h"
#include "win/sync.h"
#include "win/text.h"
#include "win/time.h"

using namespace skyapi;
using skyapi::testing::TempTree;

namespace {

class Interface : public ::testing::Test {
 protected:
  void SetUp() override {
    api = std::make_unique<CCloudApi>(L"UI");
    api->SetUser(L"u1", 0, L"Q=q1;T=t1;");
    root = tree.Path("sync");
    api->SetDiskRoot(root.c_str(), L"/");
    api->StopMonitor();  // only the monitor test watches; the others count their own events
    // The tests read the monitor queue themselves: the engine step leaves it alone.
    Module().parts->SetMonitorQueue(nullptr);
    Drain();
  }
  void TearDown() override {
    api.reset();
    Drain();
    ForgetSession();
  }
  // The test stands for the engine thread, signed in with the sync root and the journal open.
  static CLocalStoreMgr& EngineSignedIn() {
    Module().engine->Stop();
    CLocalStoreMgr& engine = *Module().engine;
    engine.ChangeState(kStateLoginOk);
    engine.InitUserData();
    engine.ChangeState(kStateOk);
    return engine;
  }
  // Its transfers, journal and data leave with the case.
  static void EndEngineWork(CLocalStoreMgr& engine) {
    engine.CancelAllTasks();
    engine.CloseJournal();
    engine.ResetEngineData();
  }
  // The module outlives an interface object (in the library it goes only when the library
  // is unloaded); in this program every case makes its own, so the next case must not meet
  // this one's engine, task lists or cached states.
  static void ForgetSession() {
    ApiModule& m = Module();
    m.engine.reset();
    for (TransferTracker* list : {&m.lists.download, &m.lists.upload, &m.lists.finished, &m.lists.failed}) list->Reset();
    m.counters = FinishCounters{};
    m.cache.ClearAll();
    std::pair<std::wstring, std::wstring> download;
    while (m.downloads.Pop(download)) {
    }
    std::wstring cancel;
    while (m.downloadCancels.Pop(cancel)) {
    }
    std::lock_guard<std::mutex> hold(m.downloadMapLock);
    m.downloadMap.clear();
  }
  static std::vector<ChangeEvent> Drain() {
    std::vector<ChangeEvent> events;
    ChangeEvent e;
    while (Module().changes.Pop(e)) events.push_back(e);
    return events;
  }
  // Waits (bounded, on the queue's event) for an event about the path.
  static bool WaitEvent(const std::wstring& path, uint32_t action) {
    for (int round = 0; round < 50; ++round) {
      for (const ChangeEvent& e : Drain())
        if (e.path == path && e.action == action) return true;
      WaitForSingleObject(Module().changes.Event(), 100);
    }
    return false;
  }
  // A file of five bytes in the cloud that is not downloaded here, as a listing shows it.
  void CacheCloudFile(const std::wstring& rel) {
    CloudNode n;
    n.serverPath = L"\\" + rel.substr(1);
    n.name = rel.substr(1);
    n.size = 5;
    n.ver = 1;
    n.hash = L"0123456789abcdef0123456789abcdef01234567";
    Module().cache.Update(root + rel, n, kItemNotDown, false, false, true);
  }
  void Cache(const std::wstring& rel, uint32_t state, bool folder = false) {
    CloudNode n;
    n.isFolder = folder;
    n.name = rel;
    Module().cache.Update(root + rel, n, state, false, false, true);
  }

  TempTree tree;
  std::unique_ptr<CCloudApi> api;
  std::wstring root;
};

}  // namespace

TEST_F(Interface, RemoveAndRenameWorkInsideTheSyncFolderAndFeedChanges) {
  const std::wstring file = tree.Write("sync/a.txt", "1");
  EXPECT_EQ(api->RemoveItem(L"/a.txt", 0), 0);
  EXPECT_FALSE(std::filesystem::exists(win::WideToUtf8(file)));
  std::vector<ChangeEvent> events = Drain();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].path, file);
  EXPECT_EQ(events[0].action, static_cast<uint32_t>(kChangeDelete));

  EXPECT_EQ(api->RemoveItem((root + L"/never-there").c_str(), 0), 0);  // still a "del" event
  EXPECT_EQ(Drain().size(), 1u);

  const std::wstring outside = tree.Write("outside.txt", "keep");
  for (const wchar_t* path : {L"/../outside.txt", L"sub/../../outside.txt"}) EXPECT_EQ(api->RemoveItem(path, 0), 2);
  EXPECT_TRUE(std::filesystem::exists(win::WideToUtf8(outside)));
  EXPECT_EQ(api->RemoveItem(root.c_str(), 0), 2);  // never the root itself

  tree.Write("sync/old.txt", "x");
  Cache(L"/taken.txt", kItemSynced);
  EXPECT_EQ(api->RenameFile(L"/old.txt", L"/taken.txt"), 1);
  EXPECT_EQ(api->RenameFile(L"/old.txt", L"/new.txt"), 0);
  EXPECT_EQ(tree.Read("sync/new.txt"), "x");
  events = Drain();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].action, static_cast<uint32_t>(kChangeRename));
  EXPECT_EQ(events[0].otherPath, root + L"/old.txt");
  EXPECT_EQ(events[0].path, root + L"/new.txt");
}

TEST_F(Interface, MoveNeedsAKnownFolderAndAFinishedSource) {
  tree.Write("sync/f.txt", "x");
  EXPECT_EQ(api->MoveItem(L"/f.txt", L"/nowhere"), 3);
  Cache(L"/dir", kItemSynced, true);
  Cache(L"/f.txt", kItemUploading);
  EXPECT_EQ(api->MoveItem(L"/f.txt", L"/dir"), 2);
  Cache(L"/f.txt", kItemSynced);
  EXPECT_EQ(api->MoveItem(L"/f.txt", L"/dir"), 0);
  std::vector<ChangeEvent> events = Drain();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].path, root + L"/dir/f.txt");
  EXPECT_FALSE(std::filesystem::exists(win::WideToUtf8(root + L"/f.txt")));  // the engine brings it to its new place
}

TEST_F(Interface, TheMonitorReportsChangesButNotTheCacheFolder) {
  api->SetDiskRoot(root.c_str(), L"/");
  tree.Write("sync/.Vexacache/files/x.tmp", "c");
  const std::wstring file = tree.Write("sync/docs/new.txt", "n");
  EXPECT_TRUE(WaitEvent(file, kChangeAdd));
  for (const ChangeEvent& e : Drain()) EXPECT_EQ(e.path.find(root + L"/.Vexacache/"), std::wstring::npos);
  EXPECT_TRUE(api->Watching(root + L"/"));
  api->Logout();
  EXPECT_FALSE(api->Watching(root + L"/"));
}

TEST_F(Interface, DownloadsOfMirrorItemsAreQueuedAndCachedCopiesShown) {
  const size_t first = Module().downloads.Size();
  EXPECT_EQ(api->DownloadFile(L"/a.txt", L""), 1);
  EXPECT_EQ(Module().downloads.Size(), first + 1);
  const std::wstring cached = tree.Write("sync/.Vexacache/files/c.bin", "c");
  Cache(L"/.Vexacache/files/c.bin", kItemSynced);
  const size_t before = Module().downloads.Size();
  EXPECT_EQ(api->DownloadFile(cached.c_str(), L""), 1);
  EXPECT_EQ(Module().downloads.Size(), before);
  EXPECT_EQ(api->DownloadFile((root + L"/.Vexacache/files/other.bin").c_str(), L""), 1);
  EXPECT_EQ(Module().downloads.Size(), before + 1);
}

TEST_F(Interface, IdentityTextsAndAddresses) {
  auto token = std::make_unique<CUserToken>();
  std::memset(token.get(), 0, sizeof *token);
  api->GetQTCookie(token.get());
  EXPECT_STREQ(token->q, "q1");
  EXPECT_STREQ(token->t, "t1");
  api->SetUser(L"u1", 0, L"T=t2;");
  api->GetQTCookie(token.get());
  EXPECT_STREQ(token->q, "");
  EXPECT_STREQ(token->t, "t2");

  wchar_t url[2048];
  EXPECT_EQ(api->GetLoginJumpUrl(url, 2048, L"www.example.com/path?x=1"), 1);
  const std::wstring jump = url;
  EXPECT_EQ(jump.find(L"http://"), 0u);
  EXPECT_NE(jump.find(L"method=User.loginJump"), std::wstring::npos);
  EXPECT_NE(jump.find(L"dest_addr=www.example.com&"), std::wstring::npos);
  EXPECT_NE(jump.find(L"user_cid=path?x=1"), std::wstring::npos);  // no API host: empty id, then the suffix
  EXPECT_EQ(api->GetHost(9, url, 2048), 0);
  EXPECT_EQ(api->GetHost(6, url, 2048), 1);
  EXPECT_EQ(std::wstring(url), Module().ctx.hostW);
  EXPECT_EQ(api->GetHostList(0, url, 2048), 1);
  EXPECT_EQ(std::wstring(url), L"");
  EXPECT_EQ(api->GetHostList(6, url, 2048), 0);
}

TEST_F(Interface, ClearUserDataModeZeroClearsOnlyTheLastLogin) {
  const std::wstring global = Module().ctx.globalFile;
  WritePrivateProfileStringW(L"global", L"lastqid", L"u1", global.c_str());
  WritePrivateProfileStringW(L"global", L"other", L"kept", global.c_str());
  api->ClearUserData(L"u1", 0, 0);
  EXPECT_EQ(Module().ctx.GetGlobalString(L"lastqid", L"<none>"), L"");
  EXPECT_EQ(Module().ctx.GetGlobalString(L"other", L""), L"kept");
  EXPECT_TRUE(std::filesystem::exists(win::WideToUtf8(root)));
}

TEST_F(Interface, SpecialGlobalKeysAndPostedPaths) {
  EXPECT_EQ(api->SetGlobalString(L"PID", L"channel-7"), 1);
  EXPECT_EQ(Module().ctx.productId, L"channel-7");
  EXPECT_EQ(Module().ctx.GetGlobalString(L"pid", L"<none>"), L"<none>");
  EXPECT_EQ(api->PauseTask(nullptr), 0);
  EXPECT_EQ(api->CancelAllOutUploads(), 0);
  TaskListRecord record{};
  record.count = 9;
  EXPECT_EQ(api->GetTaskList(5, &record), 1);
  EXPECT_EQ(record.count, 9);
}

TEST_F(Interface, UserExperienceChoiceGatesTheStatisticsAndTheClientsOwnReportsAreRefused) {
  skyapi::testing::FakeLibrary library;
  CStat& stat = Module().engine->Commands().Stat();
  stat.Attach(&library);
  engine::CSignRequest report;
  report.AddParam("type", "error");
  auto choose = [&](DWORD join) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\VexaDesktop", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, L"JoinUserExperience", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&join), sizeof join);
    RegCloseKey(key);
    EXPECT_EQ(api->SetGlobalString(L"VexaDesktopPrivacy", L""), 1);
  };
  choose(0);
  EXPECT_EQ(Module().ctx.env.statConsent, 0);
  EXPECT_FALSE(stat.SendParams(report, true));
  choose(1);
  EXPECT_EQ(Module().ctx.env.statConsent, 1);
  EXPECT_TRUE(stat.SendParams(report, true));
  api->SendStat(L"http://stat.example/pellor/s.htm?type=client");
  EXPECT_EQ(library.tasks.size(), 1u);
  stat.Unload();
}

// The transfers compress (or not) as the tuning file's [sync] section says: zip_lv=0 turns
// block compression off, the black list names what is never deflated.
TEST_F(Interface, TransfersFollowTheTuningFilesCompressionSettings) {
  {
    const TransferSettings& transfers = Module().parts->Transfers();
    const TuningValues& tuning = Module().ctx.tuning;
    EXPECT_EQ(transfers.zipLevel, tuning.zipLevel);
    EXPECT_EQ(transfers.zipBlacklist, tuning.zipBlacklist);
    EXPECT_NE(transfers.zipBlacklist.find(L"|.zip|"), std::wstring::npos) << "the tuning's own list, not a shorter one";
    EXPECT_EQ(transfers.zipMinRate, tuning.zipMinRate);
    EXPECT_EQ(transfers.zipMinSize, tuning.zipMinSize);
    EXPECT_EQ(transfers.fastUploadLimit, tuning.fastUpFileSize);
  }

  // Values of a tuning file of this run's own, none of them a default, reach the transfers
  // of the interface object made after it.
  api.reset();
  const std::wstring ini = tree.Write("prog/sync.ini",
                                      "[sync]\nzip_lv=0\nzip_blacklist=|.abc|\nzip_minrate=40\nzip_minsize=4096\n"
                                      "fast_up_filesize=1000\n");
  setenv("SKYAPI_SYNC_INI", win::WideToUtf8(ini).c_str(), 1);
  api = std::make_unique<CCloudApi>(L"UI");
  unsetenv("SKYAPI_SYNC_INI");
  const TransferSettings& transfers = Module().parts->Transfers();
  EXPECT_EQ(transfers.zipLevel, 0);
  EXPECT_EQ(transfers.zipBlacklist, L"|.abc|");
  EXPECT_EQ(transfers.zipMinRate, 40);
  EXPECT_EQ(transfers.zipMinSize, 4096);
  EXPECT_EQ(transfers.fastUploadLimit, 1000);
}

TEST_F(Interface, HttpTasksCarryTheStandardOptions) {
  // The libraries are swapped while no engine worker reads them.
  Module().engine->Stop();
  // The client's tasks come from the second binding, whose tasks the end of a sync run does
  // not cancel.
  skyapi::testing::FakeLibrary sync, library;
  CmdMgr& commands = Module().engine->Commands();
  commands.AttachLibraries(&sync, &library);
  ASSERT_NE(api->CreateHttpTask(), nullptr);
  EXPECT_TRUE(sync.tasks.empty());
  skyapi::testing::FakeTask* task = library.Last();
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->Header("User-Agent"), "UI/" + Module().ctx.env.clientVersion);
  EXPECT_EQ(task->Header("Connection"), "<none>");
  EXPECT_TRUE(task->options.empty());
  EXPECT_EQ(task->intOptions["timeout"], 240);
  EXPECT_EQ(task->intOptions["retry_delay"], 15000);
  EXPECT_EQ(task->intOptions["retry_delay_next"], 20);
  EXPECT_EQ(task->intOptions["redirect_mode"], 1);
  Module().ctx.tuning.httpKeepAlive = 0;
  Module().ctx.tuning.httpGzip = 0;
  ASSERT_NE(api->CreateHttpTask(), nullptr);
  EXPECT_EQ(library.Last()->Header("Connection"), "close");
  EXPECT_EQ(library.Last()->options, (std::vector<std::pair<std::string, std::string>>{{"ungzip", "0"}}));
  Module().ctx.tuning.httpKeepAlive = Module().ctx.tuning.httpGzip = 1;
  library.refuse = true;
  EXPECT_EQ(api->CreateHttpTask(), nullptr);
  commands.AttachLibraries(nullptr, nullptr);
  EXPECT_EQ(api->CreateHttpTask(), nullptr);
}

TEST_F(Interface, SignedAddressesFollowTheHttpsSwitch) {
  wchar_t url[2048];
  api->GetSignedApiUrl(L"api3.example.com", L"Group.list", url, 2048);
  EXPECT_EQ(std::wstring(url).find(L"http://api3.example.com/intf.php?method=Group.list&"), 0u);
  api->SetUserString(L"ssl", L"1");
  api->GetSignedApiUrl(L"api3.example.com", L"Group.list", url, 2048);
  EXPECT_EQ(std::wstring(url).find(L"https://"), 0u);
  api->SetUserString(L"ssl", L"0");
  wchar_t shortBuffer[10];
  api->GetSignedApiUrl(L"api3.example.com", L"Group.list", shortBuffer, 10);
  EXPECT_EQ(std::wstring(shortBuffer), L"http://ap");
}

TEST_F(Interface, SharesNeedItemsThatExistOnTheServer) {
  // The libraries are swapped while no engine worker reads them.
  Module().engine->Stop();
  skyapi::testing::FakeLibrary library;
  CmdMgr& commands = Module().engine->Commands();
  commands.AttachLibraries(&library, &library);
  Cache(L"/done.txt", kItemSynced);
  Cache(L"/going.txt", kItemUploading);
  const wchar_t* mixed[] = {L"/done.txt", L"/going.txt"};
  EXPECT_EQ(api->CreateShare(mixed, 2), 0);
  EXPECT_TRUE(library.tasks.empty());
  const wchar_t* one[] = {L"/done.txt"};
  EXPECT_EQ(api->CreateShare(one, 1), 1);
  ASSERT_EQ(library.tasks.size(), 1u);
  EXPECT_EQ(library.Last()->forms, (std::vector<std::pair<std::string, std::string>>{{"name", "/done.txt"}}));
  Cache(L"/100%.txt", kItemSynced);
  const wchar_t* percent[] = {L"/100%.txt"};
  EXPECT_EQ(api->CreateShare(percent, 1), 1);
  EXPECT_EQ(library.Last()->forms.at(0).second, "/100%25.txt");
  EXPECT_NE(library.Last()->Header("Cookie").find("q=q1"), std::string::npos);
  EXPECT_EQ(api->SetSharePassword(L"abc", 0), 1);
  EXPECT_NE(library.Last()->Header("Cookie").find("ispassword=0"), std::string::npos);
  api->CancelShareByPath(L"/unknown.txt");
  EXPECT_EQ(library.tasks.size(), 3u) << "nothing sent for a path without a record";
  // Every link command carries the login; several items go as one list split at '|'.
  Cache(L"/b c.txt", kItemNotDown);
  const wchar_t* two[] = {L"/done.txt", L"/b c.txt"};
  EXPECT_EQ(api->CreateShare(two, 2), 1);
  ASSERT_EQ(library.Last()->forms.size(), 1u);
  EXPECT_EQ(UrlDecode(library.Last()->forms[0].second), "/done.txt|/b c.txt");
  EXPECT_EQ(api->CancelShare(L"abc"), 1);
  const wchar_t* recipients[] = {L"13800138000", L"a@b.cn"};
  api->SendShareLink(L"abc", L"notes", recipients, 2);
  api->GetShareList();
  const size_t sent = library.tasks.size();
  for (size_t i = sent - 5; i < sent; ++i) {
    const std::string cookie = library.tasks[i]->Header("Cookie");
    EXPECT_NE(cookie.find("q=q1"), std::string::npos) << i;
    EXPECT_NE(cookie.find("t=t1"), std::string::npos) << i;
  }
  EXPECT_EQ(UrlDecode(library.tasks[sent - 2]->forms.at(0).second), "13800138000|a@b.cn");
  commands.AttachLibraries(nullptr, nullptr);
}

TEST_F(Interface, OutUploadsQueueAsChangesAndCancelledOnesLeaveTheListTheQueueAndTheCache) {
  // The test runs the steps itself: a running worker would run them at the same time.
  Module().engine->Stop();
  FrontParts& parts = *Module().parts;
  const std::wstring source = tree.Write("outside/a.txt", "abc");
  const std::wstring target = root + L"/a.txt";
  EXPECT_EQ(api->UploadOutside(target.c_str(), source.c_str()), 1);
  // Out-uploads that would leave their folder or land in the cache folder are dropped.
  parts.PushOutUploadRequest({source, L"/x/../../b.txt", 0, 0});
  parts.PushOutUploadRequest({source, L"/.Vexacache/c.txt", 0, 0});
  FileItemRecord record;
  ASSERT_TRUE(Module().cache.GetItem(target, record));
  EXPECT_EQ(record.state, static_cast<uint32_t>(kItemWaitUp));
  Module().engine->ChangeState(kStateMonitor);
  parts.StepOutUploads();
  OutUploadList& list = parts.OutUploads();
  ASSERT_EQ(list.Size(), 1u);
  EventQueue::Queue& events = parts.Changes().Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events.front().sourcePath, source);
  EXPECT_EQ(events.front().item.serverPath, L"\\a.txt");
  EXPECT_EQ(events.front().item.size, 3u);

  EXPECT_EQ(api->CancelOutUpload(target.c_str()), 0);
  parts.OutUploadCancelStep();
  EXPECT_EQ(list.Size(), 0u);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(Module().cache.GetItem(target, record));
  Module().engine->ChangeState(kStateWaitLogin);
}

TEST_F(Interface, AFolderRequestOfAnOutUploadThatEndsUnansweredIsAskedAgainAndThenItsUploadsFail) {
  // The end of a run cancels every request still running: a folder an out-upload waits for
  // was asked for then. The steps run here, on a library that answers nothing by itself.
  Module().engine->Stop();
  skyapi::testing::FakeLibrary library;
  CmdMgr& commands = Module().engine->Commands();
  commands.AttachLibraries(&library, &library);
  FrontParts& parts = *Module().parts;
  Module().engine->ChangeState(kStateMonitor);
  // The folder the last request asks the service to make.
  auto lastFolder = [&] {
    const auto* asked = static_cast<const CmdContext*>(library.Last()->callback);
    return library.Last()->url.find("method=File.createDir") == std::string::npos || !library.Last()->started
               ? std::wstring(L"<not a started folder request>")
               : std::wstring(asked->commandParams.GetParam(L"fname"));
  };
  auto folderAsked = [&](size_t n) { return library.tasks.size() == n && lastFolder() == L"/new/"; };
  auto cancelLast = [&] {
    const HttpTaskResult cancelled = skyapi::testing::TaskEvent(3, 0, 50001);
    library.Last()->callback->OnHttpTaskEvent(library.Last(), &cancelled);
  };
  const std::wstring source = tree.Write("outside/a.txt", "abc");
  const std::wstring target = root + L"/new/a.txt";
  EXPECT_EQ(api->UploadOutside(target.c_str(), source.c_str()), 1);
  ASSERT_TRUE(folderAsked(1));
  parts.StepOutUploads();
  EXPECT_TRUE(folderAsked(1)) << "a request still running is not asked again";
  cancelLast();
  parts.StepOutUploads();
  ASSERT_TRUE(folderAsked(2));
  EXPECT_TRUE(parts.Changes().Events().empty());
  // Answered: the upload goes.
  auto* asked = static_cast<CmdContext*>(library.Last()->callback);
  std::unique_ptr<CmdContext> reply = commands.TakeCommand(asked->sequence);
  ASSERT_NE(reply, nullptr);
  reply->errorType = kErrOk;
  reply->errorCode = 0;
  parts.OnFileOperationReply(reply.get());
  reply.reset();
  parts.StepOutUploads();
  ASSERT_EQ(parts.Changes().Events().size(), 1u);
  EXPECT_EQ(parts.Changes().Events().front().item.serverPath, L"\\new\\a.txt");
  parts.Changes().Events().clear();
  parts.OutUploads().RemoveUnder(L"/");

  // Unanswered each time: asked three times more, then the upload fails and nothing waits.
  const std::wstring other = root + L"/new2/b.txt";
  EXPECT_EQ(api->UploadOutside(other.c_str(), tree.Write("outside/b.txt", "b").c_str()), 1);
  const size_t first = library.tasks.size();
  for (size_t resend = 1; resend <= 3; ++resend) {
    ASSERT_EQ(lastFolder(), L"/new2/");
    cancelLast();
    parts.StepOutUploads();
    ASSERT_EQ(library.tasks.size(), first + resend);
  }
  cancelLast();
  parts.StepOutUploads();
  parts.StepOutUploads();
  EXPECT_EQ(library.tasks.size(), first + 3);
  FileItemRecord record;
  ASSERT_TRUE(Module().cache.GetItem(other, record));
  EXPECT_EQ(record.state, static_cast<uint32_t>(kItemError));
  EXPECT_TRUE(parts.Changes().Events().empty());
  Module().engine->ChangeState(kStateWaitLogin);
  commands.AttachLibraries(nullptr, nullptr);
}

namespace {
std::vector<std::pair<uint32_t, std::vector<unsigned char>>> g_calls;
void RecordCall(void*, uint32_t code, uint32_t size, const void* data) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  g_calls.emplace_back(code, std::vector<unsigned char>(bytes, bytes + size));
}
// The finished list as the client reads it: one item, its path and the finished count.
void ExpectOneFinished(CCloudApi& api, const std::wstring& path, int32_t count) {
  TaskListRecord list{};
  api.GetTaskList(1, &list);
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(std::wstring(list.items[0].localPath), path);
  EXPECT_EQ(list.listed, count);
  std::free(list.items);
}
CloudNode Transfer(const std::wstring& path, int percent) {
  CloudNode n;
  n.serverPath = path;
  n.size = 10;
  n.percent = percent;
  return n;
}
}  // namespace

TEST_F(Interface, TransferEventsFeedTheTaskListsAndHistorySurvivesARestart) {
  Module().engine->Stop();  // the test is the engine thread
  g_calls.clear();
  api->SetCallback(&RecordCall, nullptr);
  FrontParts& parts = *Module().parts;
  Module().ctx.engine.historyPath = tree.Path("history.dat");

  // Group and safe-box tasks go to the client only.
  CloudNode group = Transfer(L"\\g\\a.txt", 50);
  group.groupContext = L"grp";
  parts.ReportTaskEvent(1, group, 4);
  parts.ReportTaskEvent(2, Transfer(L"\\s\\b.txt", 100), 1);
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0].first, CLOUDMSG_GROUP_EVENT);
  EXPECT_EQ(g_calls[1].first, CLOUDMSG_SAFEBOX_EVENT);

  // Sync tasks: queued, then ended at 100 (finished) and at 99 (not finished).
  parts.ReportTaskEvent(0, Transfer(L"\\up.txt", 0), 3);
  parts.ReportTaskEvent(0, Transfer(L"\\down.txt", 0), 0);
  // The task lists show the items' local paths.
  TaskListRecord running{};
  api->GetTaskList(0, &running);
  ASSERT_EQ(running.count, 2);
  EXPECT_EQ(std::wstring(running.items[0].localPath), root + L"/down.txt");
  EXPECT_EQ(std::wstring(running.items[1].localPath), root + L"/up.txt");
  std::free(running.items);
  parts.ReportTaskEvent(0, Transfer(L"\\up.txt", 100), 4);
  parts.ReportTaskEvent(0, Transfer(L"\\down.txt", 99), 1);
  ExpectOneFinished(*api, root + L"/up.txt", 1);

  // The worker's end saves (history.dat's first field is the local path); a new process
  // loads the list and the figures back.
  parts.SaveFinishStats();
  std::wstring history;
  ASSERT_TRUE(ReadTextRecord(tree.Path("history.dat"), history));
  EXPECT_EQ(history.substr(0, history.find(L'|', history.find(L'|') + 1) + 1), root + L"/up.txt|up.txt|");
  Module().lists.finished.Reset();
  Module().counters = FinishCounters{};
  parts.LoadFinishStats();
  ExpectOneFinished(*api, root + L"/up.txt", 1);

  // Clearing: the list and history.dat go, the client hears 402.
  g_calls.clear();
  Module().engine->PostMessage(SYNCMSG_FINISH_COUNT);
  EngineMessage m;
  while (Module().engine->PopEngineMessage(m)) Module().engine->Dispatch(m);
  EXPECT_EQ(Module().lists.finished.GetCount(), 0u);
  EXPECT_FALSE(std::filesystem::exists(tree.Path("history.dat")));
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].first, CLOUDMSG_FINISH_COUNT);
  api->SetCallback(nullptr, nullptr);
}

TEST_F(Interface, TheInstantUploadFiguresReachTheClientAsCallback403ByteForByte) {
  Module().engine->Stop();  // the test is the engine thread
  g_calls.clear();
  api->SetCallback(&RecordCall, nullptr);
  FinishCounters& counters = Module().counters;
  counters.unsavedCount = 3;
  counters.fastCount = 0x01020304;
  counters.fastBytes = 0x0102030405060708ull;  // above 32 bits
  counters.savedSeconds = 100;
  counters.unsavedBytes = 5000;
  counters.lastUploadSpeed = 2;  // 5000 / 2001: 2 seconds more
  Module().engine->NotifyFastUploadStats();
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].first, static_cast<uint32_t>(CLOUDMSG_FAST_UPLOAD_STATS));
  std::vector<unsigned char> expected(1044, 0);
  const unsigned char head[20] = {3, 0, 0, 0, 4, 3, 2, 1, 8, 7, 6, 5, 4, 3, 2, 1, 102, 0, 0, 0};
  std::copy(std::begin(head), std::end(head), expected.begin());
  EXPECT_EQ(g_calls[0].second, expected);
  api->SetCallback(nullptr, nullptr);
}

TEST_F(Interface, MonitorEventsBecomeQueuedChangesAtTheEngineStep) {
  Module().engine->Stop();  // the test is the engine thread
  FrontParts& parts = *Module().parts;
  parts.SetMonitorQueue(&Module().changes);
  Module().engine->ChangeState(kStateMonitor);
  tree.Write("sync/dir/a.txt", "a");
  tree.Write("sync/dir/b.txt", "b");
  Cache(L"/dir", kItemSynced, true);
  FileItemRecord dirRecord;
  ASSERT_TRUE(Module().cache.GetItem(root + L"/dir", dirRecord));
  CloudNode synced;
  synced.ver = 2;
  Module().cache.Update(root + L"/dir/b.txt", synced, kItemSynced, false, false, true);
  FeedChangeEvent(Module().changes, root + L"/dir/a.txt", kChangeAdd);
  FeedChangeEvent(Module().changes, root + L"/dir/b.txt", kChangeMod);
  FeedChangeEvent(Module().changes, root + L"/dir/a.txt", kChangeMod);
  parts.ChangeEventStep();
  EventQueue& queue = parts.Changes();
  ASSERT_EQ(queue.Events().size(), 2u);
  EXPECT_EQ(queue.Events().front().item.serverPath, L"\\dir\\a.txt");
  FileItemRecord record;
  ASSERT_TRUE(Module().cache.GetItem(root + L"/dir/a.txt", record));
  EXPECT_EQ(record.state, static_cast<uint32_t>(kItemWaitUp));

  const uint32_t finishedBefore = Module().counters.finished;
  const uint32_t finishedListed = Module().lists.finished.GetCount();

  // The client deletes the folder: the queued uploads go, b.txt back to "not down".
  FeedChangeEvent(Module().changes, root + L"/dir", kChangeDelete);
  parts.ChangeEventStep();
  ASSERT_EQ(queue.Events().size(), 1u);
  EXPECT_EQ(queue.Events().front().kind, uint32_t(kChangeDelete));
  EXPECT_FALSE(Module().cache.GetItem(root + L"/dir/a.txt", record));
  // The cancelled uploads end as uploads that never got to 100 %: they leave the running
  // list and are not counted among the finished tasks.
  EXPECT_EQ(Module().counters.finished, finishedBefore);
  EXPECT_EQ(Module().lists.finished.GetCount(), finishedListed);
  EXPECT_EQ(Module().lists.upload.GetCount(), 0u);
  TaskListRecord finished{};
  api->GetTaskList(1, &finished);
  EXPECT_EQ(finished.listed, static_cast<int32_t>(finishedBefore));
  std::free(finished.items);
  Module().engine->ChangeState(kStateWaitLogin);
}

TEST_F(Interface, TheGroupManagerQueuesForTheEnginesGroupStep) {
  Module().engine->Stop();  // the test is the engine thread
  IGroupManagerNew* groups = api->GetGroupManager();
  ASSERT_NE(groups, nullptr);
  EXPECT_EQ(groups, &Module().parts->Groups());
  groups->QueueUpload(L"/g/x.txt", L"g9", L"grp.host", nullptr);  // a null file: an empty path
  Module().parts->GroupTransferStep();
  // The empty local path cannot be read: the task failed and left.
  EXPECT_EQ(Module().parts->Groups().UploadCount(), 0u);
}

TEST_F(Interface, TheSafeBoxReportsAStoppedUploadAsCallback4501) {
  Module().engine->Stop();  // the test is the engine thread
  g_calls.clear();
  api->SetCallback(&RecordCall, nullptr);
  ISafeBox* box = api->GetSafeBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box, &Module().parts->SafeBox());
  EXPECT_EQ(box->AddUpload(L"key", L"/s/x.txt", (tree.Path("missing.txt")).c_str()), 1);
  Module().parts->SafeBoxStep();
  EXPECT_EQ(Module().parts->SafeBox().UploadCount(), 0u);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].first, CLOUDMSG_SAFEBOX_EVENT);
  ASSERT_EQ(g_calls[0].second.size(), 2960u);
  const auto u32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, g_calls[0].second.data() + at, 4);
    return v;
  };
  EXPECT_EQ(u32(2688), 0u);  // not ended
  EXPECT_EQ(u32(2696), 10u);
  EXPECT_EQ(u32(2700), 50000002u);
}

TEST_F(Interface, ADuplicateSearchWhileATransferWaitsAnswersError) {
  Module().engine->Stop();  // the test is the engine thread
  g_calls.clear();
  api->SetCallback(&RecordCall, nullptr);
  CloudNode node;
  node.serverPath = L"\\d.txt";
  Module().parts->QueueDownload(node, root + L"/d.txt");
  Module().parts->FindDuplicates(L"\\");
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].first, uint32_t(CLOUDMSG_DUP_RESULT));
  DuplicateResultRecord record;
  std::memcpy(&record, g_calls[0].second.data(), sizeof record);
  EXPECT_EQ(record.block, nullptr);
  EXPECT_EQ(std::wstring(record.error), L"error");
  EXPECT_FALSE(Module().parts->Duplicates().Requested());
}

TEST_F(Interface, ADuplicateSearchGroupsTheNextCompleteNodeList) {
  Module().engine->Stop();  // the test is the engine thread
  g_calls.clear();
  api->SetCallback(&RecordCall, nullptr);
  FrontParts& parts = *Module().parts;
  parts.FindDuplicates(L"\\x");
  ASSERT_TRUE(parts.Duplicates().Requested());
  NodeMap nodes;
  for (const wchar_t* path : {L"\\x\\a", L"\\x\\b", L"\\y\\c"}) {
    CloudNode& n = nodes[path];
    n.serverPath = path;
    n.size = 9;
    n.hash = L"h";
  }
  parts.OnTreeReady(nodes);
  EXPECT_FALSE(parts.Duplicates().Requested());
  ASSERT_FALSE(g_calls.empty());
  EXPECT_EQ(g_calls.back().first, uint32_t(CLOUDMSG_DUP_RESULT));
  DuplicateResultRecord record;
  std::memcpy(&record, g_calls.back().second.data(), sizeof record);
  ASSERT_EQ(record.count, 2u);
  EXPECT_EQ(std::wstring(record.block[1].path), L"\\x\\b");
  api->FreePathInfoList(record.block);
  // A later node list without a request is left alone.
  const size_t calls = g_calls.size();
  parts.OnTreeReady(nodes);
  EXPECT_EQ(g_calls.size(), calls);
}

// The tree's nodes carry names and parent ids, not paths: the search builds the paths on
// its own copy. Searching in the tree's map once emptied it (and with it the saved tree and
// the status cache) and found nothing.
TEST_F(Interface, ADuplicateSearchLeavesTheTreesNodeMapAsItWas) {
  Module().engine->Stop();  // the test is the engine thread
  g_calls.clear();
  api->SetCallback(&RecordCall, nullptr);
  FrontParts& parts = *Module().parts;
  parts.FindDuplicates(L"\\");
  NodeMap nodes;
  auto add = [&](const wchar_t* nid, const wchar_t* pid, const wchar_t* name, bool folder) {
    CloudNode& n = nodes[nid];
    n.nid = nid;
    n.pid = pid;
    n.name = name;
    n.isFolder = folder;
    n.size = folder ? 0 : 9;
    n.hash = folder ? L"" : L"h";
  };
  add(L"1", L"0", L"x", true);
  add(L"2", L"1", L"a", false);
  add(L"3", L"0", L"b", false);
  parts.OnTreeReady(nodes);
  EXPECT_EQ(nodes.size(), 3u);
  EXPECT_TRUE(nodes[L"2"].serverPath.empty());
  ASSERT_FALSE(g_calls.empty());
  DuplicateResultRecord record;
  std::memcpy(&record, g_calls.back().second.data(), sizeof record);
  ASSERT_EQ(record.count, 2u);
  EXPECT_EQ(std::wstring(record.block[0].path), L"\\x\\a");
  EXPECT_EQ(std::wstring(record.block[1].path), L"\\b");
  api->FreePathInfoList(record.block);
}

TEST_F(Interface, ACacheCleanFreesUnchangedFilesOnly) {
  Module().engine->Stop();  // the test is the engine thread
  g_calls.clear();
  api->SetCallback(&RecordCall, nullptr);
  FrontParts& parts = *Module().parts;
  CSyncDB& journal = Module().engine->Journal();
  if (!journal.IsOpen()) journal.Open(tree.Path("filecache.db"));
  tree.Write("sync/a.txt", std::string(10, 'a'));
  tree.Write("sync/dir/b.txt", std::string(20, 'b'));
  tree.Write("sync/changed.txt", "changed here");
  tree.Write("sync/up.txt", "uploading");
  tree.Write("sync/new.txt", "never synced");
  tree.Write("sync/.Vexacache/files/scratch", "s");
  tree.Write("sync/.Vexacache/safebox/keep", "k");
  std::filesystem::create_directories(tree.Path("sync/empty"));
  auto sync = [&](const std::wstring& rel, int64_t sizeDelta) {
    CloudNode row;
    row.serverPath = parts.Changes().ServerPathOf(root + rel);
    FileInfo info{};
    ASSERT_TRUE(engine::GetFileInfo(root + rel, info));
    row.size = static_cast<uint64_t>(static_cast<int64_t>(info.size) + sizeDelta);
    row.mtime = static_cast<uint32_t>(info.lastWriteTime);
    row.name = rel.substr(rel.rfind(L'/') + 1);
    journal.SaveEntry(row);
    Cache(rel, kItemSynced);
  };
  sync(L"/a.txt", 0);
  sync(L"/dir/b.txt", 0);
  sync(L"/changed.txt", -3);  // edited since its sync
  sync(L"/up.txt", 0);
  parts.Paths().AddUploadingPath(parts.Changes().ServerPathOf(root + L"/up.txt"), 9);

  Module().engine->ProcUserRequest(kRequestCacheClean);

  EXPECT_FALSE(std::filesystem::exists(tree.Path("sync/a.txt")));
  EXPECT_FALSE(std::filesystem::exists(tree.Path("sync/dir/b.txt")));
  EXPECT_TRUE(std::filesystem::exists(tree.Path("sync/dir")));  // visited before its files
  EXPECT_FALSE(std::filesystem::exists(tree.Path("sync/empty")));
  EXPECT_TRUE(std::filesystem::exists(tree.Path("sync/changed.txt")));
  EXPECT_TRUE(std::filesystem::exists(tree.Path("sync/up.txt")));
  EXPECT_TRUE(std::filesystem::exists(tree.Path("sync/new.txt")));
  EXPECT_FALSE(std::filesystem::exists(tree.Path("sync/.Vexacache/files/scratch")));
  EXPECT_TRUE(std::filesystem::exists(tree.Path("sync/.Vexacache/safebox/keep")));
  CloudNode row;
  EXPECT_FALSE(journal.GetEntry(parts.Changes().ServerPathOf(root + L"/a.txt"), row));
  EXPECT_TRUE(journal.GetEntry(parts.Changes().ServerPathOf(root + L"/up.txt"), row));
  FileItemRecord item;
  ASSERT_TRUE(Module().cache.GetItem(root + L"/a.txt", item));
  EXPECT_EQ(item.state, static_cast<uint32_t>(kItemNotDown));

  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].first, static_cast<uint32_t>(CLOUDMSG_CACHE_CLEAN));
  ASSERT_EQ(g_calls[0].second.size(), 544u);
  uint64_t figures[4];
  std::memcpy(figures, g_calls[0].second.data(), sizeof figures);
  EXPECT_EQ(figures[0], 30u);
  EXPECT_EQ(figures[1], 2u);
  EXPECT_EQ(figures[2], 0u);
  EXPECT_EQ(figures[3], 0u);
  api->SetCallback(nullptr, nullptr);
}

TEST_F(Interface, QueuedUploadsStartNoMoreThanTheUserChoseOrTheSpeedLimitAllows) {
  Module().engine->Stop();  // the test is the engine thread
  win::ManualClock clock(100000);
  skyapi::testing::LogCapture log;
  UserDetailReply account;
  account.max_file_size = int64_t(1) << 30;
  Module().engine->ApplyUserSpace(account);
  FrontParts& parts = *Module().parts;
  parts.SetMonitorQueue(&Module().changes);
  UserSettings& user = Module().ctx.engine.user;
  user.SetUserPresent(true);
  EventQueue::Queue& events = parts.Changes().Events();
  auto runningEvents = [&] {
    return static_cast<size_t>(std::count_if(events.begin(), events.end(), [](const SyncEvent& e) { return e.Running(); }));
  };
  struct Case {
    int tasksUp, speedLimitUp;
    size_t running;
  };
  // tasks_up when set; else 3 at a speed limit of at most 99 KB/s, max_upload_req above it.
  const Case cases[] = {{2, 0, 2}, {0, 0, 3}, {0, 100, 6}, {25, 0, 6}};
  size_t started = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.tasksUp << "/" << c.speedLimitUp);
    user.Set(L"tasks_up", c.tasksUp);
    user.Set(L"speed_limit_up", c.speedLimitUp);
    Module().engine->ChangeState(kStateMonitor);
    for (int i = 0; i < 6; ++i) {
      const std::string name = "sync/up" + std::to_string(c.tasksUp) + "_" + std::to_string(c.speedLimitUp) + "_" +
                               std::to_string(i) + ".txt";
      FeedChangeEvent(Module().changes, tree.Write(name, "some bytes"), kChangeAdd);
    }
    parts.ChangeEventStep();
    ASSERT_EQ(events.size(), 6u);
    clock.Advance(5000);
    parts.CompareAndChangeStep();
    EXPECT_EQ(runningEvents(), c.running);
    EXPECT_EQ(static_cast<size_t>(parts.RunningUploadCount()), c.running);
    // Another pass starts nothing more while the slots are taken.
    clock.Advance(5000);
    parts.CompareAndChangeStep();
    EXPECT_EQ(static_cast<size_t>(parts.RunningUploadCount()), c.running);

    // An upload that ended without a result frees its event, which waits 15 s to go again.
    SyncEvent& first = *std::find_if(events.begin(), events.end(), [](const SyncEvent& e) { return e.Running(); });
    parts.DropUploadTask(first.taskId);
    parts.UploadEnded(first.item, first.localPath);
    EXPECT_FALSE(first.Running());
    EXPECT_EQ(first.tick, GetTickCount() + TodoDriver::kRetryMs);
    EXPECT_EQ(log.Count(L"[req] upload filesize=10,") - started, c.running);
    started += c.running;

    for (const SyncEvent& e : events) parts.DropUploadTask(e.taskId);
    events.clear();
  }
  user.Set(L"tasks_up", 0);
  user.Set(L"speed_limit_up", 0);
  user.SetUserPresent(false);
  parts.SetMonitorQueue(nullptr);
  Module().engine->ChangeState(kStateWaitLogin);
}

// The status record's "last pass moved files": 1 after a run in which a transfer of the
// ordinary sync was queued, progressed or ended, else 0; group and safe-box transfers are
// not the sync's.
TEST_F(Interface, TheStatusRecordTellsWhetherTheLastRunMovedFiles) {
  Module().engine->Stop();  // the test is the engine thread
  FrontParts& parts = *Module().parts;
  CLocalStoreMgr& engine = *Module().engine;
  auto runEnds = [&](const std::function<void()>& during) {
    engine.ChangeState(kStateMonitor);
    during();
    parts.CompareAndChangeStep();
    EXPECT_EQ(engine.State(), kStateOk);
    SyncStatusRecord record;
    engine.FillStatusRecord(record);
    return record.U32(SyncStatusRecord::kLastPassMoved);
  };
  EXPECT_EQ(runEnds([&] {
              CloudNode group = Transfer(L"\\g\\a.txt", 50);
              group.groupContext = L"grp";
              parts.ReportTaskEvent(kTransferSync, group, kEventUploadProgress);
              parts.ReportTaskEvent(kTransferSafeBox, Transfer(L"\\s\\b.txt", 100), kEventDownloadEnded);
            }),
            0u);
  EXPECT_EQ(runEnds([&] {
              parts.ReportTaskEvent(kTransferSync, Transfer(L"\\up.txt", 0), kEventUploadAdded);
              EXPECT_TRUE(engine.TaskListChanged());
              parts.ReportTaskEvent(kTransferSync, Transfer(L"\\up.txt", 100), kEventUploadEnded);
            }),
            1u);
  EXPECT_FALSE(engine.TaskListChanged()) << "the run's end took the mark";
  EXPECT_EQ(runEnds([] {}), 0u) << "a run without transfers";
  EXPECT_EQ(runEnds([&] { parts.ReportTaskEvent(kTransferSync, Transfer(L"\\down.txt", 40), kEventDownloadEnded); }),
            1u);
  Module().lists.finished.Reset();
  engine.ChangeState(kStateWaitLogin);
}

// A run with nothing left to do ends (state ok, callback 404) only while no critical error
// waits for the user; an error that passes by itself (a bad reply, one file too large) does
// not hold it, and reaching ok clears that error.
TEST_F(Interface, OnlyAnErrorThatNeedsTheUserHoldsTheEndOfARun) {
  Module().engine->Stop();  // the test is the engine thread
  FrontParts& parts = *Module().parts;
  CLocalStoreMgr& engine = *Module().engine;
  api->SetCallback(&RecordCall, nullptr);
  struct Case {
    uint32_t kind, code;
    bool holds;
  };
  const Case cases[] = {{kErrCloudFull, 0, true},   {kErrDiskFull, 0, true},  {kErrLogic, 3109, true},
                        {kErrServerData, 0, false},  {22, 60001, false},           {kErrFileTooLarge, 0, false},
                        {kErrLogic, 3005, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.kind << "(" << c.code << ")");
    engine.CancelAllTasks();  // no error shown
    engine.ChangeState(kStateMonitor);
    engine.HandleSyncError(c.kind, c.code, L"\\x.txt", nullptr);
    ASSERT_EQ(engine.CriticalErr().kind, c.kind);
    g_calls.clear();
    for (int pass = 0; pass < 3; ++pass) parts.CompareAndChangeStep();
    const bool idle = std::any_of(g_calls.begin(), g_calls.end(), [](const auto& call) { return call.first == CLOUDMSG_IDLE; });
    EXPECT_EQ(engine.State(), c.holds ? kStateMonitor : kStateOk);
    EXPECT_EQ(idle, !c.holds);
    EXPECT_EQ(engine.CriticalErr().kind, c.holds ? c.kind : 0u);
    SyncStatusRecord record;
    engine.FillStatusRecord(record);
    EXPECT_EQ(record.U32(SyncStatusRecord::kDisplayStatus), c.holds ? 7u : 5u);
  }
  engine.CancelAllTasks();
  api->SetCallback(nullptr, nullptr);
  engine.ChangeState(kStateWaitLogin);
}

// A download asked for while the engine uploads stops the running transfers; a download the
// client asked for before is asked for again with it, not lost with its task.
TEST_F(Interface, ADownloadAskedForWhileUploadingKeepsTheDownloadsAskedForBefore) {
  Module().engine->Stop();  // the test is the engine thread
  FrontParts& parts = *Module().parts;
  CLocalStoreMgr& engine = *Module().engine;
  std::pair<std::wstring, std::wstring> stale;
  while (Module().downloads.Pop(stale)) {
  }
  for (const wchar_t* name : {L"/first.txt", L"/second.txt"}) CacheCloudFile(name);
  skyapi::testing::LogCapture log;
  auto decided = [&](const wchar_t* server) {  // the manual download's decisions for the file
    return log.Count(std::wstring(L"   ") + server + L"\ndown - no local");
  };
  engine.ChangeState(kStateLoginOk);
  engine.InitUserData();  // the engine's own copy of the sync root and the journal
  engine.ChangeState(kStateOk);
  ASSERT_EQ(api->DownloadFile((root + L"/first.txt").c_str(), L""), 1);
  parts.DownloadAndCompareStep();
  ASSERT_EQ(decided(L"\\first.txt"), 1u) << "the first download never started";

  engine.ChangeState(kStateMonitor);  // a run of local changes
  ASSERT_EQ(api->DownloadFile((root + L"/second.txt").c_str(), L""), 1);
  parts.DownloadAndCompareStep();
  EXPECT_EQ(decided(L"\\second.txt"), 1u);
  EXPECT_EQ(decided(L"\\first.txt"), 2u) << "the download asked for before was lost";

  engine.CancelAllTasks();
  while (Module().downloads.Pop(stale)) {
  }
  for (const wchar_t* name : {L"/first.txt", L"/second.txt"}) Module().cache.Delete(root + name, true);
  engine.CloseJournal();
  engine.ResetEngineData();
}

// A manual download whose files have come down is done: the compare that follows asks for it
// no more (every download the client had asked for went again after each compare, and in the
// monitor state each of them cancelled the running transfers). A folder whose only file ended,
// a folder that needed nothing and a file that ended are done; a file still on the way goes
// again with the fresh tree.
TEST_F(Interface, AManualDownloadThatEndedIsNotAskedForAgainAfterACompare) {
  Module().engine->Stop();  // the test is the engine thread
  FrontParts& parts = *Module().parts;
  CLocalStoreMgr& engine = *Module().engine;
  std::pair<std::wstring, std::wstring> stale;
  while (Module().downloads.Pop(stale)) {
  }
  const auto node = [](const std::wstring& server, bool folder) {
    CloudNode n;
    n.serverPath = server;
    n.name = server.substr(server.rfind(L'\\') + 1);
    n.isFolder = folder ? 1 : 0;
    n.size = folder ? 0 : 5;
    n.ver = 1;
    if (!folder) n.hash = L"0123456789abcdef0123456789abcdef01234567";
    return n;
  };
  const std::vector<std::pair<std::wstring, bool>> items = {
      {L"/done.txt", false}, {L"/running.txt", false}, {L"/box", true}, {L"/box/a.txt", false}, {L"/empty", true}};
  for (const auto& [relative, folder] : items) {
    std::wstring server = relative;
    std::replace(server.begin(), server.end(), L'/', L'\\');
    Module().cache.Update(root + relative, node(server, folder), kItemNotDown, false, false, true);
  }
  skyapi::testing::LogCapture log;
  const auto resumed = [&](const wchar_t* relative) { return log.Count(L"download resume " + root + relative); };
  engine.ChangeState(kStateLoginOk);
  engine.InitUserData();
  engine.ChangeState(kStateOk);
  for (const wchar_t* relative : {L"/done.txt", L"/running.txt", L"/box", L"/empty"})
    ASSERT_EQ(api->DownloadFile((root + relative).c_str(), L""), 1);
  parts.DownloadAndCompareStep();  // the four requests are remembered and their downloads start
  ASSERT_TRUE(parts.Paths().IsDownloadingPath(L"\\box\\a.txt")) << "the folder's download never started";

  for (const std::wstring& server : {std::wstring(L"\\done.txt"), std::wstring(L"\\box\\a.txt")}) {
    FinishedTransfer ended;
    ended.item = node(server, false);
    ended.localPath = root + (server == L"\\done.txt" ? L"/done.txt" : L"/box/a.txt");
    engine.OnTransferFinished(ended, kErrOk, 0, L"");
  }
  parts.CompareHost().AfterCompare();
  EXPECT_EQ(resumed(L"/done.txt"), 0u) << "a file that came down was asked for again";
  EXPECT_EQ(resumed(L"/box"), 0u) << "a folder whose files came down was asked for again";
  EXPECT_EQ(resumed(L"/empty"), 0u) << "a folder that needed nothing was asked for again";
  EXPECT_EQ(resumed(L"/running.txt"), 1u) << "a download still on the way was lost";
  // And only that one is left for the compare after.
  parts.CompareHost().AfterCompare();
  EXPECT_EQ(resumed(L"/done.txt") + resumed(L"/box") + resumed(L"/empty"), 0u);
  EXPECT_EQ(resumed(L"/running.txt"), 2u);

  engine.CancelAllTasks();
  while (Module().downloads.Pop(stale)) {
  }
  for (const auto& [relative, folder] : items) Module().cache.Delete(root + relative, true);
  engine.CloseJournal();
  engine.ResetEngineData();
}

// The downloads one account asked for stay that account's. A sign-out keeps the remembered
// ones in the user's file for that user's next sign-in and drops the requests the engine had
// not taken; the next account's download step and compares start none of them, after a
// sign-out or a direct change of user. A user's data cleared with its folder leaves none of
// its downloads in memory.
TEST_F(Interface, DownloadsAskedForByOneAccountNeverStartForAnother) {
  Module().engine->Stop();  // the test is the engine thread
  FrontParts& parts = *Module().parts;
  CLocalStoreMgr& engine = *Module().engine;
  const auto signIn = [&](const wchar_t* user) {
    api->SetUser(user, 0, (std::wstring(L"Q=") + user + L";T=t;").c_str());
    engine.Stop();  // SetUser starts it
    api->SetDiskRoot(root.c_str(), L"/");
    api->StopMonitor();
    engine.ChangeState(kStateLoginOk);
    engine.InitUserData();
    engine.ChangeState(kStateOk);
  };
  const auto signOut = [&] {
    api->Logout();
    // The engine thread's part of the sign-out: what the sign-out posted, taken here so that
    // the thread the next SetUser starts does not find it queued and run it beside the test.
    EngineMessage posted;
    while (engine.PopEngineMessage(posted)) engine.Dispatch(posted);
  };
  const auto ask = [&](const wchar_t* relative) {
    CacheCloudFile(relative);
    return api->DownloadFile((root + relative).c_str(), L"");
  };
  // What the signed-in account's step and compare start or remember.
  const auto started = [&] {
    parts.DownloadAndCompareStep();
    parts.CompareHost().AfterCompare();
    parts.DownloadAndCompareStep();  // starts what the compare queued
    std::vector<std::wstring> paths;
    for (const auto& [path, request] : parts.Paths().CopyRememberedDownloads()) paths.push_back(path);
    for (const wchar_t* server : {L"\\asked.txt", L"\\queued.txt", L"\\other.txt"})
      if (parts.Paths().IsDownloadingPath(server)) paths.push_back(std::wstring(L"downloading ") + server);
    return paths;
  };
  const std::wstring firstFile = Module().ctx.GetUserDir(L"u1") + L"/down.dat";
  signIn(L"u1");
  ASSERT_EQ(ask(L"/asked.txt"), 1);
  ASSERT_EQ(started(), (std::vector<std::wstring>{root + L"/asked.txt", L"downloading \\asked.txt"}));
  ASSERT_EQ(ask(L"/queued.txt"), 1);  // not taken by the engine before the sign-out
  signOut();
  EXPECT_TRUE(parts.Paths().CopyRememberedDownloads().empty()) << "the signed-out user's downloads stayed in memory";
  ASSERT_TRUE(std::filesystem::exists(win::WideToUtf8(firstFile))) << "the signed-out user's file went";

  signIn(L"u2");
  EXPECT_EQ(started(), std::vector<std::wstring>{}) << "the first account's downloads started for the second";
  // A request of this account, then a change of user without a sign-out.
  ASSERT_EQ(ask(L"/other.txt"), 1);
  signIn(L"u1");
  CacheCloudFile(L"/asked.txt");  // as the compare finds it in the cloud
  EXPECT_EQ(started(), (std::vector<std::wstring>{root + L"/asked.txt", L"downloading \\asked.txt"}))
      << "the first account's remembered download did not go on at its next sign-in";

  signOut();
  api->ClearUserData(L"u1", 0, 2);
  EXPECT_FALSE(std::filesystem::exists(win::WideToUtf8(firstFile)));
  signIn(L"u2");
  EXPECT_EQ(started(), std::vector<std::wstring>{});
  engine.CancelAllTasks();
  engine.CloseJournal();
  engine.ResetEngineData();
}

// The end of a download forgets the asked requests it was the last download of: the file's
// own request and those of the folders above it, whatever their letter case or separators,
// not a request of a sibling whose name begins the same, and not a folder's while another
// download under it waits. Ends of files nobody asked for leave the requests alone, and the
// requests asked after an end count for the next one.
TEST_F(Interface, ADownloadsEndForgetsTheRequestsItWasTheLastOf) {
  CLocalStoreMgr& engine = EngineSignedIn();
  FrontParts& parts = *Module().parts;
  FrontCompareHost& host = parts.CompareHost();
  const auto ask = [&](std::initializer_list<const wchar_t*> relatives) {
    std::vector<DownloadRequest> requests;
    for (const wchar_t* relative : relatives) requests.push_back({root + relative, L"", true, false});
    host.RememberDownloads(requests);
  };
  const auto remembered = [&] {
    std::set<std::wstring> out;
    for (const auto& [path, request] : parts.Paths().CopyRememberedDownloads()) out.insert(path.substr(root.size()));
    return out;
  };
  ask({L"/a.txt", L"/Docs", L"/docs2/y.txt", L"/Music/Old/b.mp3", L"/music/old/c.mp3", L"/Pics/"});
  CloudNode waiting;
  waiting.serverPath = L"\\Pics\\later.jpg";
  parts.QueueDownload(waiting, root + L"/Pics/later.jpg");

  struct End {
    const wchar_t* serverPath;
    std::set<std::wstring> left;
  };
  const End ends[] = {
      {L"\\nobody\\asked.txt", {L"/a.txt", L"/Docs", L"/docs2/y.txt", L"/Music/Old/b.mp3", L"/music/old/c.mp3", L"/Pics/"}},
      {L"\\docs\\sub\\x.txt", {L"/a.txt", L"/docs2/y.txt", L"/Music/Old/b.mp3", L"/music/old/c.mp3", L"/Pics/"}},
      {L"\\MUSIC\\OLD\\c.mp3", {L"/a.txt", L"/docs2/y.txt", L"/Music/Old/b.mp3", L"/Pics/"}},
      {L"\\Pics\\first.jpg", {L"/a.txt", L"/docs2/y.txt", L"/Music/Old/b.mp3", L"/Pics/"}},
      {L"\\a.txt", {L"/docs2/y.txt", L"/Music/Old/b.mp3", L"/Pics/"}},
  };
  for (const End& end : ends) {
    host.ForgetEndedDownloadRequests(end.serverPath);
    EXPECT_EQ(remembered(), end.left) << "after the end of " << win::WideToUtf8(end.serverPath);
  }
  // Asked after the ends above: the next end finds it too.
  ask({L"/Docs/again.txt"});
  host.ForgetEndedDownloadRequests(L"\\Docs\\again.txt");
  EXPECT_EQ(remembered(), (std::set<std::wstring>{L"/docs2/y.txt", L"/Music/Old/b.mp3", L"/Pics/"}));
  // The waiting download has gone: its folder's request goes with the next end under it.
  parts.CancelDownloadTasksUnder(root + L"/Pics");
  host.ForgetEndedDownloadRequests(L"\\Pics\\later.jpg");
  EXPECT_EQ(remembered(), (std::set<std::wstring>{L"/docs2/y.txt", L"/Music/Old/b.mp3"}));
  EndEngineWork(engine);
}

// The client asks for many files at once (a folder's selection), then cancels them all. Each
// rewrite of the asked downloads' file writes every request and waits for the disk, so the
// engine step that takes the asks, and the one that takes the cancels, rewrites it once, not
// once a file; the file holds every ask at the end of the first step and none after the second.
TEST_F(Interface, AskingForManyFilesRewritesTheDownloadFileOncePerStep) {
  CLocalStoreMgr& engine = EngineSignedIn();
  const std::wstring userDir = Module().ctx.GetUserDir(L"u1");
  const std::wstring file = userDir + L"/down.dat";
  ASSERT_TRUE(engine::CreateDirectoryTree(userDir, true));
  win::DirectoryChangePort port;
  ASSERT_EQ(port.Watch(1, userDir, false, FILE_NOTIFY_CHANGE_FILE_NAME), static_cast<DWORD>(ERROR_SUCCESS));
  int marks = 0;
  // The rewrites of the file (a finished temporary file renamed over it) while the work runs;
  // a marker file made after it tells when the watch has reported everything before.
  const auto rewritesDuring = [&](const std::function<void()>& work) {
    work();
    const std::wstring mark = L"mark" + std::to_wstring(++marks);
    std::ofstream(win::WideToUtf8(userDir + L"/" + mark)).put('x');
    int rewrites = 0;
    for (bool marked = false; !marked;) {
      win::DirectoryChangePacket packet;
      if (!port.Wait(packet, 10000)) {
        ADD_FAILURE() << "the watch never reported the marker";
        break;
      }
      for (const win::DirectoryChange& c : packet.changes) {
        if (c.action == FILE_ACTION_RENAMED_NEW_NAME && c.name == L"down.dat") ++rewrites;
        if (c.action == FILE_ACTION_ADDED && c.name == mark) marked = true;
      }
    }
    return rewrites;
  };
  const auto step = [&] { engine.Dispatch(EngineMessage{WM_TIMER_MSG, 0, 0}); };
  const auto onDisk = [&] {
    TransferPaths reader;
    reader.KeepRememberedDownloadsIn(file);
    return reader.CopyRememberedDownloads().size();
  };
  constexpr int kFiles = 200;
  std::vector<std::wstring> asked;
  for (int i = 0; i < kFiles; ++i) {
    asked.push_back(L"/many/f" + std::to_wstring(i) + L".txt");
    CacheCloudFile(asked.back());
  }
  const int askRewrites = rewritesDuring([&] {
    for (const std::wstring& rel : asked) ASSERT_EQ(api->DownloadFile((root + rel).c_str(), L""), 1);
    step();
  });
  EXPECT_EQ(askRewrites, 1) << "the asks of one step";
  EXPECT_EQ(onDisk(), static_cast<size_t>(kFiles));
  const int cancelRewrites = rewritesDuring([&] {
    for (const std::wstring& rel : asked) api->CancelDownload((root + rel).c_str(), 0);
    step();
  });
  EXPECT_EQ(cancelRewrites, 1) << "the cancels of one step";
  EXPECT_EQ(onDisk(), 0u);
  EndEngineWork(engine);
}

// A user's data cleared with its folder takes the user's outside-upload list and copy cache
// out of memory as well: no later change or save writes them back into the cleared folder,
// and no later download copies from the cleared user's sources. Clearing the data of a user
// whose files are not the ones loaded leaves them as they are.
TEST_F(Interface, ClearingAUsersDataDropsItsOutsideUploadsAndCopiesFromMemory) {
  Module().engine->Stop();  // the test is the engine thread
  CLocalStoreMgr& engine = *Module().engine;
  OutUploadList& list = Module().parts->OutUploads();
  CopyCache& copies = *Module().parts->Copies();
  const std::wstring userDir = Module().ctx.GetUserDir(L"u1");
  const std::wstring source = tree.Write("outside/a.txt", "abc");
  struct Kept {
    const char* file;
    std::function<void(const wchar_t* name)> add;
    std::function<size_t()> size;
    std::function<bool()> save;
  };
  const Kept kept[] = {
      {"out.dat", [&](const wchar_t* name) { list.Set({source, name, 3, 1500000000}); }, [&] { return list.Size(); },
       [&] { return list.Save(false); }},
      {"cpsrc.dat", [&](const wchar_t* name) { copies.Add(std::wstring(L"/sync") + name, source); },
       [&] { return copies.Size(); }, [&] { return copies.Save(); }},
  };
  for (const Kept& k : kept) k.add(L"/a.txt");
  FileInfo info{};
  ASSERT_TRUE(engine::GetFileInfo(source, info));
  const uint32_t mtime = static_cast<uint32_t>(info.lastWriteTime);
  ASSERT_EQ(copies.Find(L"/sync/a.txt", mtime, 0, 3), source);
  api->Logout();
  engine.ProcUserRequest(kRequestStopSync);  // the engine thread's part of the sign-out
  engine.ProcUserRequest(kRequestLogout);
  for (const Kept& k : kept)
    ASSERT_TRUE(std::filesystem::exists(win::WideToUtf8(userDir) + "/" + k.file)) << k.file << ": nothing to clear";

  api->ClearUserData(L"u2", 0, 2);
  for (const Kept& k : kept) EXPECT_EQ(k.size(), 1u) << k.file << ": another user's clear took it";
  api->ClearUserData(L"u1", 0, 2);
  ASSERT_FALSE(std::filesystem::exists(win::WideToUtf8(userDir)));
  for (const Kept& k : kept) {
    EXPECT_EQ(k.size(), 0u) << k.file << ": the cleared user's entries stayed in memory";
    // A step that was under way when the data went.
    k.add(L"/b.txt");
    EXPECT_FALSE(k.save()) << k.file;
    EXPECT_FALSE(std::filesystem::exists(win::WideToUtf8(userDir))) << k.file << ": written again into the cleared folder";
  }
  EXPECT_EQ(copies.Find(L"/sync/a.txt", mtime, 0, 3), L"") << "a download would copy from the cleared user's source";
  engine.CloseJournal();
  engine.ResetEngineData();
}

// A download into the sync folder that fails with an error that passes by itself (a block
// that fails its check) is asked for again after the back-off, though nothing else happens in
// the cloud; failures in a row wait longer, only "ok" asks (a request while local changes go
// up would cancel them), and an error that does not pass by itself, a download that ended
// well, one the client cancelled, one whose path left the cloud (renamed, moved or deleted
// there) or one of a user who signed out asks nothing more.
TEST_F(Interface, AFailedDownloadIsAskedForAgainAfterTheBackOff) {
  Module().engine->Stop();  // the test is the engine thread
  win::ManualClock clock(100000);
  FrontParts& parts = *Module().parts;
  CLocalStoreMgr& engine = *Module().engine;
  std::pair<std::wstring, std::wstring> stale;
  while (Module().downloads.Pop(stale)) {
  }
  FinishedTransfer failed;
  failed.item.serverPath = L"\\cut.bin";
  failed.item.name = L"cut.bin";
  failed.item.size = 5;
  failed.item.ver = 1;
  failed.item.hash = L"0123456789abcdef0123456789abcdef01234567";
  failed.localPath = root + L"/cut.bin";
  Module().cache.Update(failed.localPath, failed.item, kItemNotDown, false, false, true);
  skyapi::testing::LogCapture log;
  auto asked = [&] { return log.Count(L"   \\cut.bin\ndown - no local"); };
  engine.ChangeState(kStateLoginOk);
  engine.InitUserData();
  engine.ChangeState(kStateOk);
  const uint32_t first = CLocalStoreMgr::TransientRetryDelay(0);

  engine.OnTransferFinished(failed, kErrServerData, 0, L"");
  FileItemRecord row{};
  ASSERT_TRUE(Module().cache.GetItem(failed.localPath, row));
  EXPECT_EQ(row.state, static_cast<uint32_t>(kItemError));
  clock.Advance(first - 1);
  parts.DownloadAndCompareStep();
  EXPECT_EQ(asked(), 0u) << "asked again before the back-off";
  engine.ChangeState(kStateMonitor);
  clock.Advance(1);
  parts.DownloadAndCompareStep();
  EXPECT_EQ(asked(), 0u) << "asked again while local changes go up";
  engine.ChangeState(kStateOk);
  parts.DownloadAndCompareStep();
  EXPECT_EQ(asked(), 1u) << "the failed download was not asked for again";
  parts.DownloadAndCompareStep();
  EXPECT_EQ(asked(), 1u) << "asked again twice for one failure";
  engine.CancelAllTasks();
  EXPECT_EQ(parts.DownloadRetries(), 0u) << "a cancelled download still waits to go again";

  // Two failures in a row: the second waits twice as long.
  engine.ChangeState(kStateOk);
  engine.OnTransferFinished(failed, kErrServerData, 0, L"");
  engine.OnTransferFinished(failed, kErrNetwork, 12029, L"");
  clock.Advance(first);
  parts.DownloadAndCompareStep();
  EXPECT_EQ(asked(), 1u) << "the back-off did not double";
  clock.Advance(first);
  parts.DownloadAndCompareStep();
  EXPECT_EQ(asked(), 2u);

  // A download that ends well is forgotten; an error that does not pass by itself asks
  // nothing.
  engine.OnTransferFinished(failed, kErrServerData, 0, L"");
  engine.OnTransferFinished(failed, kErrOk, 0, L"");
  EXPECT_EQ(parts.DownloadRetries(), 0u) << "a download that ended well still waits to go again";
  const std::pair<int, int> lasting[] = {{kErrDiskFull, 0}, {kErrLogic, 3002}, {kErrDiskWrite, 5}};
  for (const auto& [type, code] : lasting) {
    engine.OnTransferFinished(failed, type, code, L"");
    EXPECT_EQ(parts.DownloadRetries(), 0u) << "error " << type << "(" << code << ") is asked for again by itself";
  }

  // The client cancels the failed download while it waits (no task of it runs): it is not
  // asked for again.
  engine.CancelAllTasks();
  engine.ChangeState(kStateOk);
  engine.OnTransferFinished(failed, kErrNetwork, 12029, L"");
  Module().downloadCancels.Push(failed.localPath);
  parts.DownloadAndCompareStep();
  engine.ChangeState(kStateOk);
  clock.Advance(CLocalStoreMgr::TransientRetryDelay(5));
  parts.DownloadAndCompareStep();
  EXPECT_EQ(asked(), 2u) << "a cancelled download was asked for again";
  EXPECT_EQ(parts.DownloadRetries(), 0u);

  // The cloud renamed, moved or deleted the file meanwhile: the compare that followed left
  // the old path out of the cache, and nothing is asked for under it.
  Module().cache.Update(failed.localPath, failed.item, kItemNotDown, false, false, true);
  engine.OnTransferFinished(failed, kErrServerData, 0, L"");
  Module().cache.Delete(failed.localPath, true);
  engine.ChangeState(kStateOk);
  clock.Advance(CLocalStoreMgr::TransientRetryDelay(5));
  parts.DownloadAndCompareStep();
  EXPECT_EQ(asked(), 2u);
  EXPECT_EQ(parts.DownloadRetries(), 0u) << "a path that left the cloud still waits to go again";
  EXPECT_FALSE(Module().cache.GetItem(failed.localPath, row)) << "the old path came back";

  // The user signs out: a failed download of theirs is not asked for once the next user's
  // cache holds a file under the same path.
  Module().cache.Update(failed.localPath, failed.item, kItemNotDown, false, false, true);
  engine.OnTransferFinished(failed, kErrNetwork, 12029, L"");
  ASSERT_EQ(parts.DownloadRetries(), 1u);
  parts.ClearUserViews();
  Module().cache.Update(failed.localPath, failed.item, kItemNotDown, false, false, true);
  engine.ChangeState(kStateOk);
  clock.Advance(CLocalStoreMgr::TransientRetryDelay(5));
  parts.DownloadAndCompareStep();
  EXPECT_EQ(asked(), 2u) << "a failed download of the user who signed out was asked for";
  EXPECT_EQ(parts.DownloadRetries(), 0u);

  engine.CancelAllTasks();
  while (Module().downloads.Pop(stale)) {
  }
  Module().cache.Delete(failed.localPath, true);
  engine.CloseJournal();
  engine.ResetEngineData();
}

// The download pass's cancelling mark holds the download progress record still while the
// cancelled tasks leave it; it is recomputed once the mark is cleared.
TEST_F(Interface, TheCancellingMarkHoldsTheDownloadProgressUntilItIsCleared) {
  Module().engine->Stop();  // the test is the engine thread
  CLocalStoreMgr& engine = *Module().engine;
  FrontCompareHost& host = Module().parts->CompareHost();
  ProgressTracker& progress = engine.DownloadTracker();
  progress.Reset();
  progress.Set(L"\\a.txt", 100, 100, kItemDownloading);
  progress.Set(L"\\b.txt", 100, 0, kItemDownloading);
  ASSERT_EQ(progress.Percent(), 50u);
  host.SetCancellingDownloads(true);
  EXPECT_TRUE(engine.CancellingDownloads());
  progress.Remove(L"\\b.txt");
  EXPECT_EQ(progress.Percent(), 50u) << "recomputed while cancelling";
  host.SetCancellingDownloads(false);
  EXPECT_FALSE(engine.CancellingDownloads());
  host.RecalculateProgress();
  EXPECT_EQ(progress.Percent(), 100u);
  progress.Reset();
}

TEST_F(Interface, TheOfflineCheckWaitsForTheCloudComparesDownloadsOnlyWhenItLeftWork) {
  Module().engine->Stop();  // the test is the engine thread
  win::ManualClock clock(100000);
  skyapi::testing::LogCapture log;
  FrontParts& parts = *Module().parts;
  for (const bool pending : {true, false}) {
    SCOPED_TRACE(pending);
    const size_t before = log.Count(L"[CompareOffline] start");
    Module().engine->ChangeState(kStateCheckOffline);
    parts.CompareHost().SetWorkPending(pending);
    clock.Advance(FrontParts::kOfflineSettleMs - 1);
    parts.CompareAndChangeStep();
    EXPECT_EQ(Module().engine->State(), pending ? kStateCheckOffline : kStateOk);
    EXPECT_EQ(log.Count(L"[CompareOffline] start") - before, pending ? 0u : 1u);
    clock.Advance(1);
    parts.CompareAndChangeStep();
    EXPECT_EQ(Module().engine->State(), kStateOk);
    EXPECT_EQ(log.Count(L"[CompareOffline] start") - before, 1u);
    EXPECT_FALSE(parts.CompareHost().WorkPending());
  }
  Module().engine->ChangeState(kStateWaitLogin);
}

TEST_F(Interface, RememberedOutUploadsAreQueuedAgainDroppedOrKeptAsConflictCopiesAfterARestart) {
  Module().engine->Stop();  // the test is the engine thread
  skyapi::testing::LogCapture log;
  FrontParts& parts = *Module().parts;
  OutUploadList& list = parts.OutUploads();
  constexpr uint32_t kAccepted = 1500000000, kEdited = 1600000000, kTheirs = 1700000000;
  struct Case {
    const char* name;
    uint64_t sourceSize;  // 0: the source is gone
    uint32_t sourceTime;
    uint64_t cloudSize;  // 0: the status cache has no entry
    uint32_t cloudTime, cloudState;
    const wchar_t* queuedAs;  // nullptr: dropped
  };
  const Case cases[] = {
      {"gone.txt", 0, 0, 3, kAccepted, kItemSynced, nullptr},
      {"same.txt", 3, kAccepted, 3, kAccepted, kItemNotDown, nullptr},
      {"unfinished.txt", 3, kAccepted, 3, kAccepted, kItemWaitUp, L"\\unfinished.txt"},
      {"edited.txt", 5, kEdited, 3, kAccepted, kItemSynced, L"\\edited.txt"},
      {"theirs.txt", 5, kEdited, 4, kTheirs, kItemSynced, L"\\theirs(冲突时的文件备份"},
      {"fresh.txt", 5, kEdited, 0, 0, 0, L"\\fresh.txt"},
  };
  for (const Case& c : cases) {
    const std::string file = std::string("outside/") + c.name;
    const std::wstring source = c.sourceSize ? tree.Write(file, std::string(c.sourceSize, 'x')) : tree.Path(file);
    if (c.sourceSize) engine::SetFileTimes(source, c.sourceTime, c.sourceTime);
    const std::wstring destination = L"/" + win::Utf8ToWide(c.name);
    list.Set({source, destination, 3, kAccepted});
    if (c.cloudSize) {
      CloudNode cloud;
      cloud.size = c.cloudSize;
      cloud.mtime = c.cloudTime;
      Module().cache.Update(root + destination, cloud, c.cloudState, false, false, true);
    }
  }
  parts.RecheckOutUploads();
  EXPECT_TRUE(log.Has(L"[out_upload] skip, local no file"));
  EXPECT_TRUE(log.Has(L"[out_upload] skip, file same"));
  EXPECT_TRUE(log.Has(L"[out_upload] overwrite"));
  EXPECT_TRUE(log.Has(L"[out_upload] conflict"));
  EXPECT_EQ(list.Size(), 4u);

  Module().engine->ChangeState(kStateMonitor);
  parts.StepOutUploads();
  std::vector<std::wstring> queued;
  for (const SyncEvent& e : parts.Changes().Events()) queued.push_back(e.item.serverPath);
  size_t expected = 0;
  for (const Case& c : cases) {
    if (!c.queuedAs) continue;
    ++expected;
    const std::wstring want = c.queuedAs;
    EXPECT_TRUE(std::any_of(queued.begin(), queued.end(), [&](const std::wstring& q) { return q.starts_with(want); }))
        << c.name;
  }
  EXPECT_EQ(queued.size(), expected);
  // The conflict copy is remembered besides the original.
  EXPECT_EQ(list.Size(), 5u);
  parts.Changes().Events().clear();
  for (const OutUploadRecord& r : list.Records()) list.Remove(r.destination);
  Module().engine->ChangeState(kStateWaitLogin);
}
