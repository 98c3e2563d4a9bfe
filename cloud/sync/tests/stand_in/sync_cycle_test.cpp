// skysync's whole sync cycle against the cloud service stand-in, with the engine handled on
// the test thread and the folder monitor watching a real sync folder: local changes reach
// the service in order, cloud changes come down, and a restart carries over what changed
// while the engine was stopped. What the service holds is read by a second client of its
// own on a thread of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../../../../platform/win/tests/child_process.h"
#include "api_client.h"
#include "cloud_server_fixture.h"
#include "engine/hash.h"
#include "engine/node_tree.h"
#include "engine/sync_log.h"
#include "sync/base/callback.h"
#include "sync/request/catalogue.h"
#include "sync/request/cmd_mgr.h"
#include "sync/engine/engine.h"
#include "sync/tree/node_tree.h"
#include "sync/base/settings.h"
#include "sync/front/sync_api.h"
#include "../sync_temp.h"
#include "engine_thread.h"
#include "service_listing.h"
#include "stand_in_account.h"
#include "sync_child.h"
#include "transfer_harness.h"
#include "win/folders.h"
#include "win/message.h"
#include "win/testing/wait.h"
#include "win/text.h"

using namespace skysync;
namespace cs = cloudservice::testing;
namespace fs = std::filesystem;

namespace {

class Codes {
 public:
  static int Receive(void* self, int32_t code, int32_t size, const void* data) {
    // The client owns the array a local-tips record points to (ISync3::FreeBuffer frees it).
    if (code == SYNCCB_LOCAL_TIPS && size == static_cast<int32_t>(sizeof(LocalTipsRecord))) {
      void* items = nullptr;
      std::memcpy(&items, static_cast<const char*>(data) + offsetof(LocalTipsRecord, items), sizeof items);
      std::free(items);
    }
    auto* me = static_cast<Codes*>(self);
    std::lock_guard<std::mutex> hold(me->lock_);
    // The folder browser's list: the states are kept, the array is the client's to free.
    if (code == SYNCCB_NODE_LIST && size == static_cast<int32_t>(sizeof(NodeListReply))) {
      NodeListReply reply;
      std::memcpy(&reply, data, sizeof reply);
      me->nodeList_ = {TextOf(reply.folder), {}};
      for (int32_t i = 0; i < reply.count; ++i)
        me->nodeList_.second[TextOf(reply.entries[i].path)] = reply.entries[i].flag;
      std::free(reply.entries);
    }
    if (data && size > 0) me->last_[code].assign(static_cast<const char*>(data), static_cast<const char*>(data) + size);
    ++me->count_[code];
    return 1;
  }
  int Count(int32_t code) {
    std::lock_guard<std::mutex> hold(lock_);
    return count_[code];
  }
  // The bytes of the last record of a code.
  template <typename Record>
  bool Last(int32_t code, Record& record) {
    std::lock_guard<std::mutex> hold(lock_);
    const std::string& bytes = last_[code];
    if (bytes.size() != sizeof record) return false;
    std::memcpy(&record, bytes.data(), sizeof record);
    return true;
  }
  // The folder and the child states of the last node list.
  std::pair<std::wstring, std::map<std::wstring, int32_t>> NodeList() {
    std::lock_guard<std::mutex> hold(lock_);
    return nodeList_;
  }

 private:
  std::mutex lock_;
  std::map<int32_t, int> count_;
  std::map<int32_t, std::string> last_;
  std::pair<std::wstring, std::map<std::wstring, int32_t>> nodeList_;
};

// Keeps a folder from any change (no entry made, moved or removed in it; the files in it stay
// writable) while it lives: read-only, or immutable for root, whom no mode bit stops.
class HeldFolder {
 public:
  explicit HeldFolder(fs::path folder) : folder_(std::move(folder)) { held_ = Set(true); }
  ~HeldFolder() { Release(); }
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;
  bool held() const { return held_; }
  void Release() {
    if (held_) Set(false);
    held_ = false;
  }

