// A long queue of uploads: a queued upload is a record (its local path and node); only as
// many uploads run as there are slots, and only those hold requests and file bytes.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>

#include "engine/hash.h"
#include "parts/upload_queue.h"
#include "parts_engine.h"
#include "transfer/block_upload.h"
#include "win/text.h"

namespace skyapi {
namespace {

using UploadQueue = testing::PartsEngine<TransferParts>;

// The process's resident size in KiB (0 where /proc does not tell).
long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// Requests of the library that started and were not released yet, and the names of the
// files they upload ("fname" in their URL).
size_t LiveRequests(testing::FakeLibrary& library, const char* method = nullptr) {
  std::lock_guard<std::mutex> hold(library.lock);
  size_t live = 0;
  for (const auto& task : library.tasks)
    if (task->started && !task->released && (!method || task->url.find(method) != std::string::npos)) ++live;
  return live;
}

std::wstring QueuedPath(size_t i) { return L"\\queue\\f" + std::to_wstring(i) + L".bin"; }

void ExpectSameNode(const CloudNode& got, const CloudNode& want) {
  EXPECT_EQ(got.serverPath, want.serverPath);
  EXPECT_EQ(got.size, want.size);
  EXPECT_EQ(got.ctime, want.ctime);
  EXPECT_EQ(got.mtime, want.mtime);
  EXPECT_EQ(got.attr, want.attr);
  EXPECT_EQ(got.ver, want.ver);
  EXPECT_EQ(got.hash, want.hash);
  EXPECT_EQ(got.name, want.name);
  EXPECT_EQ(got.isFolder, want.isFolder);
  EXPECT_EQ(got.nid, want.nid);
  EXPECT_EQ(got.pid, want.pid);
  EXPECT_EQ(got.nv, want.nv);
  EXPECT_EQ(got.status, want.status);
  EXPECT_EQ(got.groupContext, want.groupContext);
  EXPECT_EQ(got.transferred, want.transferred);
  EXPECT_EQ(got.percent, want.percent);
  EXPECT_EQ(got.hashing, want.hashing);
  EXPECT_EQ(got.started, want.started);
  EXPECT_EQ(got.startTick, want.startTick);
  EXPECT_EQ(got.priority, want.priority);
}

TEST(PackedUploadQueue, RecordsComeBackWholeAndInOrder) {
  struct Case {
    std::wstring local;
    CloudNode item;
  };
  CloudNode full;
  full.serverPath = L"\\Fotos\\2019\\Caf\u00e9 \U0001F600.jpg";
  full.size = UINT64_MAX;
  full.ctime = UINT32_MAX;
  full.mtime = 1700000000;
  full.attr = 0x20;
  full.ver = 7;
  full.hash = L"da39a3ee5e6b4b0d3255bfef95601890afd80709";
  full.name = L"Caf\u00e9 \U0001F600.jpg";
  full.isFolder = 1;
  full.nid = L"12345678901234567890";
  full.pid = L"0";
  full.nv = INT64_MIN;
  full.status = -1;
  full.groupContext = L"g=1&h=2";
  full.transferred = 1ull << 40;
  full.percent = 100;
  full.hashing = -7;
  full.started = 1;
  full.startTick = 99;
  full.priority = INT32_MIN;
  CloudNode plain;
  plain.serverPath = L"\\a.txt";
  CloudNode odd;  // characters outside every plane, and no separators at all
  odd.serverPath = std::wstring(1, static_cast<wchar_t>(-5)) + L"x";
  odd.nv = INT64_MAX;
  const std::vector<Case> cases = {
      {L"/home/u/sync/Fotos/2019/Caf\u00e9 \U0001F600.jpg", full},
      {L"/home/u/sync/a.txt", plain},
      {L"", CloudNode{}},
      {L"relative", odd},
      {L"C:\\Users\\u\\a.txt", plain},
      {L"/home/u/sync/Fotos/2019/", full},
  };
  PackedUploadQueue queue;
  for (const Case& c : cases) queue.Push(c.local, c.item);
  EXPECT_EQ(queue.Size(), cases.size());
  // Pushes between pops keep the order and reuse the folders' numbers as they free up.
  for (size_t round = 0; round < 2; ++round) {
    for (const Case& want : cases) {
      std::wstring local;
      CloudNode item;
      ASSERT_TRUE(queue.Pop(local, item));
      EXPECT_EQ(local, want.local);
      ExpectSameNode(item, want.item);
      if (round == 0) queue.Push(want.local, want.item);
    }
  }
  std::wstring local = L"left";
  CloudNode item;
  EXPECT_FALSE(queue.Pop(local, item));
  EXPECT_EQ(local, L"left");
  EXPECT_TRUE(queue.Empty());
  // Nothing of the records stays behind them.
  EXPECT_EQ(queue.SharedFolders(), 0u);
  EXPECT_EQ(queue.PackedBytes(), 0u);
}

TEST(PackedUploadQueue, AFolderIsKeptOnceForAllItsRecords) {
  PackedUploadQueue queue;
  const std::wstring localFolder = L"/home/someone/Documents/a rather long folder name of the backup/";
  constexpr size_t kRecords = 1000;
  for (size_t i = 0; i < kRecords; ++i) {
    CloudNode item;
    item.serverPath = L"\\Backup\\Documents\\f" + std::to_wstring(i) + L".doc";
    item.size = 100 * 1024;
    item.mtime = item.ctime = 1700000000;
    queue.Push(localFolder + L"f" + std::to_wstring(i) + L".doc", item);
  }
  EXPECT_EQ(queue.SharedFolders(), 2u);
  // The two names and the numbers: 34 bytes a record here, the folders once.
  EXPECT_LT(queue.PackedBytes(), kRecords * 40);
  std::wstring local;
  CloudNode item;
  for (size_t i = 0; i + 1 < kRecords; ++i) ASSERT_TRUE(queue.Pop(local, item));
  EXPECT_EQ(local, localFolder + L"f998.doc");
  EXPECT_EQ(queue.SharedFolders(), 2u);
  ASSERT_TRUE(queue.Pop(local, item));
  EXPECT_EQ(item.serverPath, L"\\Backup\\Documents\\f999.doc");
  EXPECT_EQ(queue.SharedFolders(), 0u);
}

// A walk over many folders: records of folders long gone and of new ones pass through the
// queue together, and every record keeps its own folders while their numbers are reused.
TEST(PackedUploadQueue, ManyFoldersComeAndGoWhileRecordsWait) {
  PackedUploadQueue queue;
  auto local = [](size_t i) { return L"/data/walk/d" + std::to_wstring(i / 3) + L"/f" + std::to_wstring(i) + L".jpg"; };
  auto server = [](size_t i) { return L"\\Walk\\d" + std::to_wstring(i / 3) + L"\\f" + std::to_wstring(i) + L".jpg"; };
  auto push = [&](size_t i) {
    CloudNode item;
    item.serverPath = server(i);
    item.size = i;
    queue.Push(local(i), item);
  };
  constexpr size_t kFiles = 6000, kWaiting = 900;  // three files a folder, 300 folders waiting
  size_t next = 0;
  for (; next < kWaiting; ++next) push(next);
  for (size_t i = 0; i < kFiles; ++i) {
    std::wstring path;
    CloudNode item;
    ASSERT_TRUE(queue.Pop(path, item)) << i;
    ASSERT_EQ(path, local(i));
    ASSERT_EQ(item.serverPath, server(i));
    ASSERT_EQ(item.size, i);
    if (next < kFiles) push(next++);
    // The folders of the waiting records only, each once on either side.
    const size_t waitingFrom = i + 1, waitingTo = next;
    const size_t folders = waitingTo > waitingFrom ? (waitingTo - 1) / 3 - waitingFrom / 3 + 1 : 0;
    ASSERT_EQ(queue.SharedFolders(), 2 * folders) << i;
  }
  EXPECT_TRUE(queue.Empty());
  EXPECT_EQ(queue.PackedBytes(), 0u);
}

TEST_F(UploadQueue, AHundredThousandQueuedUploadsHoldOnlyTheRunningOnesRequestsAndBytes) {
  engine.ChangeState(kStateMonitor);
  // One file of one block above the single-request limit serves every upload: a running
  // upload keeps its hashed bytes until its block goes.
  const std::string content(100 * 1024, 'q');
  TempDir::Write(dir.Path("sync/one.bin"), content);
  const std::wstring source = dir.Wide("sync/one.bin");
  constexpr size_t kUploads = 100000;
  const long residentBefore = ResidentKiB();
  const uint64_t heldBefore = CSyncUploadFile::HeldBytes();
  for (size_t i = 0; i < kUploads; ++i) {
    CloudNode item;
    item.serverPath = QueuedPath(i);
    item.size = content.size();
    parts.QueueUpload(source, item);
  }
  parts.DownloadAndCompareStep();

  const uint32_t slots = parts.UploadSlots();
  ASSERT_EQ(slots, 10u);  // max_upload_req without the user's tasks_up
  EXPECT_EQ(parts.RunningUploadCount(), static_cast<int>(slots));
  EXPECT_EQ(parts.QueuedUploads(), kUploads - slots);
  EXPECT_EQ(parts.RunningTasks(), kUploads);
  // One address request per running upload, nothing for the waiting ones.
  EXPECT_EQ(LiveRequests(first), slots);
  EXPECT_EQ(engine.Commands().HeldCommands(), slots);
  EXPECT_EQ(CSyncUploadFile::HeldBytes() - heldBefore, slots * content.size());
  // The first ones of the queue run.
  for (size_t i = 0; i < slots; ++i) EXPECT_TRUE(parts.Paths().IsUploadingPath(QueuedPath(i))) << i;
  EXPECT_FALSE(parts.Paths().IsUploadingPath(QueuedPath(slots)));
  // A waiting upload costs its record only: the two names (the folders are shared) and
  // the size, some 25 bytes.
  EXPECT_LT(parts.QueuedUploadBytes(), (kUploads - slots) * 32);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // So the whole queue stays within a few MiB (under the sanitizers the resident size holds
  // their shadow and quarantine as well).
  EXPECT_LT(ResidentKiB() - residentBefore, static_cast<long>(kUploads / 8)) << "KiB for " << kUploads << " uploads";
#else
  (void)residentBefore;
#endif

  // The running uploads fail on the way (every attempt refused): they leave as dirty tasks,
  // and the next ones of the queue take their slots, in queue order.
  std::vector<testing::FakeTask*> running;
  {
    std::lock_guard<std::mutex> hold(first.lock);
    for (const auto& task : first.tasks)
      if (task->started && !task->released) running.push_back(task.get());
  }
  ASSERT_EQ(running.size(), slots);
  for (testing::FakeTask* request : running) {
    HttpTaskResult refused = testing::TaskEvent(3, 0, 7, request->url.c_str());
    refused.version = 1;
    refused.attempts = 3;
    request->callback->OnHttpTaskEvent(request, &refused);
  }
  engine.DrainCommandEvents(false);
  parts.DownloadAndCompareStep();
  EXPECT_EQ(parts.RunningUploadCount(), static_cast<int>(slots));
  EXPECT_EQ(parts.QueuedUploads(), kUploads - 2 * slots);
  EXPECT_EQ(LiveRequests(first), slots);
  for (size_t i = 0; i < slots; ++i) {
    EXPECT_FALSE(parts.Paths().IsUploadingPath(QueuedPath(i))) << i;
    EXPECT_TRUE(parts.Paths().IsUploadingPath(QueuedPath(slots + i))) << slots + i;
  }
  EXPECT_LE(CSyncUploadFile::HeldBytes() - heldBefore, slots * content.size());
}

TEST_F(UploadQueue, AQueueThatWasEmptyWakesTheEngineOnce) {
  engine.ChangeState(kStateMonitor);
  TempDir::Write(dir.Path("sync/one.bin"), "a small file");
  auto queue = [&](size_t from, size_t count) {
    for (size_t i = from; i < from + count; ++i) {
      CloudNode item;
      item.serverPath = QueuedPath(i);
      item.size = 12;
      parts.QueueUpload(dir.Wide("sync/one.bin"), item);
    }
  };
  const size_t before = engine.QueueLength();
  queue(0, 1000);
  EXPECT_EQ(engine.QueueLength() - before, 1u);
  // The step takes what the slots allow; the rest wait, and more of them wake nothing.
  parts.DownloadAndCompareStep();
  queue(1000, 10);
  EXPECT_EQ(engine.QueueLength() - before, 1u);
  EXPECT_EQ(parts.QueuedUploads(), 1010u - parts.UploadSlots());
}

TEST_F(UploadQueue, TheUsersParallelUploadsSetTheSlotsAndPausedUploadsLeaveTheirs) {
  engine.ChangeState(kStateMonitor);
  settings.user.SetUserPresent(true);
  TempDir::Write(dir.Path("sync/one.bin"), "a small file");
  struct Case {
    int64_t tasksUp;
    uint32_t maxUploadReq;
    uint32_t slots;
  };
  // tasks_up when set (at most 20), else max_upload_req (at least 1).
  for (const Case& c : {Case{0, 10, 10}, Case{3, 10, 3}, Case{1, 10, 1}, Case{35, 10, 20}, Case{0, 0, 1}}) {
    settings.user.Set(L"tasks_up", c.tasksUp);
    settings.maxUploadReq = c.maxUploadReq;
    EXPECT_EQ(parts.UploadSlots(), c.slots) << c.tasksUp << "/" << c.maxUploadReq;
  }
  settings.user.Set(L"tasks_up", 2);
  for (size_t i = 0; i < 5; ++i) {
    CloudNode item;
    item.serverPath = QueuedPath(i);
    item.size = 12;
    parts.QueueUpload(dir.Wide("sync/one.bin"), item);
  }
  parts.DownloadAndCompareStep();
  EXPECT_EQ(parts.RunningUploadCount(), 2);
  EXPECT_EQ(LiveRequests(first, "Sync.getAddrV4"), 2u);
  // A paused upload keeps its task but not its slot.
  parts.ControlTask(SYNCMSG_PAUSE_TASK, dir.Wide("sync/one.bin"));
  EXPECT_EQ(engine.GetPausedUploads(), 1u);
  parts.DownloadAndCompareStep();
  EXPECT_EQ(parts.RunningUploadCount(), 3);
  EXPECT_EQ(parts.QueuedUploads(), 2u);
  EXPECT_TRUE(parts.Paths().IsUploadingPath(QueuedPath(2)));
}

// The file preparer as the engine's thread meets it: `ready` wakes this thread, which hands
// the finished files to their tasks.
class PreparerOnThisThread {
 public:
  explicit PreparerOnThisThread(FilePreparer& pool) : pool_(pool) {
    pool_.Start([this] {
      std::lock_guard<std::mutex> hold(lock_);
      ready_ = true;
      changed_.notify_all();
    });
  }
  ~PreparerOnThisThread() { pool_.Stop(); }
  // Hands over what finished until nothing is left with the preparer and `done` holds.
  bool DeliverUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 400; ++i) {
      pool_.DeliverReady();
      if (pool_.Pending() == 0 && done()) return true;
      std::unique_lock<std::mutex> hold(lock_);
      changed_.wait_for(hold, std::chrono::milliseconds(25), [&] { return ready_; });
      ready_ = false;
    }
    return false;
  }

