// The transfer parts inside an engine: the path maps of the running transfers follow the
// tasks, and the download hooks answer by the conflict rules.
#include <gtest/gtest.h>

#include <filesystem>

#include "../../engine/tests/test_support.h"
#include "../../tests/fake_http.h"
#include "conflict_time.h"
#include "parts_engine.h"
#include "parts/transfer_parts.h"
#include "win/time.h"

namespace skyapi {
namespace {

// An engine watching the sync folder "sync" of a temporary folder, with its transfer parts,
// on a test clock and logging to a capture; requests go to libraries that record them and
// never answer.
struct RecordingEngine {
  RecordingEngine() {
    std::filesystem::create_directories(dir.Path("sync"));
    env.userName = L"u";
    settings.syncRoot = dir.Wide("sync");
    engine.Commands().AttachLibraries(&first, &second);
    engine.SetParts(&parts);
    engine.ChangeState(kStateMonitor);
  }
  ~RecordingEngine() { engine.Commands().AttachLibraries(nullptr, nullptr); }

  win::ManualClock clock{100000};
  testing::LogCapture log;
  TempDir dir;
  ApiEnvironment env;
  EngineSettings settings;
  testing::FakeLibrary first, second;
  CLocalStoreMgr engine{env, settings};
  TransferParts parts{engine, settings};
};

// A cloud file of five bytes to download.
CloudNode FileToDownload(const std::wstring& serverPath) {
  CloudNode node;
  node.serverPath = serverPath;
  node.size = 5;
  node.hash = L"abc";
  return node;
}

TEST(TransferPathsWiring, StartedTasksEnterThePathMapsAndCancelledOnesLeave) {
  RecordingEngine recording;
  TransferParts& parts = recording.parts;
  TempDir& dir = recording.dir;
  testing::LogCapture& log = recording.log;
  TempDir::Write(dir.Path("sync/up.txt"), "upload me");

  CloudNode up;
  up.serverPath = L"\\up.txt";
  up.size = 9;
  parts.QueueUpload(dir.Wide("sync/up.txt"), up);
  CloudNode down;
  down.serverPath = L"\\Docs\\down.txt";
  down.size = 5;
  down.hash = L"abc";
  parts.QueueDownload(down, dir.Wide("sync/Docs/down.txt"));
  parts.DownloadAndCompareStep();
  EXPECT_TRUE(parts.Paths().IsUploadingPath(L"\\up.txt"));
  EXPECT_TRUE(parts.Paths().IsDownloadingPath(L"\\Docs\\down.txt"));
  EXPECT_FALSE(parts.Paths().IsDownloadingPath(L"\\docs\\down.txt"));

  parts.DropUploadTask(parts.Paths().UploadTaskOf(L"\\up.txt"));
  EXPECT_FALSE(parts.Paths().IsUploadingPath(L"\\up.txt"));
  EXPECT_TRUE(log.Has(L"[EVENT] upload cancel. delete uploading task \\up.txt"));
  parts.CancelDownloadTasksUnder(dir.Wide("sync/Docs"));
  EXPECT_FALSE(parts.Paths().IsDownloadingPath(L"\\Docs\\down.txt"));
  EXPECT_EQ(parts.RunningTasks(), 0u);
  // A download cancelled in the step that queued it never starts.
  parts.QueueDownload(down, dir.Wide("sync/Docs/down.txt"));
  EXPECT_EQ(parts.TakeDownloadsUnder(dir.Wide("sync/Docs")).size(), 1u);
  parts.DownloadAndCompareStep();
  EXPECT_EQ(parts.RunningTasks(), 0u);
  EXPECT_FALSE(parts.Paths().IsDownloadingPath(L"\\Docs\\down.txt"));
}

// Two requests for one target (a manual download and the compare's, or two in one pass)
// start one download; a copy of the same file to another target is a download of its own.
TEST(TransferPathsWiring, ATargetHasAtMostOneRunningDownload) {
  RecordingEngine recording;
  TransferParts& parts = recording.parts;
  TempDir& dir = recording.dir;
  const CloudNode down = FileToDownload(L"\\Docs\\down.txt");
  const std::wstring target = dir.Wide("sync/Docs/down.txt");
  parts.QueueDownload(down, target);
  parts.QueueDownload(down, target);
  parts.DownloadAndCompareStep();
  EXPECT_EQ(parts.RunningTasks(), 1u);
  parts.QueueDownload(down, target);
  parts.DownloadAndCompareStep();
  EXPECT_EQ(parts.RunningTasks(), 1u);
  EXPECT_TRUE(recording.log.Has(L"[download] already running, not started again: \\Docs\\down.txt"));
  parts.QueueDownload(down, dir.Wide("out/down.txt"));
  parts.DownloadAndCompareStep();
  EXPECT_EQ(parts.RunningTasks(), 2u);
  // The cancel ends the one running download of the target.
  EXPECT_EQ(parts.TakeDownloadsUnder(target).size(), 1u);
  EXPECT_EQ(parts.RunningTasks(), 1u);
}

// A delete that cancels the running downloads under it during the cloud check ends the
// check when nothing is left to download.
TEST(TransferPathsWiring, CancellingTheLastDownloadsUnderADeleteEndsTheCloudCheck) {
  RecordingEngine recording;
  TransferParts& parts = recording.parts;
  CLocalStoreMgr& engine = recording.engine;
  engine.ChangeState(kStateCheckCloud);
  const CloudNode down = FileToDownload(L"\\Docs\\down.txt");
  parts.QueueDownload(down, recording.dir.Wide("sync/Docs/down.txt"));
  parts.DownloadAndCompareStep();
  ASSERT_EQ(parts.RunningTasks(), 1u);

  // A delete elsewhere leaves the check running.
  parts.CancelDownloadTasksUnder(recording.dir.Wide("sync/Other"));
  EXPECT_EQ(parts.RunningTasks(), 1u);
  EXPECT_EQ(engine.State(), kStateCheckCloud);
  parts.CancelDownloadTasksUnder(recording.dir.Wide("sync/Docs"));
  EXPECT_EQ(parts.RunningTasks(), 0u);
  EXPECT_EQ(engine.State(), kStateCheckOffline);
  EXPECT_TRUE(recording.log.Has(L"[CompareCloud] finish."));
}

TEST(TransferPartsRouting, ATaskOwnsItsCommandsUntilItLeaves) {
  RecordingEngine recording;
  TransferParts& parts = recording.parts;
  TempDir& dir = recording.dir;
  TempDir::Write(dir.Path("sync/a.txt"), "first");
  TempDir::Write(dir.Path("sync/b.txt"), "second");

  CloudNode a, b;
  a.serverPath = L"\\a.txt";
  a.size = 5;
  b.serverPath = L"\\b.txt";
  b.size = 6;
  parts.QueueUpload(dir.Wide("sync/a.txt"), a);
  parts.QueueUpload(dir.Wide("sync/b.txt"), b);
  parts.DownloadAndCompareStep();
  // Each task numbers itself and sends its address request under the next number.
  const uint32_t taskA = parts.Paths().UploadTaskOf(L"\\a.txt");
  const uint32_t taskB = parts.Paths().UploadTaskOf(L"\\b.txt");
  ASSERT_NE(taskA, 0u);
  ASSERT_NE(taskB, 0u);
  auto owned = [&](uint32_t sequence) { return !parts.DropProtectedTransfer(sequence); };
  std::vector<uint32_t> sequences;
  for (uint32_t s = 1; s <= taskB + 2; ++s)
    if (owned(s)) sequences.push_back(s);
  EXPECT_EQ(sequences.size(), 2u);

  // The dropped task's command has no owner any more; the other task keeps its own.
  parts.DropUploadTask(taskA);
  std::vector<uint32_t> after;
  for (uint32_t s : sequences)
    if (owned(s)) after.push_back(s);
  ASSERT_EQ(after.size(), 1u);
  parts.DropUploadTask(taskB);
  EXPECT_FALSE(owned(after.front()));
}

TEST(TransferPartsHooks, ADownloadOverAnUnknownLocalFileMovesItAsideFirst) {
  testing::LogCapture log;
  TempDir dir;
  std::filesystem::create_directories(dir.Path("sync"));
  TempDir::Write(dir.Path("sync/report.doc"), "my edits");
  ApiEnvironment env;
  EngineSettings settings;
  settings.syncRoot = dir.Wide("sync");
  CLocalStoreMgr engine(env, settings);
  TransferParts parts(engine, settings);
  const SYSTEMTIME when = testing::ConflictTestTime();
  parts.SetConflictTime(&when);
  CloudNode cloud;
  cloud.serverPath = L"\\report.doc";
  cloud.size = 100;
  cloud.hash = L"feed";
  IEngineParts& hooks = parts;
  EXPECT_TRUE(hooks.ResolveDownloadConflict(cloud, dir.Wide("sync/report.doc")));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("sync/report.doc")));
  EXPECT_EQ(TempDir::Read(dir.Path("sync/report(冲突时的文件备份2014-03-05 09-07-02).doc")), "my edits");
  // The same second again, with the backup name taken: the move fails, both files stay.
  TempDir::Write(dir.Path("sync/report.doc"), "more edits");
  EXPECT_FALSE(hooks.ResolveDownloadConflict(cloud, dir.Wide("sync/report.doc")));
  EXPECT_EQ(TempDir::Read(dir.Path("sync/report.doc")), "more edits");
  // Without a journal there is no local copy source.
  EXPECT_EQ(parts.FindLocalCopy(cloud), L"");
}