 private:
  bool Set(bool on) {
    if (geteuid() != 0) return chmod(folder_.c_str(), on ? 0555 : 0755) == 0;
    const int fd = open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
      flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
      ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return ok;
  }
  fs::path folder_;
  bool held_ = false;
};

class SyncCycle : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.running());
    account_ = skysync::testing::UseStandInAccount(server_, tree_, "10007");
    Settings().SetCallback(&Codes::Receive, &codes_);
    engine::SyncLog().Close();
    engine::SyncLog().Open(tree_.Path("sync.log"), 0, false, false, false);
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    Engine().threadId = GetCurrentThreadId();
    ASSERT_TRUE(CommandManager().Bind(win::ProgramDir() + L"/.."));
    box_ = fs::path(win::WideToUtf8(tree_.Path("box")));
    fs::create_directories(box_);
  }
  void TearDown() override { skysync::testing::EndEngineOnThisThread(engine_); }
  std::wstring Log() const { return win::Utf8ToWide(tree_.Read("sync.log")); }

  // Handles this thread's messages with a timer step every 100 ms until `done` holds; false
  // after the time.
  bool PumpWhile(const std::function<bool()>& waiting, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    auto nextStep = std::chrono::steady_clock::now();
    MSG msg;
    while (std::chrono::steady_clock::now() < until) {
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) engine_.HandleMessage(msg);
      if (!waiting()) return true;
      if (std::chrono::steady_clock::now() >= nextStep) {
        engine_.OnTimerStep();
        nextStep += std::chrono::milliseconds(100);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // Until the engine has been idle for half a second (the monitor's news of the last
  // changes may still be on their way) with nothing queued, buffered or transferring.
  bool WaitIdle() {
    auto idleSince = std::chrono::steady_clock::now() + std::chrono::hours(1);
    return PumpWhile([&] {
      const bool idle = engine_.State() == kStateOk && engine_.Events().empty() && engine_.Monitor().Count() == 0 &&
                        engine_.Transfers().UploadCount() == 0 && engine_.Transfers().DownloadCount() == 0;
      const auto now = std::chrono::steady_clock::now();
      if (!idle) {
        idleSince = now + std::chrono::hours(1);
        return true;
      }
      if (idleSince > now) idleSince = now;
      return now - idleSince < std::chrono::milliseconds(500);
    });
  }
  void StartEngine() {
    engine_.ResetSession();
    engine_.ProcUserRequest(kRequestLogin);
    ASSERT_TRUE(PumpWhile([&] { return engine_.State() != kStateLoginOk; })) << win::WideToUtf8(Log());
    Settings().SetSyncPath(win::Utf8ToWide(box_.string()));
    engine_.ResetStopEvent();  // as the interface does when it asks to start syncing
    engine_.ProcUserRequest(kRequestStartSync);
    ASSERT_TRUE(WaitIdle()) << win::WideToUtf8(Log());
  }
  // Pumps until the service holds `expected` (read at most every 250 ms; a busy machine can
  // hold the monitor's news of a change back for longer than any idle spell), then until the
  // engine is idle again.
  void ExpectServiceTree(const std::vector<std::wstring>& expected) {
    std::vector<std::wstring> seen;
    auto nextRead = std::chrono::steady_clock::now();
    PumpWhile([&] {
      if (std::chrono::steady_clock::now() < nextRead) return true;
      nextRead = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
      seen = ServiceTree();
      return seen != expected;
    });
    ASSERT_TRUE(WaitIdle()) << win::WideToUtf8(Log());
    EXPECT_EQ(ServiceTree(), expected) << win::WideToUtf8(Log());
  }
  // Waits, without handling the engine's messages, until the monitor has buffered `count`
  // changes.
  bool WaitBuffered(size_t count) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (engine_.Monitor().Count() < count) {
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  void Write(const std::string& rel, const std::string& bytes) {
    fs::create_directories((box_ / rel).parent_path());
    std::ofstream(box_ / rel, std::ios::binary) << bytes;
  }

  // The service's files and folders ("\a\b"; folders end in "\"), read by a client of its
  // own on its own thread.
  std::vector<std::wstring> ServiceTree() {
    return skysync::testing::ServicePaths(account_.LoginText(), tree_.Path("checker.db"), tree_.Path("checker"));
  }

  // The client's selective-sync choices, handed over as the interface does; the engine
  // restarts syncing and settles.
  void Select(const std::vector<std::pair<std::u16string, int32_t>>& choices) {
    auto* request = new SelectSyncRequest;
    request->entries = static_cast<SelectSyncEntry*>(std::calloc(choices.size(), sizeof(SelectSyncEntry)));
    for (const auto& [path, flag] : choices) {
      SelectSyncEntry& e = request->entries[request->count++];
      std::memcpy(e.path, path.data(), path.size() * sizeof(char16_t));
      e.flag = flag;
    }
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), SYNCMSG_SELECT_SYNC, reinterpret_cast<WPARAM>(request), 0));
    ASSERT_TRUE(WaitIdle()) << win::WideToUtf8(Log());
  }
  // The folder browser asks for a folder's children and gets callback 104.
  std::pair<std::wstring, std::map<std::wstring, int32_t>> Browse(const std::wstring& folder) {
    const int before = codes_.Count(SYNCCB_NODE_LIST);
    PostThreadMessageW(GetCurrentThreadId(), SYNCMSG_NODE_LIST, reinterpret_cast<WPARAM>(new NodeListRequest{folder, 1}), 0);
    EXPECT_TRUE(PumpWhile([&] { return codes_.Count(SYNCCB_NODE_LIST) == before; })) << win::WideToUtf8(Log());
    return codes_.NodeList();
  }
  bool OnService(const std::wstring& path) {
    const std::vector<std::wstring> tree = ServiceTree();
    return std::find(tree.begin(), tree.end(), path) != tree.end();
  }

  // Another client of the same account uploads a file.
  bool UploadElsewhere(const std::wstring& serverPath, const std::string& bytes) {
    return std::async(std::launch::async, [&] {
             skysync::testing::SyncTransferHarness other;
             const std::wstring folder = tree_.Path("other");
             fs::create_directories(win::WideToUtf8(folder));
             if (!other.Start(win::ProgramDir() + L"/..", account_.LoginText(), tree_.Path("other.db"), folder)) return false;
             const fs::path local(win::WideToUtf8(other.queues->LocalPathOf(serverPath)));
             fs::create_directories(local.parent_path());
             std::ofstream(local, std::ios::binary) << bytes;
             other.queues->AddUpload(other.LocalRecord(serverPath));
             return other.RunTransfers() && other.errors.empty();
           })
        .get();
  }

  // Another client of the same account makes an empty folder.
  bool MakeFolderElsewhere(const std::wstring& serverPath) {
    return std::async(std::launch::async, [&] {
             skysync::testing::SyncTransferHarness other;
             const std::wstring folder = tree_.Path("other");
             fs::create_directories(win::WideToUtf8(folder));
             if (!other.Start(win::ProgramDir() + L"/..", account_.LoginText(), tree_.Path("other.db"), folder)) return false;
             EventPaths made;
             made.path = serverPath;
             made.attributes = 0x10;
             made.folder = true;
             const auto command = other.Run(catalogue::CreateDir(made));
             return command && command->errorType == kErrOk;
           })
        .get();
  }

  // skysync in a process of its own on this test's data folder and sync folder; each start
  // finds what the last one left. `retryFirstMs`: its first wait before it fetches failed
  // downloads again (0: the engine's own).
  pid_t StartSyncProcess(uint32_t retryFirstMs = 0) {
    return skysync::testing::StartSyncChild(tree_, "child.txt",
                                            {tree_.Path("prog/sync.ini"), tree_.Path("appdata"), account_.qid,
                                             account_.LoginText(), win::Utf8ToWide(box_.string()), "dev1", retryFirstMs});
  }
  std::string ChildLog() const { return skysync::testing::SyncChildLog(tree_, "appdata"); }
  // How often the child's log holds `text`.
  size_t ChildLogCount(const std::string& text) const {
    const std::string log = ChildLog();
    size_t count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
  }
  // The waits the child armed before its retry passes, in order, from `from` on in its log.
  std::vector<uint32_t> RetryWaits(size_t from = 0) const {
    static const std::regex wait("(compare|list) again in ([0-9]+) ms");
    const std::string log = ChildLog();
    std::vector<uint32_t> waits;
    for (std::sregex_iterator it(log.begin() + static_cast<std::ptrdiff_t>(std::min(from, log.size())), log.end(), wait),
         end;
         it != end; ++it)
      waits.push_back(static_cast<uint32_t>(std::stoul((*it)[2].str())));
    return waits;
  }
  // True when the child's log holds the end of a sync pass from `from` on.
  bool PassEndedSince(size_t from) const {
    return ChildLog().find("--------- sync finish", from) != std::string::npos;
  }
  // The first wait before a retry pass of the children of the held-folder cases.
  static constexpr uint32_t kHeldRetryFirstMs = 200;
  // The sync folder's "held" folder reaches the cloud from a first child, which is killed
  // then: the next child finds it in its journal.
  void SyncTheHeldFolderInAFirstProcess() {
    fs::create_directories(box_ / "held");
    pid_t child = StartSyncProcess(kHeldRetryFirstMs);
    testchild::Guard guard{child};
    ASSERT_TRUE(WaitFor([&] { return PassEndedSince(0) && OnService(L"\\held\\"); }, std::chrono::seconds(60)))
        << ChildLog();
    ASSERT_EQ(kill(child, SIGKILL), 0);
    ASSERT_EQ(testchild::Wait(child), 100 + SIGKILL);
    child = 0;
  }
  // Looks every 20 ms until `done` holds; false after the time.
  static bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
    return win::testing::WaitFor(done, {.limit = limit, .step = std::chrono::milliseconds(20)});
  }

  // The whole blocks of `bytes` that the part files of the download of the sync folder's
  // `name` hold at their places.
  size_t HeldBlocks(const std::string& name, const std::string& bytes) const {
    constexpr size_t kBlock = engine::kBlockSize;
    size_t held = 0;
    std::error_code ec;
    for (fs::directory_iterator it(box_ / ".Vexacache" / "files", ec), end; !ec && it != end; it.increment(ec)) {
      const std::string file = it->path().filename().string();
      if (!file.starts_with("_" + name + "_") || !file.ends_with(".tmp")) continue;
      std::ifstream in(it->path(), std::ios::binary);
      const std::string part((std::istreambuf_iterator<char>(in)), {});
      for (size_t at = 0; at + kBlock <= part.size() && at < bytes.size(); at += kBlock)
        if (part.compare(at, kBlock, bytes, at, kBlock) == 0) ++held;
    }
    return held;
  }
  // A fault that changes nothing counts the block requests from now on; the count so far.
  static constexpr int kWatchedBlocks = 100000;
  bool WatchBlockRequests() {
    return server_.ClearFaults() && server_.SetFault({.method = "Download.downloadBlock", .count = kWatchedBlocks});
  }
  int WatchedBlockRequests() { return server_.RequestsCounted("Download.downloadBlock", kWatchedBlocks); }
  // A file of `blocks` whole blocks, no two alike, put on the service by another client.
  std::string UploadBlocksElsewhere(const std::wstring& serverPath, size_t blocks, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(engine::kBlockSize * blocks, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    EXPECT_TRUE(UploadElsewhere(serverPath, bytes));
    return bytes;
  }

  cs::CloudServer server_;
  cs::AccountCookies account_;
  skysync::testing::TempTree tree_;
  Codes codes_;
  fs::path box_;
  CLocalStoreMgr engine_;
};

