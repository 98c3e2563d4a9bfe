// A running engine has its small files read and hashed by its file preparer, not by its own
// thread: the uploads store the files as they are, the engine's thread goes on meanwhile, and
// a result that comes after its task ended, paused or went is dropped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "../engine/tests/test_support.h"
#include "cloud_server_fixture.h"
#include "engine/hash.h"
#include "parts/transfer_parts.h"
#include "stand_in_engine.h"
#include "win/sync.h"
#include "win/testing/wait.h"
#include "win/text.h"

using namespace skyapi;
namespace cs = cloudservice::testing;
namespace fs = std::filesystem;
using skyapi::testing::LogCapture;

namespace {

// The uploads' ends as the engine books them.
class RecordingParts : public TransferParts {
 public:
  using TransferParts::TransferParts;
  void OnTransferFinished(CSyncFile* task, int type, int code, const std::wstring& text) override {
    if (!task->IsDownload()) {
      std::lock_guard<std::mutex> hold(lock_);
      stored_[task->GetItem().serverPath] = type == kErrOk ? task->GetItem().hash : L"error";
    }
    TransferParts::OnTransferFinished(task, type, code, text);
  }
  void UploadEnded(const CloudNode& item, const std::wstring& source) override {
    std::lock_guard<std::mutex> hold(lock_);
    dirty_.insert(item.serverPath);
    TransferParts::UploadEnded(item, source);
  }
  // The content hash of a stored upload, "error" for one that ended with an error, "" for
  // none that ended.
  std::wstring Stored(const std::wstring& serverPath) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = stored_.find(serverPath);
    return it == stored_.end() ? std::wstring() : it->second;
  }
  bool EndedDirty(const std::wstring& serverPath) {
    std::lock_guard<std::mutex> hold(lock_);
    return dirty_.count(serverPath) != 0;
  }

 private:
  std::mutex lock_;
  std::map<std::wstring, std::wstring> stored_;
  std::set<std::wstring> dirty_;
};

// Holds the preparer's threads before each file until the test opens it (or the preparer
// stops: the stop waits for them).
class PrepGate {
 public:
  explicit PrepGate(FilePreparer& pool) : pool_(pool), state_(std::make_shared<State>()) {
    pool_.SetGate([state = state_](const PreparedFile& job) {
      std::unique_lock<std::mutex> hold(state->lock);
      state->threads.insert(GetCurrentThreadId());
      state->paths.push_back(job.serverPath);
      state->changed.notify_all();
      state->changed.wait(hold, [&] { return state->open; });
    });
    pool_.SetStopHook([state = state_] { state->Open(); });
  }
  ~PrepGate() {
    pool_.SetGate(nullptr);
    pool_.SetStopHook(nullptr);
    state_->Open();
  }
  void Open() { state_->Open(); }
  bool WaitEntered(size_t count) {
    std::unique_lock<std::mutex> hold(state_->lock);
    return state_->changed.wait_for(hold, std::chrono::seconds(60), [&] { return state_->paths.size() >= count; });
  }
  std::set<DWORD> Threads() {
    std::lock_guard<std::mutex> hold(state_->lock);
    return state_->threads;
  }
  std::vector<std::wstring> Paths() {
    std::lock_guard<std::mutex> hold(state_->lock);
    return state_->paths;
  }

 private:
  struct State {
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
    std::set<DWORD> threads;
    std::vector<std::wstring> paths;
    void Open() {
      std::lock_guard<std::mutex> hold(lock);
      open = true;
      changed.notify_all();
    }
  };
  FilePreparer& pool_;
  std::shared_ptr<State> state_;
};

std::string RandomBytes(size_t n, uint32_t seed) {
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
  return bytes;
}

// The content hash: SHA-1 over the blocks' hex digests, joined.
std::wstring ContentHash(const std::string& content) {
  std::string digests;
  for (size_t at = 0; at < content.size(); at += engine::kBlockSize) {
    const size_t length = std::min<size_t>(engine::kBlockSize, content.size() - at);
    digests += win::WideToUtf8(engine::HashBuffer(content.data() + at, length, engine::kHashSha1));
  }
  return engine::HashBuffer(digests.data(), digests.size(), engine::kHashSha1);
}

