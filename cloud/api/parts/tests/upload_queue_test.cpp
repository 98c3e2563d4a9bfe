// A long queue of uploads: a queued upload is a record (its local path and node); only as
// many uploads run as there are slots, and only those hold requests and file bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "parts_engine.h"
#include "transfer/block_upload.h"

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
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // A waiting upload costs its record only (well under 2 KiB); under the sanitizers the
  // resident size holds their shadow and quarantine as well.
  EXPECT_LT(ResidentKiB() - residentBefore, static_cast<long>(kUploads * 2));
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

}  // namespace
}  // namespace skyapi