TEST_F(SyncCycle, LocalChangesReachTheServiceInOrder) {
  StartEngine();
  const int passes = codes_.Count(SYNCCB_PASS_DONE);
  EXPECT_GE(passes, 1);

  // New files, one in a folder the service does not have yet.
  Write("a.txt", "alpha");
  Write("d/b.txt", "beta");
  Write("one.txt", "1");
  Write("two.txt", "2");
  Write("three.txt", "3");
  ASSERT_TRUE(PumpWhile([&] { return ServiceTree().size() != 6; }, std::chrono::seconds(90))) << win::WideToUtf8(Log());
  ASSERT_TRUE(WaitIdle()) << win::WideToUtf8(Log());
  EXPECT_EQ(ServiceTree(), (std::vector<std::wstring>{L"\\a.txt", L"\\d\\", L"\\d\\b.txt", L"\\one.txt", L"\\three.txt",
                                                      L"\\two.txt"}))
      << win::WideToUtf8(Log());
  EXPECT_GT(codes_.Count(SYNCCB_PASS_DONE), passes);

  // Three deletes together, a rename and a move into another folder.
  fs::remove(box_ / "one.txt");
  fs::remove(box_ / "two.txt");
  fs::remove(box_ / "three.txt");
  fs::rename(box_ / "a.txt", box_ / "renamed.txt");
  fs::create_directories(box_ / "e");
  ASSERT_TRUE(WaitIdle()) << win::WideToUtf8(Log());
  fs::rename(box_ / "d" / "b.txt", box_ / "e" / "b.txt");
  ExpectServiceTree({L"\\d\\", L"\\e\\", L"\\e\\b.txt", L"\\renamed.txt"});
  std::wstring log = Log();
  EXPECT_NE(log.find(L"[req] rename \\a.txt -> \\renamed.txt"), std::wstring::npos);
  SyncFileRecord row;
  EXPECT_TRUE(engine_.Journal().GetEntry(L"\\e\\b.txt", row));
  EXPECT_FALSE(engine_.Journal().GetEntry(L"\\one.txt", row));

  // A move made of a delete and an add of the same file (same size and time) within half a
  // second is sent as one move. The copy is made outside the folder and moved in, so the
  // monitor sees exactly one removal and one addition; the engine runs once it holds both.
  const fs::path staged = fs::path(win::WideToUtf8(tree_.Path("staged.txt")));
  std::ofstream(staged, std::ios::binary) << "beta";
  fs::last_write_time(staged, fs::last_write_time(box_ / "e" / "b.txt"));
  fs::remove(box_ / "e" / "b.txt");
  fs::rename(staged, box_ / "d" / "b.txt");
  ASSERT_TRUE(WaitBuffered(2));
  ExpectServiceTree({L"\\d\\", L"\\d\\b.txt", L"\\e\\", L"\\renamed.txt"});
  log = Log();
  EXPECT_NE(log.find(L"[req] Move \\e\\b.txt -> \\d\\b.txt"), std::wstring::npos) << win::WideToUtf8(log);
}

TEST_F(SyncCycle, ChangesMadeWhileStoppedAreCarriedOverAtTheNextStart) {
  Write("keep.txt", "keep");
  Write("gone.txt", "gone");
  Write("edit.txt", "v1");
  StartEngine();
  ExpectServiceTree({L"\\edit.txt", L"\\gone.txt", L"\\keep.txt"});
  if (HasFatalFailure() || HasNonfatalFailure()) return;

  // Stopped and signed out as the interface does it; the monitor ends with the sign-out.
  engine_.SetStopEvent();
  engine_.ProcUserRequest(kRequestStopSync);
  engine_.ProcUserRequest(kRequestLogout);
  fs::remove(box_ / "gone.txt");
  Write("edit.txt", "version two");
  Write("new.txt", "new");
  StartEngine();
  ASSERT_TRUE(PumpWhile([&] { return ServiceTree().size() != 3; })) << win::WideToUtf8(Log());
  EXPECT_EQ(ServiceTree(), (std::vector<std::wstring>{L"\\edit.txt", L"\\keep.txt", L"\\new.txt"}))
      << win::WideToUtf8(Log());
  const std::wstring log = Log();
  EXPECT_NE(log.find(L"[CompareOffline] [Queue:"), std::wstring::npos);
  EXPECT_EQ(tree_.Read("box/edit.txt"), "version two");
}

TEST_F(SyncCycle, AFileAddedOnTheServiceComesDown) {
  StartEngine();
  ASSERT_TRUE(UploadElsewhere(L"\\from elsewhere.txt", "made on another computer"));
  ASSERT_TRUE(PumpWhile([&] { return !fs::exists(box_ / "from elsewhere.txt"); })) << win::WideToUtf8(Log());
  ASSERT_TRUE(WaitIdle()) << win::WideToUtf8(Log());
  EXPECT_EQ(tree_.Read("box/from elsewhere.txt"), "made on another computer");
  // The download is not sent back as a change of the sync folder.
  EXPECT_EQ(Log().find(L"[req] upload filesize=24, \\from elsewhere.txt"), std::wstring::npos);
}

