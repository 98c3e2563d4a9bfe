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
#include "win/testing/wait.h"

using namespace skyapi;
namespace cs = cloudservice::testing;
namespace fs = std::filesystem;
using skyapi::testing::StopOnExit;

namespace {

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

  ASSERT_TRUE(standIn.StartAndSignIn());

  // After the sign-in the engine asks for the tree of the empty account.
  ASSERT_TRUE(win::testing::WaitFor([&] { return compares.load() >= 1; }));
  {
    std::lock_guard<std::mutex> hold(firstLock);
    EXPECT_TRUE(firstTree.empty());
  }
  EXPECT_TRUE(fs::exists(settings.nodePagePath));

  // An upload and, once it is stored, a download of it, queued from this thread.
  std::mt19937 random(9);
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
  ASSERT_TRUE(win::testing::WaitFor([&] { return parts.RunningTasks() == 0; }));
  EXPECT_EQ(engine.Stats().CountOf(42), 1u);

  item.size = content.size();
  const fs::path target = dir / "sync" / "parts.bin";
  parts.QueueDownload(item, target.wstring());
  ASSERT_TRUE(win::testing::WaitFor([&] { return parts.RunningTasks() == 0 && fs::exists(target); }));
  std::ifstream in(target, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), content);

  engine.Stop();
  fs::remove_all(dir);
}

