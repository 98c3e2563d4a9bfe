// The path maps of the running transfers follow the tasks: a started task enters them, a
// task that leaves the list (finished or cancelled by a newer change) leaves them.
#include <gtest/gtest.h>

#include <filesystem>

#include "../../engine/tests/test_support.h"
#include "../../tests/fake_http.h"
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
  engine.Commands().AttachLibraries(nullptr, nullptr);
}

}  // namespace
}  // namespace skyapi
