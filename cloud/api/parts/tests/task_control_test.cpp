// Pause, resume and "this one first" on running transfers, through the engine's messages.
#include <gtest/gtest.h>

#include <filesystem>

#include "parts_engine.h"
#include "parts/transfer_parts.h"
#include "win/time.h"

namespace skyapi {
namespace {

// Records the item states that the control gives the status cache.
class RecordingParts : public TransferParts {
 public:
  using TransferParts::TransferParts;
  void CacheUpdate(const std::wstring& path, const CloudNode& item, int state) override {
    states.emplace_back(path, state);
    TransferParts::CacheUpdate(path, item, state);
  }
  std::vector<std::pair<std::wstring, int>> states;
};

class TaskControl : public testing::PartsEngine<RecordingParts> {
 protected:
  void SetUp() override {
    PartsEngine::SetUp();
    TempDir::Write(dir.Path("sync/up.txt"), "upload me");
  }

  void Send(uint32_t message, const std::wstring& path) {
    engine.Dispatch({message, 0, reinterpret_cast<uintptr_t>(new std::wstring(path))});
  }
  size_t Requests() { return first.tasks.size() + second.tasks.size(); }
  void StartDownload() {
    CloudNode down;
    down.serverPath = L"\\Docs\\down.txt";
    down.size = 5;
    down.hash = L"abc";
    parts.QueueDownload(down, dir.Wide("sync/Docs/down.txt"));
    engine.ChangeState(kStateCheckCloud);
    parts.DownloadAndCompareStep();
  }

};

TEST_F(TaskControl, APausedDownloadStartsAgainWhenResumed) {
  StartDownload();
  const size_t sent = Requests();
  ASSERT_GT(sent, 0u);
  const std::wstring path = dir.Wide("sync/Docs/down.txt");
  Send(SYNCMSG_PAUSE_TASK, path);
  EXPECT_EQ(engine.GetPausedDownloads(), 1u);
  Send(SYNCMSG_PAUSE_TASK, path);  // a second pause counts nothing
  EXPECT_EQ(engine.GetPausedDownloads(), 1u);
  Send(SYNCMSG_RESUME_TASK, dir.Wide("sync/docs/DOWN.txt"));  // letter case aside
  EXPECT_EQ(engine.GetPausedDownloads(), 0u);
  EXPECT_GT(Requests(), sent);  // the download asked for its file again
  ASSERT_EQ(parts.states.size(), 2u);
  EXPECT_EQ(parts.states[0].second, 6);
  EXPECT_EQ(parts.states[1].second, 5);
  EXPECT_EQ(parts.RunningTasks(), 1u);
}

TEST_F(TaskControl, UploadsAreMeantWhileTheFolderIsWatched) {
  CloudNode up;
  up.serverPath = L"\\up.txt";
  up.size = 9;
  parts.QueueUpload(dir.Wide("sync/up.txt"), up);
  engine.ChangeState(kStateMonitor);
  parts.DownloadAndCompareStep();
  Send(SYNCMSG_PAUSE_TASK, dir.Wide("sync/up.txt"));
  EXPECT_EQ(engine.GetPausedUploads(), 1u);
  Send(SYNCMSG_RESUME_TASK, dir.Wide("sync/up.txt"));
  EXPECT_EQ(engine.GetPausedUploads(), 0u);
  ASSERT_EQ(parts.states.size(), 2u);
  EXPECT_EQ(parts.states[1].second, 3);
  Send(SYNCMSG_FAST_UPLOAD, dir.Wide("sync/up.txt"));
  EXPECT_TRUE(log.Has(L"[FastUpload] Priority [1]: "));
}

TEST_F(TaskControl, PuttingADownloadFirstMarksItAndUnknownPathsChangeNothing) {
  StartDownload();
  Send(SYNCMSG_FAST_UPLOAD, dir.Wide("sync/Docs/down.txt"));
  EXPECT_TRUE(log.Has(L"[FastDown] "));
  Send(SYNCMSG_FAST_UPLOAD, dir.Wide("sync/none.txt"));
  EXPECT_TRUE(log.Has(L"[FastDown] Not Found task: "));
  Send(SYNCMSG_PAUSE_TASK, dir.Wide("sync/none.txt"));
  Send(SYNCMSG_RESUME_TASK, dir.Wide("sync/none.txt"));
  engine.Dispatch({SYNCMSG_PAUSE_TASK, 0, 0});  // no text: ignored
  EXPECT_TRUE(parts.states.empty());
  EXPECT_EQ(engine.GetPausedDownloads(), 0u);
}

}  // namespace
}  // namespace skyapi

namespace skyapi {
namespace {

TEST_F(TaskControl, CancellingAllDownloadsForgetsThemAndFlushesTheViews) {
  std::vector<uint32_t> codes;
  engine.SetCallback([](void* c, uint32_t code, uint32_t, const void*) { static_cast<std::vector<uint32_t>*>(c)->push_back(code); },
                     &codes);
  StartDownload();
  ASSERT_EQ(parts.RunningTasks(), 1u);
  engine.Dispatch({SYNCMSG_CANCEL_OUT_UPLOADS, 0, 0});
  EXPECT_EQ(parts.RunningTasks(), 0u);
  EXPECT_FALSE(parts.Paths().IsDownloadingPath(L"\\Docs\\down.txt"));
  ASSERT_EQ(parts.states.size(), 1u);
  EXPECT_EQ(parts.states[0].second, 10);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), CLOUDMSG_FLUSH_VIEW), 1);
  EXPECT_TRUE(log.Has(L"FlushView"));
  engine.SetCallback(nullptr, nullptr);
}

}  // namespace
}  // namespace skyapi