TEST_F(SyncCycle, AnExcludedFolderStaysOutBothWaysAndKeepsItsFilesWhenIncludedAgain) {
  Write("x/seed.txt", "seed");
  Write("y/seed.txt", "seed");
  StartEngine();
  ASSERT_TRUE(PumpWhile([&] { return ServiceTree().size() != 4; })) << win::WideToUtf8(Log());
  Select({{u"\\x", 0}});
  EXPECT_EQ(engine_.NotSync().Dirs(), std::vector<std::wstring>{L"\\x"});

  // New on both sides, in the excluded folder and beside it.
  Write("x/local.txt", "local");
  Write("y/up.txt", "up");
  ASSERT_TRUE(UploadElsewhere(L"\\x\\remote.txt", "remote"));
  ASSERT_TRUE(UploadElsewhere(L"\\y\\marker.txt", "marker"));
  ASSERT_TRUE(PumpWhile([&] { return !fs::exists(box_ / "y" / "marker.txt") || !OnService(L"\\y\\up.txt"); }))
      << win::WideToUtf8(Log());
  ASSERT_TRUE(WaitIdle()) << win::WideToUtf8(Log());
  EXPECT_FALSE(fs::exists(box_ / "x" / "remote.txt"));
  EXPECT_FALSE(OnService(L"\\x\\local.txt"));
  EXPECT_TRUE(fs::exists(box_ / "x" / "seed.txt"));

  // Included again: both sides catch up and no local file is lost.
  Select({{u"\\x", 1}});
  ASSERT_TRUE(PumpWhile([&] { return !fs::exists(box_ / "x" / "remote.txt") || !OnService(L"\\x\\local.txt"); }))
      << win::WideToUtf8(Log());
  ASSERT_TRUE(WaitIdle()) << win::WideToUtf8(Log());
  EXPECT_EQ(tree_.Read("box/x/local.txt"), "local");
  EXPECT_EQ(tree_.Read("box/x/seed.txt"), "seed");
  EXPECT_EQ(tree_.Read("box/x/remote.txt"), "remote");
  EXPECT_TRUE(engine_.NotSync().Empty());
}

TEST_F(SyncCycle, TheFolderBrowserShowsEachChildsState) {
  Write("p/q/f.txt", "f");
  Write("p/r/f.txt", "f");
  Write("s/f.txt", "f");
  StartEngine();
  ASSERT_TRUE(PumpWhile([&] { return ServiceTree().size() != 7; })) << win::WideToUtf8(Log());
  // An excluded folder the service does not list (any more) is shown all the same.
  Select({{u"\\p\\q", 0}, {u"\\p\\gone", 0}});

  auto [folder, states] = Browse(L"/");
  EXPECT_EQ(folder, L"\\");
  EXPECT_EQ(states, (std::map<std::wstring, int32_t>{{L"\\p", 2}, {L"\\s", 1}}));
  std::tie(folder, states) = Browse(L"\\p");
  EXPECT_EQ(folder, L"\\p");
  EXPECT_EQ(states, (std::map<std::wstring, int32_t>{{L"\\p\\gone", 0}, {L"\\p\\q", 0}, {L"\\p\\r", 1}}));

  // A listing the service refuses is still answered: no entries, and an error the service
  // gave as its own answer (error type 10) leaves the error fields at 0.
  cs::FaultSpec fault;
  fault.method = "File.getNodeList";
  fault.errnoValue = 3001;
  ASSERT_TRUE(server_.SetFault(fault));
  std::tie(folder, states) = Browse(L"p");
  EXPECT_EQ(folder, L"\\p");
  EXPECT_TRUE(states.empty());
  NodeListReply reply{};
  ASSERT_TRUE(codes_.Last(SYNCCB_NODE_LIST, reply));
  EXPECT_EQ(reply.count, 0);
  EXPECT_EQ(reply.entries, nullptr);
  EXPECT_EQ(reply.errorType, 0);
  EXPECT_EQ(reply.errorNo, 0);
}

TEST_F(SyncCycle, AFileChangedOnBothSidesWhileStoppedKeepsTheLocalVersionAsABackup) {
  Write("edit.txt", "v1");
  StartEngine();
  ASSERT_EQ(ServiceTree(), std::vector<std::wstring>{L"\\edit.txt"}) << win::WideToUtf8(Log());
  engine_.SetStopEvent();
  engine_.ProcUserRequest(kRequestStopSync);
  engine_.ProcUserRequest(kRequestLogout);
  Write("edit.txt", "local edit");
  ASSERT_TRUE(UploadElsewhere(L"\\edit.txt", "cloud edit!"));

  StartEngine();
  ASSERT_TRUE(PumpWhile([&] { return ServiceTree().size() != 2; })) << win::WideToUtf8(Log());
  ASSERT_TRUE(WaitIdle()) << win::WideToUtf8(Log());
  // The service's version takes the name; the local one is kept beside it and uploaded.
  EXPECT_EQ(tree_.Read("box/edit.txt"), "cloud edit!");
  std::vector<fs::path> backups;
  for (const auto& entry : fs::directory_iterator(box_))
    if (entry.path().filename() != "edit.txt" && entry.path().filename() != ".Vexacache") backups.push_back(entry.path());
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(backups[0].filename().string().rfind("edit", 0), 0u);
  EXPECT_EQ(tree_.Read("box/" + backups[0].filename().string()), "local edit");
  EXPECT_TRUE(OnService(L"\\" + win::Utf8ToWide(backups[0].filename().string())));
  EXPECT_NE(Log().find(L"conflict\r\n"), std::wstring::npos);
}

