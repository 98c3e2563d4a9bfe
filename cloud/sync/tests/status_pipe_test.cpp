// The file status cache, the file manager's notes and their limit, and the file-status pipe:
// its bytes exactly, bad requests, and clients that say nothing or go away.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "../../../platform/win/tests/child_process.h"
#include "engine/sync_log.h"
#include "sync/front/pipe_server.h"
#include "sync/base/settings.h"
#include "sync/tree/status_cache.h"
#include "sync/transfer/transfer_task.h"
#include "pipe_client.h"
#include "sync_temp.h"
#include "win/error.h"
#include "win/file.h"
#include "win/pipe.h"
#include "win/sync.h"
#include "win/text.h"
#include "win/time.h"

using namespace skysync;
using skysync::testing::AskStatusPipe;
using skysync::testing::OpenStatusPipe;
using skysync::testing::Request;
namespace fs = std::filesystem;

namespace {

class StatusCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings().Init(L"2", {tree_.Write("prog/sync.ini", ""), tree_.Path("appdata")});
    Settings().SetUser(L"42", 0);
    root_ = tree_.Path("Sync");
    fs::create_directories(fs::path(root_) / "Dir");
    Settings().SetSyncPath(root_);
    cache_.SetRoot(root_);
  }
  std::wstring P(const std::wstring& rest) const { return root_ + L"/" + rest; }

  skysync::testing::TempTree tree_;
  std::wstring root_;
  CFileStatusCache cache_;
};

TEST_F(StatusCacheTest, ASyncedFolderShowsTheActivityInsideIt) {
  cache_.SetFileStatus(P(L"Dir"), kItemSynced, 1);
  cache_.SetFileStatus(P(L"Dir/a.txt"), kItemUp, 0);
  EXPECT_EQ(cache_.GetFileStatus(P(L"dir")), kItemUp);  // any letter case
  cache_.SetFileStatus(P(L"Dir/a.txt"), kItemSynced, 0);
  EXPECT_EQ(cache_.GetFileStatus(P(L"Dir")), kItemSynced);
  // A sibling whose name starts the same is not inside the folder.
  cache_.SetFileStatus(P(L"Dir2"), kItemErr, 0);
  EXPECT_EQ(cache_.GetFileStatus(P(L"Dir")), kItemSynced);

  EXPECT_EQ(cache_.GetFileStatus(P(L"unknown.txt")), kItemUnknow);
  cache_.SetFileStatus(tree_.Path("outside.txt"), kItemSynced, 0);
  EXPECT_EQ(cache_.GetFileStatus(tree_.Path("outside.txt")), kItemUnknow);
  EXPECT_EQ(cache_.GetFileStatus(P(L".Vexacache/files/x.tmp")), kItemIgnore);
  // A folder beside the sync folder whose name starts the same lies outside it: its
  // temporary files are no ignored items of the sync.
  const std::wstring beside = tree_.Write("Sync2/a.%%%", "x");
  tree_.Write("Sync2/.Vexacache/files/x.tmp", "x");
  EXPECT_EQ(cache_.GetFileStatus(beside), kItemUnknow);
  EXPECT_EQ(cache_.GetFileStatus(tree_.Path("Sync2/.Vexacache/files/x.tmp")), kItemUnknow);
  EXPECT_EQ(cache_.GetFileStatus(root_), kItemUnknow) << "the sync folder itself has no entry";
  cache_.Suspend();
  EXPECT_EQ(cache_.GetFileStatus(P(L"Dir")), kItemUnknow);
  cache_.Resume();
  EXPECT_EQ(cache_.GetFileStatus(P(L"Dir")), kItemSynced);
}

