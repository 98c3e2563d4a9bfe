// The engine's diagnostics and the figures it takes from its own work, driven on the test's
// thread: the task dump, the client information line, the statistics of commands and
// errors, the disk sampler's measuring and the cache files a finished pass deletes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../request/tests/fake_library.h"
#include "engine/sync_log.h"
#include "sync/request/cmd_mgr.h"
#include "sync/engine/engine.h"
#include "sync/base/settings.h"
#include "sync/front/sync_api.h"
#include "sync_temp.h"
#include "win/text.h"
#include "win/time.h"

using namespace skysync;
using cloudreq::testing::FakeLibrary;
using skysync::testing::TempTree;

namespace {

class EngineDiagnostics : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::SyncLog().Close();
    engine::SyncLog().Open(tree_.Path("sync.log"), 0, false, false, false);
    engine::SyncLog().SetCategories({0, 9});
  }
  void TearDown() override {
    CommandManager().stat.Unload();
    CommandManager().Attach(nullptr, nullptr);
    engine::SyncLog().Close();
  }
  std::wstring Log() const { return win::Utf8ToWide(tree_.Read("sync.log")); }
  // The reports the statistics sender started, as their query texts.
  std::vector<std::string> Reports() const {
    std::vector<std::string> out;
    for (const auto& task : beacons_.tasks)
      if (task->started) out.push_back(task->url.substr(task->url.find('?') + 1));
    return out;
  }
  void CatchReports() {
    CommandManager().stat.Attach(&beacons_);
    CommandManager().stat.SetHost(L"stat.test");
    Settings().joinPlan = 1;
  }
  std::wstring DumpPath() const { return Settings().DataFolder() + L"/tasks.txt"; }
  std::wstring ReadDump() const {
    const std::string bytes = tree_.Read(std::filesystem::relative(win::WideToUtf8(DumpPath()),
                                                                   win::WideToUtf8(tree_.Path())).string());
    if (bytes.size() < 2 || bytes[0] != '\xFF' || bytes[1] != '\xFE') return L"<no mark>";
    std::wstring text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return text;
  }

  TempTree tree_;
  CSync sync_{L"2", {tree_.Write("prog/sync.ini", ""), tree_.Path("appdata")}};
  FakeLibrary beacons_;
  CLocalStoreMgr engine_;
};

TEST_F(EngineDiagnostics, TheTaskDumpFollowsTheQueueEveryFiveSecondsWhileTheQueueLogIsOn) {
  win::ManualClock clock(100000);
  engine_.DumpTasks();
  EXPECT_EQ(ReadDump(), L"changes: 0, down:0, up:0\r\n--------------changes-----------------\r\n"
                        L"--------------end-----------------\r\n");

  SyncEvent event;
  event.type = kEventRename;
  event.requestId = 7;
  event.dueTick = 99000;
  event.file.name = L"报告.doc";
  engine_.Events().push_back(event);
  clock.Advance(100);
  engine_.DumpTasks();  // not yet due: the file stays as it was
  EXPECT_EQ(ReadDump().find(L"报告"), std::wstring::npos);
  clock.Advance(5000);
  engine_.DumpTasks();
  EXPECT_EQ(ReadDump(), L"changes: 1, down:0, up:0\r\n--------------changes-----------------\r\n"
                        L"req:7, type:2(ren), tick:99000, 报告.doc\r\n--------------end-----------------\r\n");

  // The transfer queues' tasks are counted.
  SyncFileRecord download;
  download.serverPath = L"\\d.bin";
  engine_.Transfers().AddDownload(download);
  clock.Advance(6000);
  engine_.DumpTasks();
  EXPECT_EQ(ReadDump().rfind(L"changes: 1, down:1, up:0\r\n", 0), 0u) << win::WideToUtf8(ReadDump());

  std::filesystem::remove(win::WideToUtf8(DumpPath()));
  engine::SyncLog().SetCategories({0});
  clock.Advance(6000);
  engine_.DumpTasks();
  EXPECT_FALSE(std::filesystem::exists(win::WideToUtf8(DumpPath())));
}

