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
    if (code == 404) ++self->idle_;
    self->changed_.notify_all();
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
};

bool OnService(cs::ApiClient& other, const std::string& path) {
  return other.Call("File.getNodeByName", {{"name", path}}).Errno() == "0";
}

TEST(FollowChanges, RenameMoveAndDeleteMadeElsewhereReachTheDownloadedCopies) {
  cs::CloudServer server;
  ASSERT_TRUE(server.running());
  const cs::AccountCookies account = server.CreateAccount("10021", "pw");
  TempTree tree;
  auto api = std::make_unique<CCloudApi>(L"UI");
  // This test's own service, without a "sync.ini" beside the program.
  Module().ctx.env.loginHost = Module().ctx.engine.defaultLoginHost = win::Utf8ToWide(server.hostPort());
  Callbacks heard;
  api->SetCallback(&Callbacks::Callback, &heard);
  api->SetDevId(L"dev-follow");
  api->SetUser(L"10021", 0, win::Utf8ToWide(account.LoginText()).c_str());
  const std::wstring root = tree.Path("sync");
  api->SetDiskRoot(root.c_str(), L"/");
  api->Login();
  const auto state = [&](const std::wstring& path) {
    FileItemRecord row{};
    return api->GetFileInfo(path.c_str(), &row) == 1 ? static_cast<int>(row.state) : -1;
  };
  const auto exists = [&](const std::string& relative) { return tree.Exists("sync/" + relative); };

  // The content reaches the service once from here; the other client then stores it under
  // three names (instant uploads), and a folder to move into.
  const std::string content = "the same bytes under three names";
  tree.Write("sync/seed.txt", content);
  ASSERT_TRUE(heard.WaitUntil([&] { return state(root + L"/seed.txt") == kItemSynced; })) << "never synced";
  cs::ApiClient other(server);
  ASSERT_TRUE(other.Login(account));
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
  const uint64_t idle = heard.Idle();
  ASSERT_TRUE(heard.WaitUntil([&] { return heard.Idle() > idle; })) << "never idle";
  EXPECT_FALSE(OnService(other, "/renamed-there.txt")) << "the old name was uploaded again";
  EXPECT_FALSE(OnService(other, "/moved-there.txt")) << "the old place was uploaded again";
  EXPECT_FALSE(OnService(other, "/deleted-there.txt")) << "the deleted file was uploaded again";
  EXPECT_TRUE(OnService(other, "/renamed-now.txt"));
  EXPECT_TRUE(OnService(other, "/elsewhere/moved-there.txt"));
  EXPECT_TRUE(OnService(other, "/seed.txt"));
  api.reset();
}

}  // namespace