TEST_F(StatusCacheTest, DeletingAndRenamingAFolderTakeItsContentsAlong) {
  cache_.SetFileStatus(P(L"Dir"), kItemSynced, 1);
  cache_.SetFileStatus(P(L"Dir/a.txt"), kItemDown, 0);
  cache_.SetFileStatus(P(L"Dir/sub/b.txt"), kItemErr, 0);
  fs::rename(fs::path(root_) / "Dir", fs::path(root_) / "New");
  cache_.RenameFileStatus(P(L"Dir"), P(L"New"));
  EXPECT_EQ(cache_.GetFileStatus(P(L"Dir/a.txt")), kItemUnknow);
  EXPECT_EQ(cache_.GetFileStatus(P(L"New/a.txt")), kItemDown);
  EXPECT_EQ(cache_.GetFileStatus(P(L"New/sub/b.txt")), kItemErr);
  // A file's rename drops its state until the engine sets one.
  cache_.RenameFileStatus(P(L"New/a.txt"), P(L"New/c.txt"));
  EXPECT_EQ(cache_.GetFileStatus(P(L"New/a.txt")), kItemUnknow);
  EXPECT_EQ(cache_.GetFileStatus(P(L"New/c.txt")), kItemUnknow);
  cache_.DelFileStatus(P(L"New"));
  EXPECT_EQ(cache_.Size(), 0u);
}

TEST_F(StatusCacheTest, NotesReachTheFoldersAboveButNotTheSyncFolderAndAreLimited) {
  win::ManualClock clock(100000);
  std::vector<std::pair<LONG, std::wstring>> notes;
  cache_.SetNotifier([&](LONG event, const std::wstring& path) { notes.emplace_back(event, path); });
  fs::create_directories(fs::path(root_) / "A" / "B");
  cache_.NotifyShell(P(L"A/B/c.txt"));
  ASSERT_EQ(notes.size(), 5u);
  EXPECT_EQ(notes[0], std::make_pair(kShellDelete, P(L"A/B/c.txt")));  // not on the disk
  EXPECT_EQ(notes[1], std::make_pair(kShellAttributes, P(L"A/B")));
  EXPECT_EQ(notes[3], std::make_pair(kShellAttributes, P(L"A")));

  cache_.Limiter().SetLimit(1);
  notes.clear();
  for (int i = 0; i < 3; ++i) cache_.SetFileStatus(P(L"Dir"), kItemSynced, 1);
  EXPECT_EQ(notes.size(), 4u);  // two notes pass (two calls each), the third is skipped
  clock.Advance(1000);
  notes.clear();
  cache_.SetFileStatus(P(L"Dir"), kItemSynced, 1);
  EXPECT_EQ(notes.size(), 2u);  // a new window
}

TEST(TransferLimits, TheUploadNeverFallsBelowOneBlockInFlight) {
  // Thirty running events or more made the share 30 / (running + 1) zero: the task sent
  // nothing and waited for replies that never came.
  const struct {
    int speed, running, limit;
  } cases[] = {{0, 0, 5}, {0, 1, 5}, {300, 2, 5}, {900, 5, 5}, {2000, 9, 3}, {2000, 30, 1}, {2000, 100, 1}, {50, 40, 2}};
  for (const auto& c : cases) EXPECT_EQ(CSyncUploadFile::BlockLimit(c.speed, c.running), c.limit) << c.speed << " " << c.running;
  EXPECT_EQ(CSyncDownloadFile::BlockLimit(3), 5);
  EXPECT_EQ(CSyncDownloadFile::BlockLimit(4), 2);
}

// ================================================================ the pipe's bytes

std::string Reply(const std::string& request, const FileStatusSource& source) {
  return BuildFileStatusReply(reinterpret_cast<const unsigned char*>(request.data()), request.size(), source);
}

FileStatusSource Source(std::wstring root, int32_t state, std::wstring* asked = nullptr) {
  FileStatusSource source;
  source.root = [root] { return root; };
  source.state = [state, asked](const std::wstring& path) {
    if (asked) *asked = path;
    return state;
  };
  return source;
}

TEST(FileStatusPipe, RepliesAreByteExact) {
  std::wstring asked;
  const std::string path = win::WideToUtf16Le(L"D:\\Sync\\文件.txt");
  EXPECT_EQ(Reply(Request(0, static_cast<int32_t>(path.size()), path), Source(L"", kItemDown, &asked)),
            std::string("\0\3\0\0\0", 5));  // 5 (down) travels as 3 for command 0
  EXPECT_EQ(asked, L"D:\\Sync\\文件.txt");
  EXPECT_EQ(Reply(Request(3, static_cast<int32_t>(path.size()), path), Source(L"", kItemDown)),
            std::string("\3\5\0\0\0", 5));
  // An odd length loses its last byte.
  EXPECT_EQ(Reply(Request(3, 3, std::string("a\0b", 3)), Source(L"", kItemSynced, &asked)), std::string("\3\2\0\0\0", 5));
  EXPECT_EQ(asked, L"a");
  EXPECT_EQ(Reply(std::string(1, '\1'), Source(L"/s", 0)), std::string("\1\4\0\0\0/\0s\0", 9));
  EXPECT_EQ(Reply(std::string("\1junk", 5), Source(L"", 0)), std::string("\1\0\0\0\0", 5));
}

