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

TEST(TransferPathsWiring, StartedTasksEnterThePathMapsAndCancelledOnesLeave) {
  win::ManualClock clock(100000);
  testing::LogCapture log;
  TempDir dir;
  std::filesystem::create_directories(dir.Path("sync"));
  TempDir::Write(dir.Path("sync/up.txt"), "upload me");
  ApiEnvironment env;
  env.userName = L"u";
  EngineSettings settings;
  settings.syncRoot = dir.Wide("sync");
  testing::FakeLibrary first, second;  // requests are recorded and never answered
  CLocalStoreMgr engine(env, settings);
  engine.Commands().AttachLibraries(&first, &second);
  TransferParts parts(engine, settings);
  engine.SetParts(&parts);
  engine.ChangeState(kStateMonitor);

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
  engine.Commands().AttachLibraries(nullptr, nullptr);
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

}  // namespace
}  // namespace skyapi