// Another client's version reaches the service while this engine's upload of its own edit
// of the same version waits for the service's answer to its add: the service refuses the
// add, and both versions stay, the other one under the name and the local edit beside it,
// on the disk and on the service. Twice, the second from the version the first left.
TEST_F(SyncCycle, AnEditWhoseCloudVersionMovedOnDuringItsUploadIsKeptBesideTheOtherVersion) {
  Write("edit.txt", "the version both clients had");
  StartEngine();
  ASSERT_EQ(ServiceTree(), std::vector<std::wstring>{L"\\edit.txt"}) << win::WideToUtf8(Log());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string mine = "round " + std::to_string(round) + ": the local edit";
    const std::string theirs = "round " + std::to_string(round) + ": the other client's edit, longer";
    // The service holds this engine's add; the other client's version comes meanwhile.
    ASSERT_TRUE(server_.SetFault({.method = "Sync.addFile", .count = 1, .delayMs = 4000}));
    const std::wstring before = Log();
    Write("edit.txt", mine);
    ASSERT_TRUE(PumpWhile([&] { return Log().find(L"\\edit.txt, add\r\n", before.size()) == std::wstring::npos; }))
        << win::WideToUtf8(Log());
    ASSERT_TRUE(UploadElsewhere(L"\\edit.txt", theirs));
    // Both versions on the service and on the disk, the other one under the name.
    auto both = [&] {
      if (tree_.Read("box/edit.txt") != theirs) return false;
      for (const auto& entry : fs::directory_iterator(box_))
        if (entry.path().filename().string().starts_with("edit(冲突时的文件备份") &&
            tree_.Read("box/" + entry.path().filename().string()) == mine)
          return OnService(L"\\" + win::Utf8ToWide(entry.path().filename().string()));
      return false;
    };
    ASSERT_TRUE(PumpWhile([&] { return !both(); }, std::chrono::seconds(90))) << win::WideToUtf8(Log());
    ASSERT_TRUE(WaitIdle()) << win::WideToUtf8(Log());
    EXPECT_TRUE(both()) << win::WideToUtf8(Log());
    ASSERT_TRUE(server_.ClearFaults());
  }
}

TEST_F(SyncCycle, TheFirstDeleteIsToldOnceAndAFileOverTheLimitIsNamedWithItsSize) {
  Write("a.txt", "a");
  Write("b.txt", "b");
  StartEngine();
  ASSERT_EQ(ServiceTree().size(), 2u) << win::WideToUtf8(Log());
  ASSERT_EQ(Settings().firstDeleteTips.load(), 0);
  fs::remove(box_ / "a.txt");
  ASSERT_TRUE(WaitIdle()) << win::WideToUtf8(Log());
  fs::remove(box_ / "b.txt");
  ASSERT_TRUE(WaitIdle()) << win::WideToUtf8(Log());
  EXPECT_TRUE(ServiceTree().empty());
  EXPECT_EQ(codes_.Count(SYNCCB_FIRST_DELETE), 1);
  FileNoticeRecord notice{};
  ASSERT_TRUE(codes_.Last(SYNCCB_FIRST_DELETE, notice));
  EXPECT_EQ(TextOf(notice.name), L"a.txt");
  EXPECT_EQ(Settings().firstDeleteTips.load(), 1);

  // One byte over the account's limit (a sparse file: nothing is written or read).
  const int64_t limit = engine_.MaxFileSize();
  ASSERT_GT(limit, 0);
  Write("huge.bin", "");
  fs::resize_file(box_ / "huge.bin", static_cast<uintmax_t>(limit) + 1);
  ASSERT_TRUE(PumpWhile([&] { return codes_.Count(SYNCCB_BIG_FILE) == 0; })) << win::WideToUtf8(Log());
  ASSERT_TRUE(WaitIdle()) << win::WideToUtf8(Log());
  BigFileRecord big{};
  ASSERT_TRUE(codes_.Last(SYNCCB_BIG_FILE, big));
  EXPECT_EQ(TextOf(big.path), win::Utf8ToWide((box_ / "huge.bin").string()));
  EXPECT_EQ(big.size, limit + 1);
  EXPECT_EQ(big.maxFileSize, limit);
  EXPECT_TRUE(ServiceTree().empty());
}

// Names past ASCII (Chinese, emoji and both mixed, in folders and files) through skysync
// running in a process of its own, as the client starts it: made, renamed and deleted here,
// a folder deleted in the cloud while the process is down, and each start of the process
// again. The process lives through all of it and the service ends with the same names.
TEST_F(SyncCycle, NamesPastAsciiLiveThroughCreateRenameDeleteAndEachRestartOfTheProcess) {
  Write("子 dir/three.txt", "three");
  Write("子 dir/😀 smile.txt", "smile");
  Write("mixed 名字 🎉.txt", "mixed");
  Write("emoji 📁/inner 文件.txt", "inner");
  pid_t child = 0;
  testchild::Guard guard{child};
  auto start = [&] { child = StartSyncProcess(); };
  int ended = -1;  // the wait status of a process that ended by itself
  auto alive = [&] {
    int status = 0;
    if (child > 0 && waitpid(child, &status, WNOHANG) == child) {
      ended = status;
      child = 0;
    }
    return child > 0;
  };
  auto childLogText = [&] {
    return "process " + (ended == -1 ? std::string("alive") : "ended with status " + std::to_string(ended)) + "\n" +
           ChildLog();
  };
  // Until the service holds `expected` with the process alive; false when it ended or the time is up.
  auto serviceHolds = [&](const std::vector<std::wstring>& expected) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < until) {
      if (!alive()) return false;
      if (ServiceTree() == expected) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return false;
  };
  const std::vector<std::wstring> first{L"\\emoji 📁\\", L"\\emoji 📁\\inner 文件.txt", L"\\mixed 名字 🎉.txt",
                                        L"\\子 dir\\", L"\\子 dir\\three.txt", L"\\子 dir\\😀 smile.txt"};
  start();
  ASSERT_TRUE(serviceHolds(first)) << childLogText();

  // Renamed and deleted while it runs.
  fs::rename(box_ / "mixed 名字 🎉.txt", box_ / "改名 ✨.txt");
  fs::rename(box_ / "emoji 📁", box_ / "表情 📂");
  fs::remove(box_ / "子 dir" / "😀 smile.txt");
  const std::vector<std::wstring> second{L"\\子 dir\\", L"\\子 dir\\three.txt", L"\\改名 ✨.txt", L"\\表情 📂\\",
                                         L"\\表情 📂\\inner 文件.txt"};
  ASSERT_TRUE(serviceHolds(second)) << childLogText();

  // Killed; the folder with its file is deleted in the cloud meanwhile. The next start erases
  // the file and the folder here (the folder's journal row ended every start before).
  ASSERT_EQ(kill(child, SIGKILL), 0);
  ASSERT_EQ(testchild::Wait(child), 100 + SIGKILL);
  cs::ApiClient other(server_);
  ASSERT_TRUE(other.Login(account_));
  ASSERT_EQ(other.Call("File.delete", {{"fname", "/子 dir"}}).Errno(), "0");
  start();
  const std::vector<std::wstring> third{L"\\改名 ✨.txt", L"\\表情 📂\\", L"\\表情 📂\\inner 文件.txt"};
  ASSERT_TRUE(serviceHolds(third)) << childLogText();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (fs::exists(box_ / "子 dir") && alive() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(fs::exists(box_ / "子 dir")) << childLogText();

  // Once more: a start with the journal as the last run left it, and a new name made then.
  ASSERT_EQ(kill(child, SIGKILL), 0);
  ASSERT_EQ(testchild::Wait(child), 100 + SIGKILL);
  Write("表情 📂/新 🆕.txt", "new");
  start();
  ASSERT_TRUE(serviceHolds({L"\\改名 ✨.txt", L"\\表情 📂\\", L"\\表情 📂\\inner 文件.txt", L"\\表情 📂\\新 🆕.txt"}))
      << childLogText();
  EXPECT_EQ(tree_.Read("box/表情 📂/inner 文件.txt"), "inner");
  EXPECT_TRUE(alive()) << childLogText();
  // The log names the files as they are: no name lost a character on its way.
  const std::string log = ChildLog();
  EXPECT_NE(log.find("\\表情 📂\\新 🆕.txt"), std::string::npos) << log;
  EXPECT_EQ(log.find("\xEF\xBF\xBD"), std::string::npos) << "a character that could not be converted\n" << log;
}