TEST_F(EngineDiagnostics, TheClientInformationLineNamesVersionsSystemAndDevice) {
  Settings().deviceId.clear();
  Settings().version = "3.1";
  Settings().deviceName = L"pc 1";
  engine_.LogClientInfo();
  EXPECT_FALSE(Settings().deviceId.empty());  // the machine identifier
  const std::wstring line = L"DLL[3.1] DEV[2 3.1] os";
  ASSERT_NE(Log().find(line), std::wstring::npos) << win::WideToUtf8(Log());
  EXPECT_NE(Log().find(L" ie " + win::Utf8ToWide(Settings().deviceId) + L" pc 1\r\n"), std::wstring::npos);
  // An identifier the client gave stays.
  Settings().deviceId = "dev9";
  engine_.LogClientInfo();
  EXPECT_EQ(Settings().deviceId, "dev9");
}

TEST_F(EngineDiagnostics, FinishedCommandsGiveTimesAndTopSpeeds) {
  win::ManualClock clock(50000);
  FakeLibrary a, b;
  a.intOptions["speed_down"] = 300;
  a.intOptions["speed_up"] = 700;
  CommandManager().Attach(&a, &b);
  auto finished = [&](int32_t command, const wchar_t* method) {
    RequestPlan plan;
    plan.command = command;
    plan.method = method;
    SyncCommand done(CommandManager(), plan, 1, 0);
    clock.Advance(40);
    engine_.ReportCommandStat(done);
  };
  finished(1, L"User.getConfigV4");
  EXPECT_NE(Log().find(L"[stat] command User.getConfigV4, 40ms"), std::wstring::npos) << win::WideToUtf8(Log());
  finished(4, L"User.getUserDetail");  // no line for other commands
  EXPECT_EQ(Log().find(L"User.getUserDetail"), std::wstring::npos);
  EXPECT_EQ(engine_.StatCollector().MaxDownloadSpeed(), 0u);
  finished(32, L"Download.downloadBlock");
  EXPECT_EQ(engine_.StatCollector().MaxDownloadSpeed(), 300u);
  finished(42, L"Upload.block");
  EXPECT_EQ(engine_.StatCollector().MaxUploadSpeed(), 700u);
  EXPECT_EQ(Settings().finishTaskLastUspeed.load(), 700);  // the last upload speed of the finish figures
}

TEST_F(EngineDiagnostics, ErrorsAreCountedExceptUnresolvedHostsAndVersionChecks) {
  CatchReports();
  engine_.ReportSyncError(kErrNetwork, 12007, L"", L"User.login");
  engine_.ReportSyncError(kErrServer, 503, L"", L"File.getVersion");
  EXPECT_TRUE(Reports().empty());
  engine_.ReportSyncError(kErrServer, 503, L"", L"User.getUserDetail");
  engine_.ReportSyncError(kErrServer, 503, L"", L"User.getUserDetail");  // the same again: quiet
  engine_.ReportSyncError(kErrJournal, 0, L"");
  const std::vector<std::string> reports = Reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].rfind("type=error&errtype=21&errcode=503&errcounts=1&st=0&cmd=User.getUserDetail&ext=&pver=3&", 0),
            0u)
      << reports[0];
  EXPECT_EQ(reports[1].rfind("type=error&errtype=36&errcode=0&errcounts=2&st=0&cmd=&", 0), 0u) << reports[1];
}

TEST_F(EngineDiagnostics, APassReportCarriesTheSpeedLimitsInForce) {
  CatchReports();
  Settings().speedLimitDown = 50;
  Settings().speedLimitUp = 20;
  engine_.SetEngineState(kStateCheckCloud);
  engine_.StatCollector().OnDownloadDone(1000, 0);
  engine_.SetEngineState(kStateCheckOffline);
  Settings().speedLimitDown = 0;
  Settings().speedLimitUp = 0;
  const std::vector<std::string> reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].rfind("type=dlspeed&count=1&size=1000&have=0&", 0), 0u) << reports[0];
  EXPECT_NE(reports[0].find("&limdl=50&limup=20&"), std::string::npos) << reports[0];
}