TEST(FileStatusPipe, BadRequestsGetTheFailureByte) {
  const std::string failure(1, '\2');
  const FileStatusSource source = Source(L"/s", kItemSynced);
  const std::string path(4095, 'x');
  const struct {
    const char* what;
    std::string request;
  } cases[] = {
      {"empty", ""},
      {"zero length", Request(0, 0, "ab")},
      {"negative length", Request(0, -2, "ab")},
      {"4096", Request(3, 4096, path + "x")},
      {"length past the bytes", Request(0, 10, "ab")},
      {"no length at all", std::string(1, '\0')},
      {"short length", std::string("\0\2\0", 3)},
      {"unknown command", Request(7, 2, "ab")},
      {"the failure byte itself", Request(2, 2, "ab")},
  };
  for (const auto& c : cases) EXPECT_EQ(Reply(c.request, source), failure) << c.what;
  // The longest path fits; a root too long for one reply does not.
  EXPECT_EQ(Reply(Request(0, 4095, path), source).size(), 5u);
  EXPECT_EQ(Reply(std::string(1, '\1'), Source(std::wstring(2045, L'r'), 0)).size(), 4095u);
  EXPECT_EQ(Reply(std::string(1, '\1'), Source(std::wstring(2046, L'r'), 0)), failure);
}

// ================================================================ the server

class PipeServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/syncpipe-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    setenv("SUITE_RUNTIME_DIR", dir, 1);
  }
  void TearDown() override {
    unsetenv("SUITE_RUNTIME_DIR");
    fs::remove_all(dir_);
  }
  static HANDLE Open() { return OpenStatusPipe(); }
  static std::string Ask(const std::string& request) { return AskStatusPipe(request); }
  std::string dir_;
};

TEST_F(PipeServerTest, ClientsAskWhileSilentAndVanishingClientsComeAndGo) {
  std::atomic<int> asked{0};
  FileStatusSource source;
  source.root = [] { return std::wstring(L"/home/u/Sync"); };
  source.state = [&](const std::wstring&) {
    ++asked;
    return static_cast<int32_t>(kItemDown);
  };
  sync_stat_objects_manager server(source, kFileStatusPipe, 200);
  ASSERT_TRUE(server.Start());
  EXPECT_TRUE(server.Start());  // once only

  // Five silent clients hold every instance until the read time-out drops them; one that
  // goes away at once frees its instance too.
  std::vector<HANDLE> silent;
  for (int i = 0; i < 5; ++i) silent.push_back(Open());
  for (HANDLE h : silent) EXPECT_NE(h, INVALID_HANDLE_VALUE);
  HANDLE gone = Open();  // served once a silent one was dropped
  ASSERT_NE(gone, INVALID_HANDLE_VALUE);
  CloseHandle(gone);

  std::vector<std::thread> clients;
  std::atomic<int> good{0};
  const std::string path = win::WideToUtf16Le(L"/home/u/Sync/a");
  for (int i = 0; i < 8; ++i)
    clients.emplace_back([&, i] {
      const std::string reply = i % 2 ? Ask(Request(0, static_cast<int32_t>(path.size()), path)) : Ask(std::string(1, '\1'));
      if (i % 2 ? reply == std::string("\0\3\0\0\0", 5) : reply.size() == 5 + 24 && reply[0] == 1) ++good;
    });
  for (auto& t : clients) t.join();
  EXPECT_EQ(good.load(), 8);
  EXPECT_EQ(asked.load(), 4);
  EXPECT_EQ(Ask(Request(9, 2, "ab")), std::string(1, '\2'));
  for (HANDLE h : silent) CloseHandle(h);
  server.Stop();
  EXPECT_FALSE(server.Started());
}

