// The transfer tasks and the cloud tree run as parts of a whole engine on its worker
// thread, against the cloud service stand-in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "../engine/tests/test_support.h"
#include "cloud_server_fixture.h"
#include "parts/transfer_parts.h"
#include "stand_in_engine.h"
#include "win/text.h"

using namespace skyapi;
namespace cs = cloudservice::testing;
namespace fs = std::filesystem;
using skyapi::testing::StopOnExit;

namespace {

bool WaitFor(const std::function<bool()>& done, int seconds = 60) {
  for (int i = 0; i < seconds * 20; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST(PartsAgainstStandIn, EngineRoutesTreeAndTransfersToTheirParts) {
  cs::CloudServer server;
  ASSERT_TRUE(server.running());
  const cs::AccountCookies account = server.CreateAccount("50001", "pw");
  const fs::path dir = fs::path(::testing::TempDir()) / ("parts-" + std::to_string(getpid()));
  fs::remove_all(dir);
  skyapi::testing::StandInEngine standIn(server, account, dir, "dev-parts");
  CLocalStoreMgr& engine = standIn.engine;
  TransferParts& parts = standIn.parts;
  EngineSettings& settings = standIn.settings;
  std::atomic<int> compares{0};
  std::mutex firstLock;
  std::vector<std::wstring> firstTree;  // names in the first listing
  parts.SetCompareHandler([&](NodeMap& tree) {
    std::lock_guard<std::mutex> hold(firstLock);
    if (compares.load() == 0)
      for (const auto& [id, node] : tree) firstTree.push_back(node.name.empty() ? node.serverPath : node.name);
    ++compares;
  });
  // Declared after everything the worker's handlers use: a failed ASSERT that leaves early
  // stops the worker before those go.
  StopOnExit stopFirst(engine);

  // An upload from outside the sync folder that an earlier run had not finished.
  std::string earlier(2 * 524288 + 5, '\0');
  std::mt19937 random(9);
  for (char& c : earlier) c = static_cast<char>(random());
  {
    std::ofstream out(dir / "earlier.bin", std::ios::binary);
    out.write(earlier.data(), static_cast<std::streamsize>(earlier.size()));
  }
  const std::wstring outDat = (dir / "out.dat").wstring();
  {
    OutUploadList previous;
    previous.Load(outDat);
    previous.Set({(dir / "earlier.bin").wstring(), L"again.bin", 0, 0});
    ASSERT_TRUE(previous.Save(false));
  }
  parts.LoadOutUploads(outDat);
  ASSERT_TRUE(standIn.StartAndSignIn());

  // After the sign-in the engine asks for the tree. The account was empty, but the
  // earlier upload starts at the sign-in too and may be stored before the listing, so
  // the first tree holds nothing or that file alone.
  ASSERT_TRUE(WaitFor([&] { return compares.load() >= 1; }));
  {
    std::lock_guard<std::mutex> hold(firstLock);
    ASSERT_LE(firstTree.size(), 1u);
    for (const std::wstring& name : firstTree) EXPECT_NE(name.find(L"again.bin"), std::wstring::npos) << win::WideToUtf8(name);
  }
  EXPECT_TRUE(fs::exists(settings.nodePagePath));

  // An upload and, once it is stored, a download of it, queued from this thread.
  std::string content(3 * 524288 + 77, '\0');
  for (char& c : content) c = static_cast<char>(random());
  {
    std::ofstream out(dir / "outside.bin", std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  }
  CloudNode item;
  item.serverPath = L"\\parts.bin";
  item.mtime = item.ctime = 1700000000;
  // Its block comparison first comes back as a broken document: the task asks again.
  ASSERT_TRUE(server.SetFault({.method = "Upload.request", .count = 1, .truncate = true}));
  parts.QueueUpload((dir / "outside.bin").wstring(), item);
  ASSERT_TRUE(WaitFor([&] { return parts.RunningTasks() == 0; }));
  EXPECT_EQ(engine.Stats().CountOf(42), 1u);

  item.size = content.size();
  const fs::path target = dir / "sync" / "parts.bin";
  parts.QueueDownload(item, target.wstring());
  ASSERT_TRUE(WaitFor([&] { return parts.RunningTasks() == 0 && fs::exists(target); }));
  std::ifstream in(target, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), content);

  // The upload of the earlier run went through and left the list.
  const fs::path again = dir / "sync" / "again.bin";
  parts.QueueDownload(CloudNode{.serverPath = L"\\again.bin", .size = earlier.size()}, again.wstring());
  ASSERT_TRUE(WaitFor([&] { return parts.RunningTasks() == 0 && fs::exists(again); }));
  std::ifstream back(again, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(back)), {}), earlier);
  OutUploadList after;
  after.Load(outDat);
  EXPECT_EQ(after.Size(), 0u);

  engine.Stop();
  fs::remove_all(dir);
}

}  // namespace