TEST_F(EngineDiagnostics, APassEndsWithoutCacheFilesAndTheDiskIsSampledOnlyWhileMonitoring) {
  Settings().SetUser(L"u1", 0);
  Settings().SetSyncPath(tree_.Path("sync"));
  ASSERT_EQ(CLocalStoreMgr::CacheFolder(), tree_.Path("sync/.Vexacache"));
  tree_.Write("sync/.Vexacache/blocks/b1", "x");
  tree_.Write("sync/.Vexacache/files/sub/f1", "x");
  tree_.Write("sync/.Vexacache/keep.txt", "x");
  tree_.Write("sync/a.txt", "x");
  engine_.StartDiskSampler();
  EXPECT_FALSE(engine_.DiskSampling());
  engine_.SetEngineState(kStateMonitor);
  EXPECT_TRUE(engine_.DiskSampling());
  EXPECT_TRUE(tree_.Exists("sync/.Vexacache/blocks/b1"));
  engine_.SetEngineState(kStateOk);
  EXPECT_FALSE(engine_.DiskSampling());
  EXPECT_FALSE(tree_.Exists("sync/.Vexacache/blocks/b1"));
  EXPECT_FALSE(tree_.Exists("sync/.Vexacache/files/sub/f1"));
  EXPECT_TRUE(tree_.Exists("sync/.Vexacache/keep.txt"));
  EXPECT_TRUE(tree_.Exists("sync/a.txt"));
  engine_.SetEngineState(kStateMonitor);
  engine_.SetEngineState(kStateStop);
  EXPECT_FALSE(engine_.DiskSampling());
  engine_.StopDiskSampler();
}

TEST_F(EngineDiagnostics, TheConfigurationSetsHowLongAFailedAddressIsTriedLast) {
  win::ManualClock clock(1000000);
  cloudreq::AddressRegistry& registry = CommandManager().registry;
  auto triedLast = [&registry] {
    std::vector<std::wstring> list{L"a.test", L"b.test"};
    registry.MoveRecentFailuresLast(list);
    return list.front() == L"b.test";
  };
  // The reply sets the process's service hosts: put back after the test.
  std::vector<std::pair<std::wstring, std::wstring>> hosts;
  for (const wchar_t* group : {L"api", L"wapi", L"q", L"p"}) hosts.emplace_back(group, Settings().ServiceHost(group));
  registry.MarkFailed(L"a.test");
  clock.Advance(60001);
  EXPECT_TRUE(triedLast());  // the default hold: five minutes

  const std::string body =
      "<response errno=\"0\"><cfg dtimeout=\"60000\" ptimeout=\"90000\"/><api http=\"api.test\"/>"
      "<wapi http=\"w.test\"/><q http=\"q.test\"/><p http=\"p.test\"/></response>";
  HttpTaskResult result{};
  result.state = 2;
  result.httpStatus = 200;
  result.body = body.c_str();
  result.bodyLength = static_cast<uint32_t>(body.size());
  RequestPlan plan;
  plan.command = kCmdGetConfig;
  plan.method = L"User.getConfigV4";
  auto config = std::make_unique<SyncCommand>(CommandManager(), plan, 1, 0);
  config->OnHttpTaskEvent(nullptr, &result);
  engine_.DispatchCommandReply(std::move(config));
  EXPECT_FALSE(triedLast());  // held for the configured minute only

  registry.SetFailureWindows(300000, 1800000);
  CommandManager().UpdateSession([](SenderSession& session) { session.config = {}; });
  for (const auto& [group, host] : hosts) Settings().SetServiceHost(group, host);
}

}  // namespace