 private:
  FilePreparer& pool_;
  std::mutex lock_;
  std::condition_variable changed_;
  bool ready_ = false;
};

// The address requests under way: their parameters, which travel in the cookie header.
std::vector<std::string> AddressRequests(testing::FakeLibrary& library) {
  std::lock_guard<std::mutex> hold(library.lock);
  std::vector<std::string> asked;
  for (const auto& task : library.tasks)
    if (task->started && !task->released && task->url.find("getAddr") != std::string::npos)
      asked.push_back(task->Header("Cookie"));
  return asked;
}

// An address request under way asks for the file with the content hash of `content`.
bool AsksFor(const std::vector<std::string>& asked, size_t file, const std::string& content) {
  // The content hash of a file of one block: SHA-1 over the block's hex SHA-1.
  const std::string block = win::WideToUtf8(engine::HashBuffer(content.data(), content.size(), engine::kHashSha1));
  const std::string hash = win::WideToUtf8(engine::HashBuffer(block.data(), block.size(), engine::kHashSha1));
  const std::string name = "f" + std::to_string(file) + ".bin";
  for (const std::string& params : asked)
    if (params.find(name) != std::string::npos) return params.find("fhash=" + hash) != std::string::npos;
  return false;
}

// Every request under way fails on the way: the uploads end as dirty tasks.
void RefuseAll(testing::FakeLibrary& library) {
  std::vector<testing::FakeTask*> live;
  {
    std::lock_guard<std::mutex> hold(library.lock);
    for (const auto& task : library.tasks)
      if (task->started && !task->released) live.push_back(task.get());
  }
  for (testing::FakeTask* request : live) {
    HttpTaskResult refused = testing::TaskEvent(3, 0, 7, request->url.c_str());
    refused.version = 1;
    refused.attempts = 3;
    request->callback->OnHttpTaskEvent(request, &refused);
  }
}

