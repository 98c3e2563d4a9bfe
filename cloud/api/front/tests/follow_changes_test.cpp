// A client follows what another client of the same account did in the cloud: a rename, a
// move and a delete made elsewhere reach the local copies it downloaded, and none of them is
// uploaded again under its old name. The interface object runs in the test against the cloud
// service stand-in; the other client talks to the service directly.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "api_client.h"
#include "cloud_server_fixture.h"
#include "front/callback.h"
#include "front/cloud_api.h"
#include "front_support.h"
#include "win/text.h"

using namespace skyapi;
namespace cs = cloudservice::testing;
using skyapi::testing::TempTree;

namespace {

// Counts the callbacks so that a test can wait for the next one.
class Callbacks {
 public:
  static void Callback(void* context, uint32_t code, uint32_t, const void*) {
    auto* self = static_cast<Callbacks*>(context);
    std::lock_guard<std::mutex> hold(self->lock_);
    ++self->count_;
    if (code == 404) {
      ++self->idle_;
      if (self->idleTest_ && self->idleTest_()) ++self->idleWhen_;
    }
    self->changed_.notify_all();
  }
  // Counts the idle callbacks at which the test holds, judged when the callback comes: a
  // test that waits for the engine to go idle after something it sees would otherwise miss
  // an idle that came before it looked. The test runs on the engine's thread under the lock
  // and must not call into the library.
  void CountIdleWhen(std::function<bool()> test) {
    std::lock_guard<std::mutex> hold(lock_);
    idleTest_ = std::move(test);
    idleWhen_ = 0;
  }
  uint64_t IdleWhen() {
    std::lock_guard<std::mutex> hold(lock_);
    return idleWhen_;
  }
  // Re-checks the test after every callback (and at least every second, for what changes on
  // the disk or the service without a callback) until it holds or the limit passes. The
  // test runs without the lock: it may call into the library.
  bool WaitUntil(const std::function<bool()>& test, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      uint64_t seen;
      {
        std::lock_guard<std::mutex> hold(lock_);
        seen = count_;
      }
      if (test()) return true;
      std::unique_lock<std::mutex> hold(lock_);
      if (std::chrono::steady_clock::now() >= end) return false;
      changed_.wait_until(hold, std::min(end, std::chrono::steady_clock::now() + std::chrono::seconds(1)),
                          [&] { return count_ != seen; });
    }
  }
  uint64_t Idle() {
    std::lock_guard<std::mutex> hold(lock_);
    return idle_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  uint64_t count_ = 0;
  uint64_t idle_ = 0;
  std::function<bool()> idleTest_;
  uint64_t idleWhen_ = 0;
};

bool OnService(cs::ApiClient& other, const std::string& path) {
  return other.Call("File.getNodeByName", {{"name", path}}).Errno() == "0";
}

// The account's version on the service: every stored, renamed, moved or deleted item adds one.
long AccountVersion(cs::ApiClient& other) { return std::stol("0" + other.Call("File.getVersion").Attr("ver")); }

// A client signed in with "seed.txt" synced, and the other client of the same account.
class FollowChanges : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.running());
    account = server.CreateAccount("10021", "pw");
    api = std::make_unique<CCloudApi>(L"UI");
    // This test's own service, without a "sync.ini" beside the program.
    Module().ctx.env.loginHost = Module().ctx.engine.defaultLoginHost = win::Utf8ToWide(server.hostPort());
    api->SetCallback(&Callbacks::Callback, &heard);
    api->SetDevId(L"dev-follow");
    api->SetUser(L"10021", 0, win::Utf8ToWide(account.LoginText()).c_str());
    root = tree.Path("sync");
    api->SetDiskRoot(root.c_str(), L"/");
    api->Login();
    // The content reaches the service once from here; the other client then stores it under
    // names of its own (instant uploads), and the downloads here copy the local file.
    tree.Write("sync/seed.txt", content);
    ASSERT_TRUE(heard.WaitUntil([&] { return state(root + L"/seed.txt") == kItemSynced; })) << "never synced";
    ASSERT_TRUE(other.Login(account));
  }
  void TearDown() override {
    heard.CountIdleWhen(nullptr);
    api.reset();
  }

  int state(const std::wstring& path) {
    FileItemRecord row{};
    return api->GetFileInfo(path.c_str(), &row) == 1 ? static_cast<int>(row.state) : -1;
  }
  bool exists(const std::string& relative) { return tree.Exists("sync/" + relative); }
  // The engine shows itself idle (state "ok"), whether or not it also shows an error.
  bool idleNow() {
    SyncStatusRecord record;
    api->GetSyncStatus(&record);
    return record.U32(SyncStatusRecord::kDisplayStatus) == 5;
  }

  const std::string content = "the same bytes under three names";
  cs::CloudServer server;
  cs::AccountCookies account;
  TempTree tree;
  std::unique_ptr<CCloudApi> api;
  Callbacks heard;
  std::wstring root;
  cs::ApiClient other{server};
};