// A download of the sync cycle whose process is killed once some of its blocks stand in its
// part file goes on from them when the process starts again, though the new process ends a
// sync pass before it asks for the file again: the service is asked only for the blocks the
// part file lacks.
TEST_F(SyncCycle, ADownloadKilledWithItsProcessGoesOnFromItsPartFileInTheNextProcess) {
  constexpr size_t kBlocks = 12;
  const std::string bytes = UploadBlocksElsewhere(L"\\big.bin", kBlocks, 41);
  auto heldBlocks = [&] { return HeldBlocks("big.bin", bytes); };

  // Each block is answered a second late, so the process is killed part way.
  ASSERT_TRUE(server_.SetFault({.method = "Download.downloadBlock", .count = 1000, .delayMs = 1000}));
  pid_t child = StartSyncProcess();
  testchild::Guard guard{child};
  WaitFor([&] { return heldBlocks() > 0; }, std::chrono::seconds(90));
  ASSERT_EQ(kill(child, SIGKILL), 0);
  ASSERT_EQ(testchild::Wait(child), 100 + SIGKILL);
  child = 0;
  const size_t held = heldBlocks();
  ASSERT_GE(held, 1u) << ChildLog();
  ASSERT_LT(held, kBlocks) << "the killed process had the whole file";
  ASSERT_FALSE(fs::exists(box_ / "big.bin"));

  ASSERT_TRUE(WatchBlockRequests());
  const std::string before = ChildLog();
  child = StartSyncProcess();
  auto whole = [&] { return fs::exists(box_ / "big.bin") && tree_.Read("box/big.bin") == bytes; };
  ASSERT_TRUE(WaitFor(whole, std::chrono::seconds(90))) << ChildLog().substr(before.size());
  EXPECT_EQ(static_cast<size_t>(WatchedBlockRequests()), kBlocks - held)
      << held << " blocks were held\n" << ChildLog().substr(before.size());
  EXPECT_EQ(heldBlocks(), 0u) << "the part file stayed";
}

// A download that fails part way (the service drops the connection of its block requests
// until the library gives up) ends a sync pass with the file missing. The same process fetches
// it again, though nothing changes in the cloud, and goes on from the blocks its part file
// holds: the service is asked only for the others.
TEST_F(SyncCycle, ADownloadThatFailedIsFetchedAgainWithoutACloudChangeAndGoesOnFromItsPartFile) {
  constexpr size_t kBlocks = 12;
  const std::string bytes = UploadBlocksElsewhere(L"\\flaky.bin", kBlocks, 43);
  auto heldBlocks = [&] { return HeldBlocks("flaky.bin", bytes); };
  auto passesEnded = [&] { return ChildLogCount("--------- sync finish ----------"); };

  ASSERT_TRUE(server_.SetFault({.method = "Download.downloadBlock", .count = 1000, .delayMs = 1000}));
  // The retry pass waits two seconds: time enough to change the faults before it asks again.
  pid_t child = StartSyncProcess(2000);
  testchild::Guard guard{child};
  ASSERT_TRUE(WaitFor([&] { return heldBlocks() > 0; }, std::chrono::seconds(90))) << ChildLog();
  // From here every block request loses its connection (the ones under way still arrive).
  const size_t ended = passesEnded();
  ASSERT_TRUE(server_.ClearFaults());
  ASSERT_TRUE(server_.SetFault({.method = "Download.downloadBlock", .count = 1000000, .drop = true}));
  ASSERT_TRUE(WaitFor([&] { return passesEnded() > ended; }, std::chrono::seconds(90))) << ChildLog();
  ASSERT_FALSE(fs::exists(box_ / "flaky.bin"));
  const size_t held = heldBlocks();
  EXPECT_GE(held, 1u) << "the end of the pass took the failed download's part file\n" << ChildLog();
  ASSERT_LT(held, kBlocks);

  // The service answers again; the cloud does not change.
  const std::string before = ChildLog();
  ASSERT_TRUE(WatchBlockRequests());
  auto whole = [&] { return fs::exists(box_ / "flaky.bin") && tree_.Read("box/flaky.bin") == bytes; };
  ASSERT_TRUE(WaitFor(whole, std::chrono::seconds(60))) << ChildLog().substr(before.size());
  EXPECT_EQ(static_cast<size_t>(WatchedBlockRequests()), kBlocks - held)
      << held << " blocks were held\n" << ChildLog().substr(before.size());
  EXPECT_EQ(RetryWaits(), std::vector<uint32_t>{2000}) << ChildLog();
}

// A download that ends on a reply that cannot be read, on a block whose digest is wrong or on
// a disk that takes no more is fetched again though nothing changes in the cloud: the first
// two after the first wait, the disk's after the longest. Each case starts after a pass that
// brought everything, so that the waits start over.
TEST_F(SyncCycle, ADownloadEndedByADamagedReplyABrokenBlockOrTheDiskIsFetchedAgain) {
  constexpr uint32_t kFirst = 200;
  pid_t child = StartSyncProcess(kFirst);
  testchild::Guard guard{child};
  ASSERT_TRUE(WaitFor([&] { return ChildLogCount("--------- sync finish ----------") > 0; }, std::chrono::seconds(60)))
      << ChildLog();
  struct Case {
    const char* name;
    cs::FaultSpec fault;  // none: the disk takes no more than a block and a half
    uint32_t wait;
  };
  const Case cases[] = {
      {"a reply without a body", {.method = "Download.getMetaInfo", .count = 1, .httpStatus = 200}, kFirst},
      {"a block cut short", {.method = "Download.downloadBlock", .count = 1, .truncate = true}, kFirst},
      {"a full disk", {}, kFirst * CLocalStoreMgr::kRetryCeilingTimes},
  };
  unsigned seed = 51;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "case" + std::to_string(seed) + ".bin";
    const size_t from = ChildLog().size();
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    if (c.fault.method.empty()) {
      struct rlimit small = saved;
      small.rlim_cur = engine::kBlockSize + engine::kBlockSize / 2;
      ASSERT_EQ(prlimit(child, RLIMIT_FSIZE, &small, nullptr), 0);
    } else {
      ASSERT_TRUE(server_.SetFault(c.fault));
    }
    const std::string bytes = UploadBlocksElsewhere(L"\\" + win::Utf8ToWide(name), 3, seed++);
    const bool failed = WaitFor([&] { return !RetryWaits(from).empty(); }, std::chrono::seconds(60));
    if (c.fault.method.empty()) {
      ASSERT_EQ(prlimit(child, RLIMIT_FSIZE, &saved, nullptr), 0);
    }
    ASSERT_TRUE(failed) << ChildLog().substr(from);
    EXPECT_EQ(RetryWaits(from).front(), c.wait) << ChildLog().substr(from);
    auto whole = [&] { return fs::exists(box_ / name) && tree_.Read("box/" + name) == bytes; };
    ASSERT_TRUE(WaitFor(whole, std::chrono::seconds(60))) << ChildLog().substr(from);
    ASSERT_TRUE(WaitFor([&] { return ChildLog().find("--------- sync finish", from + 1) != std::string::npos &&
                                     RetryWaits(from).size() == 1; },
                        std::chrono::seconds(30)))
        << ChildLog().substr(from);
    ASSERT_TRUE(server_.ClearFaults());
  }
}