struct Session {
  Session(const std::string& qid, const std::string& name)
      : dir(fs::path(::testing::TempDir()) / (name + "-" + std::to_string(getpid()))),
        account(server.CreateAccount(qid, "pw")) {
    fs::remove_all(dir);
    standIn = std::make_unique<skyapi::testing::StandInEngineOf<RecordingParts>>(server, account, dir, "dev-" + name);
    standIn->parts.SetCompareHandler([this](NodeMap&) { ++compares; });
  }
  // The worker stops before the parts and the engine go, also after a failed ASSERT.
  ~Session() {
    standIn->engine.Stop();
    standIn.reset();
    fs::remove_all(dir);
  }
  bool SignIn() {
    return server.running() && standIn->StartAndSignIn() &&
           win::testing::WaitFor([&] { return compares.load() >= 1; });
  }
  fs::path Write(const std::string& name, const std::string& content) {
    const fs::path file = dir / name;
    std::ofstream(file, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
    return file;
  }
  void Queue(const fs::path& file, const std::wstring& serverPath, uint64_t size = 0) {
    CloudNode item;
    item.serverPath = serverPath;
    item.size = size;
    item.mtime = item.ctime = 1700000000;
    standIn->parts.QueueUpload(file.wstring(), item);
  }
  CLocalStoreMgr& Engine() { return standIn->engine; }
  RecordingParts& Parts() { return standIn->parts; }

  cs::CloudServer server;
  fs::path dir;
  cs::AccountCookies account;
  std::atomic<int> compares{0};
  std::unique_ptr<skyapi::testing::StandInEngineOf<RecordingParts>> standIn;
};

TEST(FilePrepAgainstStandIn, SmallFilesArePreparedOffTheEngineThreadAndStoredAsTheyAre) {
  LogCapture log;
  Session s("52001", "prep-store");
  ASSERT_TRUE(s.SignIn());
  const uint64_t heldBefore = CSyncUploadFile::HeldBytes();
  std::string text;
  for (int i = 0; text.size() < 100 * 1024; ++i) text += "row " + std::to_string(i * 31 % 977) + " of the sheet; ";
  text.resize(100 * 1024);
  struct File {
    std::string name;
    std::string content;
  } files[] = {
      {"single.txt", text.substr(0, 3000)},                // the single request, compressed
      {"held.bin", RandomBytes(100 * 1024, 11)},           // a held block
      {"text.txt", text},                                  // a held block, compressed
      {"block.bin", RandomBytes(engine::kBlockSize, 12)},  // a whole block
  };
  {
    PrepGate gate(s.Engine().FilePreparation());
    for (const File& f : files) s.Queue(s.Write(f.name, f.content), L"\\" + win::Utf8ToWide(f.name));
    ASSERT_TRUE(gate.WaitEntered(1));
    // While the preparer holds the small files, the engine's thread takes a larger file
    // through its own hash and stores it.
    const std::string big = RandomBytes(engine::kBlockSize + 90000, 13);
    s.Queue(s.Write("big.bin", big), L"\\big.bin", big.size());
    ASSERT_TRUE(win::testing::WaitFor([&] { return !s.Parts().Stored(L"\\big.bin").empty(); }));
    EXPECT_EQ(s.Parts().Stored(L"\\big.bin"), ContentHash(big));
    for (const File& f : files) EXPECT_EQ(s.Parts().Stored(L"\\" + win::Utf8ToWide(f.name)), L"") << f.name;
    gate.Open();
    ASSERT_TRUE(win::testing::WaitFor([&] { return s.Parts().RunningTasks() == 0; }));
    EXPECT_EQ(gate.Paths().size(), std::size(files));
    const std::set<DWORD> threads = gate.Threads();
    EXPECT_FALSE(threads.empty());
    EXPECT_EQ(threads.count(s.Engine().ThreadId()), 0u) << "a file was prepared on the engine's thread";
  }
  for (const File& f : files) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(s.Parts().Stored(L"\\" + win::Utf8ToWide(f.name)), ContentHash(f.content));
    EXPECT_TRUE(log.Has(L"begin: \\" + win::Utf8ToWide(f.name)));
  }
  EXPECT_TRUE(log.Has(L"fast upload zip:1"));
  EXPECT_EQ(CSyncUploadFile::HeldBytes(), heldBefore);

  // What the cloud holds is what the files held, byte for byte.
  for (const File& f : files) {
    CloudNode item;
    item.serverPath = L"\\" + win::Utf8ToWide(f.name);
    item.size = f.content.size();
    s.Parts().QueueDownload(item, (s.dir / "sync" / f.name).wstring());
  }
  ASSERT_TRUE(win::testing::WaitFor([&] {
    if (s.Parts().RunningTasks() != 0) return false;
    for (const File& f : files)
      if (!fs::exists(s.dir / "sync" / f.name)) return false;
    return true;
  }));
  for (const File& f : files) {
    std::ifstream in(s.dir / "sync" / f.name, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), f.content) << f.name;
  }
  s.Engine().Stop();
}