TEST_F(FollowChanges, RenameMoveAndDeleteMadeElsewhereReachTheDownloadedCopies) {
  for (const char* name : {"/renamed-there.txt", "/moved-there.txt", "/deleted-there.txt"})
    ASSERT_TRUE(other.StoreKnownContent(name, content)) << name;
  ASSERT_EQ(other.Call("File.createDir", {{"fname", "/elsewhere/"}}).Errno(), "0");

  // Downloaded here: the local copies carry the cloud's times.
  for (const wchar_t* name : {L"/renamed-there.txt", L"/moved-there.txt", L"/deleted-there.txt"}) {
    const std::wstring path = root + name;
    ASSERT_TRUE(heard.WaitUntil([&] { return state(path) == kItemNotDown; })) << "never listed";
    ASSERT_EQ(api->DownloadFile(path.c_str(), L""), 1);
  }
  for (const char* name : {"renamed-there.txt", "moved-there.txt", "deleted-there.txt"})
    ASSERT_TRUE(heard.WaitUntil([&] { return tree.Read(std::string("sync/") + name) == content; }))
        << name << " never came down";
  ASSERT_TRUE(heard.WaitUntil([&] { return state(root + L"/deleted-there.txt") == kItemSynced; }));

  // From here on, an idle at which the old names have left the disk counts.
  heard.CountIdleWhen([this] {
    return !exists("renamed-there.txt") && !exists("moved-there.txt") && !exists("deleted-there.txt");
  });
  // The other client renames, moves and deletes them.
  ASSERT_EQ(other.Call("File.renameV2", {{"src_name", "/renamed-there.txt"}, {"new_name", "/renamed-now.txt"}})
                .Errno(),
            "0");
  ASSERT_EQ(other.Call("File.move", {{"src_name", "/moved-there.txt"}, {"new_name", "/elsewhere/moved-there.txt"}})
                .Errno(),
            "0");
  ASSERT_EQ(other.Call("File.delete", {{"fname", "/deleted-there.txt"}}).Errno(), "0");

  // The local copies under the old names go; the new names show here.
  EXPECT_TRUE(heard.WaitUntil([&] {
    return !exists("renamed-there.txt") && !exists("moved-there.txt") && !exists("deleted-there.txt");
  })) << "a local copy under an old name stayed";
  EXPECT_TRUE(heard.WaitUntil([&] {
    return state(root + L"/renamed-now.txt") >= 0 && state(root + L"/elsewhere/moved-there.txt") >= 0;
  }));
  // Once the client has gone idle after that, the cloud still has each file once.
  ASSERT_TRUE(heard.WaitUntil([&] { return heard.IdleWhen() > 0; })) << "never idle";
  EXPECT_FALSE(OnService(other, "/renamed-there.txt")) << "the old name was uploaded again";
  EXPECT_FALSE(OnService(other, "/moved-there.txt")) << "the old place was uploaded again";
  EXPECT_FALSE(OnService(other, "/deleted-there.txt")) << "the deleted file was uploaded again";
  EXPECT_TRUE(OnService(other, "/renamed-now.txt"));
  EXPECT_TRUE(OnService(other, "/elsewhere/moved-there.txt"));
  EXPECT_TRUE(OnService(other, "/seed.txt"));
}

// A download made from a local file of the same content while the engine is back in "ok" (its
// download information is held by the service until then) lands as the cloud's version: the
// copy made on the way is no new local file, and nothing goes back to the cloud. The folder
// monitor reports what happens in the sync folder whatever the engine's state; a copy made
// beside the target was taken for a file of the user's and uploaded again under its name,
// even after the cloud had moved it elsewhere.
TEST_F(FollowChanges, ADownloadCopiedFromALocalFileIsNoLocalChange) {
  ASSERT_TRUE(other.StoreKnownContent("/copied.txt", content));
  const std::wstring path = root + L"/copied.txt";
  ASSERT_TRUE(heard.WaitUntil([&] { return state(path) == kItemNotDown; })) << "never listed";
  ASSERT_TRUE(heard.WaitUntil([&] { return idleNow(); }));
  const long before = AccountVersion(other);
  ASSERT_GT(before, 0);
  // Every download information is held back until the file is down, so that a download
  // the engine cancels and makes anew on the way is held back as well.
  ASSERT_TRUE(server.SetFault({.method = "Sync.getDownloadInfoV4", .count = 100000, .delayMs = 3000}));
  ASSERT_EQ(api->DownloadFile(path.c_str(), L""), 1);
  ASSERT_TRUE(heard.WaitUntil([&] { return tree.Read("sync/copied.txt") == content && state(path) == kItemSynced; }))
      << "never came down";
  ASSERT_TRUE(server.ClearFaults());

  // A file of the user's made afterwards goes up; once it is on the service and the engine
  // is idle, every local change seen before it has gone too: only that file was stored.
  tree.Write("sync/after.txt", "made here after the download");
  ASSERT_TRUE(heard.WaitUntil([&] {
    return OnService(other, "/after.txt") && state(root + L"/after.txt") == kItemSynced &&
           idleNow();
  })) << "the file made afterwards never went up";
  EXPECT_EQ(AccountVersion(other), before + 1) << "the downloaded file was sent back to the cloud";
  EXPECT_EQ(state(path), kItemSynced);
}

}  // namespace