// A broken block is shown with its own text while its file waits for the retry pass, which
// goes on without a cloud change; the text goes once the retry brought the file.
TEST_F(SyncCycle, TheErrorOfADownloadFetchedAgainIsShownUntilTheRetryBringsItsFile) {
  engine_.SetDownloadRetryDelay(1000);
  StartEngine();
  ASSERT_TRUE(server_.SetFault({.method = "Download.downloadBlock", .count = 1, .truncate = true}));
  const std::string bytes = UploadBlocksElsewhere(L"\\broken.bin", 2, 71);
  ASSERT_TRUE(PumpWhile([&] { return engine_.CriticalError().type == 0; })) << win::WideToUtf8(Log());
  EXPECT_EQ(engine_.CriticalError().type, kErrServerData);
  EXPECT_EQ(engine_.CriticalError().text, L"下载数据不完整，请检查您的杀毒软件是否拦截");
  SyncStatusRecord status{};
  ASSERT_TRUE(codes_.Last(SYNCCB_STATUS, status));
  EXPECT_EQ(status.publicState, 7);

  ASSERT_TRUE(PumpWhile([&] { return !fs::exists(box_ / "broken.bin"); })) << win::WideToUtf8(Log());
  ASSERT_TRUE(WaitIdle()) << win::WideToUtf8(Log());
  EXPECT_EQ(tree_.Read("box/broken.bin"), bytes);
  EXPECT_EQ(engine_.CriticalError().type, 0);
  ASSERT_TRUE(codes_.Last(SYNCCB_STATUS, status));
  EXPECT_NE(status.publicState, 7);
  EXPECT_EQ(status.errorCode, 0);
  EXPECT_EQ(codes_.Count(SYNCCB_NOTICE), 1) << "the error pops up once";
}

// While the service stays away (its downloads fail, and a listing too), each retry
// pass waits twice as long as the one before, up to twenty times the first wait; once a pass
// brings everything, the next failure waits the first time again.
TEST_F(SyncCycle, RetryPassesBackOffWhileTheServiceStaysAwayAndStartOverAfterAPassThatSucceeds) {
  constexpr uint32_t kFirst = 100, kCeiling = kFirst * CLocalStoreMgr::kRetryCeilingTimes;
  constexpr int kAway = 1000000;
  ASSERT_TRUE(server_.SetFault({.method = "Download.downloadBlock", .count = kAway, .drop = true}));
  const std::string bytes = UploadBlocksElsewhere(L"\\away.bin", 2, 61);
  pid_t child = StartSyncProcess(kFirst);
  testchild::Guard guard{child};
  ASSERT_TRUE(WaitFor([&] { return !RetryWaits().empty(); }, std::chrono::seconds(60))) << ChildLog();
  // A listing fails on the way as well: it is asked for again after the next, longer wait.
  // (Once is enough: each failed listing costs the library's own tries, some seconds.)
  ASSERT_TRUE(server_.SetFault({.method = "Incr.getIncrGlobal", .count = kAway, .httpStatus = 503}));
  ASSERT_TRUE(WaitFor([&] { return ChildLogCount("[CompareCloud] list again in") > 0; }, std::chrono::seconds(60)))
      << ChildLog();
  ASSERT_TRUE(server_.ClearFaults());
  ASSERT_TRUE(server_.SetFault({.method = "Download.downloadBlock", .count = kAway, .drop = true}));
  auto ceilingTwice = [&] {
    const std::vector<uint32_t> waits = RetryWaits();
    return std::count(waits.begin(), waits.end(), kCeiling) >= 2;
  };
  ASSERT_TRUE(WaitFor(ceilingTwice, std::chrono::seconds(60))) << ChildLog();
  const std::vector<uint32_t> waits = RetryWaits();
  for (size_t i = 0; i < waits.size(); ++i)
    EXPECT_EQ(waits[i], std::min<uint32_t>(kFirst << std::min<size_t>(i, 20), kCeiling)) << "wait " << i;
  ASSERT_FALSE(fs::exists(box_ / "away.bin"));

  // The service is back: the file comes down, and the next failure waits the first time.
  ASSERT_TRUE(server_.ClearFaults());
  auto whole = [&](const std::string& name, const std::string& content) {
    return [&, name] { return fs::exists(box_ / name) && tree_.Read("box/" + name) == content; };
  };
  ASSERT_TRUE(WaitFor(whole("away.bin", bytes), std::chrono::seconds(60))) << ChildLog();
  ASSERT_TRUE(WaitFor([&] { return ChildLog().rfind("--------- sync finish") > ChildLog().rfind("again in"); },
                      std::chrono::seconds(30)))
      << ChildLog();
  const size_t from = ChildLog().size();
  ASSERT_TRUE(server_.SetFault({.method = "Download.downloadBlock", .count = kAway, .drop = true}));
  const std::string again = UploadBlocksElsewhere(L"\\again.bin", 1, 62);
  ASSERT_TRUE(WaitFor([&] { return !RetryWaits(from).empty(); }, std::chrono::seconds(60))) << ChildLog().substr(from);
  ASSERT_TRUE(server_.ClearFaults());
  EXPECT_EQ(RetryWaits(from).front(), kFirst) << ChildLog().substr(from);
  ASSERT_TRUE(WaitFor(whole("again.bin", again), std::chrono::seconds(60))) << ChildLog().substr(from);
}