// Six small uploads through an engine whose first library has `threads` threads carrying its
// transfers; how many replies reached the engine in its own thread and from other threads.
struct ChainCrossings {
  uint64_t inEngineThread = 0;
  uint64_t fromOtherThreads = 0;
  int libraryThreads = 0;
};
constexpr int kChainFiles = 6;
void UploadChain(int threads, const std::string& qid, ChainCrossings* out) {
  cs::CloudServer server;
  ASSERT_TRUE(server.running());
  const cs::AccountCookies account = server.CreateAccount(qid, "pw");
  const fs::path dir = fs::path(::testing::TempDir()) / ("parts-chain-" + qid + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  skyapi::testing::StandInEngine standIn(server, account, dir, "dev-chain");
  standIn.settings.transferThreads = static_cast<uint32_t>(threads);
  CLocalStoreMgr& engine = standIn.engine;
  TransferParts& parts = standIn.parts;
  std::atomic<int> compares{0};
  parts.SetCompareHandler([&](NodeMap&) { ++compares; });
  StopOnExit stopFirst(engine);
  ASSERT_TRUE(standIn.StartAndSignIn());
  ASSERT_TRUE(win::testing::WaitFor([&] { return compares.load() >= 1; }));

  for (int i = 0; i < kChainFiles; ++i)
    std::ofstream(dir / ("small" + std::to_string(i) + ".txt"), std::ios::binary)
        << "small file " << i << std::string(100 * (i + 1), 'x');
  // Each command of the uploads' chain is answered only once all the uploads' requests of it
  // are waiting, so that they are under way together however this thread is scheduled while
  // it queues them (queued one by one on a busy machine, each could end before the next
  // began, and every start would find the engine's own thread idle).
  const char* const kChain[] = {"Sync.getAddrV4", "Upload.uploadFile", "Sync.addFile"};
  for (const char* method : kChain)
    ASSERT_TRUE(server.HoldAt(method, {.count = kChainFiles, .atAnswer = true, .letGoWhenFull = true}));
  const CLocalStoreMgr::ReplyCrossings before = engine.RepliesSoFar();
  for (int i = 0; i < kChainFiles; ++i) {
    const fs::path source = dir / ("small" + std::to_string(i) + ".txt");
    CloudNode item;
    item.serverPath = L"\\chain" + std::to_wstring(i) + L".txt";
    item.mtime = item.ctime = 1700000000 + i;
    parts.QueueUpload(source.wstring(), item);
  }
  for (const char* method : kChain)
    ASSERT_TRUE(server.WaitHeld(method, 20000)) << "the uploads' " << method << " requests were never under way together";
  ASSERT_TRUE(win::testing::WaitFor([&] { return parts.RunningTasks() == 0; }));
  const CLocalStoreMgr::ReplyCrossings after = engine.RepliesSoFar();
  out->inEngineThread = after.inEngineThread - before.inEngineThread;
  out->fromOtherThreads = after.fromOtherThreads - before.fromOtherThreads;
  if (IHttpLibrary* library = engine.Commands().FirstLibrary()) library->GetIntOption("transfer_threads", &out->libraryThreads);
  engine.Stop();
  fs::remove_all(dir);
}

TEST(PartsAgainstStandIn, RepliesOfTheUploadChainReachTheEngineInItsOwnThread) {
  // The engine's thread drives the HTTP library while it waits: with no lanes beside it, every
  // reply of an upload's requests is handled where it arrives, none is handed over from the
  // library's worker.
  ChainCrossings crossings;
  ASSERT_NO_FATAL_FAILURE(UploadChain(1, "50002", &crossings));
  EXPECT_EQ(crossings.libraryThreads, 1);
  // Each upload is a chain of several requests.
  EXPECT_GE(crossings.inEngineThread, static_cast<uint64_t>(2 * kChainFiles));
  // The change poll runs on the second library, whose worker hands its replies over: the
  // uploads change the account, so it may answer meanwhile, a few times at most. Were the
  // uploads' replies handed over, they alone would be at least two a file.
  EXPECT_LT(crossings.fromOtherThreads, static_cast<uint64_t>(2 * kChainFiles))
      << "the uploads' replies came through another thread";
}

TEST(PartsAgainstStandIn, LanesCarryAShareOfTheUploadChain) {
  // With three threads on the first library, the lanes beside the engine's thread carry part
  // of the uploads' requests, and their replies are handed over to the engine.
  ChainCrossings crossings;
  ASSERT_NO_FATAL_FAILURE(UploadChain(3, "50004", &crossings));
  EXPECT_EQ(crossings.libraryThreads, 3);
  // A start goes to the least busy of the three (the engine's own on a tie): each carries some.
  EXPECT_GE(crossings.fromOtherThreads, static_cast<uint64_t>(kChainFiles)) << "the lanes carried next to none";
  EXPECT_GE(crossings.inEngineThread, 2u) << "the engine's thread carried none";
  // Each upload is a chain of several requests, whichever thread carried them.
  EXPECT_GE(crossings.inEngineThread + crossings.fromOtherThreads, static_cast<uint64_t>(3 * kChainFiles));
}

TEST(PartsAgainstStandIn, AnEngineThatLooksIdleHasFinishedWhatWasQueued) {
  // A caller that queues a transfer and waits for the running count to reach nought finds
  // the transfer done: a task on its way from a queue to the task list counts as running.
  // The count is read as fast as it can be, so that a moment of nought between the two is
  // seen.
  cs::CloudServer server;
  ASSERT_TRUE(server.running());
  const cs::AccountCookies account = server.CreateAccount("50003", "pw");
  const fs::path dir = fs::path(::testing::TempDir()) / ("parts-idle-" + std::to_string(getpid()));
  fs::remove_all(dir);
  skyapi::testing::StandInEngine standIn(server, account, dir, "dev-idle");
  CLocalStoreMgr& engine = standIn.engine;
  TransferParts& parts = standIn.parts;
  std::atomic<int> compares{0};
  parts.SetCompareHandler([&](NodeMap&) { ++compares; });
  StopOnExit stopFirst(engine);
  ASSERT_TRUE(standIn.StartAndSignIn());
  ASSERT_TRUE(win::testing::WaitFor([&] { return compares.load() >= 1; }));

  const auto idle = [&] {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (parts.RunningTasks() != 0) {
      if (std::chrono::steady_clock::now() > limit) return false;
      std::this_thread::yield();
    }
    return true;
  };
  constexpr int kRounds = 25;
  for (int i = 0; i < kRounds; ++i) {
    const std::string content = "round " + std::to_string(i) + std::string(200 + i, 'r');
    const fs::path source = dir / ("idle" + std::to_string(i) + ".txt");
    std::ofstream(source, std::ios::binary) << content;
    CloudNode item;
    item.serverPath = L"\\idle" + std::to_wstring(i) + L".txt";
    item.mtime = item.ctime = 1700000000 + i;
    parts.QueueUpload(source.wstring(), item);
    ASSERT_TRUE(idle()) << "round " << i;
    // Stored by now, so its download brings it back.
    item.size = content.size();
    const fs::path target = dir / "sync" / ("idle" + std::to_string(i) + ".txt");
    parts.QueueDownload(item, target.wstring());
    ASSERT_TRUE(idle()) << "round " << i;
    ASSERT_TRUE(fs::exists(target)) << "round " << i << ": the engine looked idle before the download ended";
    std::ifstream in(target, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), content) << "round " << i;
  }
  engine.Stop();
  fs::remove_all(dir);
}

}  // namespace