// Another process asks while this one serves (and the states change under it).
TEST_F(PipeServerTest, AnotherProcessAsksForStatesAndTheRoot) {
  std::atomic<int32_t> state{kItemDown};
  FileStatusSource source;
  source.root = [] { return std::wstring(L"/home/u/Sync"); };
  source.state = [&](const std::wstring& path) { return path == L"/home/u/Sync/a" ? state.load() : kItemUnknow; };
  sync_stat_objects_manager server(source, kFileStatusPipe, 2000);
  ASSERT_TRUE(server.Start());
  pid_t child = testchild::Start("FileStatusPipeChild.Asks", "SKYSYNC_PIPE_CHILD", "1");
  testchild::Guard guard{child};
  for (int i = 0; i < 50; ++i) state = i % 2 ? kItemDown : kItemUp;  // either answers 3 to command 0
  EXPECT_EQ(testchild::Wait(child), 0);
  server.Stop();
}

// A second process of the same user (a second skysync) finds the pipe taken by the first:
// its log says so once, not at every try of its five threads, and it serves the pipe once
// the first process is gone.
TEST_F(PipeServerTest, ASecondProcessFindsThePipeTakenSaysSoOnceAndServesItOnceFree) {
  const std::string logPath = dir_ + "/sync.log";
  engine::SyncLog().Close();
  ASSERT_TRUE(engine::SyncLog().Open(win::Utf8ToWide(logPath), 0, false, false, false));
  auto log = [&] {
    std::ifstream in(logPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  auto count = [](const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  auto rootReply = [](const std::wstring& root) {
    const std::string bytes = win::WideToUtf16Le(root);
    return std::string(1, '\1') + std::string(1, static_cast<char>(bytes.size())) + std::string(3, '\0') + bytes;
  };
  pid_t child = testchild::Start("FileStatusPipeChild.ServesUntilKilled", "SKYSYNC_PIPE_SERVER", "1");
  testchild::Guard guard{child};
  ASSERT_EQ(AskStatusPipe(std::string(1, '\1')), rootReply(L"/first")) << "the first process never served";

  FileStatusSource source;
  source.root = [] { return std::wstring(L"/second"); };
  source.state = [](const std::wstring&) { return static_cast<int32_t>(kItemUp); };
  sync_stat_objects_manager second(source, kFileStatusPipe, 2000);
  ASSERT_TRUE(second.Start());
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (count(log(), "CreateNamedPipe Error") == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(AskStatusPipe(std::string(1, '\1')), rootReply(L"/first"));

  ASSERT_EQ(kill(child, SIGKILL), 0);
  ASSERT_EQ(testchild::Wait(child), 100 + SIGKILL);
  std::string reply;
  while ((reply = AskStatusPipe(std::string(1, '\1'))) != rootReply(L"/second") && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(reply, rootReply(L"/second")) << "the second process never took the pipe over";
  const std::string text = log();
  EXPECT_EQ(count(text, "CreateNamedPipe Error"), 1u) << text;
  EXPECT_NE(text.find("The status pipe is taken"), std::string::npos) << text;
  second.Stop();
  engine::SyncLog().Close();
}

// The first process of the test above: serves the pipe until it is killed.
TEST(FileStatusPipeChild, ServesUntilKilled) {
  if (std::getenv("SKYSYNC_PIPE_SERVER") == nullptr) GTEST_SKIP() << "runs only as the child of a pipe test";
  FileStatusSource source;
  source.root = [] { return std::wstring(L"/first"); };
  source.state = [](const std::wstring&) { return static_cast<int32_t>(kItemUp); };
  sync_stat_objects_manager server(source, kFileStatusPipe, 2000);
  ASSERT_TRUE(server.Start());
  for (;;) pause();
}

// The other process of AnotherProcessAsks...: the root, a state, and a bad request.
TEST(FileStatusPipeChild, Asks) {
  if (std::getenv("SKYSYNC_PIPE_CHILD") == nullptr) GTEST_SKIP() << "runs only as the child of a pipe test";
  const auto ask = AskStatusPipe;
  const std::string root = win::WideToUtf16Le(L"/home/u/Sync");
  EXPECT_EQ(ask(std::string(1, '\1')), std::string("\1\x18\0\0\0", 5) + root);
  const std::string path = win::WideToUtf16Le(L"/home/u/Sync/a");
  EXPECT_EQ(ask(Request(0, static_cast<int32_t>(path.size()), path)), std::string("\0\3\0\0\0", 5));
  EXPECT_EQ(ask(Request(0, 4096, path)), std::string(1, '\2'));
}

}  // namespace