// The next few queued uploads have their files read and hashed while they wait, so that a
// slot that frees up sends its upload's address request at once, with the hash of the file
// that upload sends; a preparation that waited longer than a second is made again, as the
// file may have changed meanwhile; and what the preparations held goes back.
TEST_F(UploadQueue, TheNextQueuedFilesAreReadWhileTheyWaitAndAStaleReadingIsMadeAgain) {
  engine.ChangeState(kStateMonitor);
  settings.maxUploadReq = 2;
  constexpr size_t kFiles = 8, kSize = 100 * 1024;
  std::vector<std::string> contents;
  for (size_t i = 0; i < kFiles; ++i) {
    contents.push_back(std::string(kSize, static_cast<char>('a' + i)));
    TempDir::Write(dir.Path("sync/f" + std::to_string(i) + ".bin"), contents.back());
  }
  PreparerOnThisThread preparer(engine.FilePreparation());
  const uint64_t heldBefore = CSyncUploadFile::HeldBytes();
  for (size_t i = 0; i < kFiles; ++i) {
    CloudNode item;
    item.serverPath = L"\\queue\\f" + std::to_wstring(i) + L".bin";
    item.size = kSize;
    item.mtime = item.ctime = 1700000000;
    parts.QueueUpload(dir.Wide("sync/f" + std::to_string(i) + ".bin"), item);
  }
  parts.DownloadAndCompareStep();
  EXPECT_EQ(parts.RunningUploadCount(), 2);
  EXPECT_EQ(parts.QueuedUploads(), kFiles - 2);
  EXPECT_EQ(parts.RunningTasks(), kFiles);
  // The two that run and the next four are read; only the two running ask for addresses.
  ASSERT_TRUE(preparer.DeliverUntil([&] { return AddressRequests(first).size() == 2; }));
  EXPECT_EQ(CSyncUploadFile::HeldBytes() - heldBefore, 6 * kSize);
  EXPECT_TRUE(AsksFor(AddressRequests(first), 0, contents[0]));
  EXPECT_TRUE(AsksFor(AddressRequests(first), 1, contents[1]));

  // Their slots go to the next two in the same step, without waiting for the preparer.
  RefuseAll(first);
  engine.DrainCommandEvents(false);
  parts.DownloadAndCompareStep();
  std::vector<std::string> asked = AddressRequests(first);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_TRUE(AsksFor(asked, 2, contents[2]));
  EXPECT_TRUE(AsksFor(asked, 3, contents[3]));
  EXPECT_EQ(parts.QueuedUploads(), kFiles - 4);

  // Two files read ahead wait longer than a second, and one of them changes meanwhile: both
  // are read again when their uploads start, and the address asks for what the file holds now.
  ASSERT_TRUE(preparer.DeliverUntil([] { return true; }));
  const std::string changed(kSize, 'Z');
  TempDir::Write(dir.Path("sync/f4.bin"), changed);
  clock.Advance(1500);
  RefuseAll(first);
  engine.DrainCommandEvents(false);
  parts.DownloadAndCompareStep();
  EXPECT_TRUE(AddressRequests(first).empty()) << "a reading older than a second was used";
  ASSERT_TRUE(preparer.DeliverUntil([&] { return AddressRequests(first).size() == 2; }));
  asked = AddressRequests(first);
  EXPECT_TRUE(AsksFor(asked, 4, changed));
  EXPECT_TRUE(AsksFor(asked, 5, contents[5]));

  // The last ones go the same way; when the queue is empty nothing is held any more.
  for (int round = 0; round < 4 && parts.RunningTasks() != 0; ++round) {
    RefuseAll(first);
    engine.DrainCommandEvents(false);
    parts.DownloadAndCompareStep();
    ASSERT_TRUE(preparer.DeliverUntil([] { return true; }));
  }
  EXPECT_EQ(parts.RunningTasks(), 0u);
  EXPECT_EQ(CSyncUploadFile::HeldBytes(), heldBefore);
}

}  // namespace
}  // namespace skyapi