// Hears which uploads the maintenance dropped.
class DroppingParts : public TransferParts {
 public:
  using TransferParts::TransferParts;
  void UploadEnded(const CloudNode& item, const std::wstring& source) override {
    ended.emplace_back(item.serverPath, source);
  }
  std::vector<std::pair<std::wstring, std::wstring>> ended;
};

using UploadMaintenance = testing::PartsEngine<DroppingParts>;

TEST_F(UploadMaintenance, AnUploadWhoseFileCannotBeReadEndsAsADirtyTaskAndIsReported) {
  engine.ChangeState(kStateMonitor);
  TempDir::Write(dir.Path("sync/ok.txt"), "readable");
  CloudNode ok, gone;
  ok.serverPath = L"\\ok.txt";
  ok.size = 8;
  gone.serverPath = L"\\gone.txt";
  gone.size = 4;
  parts.StartUploadNow(dir.Wide("sync/ok.txt"), ok);
  const uint32_t lost = parts.StartUploadNow(dir.Wide("sync/gone.txt"), gone);
  EXPECT_EQ(parts.RunningUploadCount(), 2);
  parts.MaintainUploadTasks();
  EXPECT_EQ(parts.RunningUploadCount(), 1);
  EXPECT_FALSE(parts.Paths().IsUploadingPath(L"\\gone.txt"));
  EXPECT_TRUE(parts.Paths().IsUploadingPath(L"\\ok.txt"));
  EXPECT_EQ(parts.ended, (std::vector<std::pair<std::wstring, std::wstring>>{{L"\\gone.txt", dir.Wide("sync/gone.txt")}}));
  EXPECT_TRUE(log.Has(L"[upload][" + std::to_wstring(lost) + L"] Del DirtyTask"));
  // Only once.
  parts.MaintainUploadTasks();
  EXPECT_EQ(parts.ended.size(), 1u);
}