// Local files that the journal does not know stand where cloud files come down, one of them
// empty in the cloud (made without a download); each is kept beside its place under its
// backup name. While their folder takes no change the moves fail: the local files stay as
// they are, the error does not hold the pass, other files still come down, and the retry
// pass moves them once the folder is let go.
TEST_F(SyncCycle, ALocalFileThatCannotBeMovedAsideWaitsForTheRetryPassWithoutHoldingThePass) {
  constexpr uint32_t kFirst = kHeldRetryFirstMs;
  ASSERT_NO_FATAL_FAILURE(SyncTheHeldFolderInAFirstProcess());
  pid_t child = 0;
  testchild::Guard guard{child};

  const std::string cloud = UploadBlocksElsewhere(L"\\held\\a.bin", 1, 81);
  ASSERT_TRUE(UploadElsewhere(L"\\held\\e.txt", ""));
  Write("held/a.bin", "mine a");
  Write("held/e.txt", "mine e");
  HeldFolder held(box_ / "held");
  if (!held.held()) GTEST_SKIP() << "this file system cannot keep a folder from changes";
  const size_t from = ChildLog().size();
  child = StartSyncProcess(kFirst);
  ASSERT_TRUE(WaitFor([&] { return PassEndedSince(from); }, std::chrono::seconds(60))) << ChildLog().substr(from);
  const std::string log = ChildLog().substr(from);
  EXPECT_NE(log.find("[Conflict] rename failed"), log.rfind("[Conflict] rename failed")) << "both moves were tried\n" << log;
  // The retry pass is armed at the engine's first step after the pass ended.
  ASSERT_TRUE(WaitFor([&] { return !RetryWaits(from).empty(); }, std::chrono::seconds(30))) << ChildLog().substr(from);
  EXPECT_EQ(RetryWaits(from).front(), kFirst * CLocalStoreMgr::kRetryCeilingTimes) << log;
  EXPECT_EQ(tree_.Read("box/held/a.bin"), "mine a");
  EXPECT_EQ(tree_.Read("box/held/e.txt"), "mine e");

  const std::string other = UploadBlocksElsewhere(L"\\free.bin", 1, 82);
  ASSERT_TRUE(WaitFor([&] { return fs::exists(box_ / "free.bin") && tree_.Read("box/free.bin") == other; },
                      std::chrono::seconds(60)))
      << ChildLog().substr(from);
  EXPECT_EQ(tree_.Read("box/held/e.txt"), "mine e");

  held.Release();
  auto backupOf = [&](const std::string& base) {
    std::error_code ec;
    for (fs::directory_iterator it(box_ / "held", ec), end; !ec && it != end; it.increment(ec))
      if (it->path().filename().string().starts_with(base + "("))
        return tree_.Read("box/held/" + it->path().filename().string());
    return std::string("(none)");
  };
  auto settled = [&] {
    std::error_code ec;
    return tree_.Read("box/held/a.bin") == cloud && fs::file_size(box_ / "held/e.txt", ec) == 0 && !ec &&
           backupOf("a") == "mine a" && backupOf("e") == "mine e";
  };
  ASSERT_TRUE(WaitFor(settled, std::chrono::seconds(60))) << ChildLog().substr(from);
}

// A cloud folder that cannot be made on the disk (its local parent takes no change) is shown
// without holding the pass: other cloud files still come down, the retry pass comes after the
// wait of a disk error, though nothing else failed, and makes the folder once its parent is
// let go.
TEST_F(SyncCycle, ACloudFolderThatCannotBeMadeWaitsForTheRetryPassWithoutHoldingThePass) {
  constexpr uint32_t kFirst = kHeldRetryFirstMs;
  ASSERT_NO_FATAL_FAILURE(SyncTheHeldFolderInAFirstProcess());
  pid_t child = 0;
  testchild::Guard guard{child};

  ASSERT_TRUE(MakeFolderElsewhere(L"\\held\\inner"));
  HeldFolder held(box_ / "held");
  if (!held.held()) GTEST_SKIP() << "this file system cannot keep a folder from changes";
  const size_t from = ChildLog().size();
  child = StartSyncProcess(kFirst);
  ASSERT_TRUE(WaitFor([&] { return PassEndedSince(from); }, std::chrono::seconds(60)))
      << "the folder not made held the pass\n" << ChildLog().substr(from);
  const std::string log = ChildLog().substr(from);
  EXPECT_NE(log.find("fail to create dir"), std::string::npos) << log;
  // The retry pass is armed at the engine's first step after the pass ended.
  ASSERT_TRUE(WaitFor([&] { return !RetryWaits(from).empty(); }, std::chrono::seconds(30))) << ChildLog().substr(from);
  EXPECT_EQ(RetryWaits(from).front(), kFirst * CLocalStoreMgr::kRetryCeilingTimes) << log;

  const std::string other = UploadBlocksElsewhere(L"\\free.bin", 1, 91);
  ASSERT_TRUE(WaitFor([&] { return fs::exists(box_ / "free.bin") && tree_.Read("box/free.bin") == other; },
                      std::chrono::seconds(60)))
      << ChildLog().substr(from);
  EXPECT_FALSE(fs::exists(box_ / "held/inner"));

  held.Release();
  ASSERT_TRUE(WaitFor([&] { return fs::is_directory(box_ / "held/inner"); }, std::chrono::seconds(60)))
      << ChildLog().substr(from);
}

// The process of the test above: skysync made as the library makes it (interface object,
// engine thread), signed in and syncing the folder until it is killed.
TEST(SyncCycleChild, SyncsUntilKilled) {
  const char* briefFile = std::getenv("SKYSYNC_SYNC_CHILD");
  if (briefFile == nullptr) GTEST_SKIP() << "runs only as the child of a sync cycle test";
  skysync::testing::SyncChildBrief brief;
  ASSERT_TRUE(skysync::testing::ReadSyncChildBrief(briefFile, brief));
  CSync sync(L"2", {brief.settings, brief.dataFolder, win::ProgramDir() + L"/.."});
  Settings().version = "1.0";
  Settings().deviceId = brief.deviceId;
  Settings().deviceName = L"pc";
  sync.SetUser(win::Utf8ToWide(brief.user).c_str(), 0);
  sync.SetPwd(win::Utf8ToWide(brief.loginText).c_str());
  // A write past a file-size limit (a disk that takes no more) fails instead of ending us.
  signal(SIGXFSZ, SIG_IGN);
  CLocalStoreMgr engine;
  if (brief.retryFirstMs != 0) engine.SetDownloadRetryDelay(brief.retryFirstMs);
  engine.Start();
  ASSERT_EQ(sync.UserRequest(kRequestLogin), 1);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (engine.State() != kStateLoginOk && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(engine.State(), kStateLoginOk);
  sync.SetSyncPath(brief.syncFolder.c_str());
  ASSERT_EQ(sync.UserRequest(kRequestStartSync), 1);
  for (;;) pause();
}

}  // namespace