TEST(FilePrepAgainstStandIn, AResultForAPausedOrEndedTaskOrAFileThatWentIsNotApplied) {
  LogCapture log;
  Session s("52002", "prep-cancel");
  ASSERT_TRUE(s.SignIn());
  FilePreparer& preparer = s.Engine().FilePreparation();

  // The file goes before it is read: the upload ends as one whose file cannot be opened.
  {
    PrepGate gate(preparer);
    const fs::path file = s.Write("gone.bin", RandomBytes(100 * 1024, 21));
    s.Queue(file, L"\\gone.bin");
    ASSERT_TRUE(gate.WaitEntered(1));
    fs::remove(file);
    gate.Open();
    ASSERT_TRUE(win::testing::WaitFor([&] { return s.Parts().EndedDirty(L"\\gone.bin"); }));
  }
  EXPECT_TRUE(log.Has(L"Create File read failed"));
  EXPECT_FALSE(log.Has(L"begin: \\gone.bin"));
  EXPECT_EQ(s.Parts().Stored(L"\\gone.bin"), L"");

  // Paused while it is read: the result is not taken, and the resume reads the file again.
  {
    PrepGate gate(preparer);
    const std::string content = RandomBytes(100 * 1024, 23);
    const fs::path file = s.Write("paused.bin", content);
    s.Queue(file, L"\\paused.bin");
    ASSERT_TRUE(gate.WaitEntered(1));
    s.Engine().PostMessage(SYNCMSG_PAUSE_TASK, 0, reinterpret_cast<uintptr_t>(new std::wstring(file.wstring())));
    ASSERT_TRUE(win::testing::WaitFor([&] { return s.Engine().GetPausedUploads() == 1; }));
    gate.Open();
    ASSERT_TRUE(win::testing::WaitFor([&] { return preparer.Pending() == 0; }));
    EXPECT_FALSE(log.Has(L"begin: \\paused.bin"));
    EXPECT_EQ(s.Parts().RunningTasks(), 1u);
    s.Engine().PostMessage(SYNCMSG_RESUME_TASK, 0, reinterpret_cast<uintptr_t>(new std::wstring(file.wstring())));
    ASSERT_TRUE(win::testing::WaitFor([&] { return !s.Parts().Stored(L"\\paused.bin").empty(); }));
    EXPECT_EQ(s.Parts().Stored(L"\\paused.bin"), ContentHash(content));
    EXPECT_EQ(gate.Paths().size(), 2u);
  }

  // The user stops the sync while the file is read: its result comes to an ended task.
  {
    PrepGate gate(preparer);
    s.Queue(s.Write("stopped.bin", RandomBytes(100 * 1024, 22)), L"\\stopped.bin");
    ASSERT_TRUE(gate.WaitEntered(1));
    s.Engine().UserRequest(kRequestStopSync);
    ASSERT_TRUE(win::testing::WaitFor([&] { return s.Engine().State() == kStateStop; }));
    gate.Open();
    ASSERT_TRUE(win::testing::WaitFor([&] { return preparer.Pending() == 0; }));
  }
  // A step after the delivery: nothing of the task was sent meanwhile.
  s.Engine().PostMessage(WM_TIMER_MSG);
  ASSERT_TRUE(win::testing::WaitFor([&] { return s.Engine().QueueLength() == 0; }));
  EXPECT_FALSE(log.Has(L"begin: \\stopped.bin"));
  EXPECT_EQ(s.Parts().Stored(L"\\stopped.bin"), L"");
  s.Engine().Stop();
}

TEST(FilePrepAgainstStandIn, AnEngineStoppedWhileAFileIsPreparedLeavesTheResultToNobody) {
  LogCapture log;
  const uint64_t heldBefore = CSyncUploadFile::HeldBytes();
  {
    Session s("52003", "prep-stop");
    ASSERT_TRUE(s.SignIn());
    FilePreparer& preparer = s.Engine().FilePreparation();
    PrepGate gate(preparer);
    s.Queue(s.Write("late.bin", RandomBytes(100 * 1024, 31)), L"\\late.bin");
    ASSERT_TRUE(gate.WaitEntered(1));
    // The gate opens once the engine's thread has ended and the preparer's stop waits for
    // the file in work.
    s.Engine().Stop();
    EXPECT_FALSE(preparer.Running());
    EXPECT_EQ(preparer.Pending(), 1u);  // finished, handed to nobody
    EXPECT_EQ(s.Parts().RunningTasks(), 1u);
    EXPECT_EQ(CSyncUploadFile::HeldBytes(), heldBefore + 100 * 1024);
    EXPECT_FALSE(log.Has(L"begin: \\late.bin"));
    // The task goes with the parts, and then the result with the preparer.
  }
  EXPECT_EQ(CSyncUploadFile::HeldBytes(), heldBefore);
}

}  // namespace