// The download pass cancels every request of the library when it puts uploads off (the
// engine's cancel of all tasks), and a cancelled request never answers: the running
// uploads waited for ever, their changes counted as running, and the engine idled with
// changes queued. Now the uploads end as dirty tasks (their changes go again) and the
// downloads end at once.
TEST_F(UploadMaintenance, CancellingAllTasksEndsTheTransfersWhoseRequestsItCancels) {
  engine.ChangeState(kStateMonitor);
  TempDir::Write(dir.Path("sync/saved.txt"), "saved while the download pass began");
  CloudNode saved;
  saved.serverPath = L"\\saved.txt";
  saved.size = 35;
  parts.StartUploadNow(dir.Wide("sync/saved.txt"), saved);
  const CloudNode down = FileToDownload(L"\\down.txt");
  parts.QueueDownload(down, dir.Wide("sync/down.txt"));
  parts.DownloadAndCompareStep();
  ASSERT_EQ(parts.RunningTasks(), 2u);

  engine.CancelAllTasks();
  EXPECT_FALSE(parts.Paths().IsDownloadingPath(L"\\down.txt"));
  parts.MaintainUploadTasks();
  EXPECT_EQ(parts.ended, (std::vector<std::pair<std::wstring, std::wstring>>{{L"\\saved.txt", dir.Wide("sync/saved.txt")}}));
  EXPECT_EQ(parts.RunningTasks(), 0u);
  EXPECT_EQ(parts.RunningUploadCount(), 0);
}

// An upload request that fails on the way (here the connection refused at every attempt)
// is no refusal of the service: the task ends as a dirty one, so that its change goes again
// after the retry delay instead of being dropped with an error.
TEST_F(UploadMaintenance, AnUploadThatFailsOnTheWayGoesAgain) {
  engine.ChangeState(kStateMonitor);
  TempDir::Write(dir.Path("sync/saved.txt"), "saved while the network was down");
  CloudNode saved;
  saved.serverPath = L"\\saved.txt";
  saved.size = 32;
  parts.StartUploadNow(dir.Wide("sync/saved.txt"), saved);
  testing::FakeTask* request = nullptr;
  for (auto& task : first.tasks)
    if (task->url.find("method=Sync.getAddrV4") != std::string::npos) request = task.get();
  ASSERT_NE(request, nullptr);
  HttpTaskResult refused = testing::TaskEvent(3, 0, 7, request->url.c_str());
  refused.version = 1;
  refused.attempts = 3;
  request->callback->OnHttpTaskEvent(request, &refused);
  engine.DrainCommandEvents(false);
  parts.MaintainUploadTasks();
  EXPECT_EQ(parts.ended, (std::vector<std::pair<std::wstring, std::wstring>>{{L"\\saved.txt", dir.Wide("sync/saved.txt")}}));
  EXPECT_EQ(engine.CriticalErr().kind, 0u);
  EXPECT_TRUE(log.Has(L"\\saved.txt goes again later")) << win::WideToUtf8(log.Text());
}

}  // namespace
}  // namespace skyapi
