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
  void SetTrackedPriority(bool download, const std::wstring& serverPath, int priority) override {
    firsts.push_back({download, serverPath, priority});
  }
  std::vector<std::pair<std::wstring, int>> states;
  struct First {
    bool download;
    std::wstring serverPath;
    int priority;
  };
  std::vector<First> firsts;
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
  // An upload of sync/up.txt, running while the engine watches the folder.
  void StartUpload() {
    CloudNode up;
    up.serverPath = L"\\up.txt";
    up.size = 9;
    parts.QueueUpload(dir.Wide("sync/up.txt"), up);
    engine.ChangeState(kStateMonitor);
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
  StartUpload();
  Send(SYNCMSG_PAUSE_TASK, dir.Wide("sync/up.txt"));
  EXPECT_EQ(engine.GetPausedUploads(), 1u);
  Send(SYNCMSG_RESUME_TASK, dir.Wide("sync/up.txt"));
  EXPECT_EQ(engine.GetPausedUploads(), 0u);
  ASSERT_EQ(parts.states.size(), 2u);
  EXPECT_EQ(parts.states[1].second, 3);
  Send(SYNCMSG_FAST_UPLOAD, dir.Wide("sync/up.txt"));
  EXPECT_TRUE(log.Has(L"[FastUpload] Priority [1]: "));
}

// An upload paused while the other transfers ended: the engine has left the monitor state
// by the time the user resumes it, and the resume used to look for a download only.
TEST_F(TaskControl, AnUploadPausedInTheMonitorStateResumesAfterTheEngineMovedOn) {
  StartUpload();
  Send(SYNCMSG_PAUSE_TASK, dir.Wide("sync/up.txt"));
  ASSERT_EQ(engine.GetPausedUploads(), 1u);
  engine.ChangeState(kStateOk);
  Send(SYNCMSG_RESUME_TASK, dir.Wide("sync/up.txt"));
  EXPECT_EQ(engine.GetPausedUploads(), 0u);
  ASSERT_EQ(parts.states.size(), 2u);
  EXPECT_EQ(parts.states[1].second, 3);  // uploading again
}

// The list shows an upload as soon as its change is queued, while the engine is still
// hashing the file: a "first" asked then marks the transfer when it begins.
TEST_F(TaskControl, PuttingAnUploadFirstBeforeItBeginsMarksItWhenItBegins) {
  engine.ChangeState(kStateMonitor);
  Send(SYNCMSG_FAST_UPLOAD, dir.Wide("sync/UP.txt"));
  EXPECT_TRUE(log.Has(L"[FastUpload] Not Found task: "));
  EXPECT_TRUE(parts.firsts.empty());
  StartUpload();
  ASSERT_EQ(parts.firsts.size(), 1u);
  EXPECT_FALSE(parts.firsts[0].download);
  EXPECT_EQ(parts.firsts[0].serverPath, L"\\up.txt");
  EXPECT_EQ(parts.firsts[0].priority, 1);
  EXPECT_TRUE(log.Has(L"[upload]")) << "the upload did not begin";
}

// So is a pause: the transfer begins paused, sends nothing, and a resume starts it. A pause
// taken back before the transfer begins leaves it running.
TEST_F(TaskControl, PausingATransferBeforeItBeginsHoldsItWhenItBegins) {
  engine.ChangeState(kStateMonitor);
  Send(SYNCMSG_PAUSE_TASK, dir.Wide("sync/up.txt"));
  StartUpload();
  EXPECT_EQ(engine.GetPausedUploads(), 1u);
  ASSERT_EQ(parts.states.size(), 1u);
  EXPECT_EQ(parts.states[0].second, 6);
  EXPECT_EQ(Requests(), 0u);
  Send(SYNCMSG_RESUME_TASK, dir.Wide("sync/up.txt"));
  EXPECT_EQ(engine.GetPausedUploads(), 0u);
  EXPECT_GT(Requests(), 0u);

  Send(SYNCMSG_PAUSE_TASK, dir.Wide("sync/Docs/down.txt"));
  Send(SYNCMSG_RESUME_TASK, dir.Wide("sync/Docs/down.txt"));
  StartDownload();
  EXPECT_EQ(engine.GetPausedDownloads(), 0u);
}

TEST_F(TaskControl, PuttingADownloadFirstMarksItAndUnknownPathsChangeNothing) {
  StartDownload();
  Send(SYNCMSG_FAST_UPLOAD, dir.Wide("sync/Docs/down.txt"));
  EXPECT_TRUE(log.Has(L"[FastDown] "));
  // The task list learns it at once.
  ASSERT_EQ(parts.firsts.size(), 1u);
  EXPECT_TRUE(parts.firsts[0].download);
  EXPECT_EQ(parts.firsts[0].serverPath, L"\\Docs\\down.txt");
  EXPECT_EQ(parts.firsts[0].priority, 1);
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
