// The automatic updater against the cloud service stand-in's update host, through the
// update engine module: signed modules fetched and kept, a badly signed one refused, no
// program ever started, the configuration kept for its switches, the failures, a stop that
// does not wait for a slow host, and the main window that starts it and stops it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cloud_server_fixture.h"
#include "dialogs_test_support.h"
#include "scripted_main_host.h"
#include "skydesk/main_dlg.h"
#include "skydesk/v3_update_obj.h"
#include "win/profile.h"
#include "win/text.h"
#include "win/testing/wait.h"

namespace desk {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A configuration offering a newer program too: the automatic run must still start none.
std::string Config(const std::string& files) {
  return "[auto]\nver=9.0.0.0\nfiles=" + files + "\n[switch]\nVexaablum=1\n";
}

class V3UpdateObjTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.running());
    char pattern[] = "/tmp/v3_update_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    work_ = pattern;
    ASSERT_TRUE(server_.PublishUpdateFile("skydesk_auto.cab", Package()));
  }
  void TearDown() override {
    obj_.reset();
    fs::remove_all(work_);
  }

  std::string Package() const { return ReadFile(UPDATE_TEST_PACKAGE); }
  std::string Module() const { return ReadFile(UPDATE_TEST_MODULE); }
  // Whether the process has the file mapped (loaded as a library).
  static bool Mapped(const fs::path& file) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
      if (line.size() >= file.string().size() && line.compare(line.size() - file.string().size(), std::string::npos, file.string()) == 0)
        return true;
    return false;
  }
  std::string BadlySigned() const {
    std::string package = Package();
    package[package.size() - 40] ^= 0x5A;  // inside the signature trailer
    return package;
  }
  UpdateCheckSettings Settings() const {
    UpdateCheckSettings s;
    s.updateHost = win::Utf8ToWide(server_.baseUrl());
    s.workFolder = win::Utf8ToWide(work_.string());
    s.installedVersion = L"1.0.0.0";
    return s;
  }
  // One run to its end.
  CV3UpdateObj::Run RunOnce(UpdateCheckSettings settings) {
    obj_ = std::make_unique<CV3UpdateObj>(std::move(settings));
    if (!obj_->Start()) return obj_->LastRun();
    EXPECT_TRUE(win::testing::WaitFor([&] { return obj_->LastRun().finished; }));
    EXPECT_TRUE(win::testing::WaitFor([&] { return !obj_->IsRunning(); }));
    return obj_->LastRun();
  }
  // Nothing fetched was started: the test package leaves "package_ran" beside itself.
  // Programs are started as children of this process, so a package that was started has
  // left its mark once no child runs from the work folder any more.
  bool AnythingRan() const {
    EXPECT_TRUE(win::testing::WaitFor([&] { return !AChildRunsFromTheWorkFolder(); }));
    return fs::exists(work_ / "package_ran") || fs::exists(work_ / "modules" / "package_ran");
  }
  bool AChildRunsFromTheWorkFolder() const {
    const std::string folder = fs::weakly_canonical(work_).string() + "/";
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/self/task", ec)) {
      std::ifstream children(task.path() / "children");
      for (pid_t pid; children >> pid;) {
        // A child that has ended (a zombie) has no executable any more.
        const std::string exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string();
        if (!ec && exe.rfind(folder, 0) == 0) return true;
      }
    }
    return false;
  }
  // The request a delayed fault holds back has reached the host.
  bool DelayedRequestArrived() {
    return win::testing::WaitFor([&] { return server_.PendingFaults().empty(); });
  }

  cloudservice::testing::CloudServer server_;
  fs::path work_;
  std::unique_ptr<CV3UpdateObj> obj_;
};

TEST_F(V3UpdateObjTest, SignedModulesAreKeptTheConfigurationStaysAndNothingIsStarted) {
  ASSERT_TRUE(server_.PublishUpdateFile("skydesk_auto.ini", Config("a.so, b.so")));
  ASSERT_TRUE(server_.PublishUpdateFile("a.so", Package()));
  ASSERT_TRUE(server_.PublishUpdateFile("b.so", Package()));
  const CV3UpdateObj::Run run = RunOnce(Settings());
  ASSERT_TRUE(run.started);
  EXPECT_TRUE(run.succeeded);
  const std::wstring modules = win::Utf8ToWide((work_ / "modules").string());
  ASSERT_EQ(run.modules.size(), 2u);
  EXPECT_EQ(run.modules[0], modules + L"/a.so");
  EXPECT_EQ(run.modules[1], modules + L"/b.so");
  EXPECT_EQ(ReadFile(work_ / "modules" / "b.so"), Package());

  // The configuration is kept where the switch readers find it.
  EXPECT_EQ(obj_->ConfigFile(), win::Utf8ToWide((work_ / "skydesk_auto.ini").string()));
  EXPECT_EQ(GetPrivateProfileIntW(L"switch", L"Vexaablum", 0, obj_->ConfigFile().c_str()), 1);

  // Neither the offered program nor a module was fetched to run or started.
  EXPECT_FALSE(fs::exists(work_ / "skydesk_auto.cab"));
  EXPECT_FALSE(AnythingRan());

  const std::string log = win::WideToUtf8(win::Utf16LeToWide(ReadFile(work_ / "v3.log")));
  EXPECT_NE(log.find("V3Obj开始下载ini: " + server_.baseUrl() + "/Vexacloud/skydesk_auto.ini\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("V3Obj结束 succeed=[1],reboot=[0]\r\n"), std::string::npos) << log;

  // A second run is a fresh one.
  ASSERT_TRUE(obj_->Start());
  EXPECT_TRUE(win::testing::WaitFor([&] { return obj_->LastRun().finished; }));
  EXPECT_EQ(obj_->LastRun().modules.size(), 2u);
}

// The modules of a good run are loaded only while their signature holds: one changed on
// the disk after the engine checked its download stays unloaded, and a second call loads
// nothing twice. A run that failed gives nothing to load.
TEST_F(V3UpdateObjTest, TheModulesOfAGoodRunAreLoadedOnlyWhileTheirSignatureHolds) {
  ASSERT_TRUE(server_.PublishUpdateFile("skydesk_auto.ini", Config("m.so,n.so")));
  ASSERT_TRUE(server_.PublishUpdateFile("m.so", Module()));
  ASSERT_TRUE(server_.PublishUpdateFile("n.so", Module()));
  const CV3UpdateObj::Run run = RunOnce(Settings());
  ASSERT_TRUE(run.succeeded);
  ASSERT_EQ(run.modules.size(), 2u);
  const fs::path m = fs::weakly_canonical(work_ / "modules" / "m.so"), n = fs::weakly_canonical(work_ / "modules" / "n.so");
  EXPECT_FALSE(Mapped(m)) << "nothing is loaded on the engine's worker";
  {
    std::string changed = ReadFile(n);
    changed[changed.size() / 2] ^= 0x5A;  // in the code, after the engine's check
    std::ofstream(n, std::ios::binary | std::ios::trunc) << changed;
  }
  EXPECT_EQ(obj_->LoadModules(), 1);
  EXPECT_EQ(obj_->LoadedModules(), std::vector<std::wstring>{run.modules[0]});
  EXPECT_TRUE(Mapped(m));
  EXPECT_FALSE(Mapped(n)) << "a module changed after its download is never loaded";
  EXPECT_EQ(obj_->LoadModules(), 0) << "loaded once";
  const std::string log = win::WideToUtf8(win::Utf16LeToWide(ReadFile(work_ / "v3.log")));
  EXPECT_NE(log.find("V3Obj模块未通过签名检查 file=[" + n.string() + "]"), std::string::npos) << log;

  // A run that failed (a module refused at its download) loads nothing.
  ASSERT_TRUE(server_.PublishUpdateFile("skydesk_auto.ini", Config("o.so,bad.so")));
  ASSERT_TRUE(server_.PublishUpdateFile("o.so", Module()));
  ASSERT_TRUE(server_.PublishUpdateFile("bad.so", BadlySigned()));
  ASSERT_TRUE(obj_->Start());
  ASSERT_TRUE(win::testing::WaitFor([&] { return obj_->LastRun().finished && !obj_->IsRunning(); }));
  EXPECT_FALSE(obj_->LastRun().succeeded);
  EXPECT_EQ(obj_->LoadModules(), 0);
  EXPECT_FALSE(Mapped(fs::weakly_canonical(work_ / "modules") / "o.so"));
}

TEST_F(V3UpdateObjTest, ABadlySignedModuleIsRefusedAndNotLeftBehind) {
  ASSERT_TRUE(server_.PublishUpdateFile("skydesk_auto.ini", Config("a.so,bad.so")));
  ASSERT_TRUE(server_.PublishUpdateFile("a.so", Package()));
  ASSERT_TRUE(server_.PublishUpdateFile("bad.so", BadlySigned()));
  const CV3UpdateObj::Run run = RunOnce(Settings());
  ASSERT_TRUE(run.started);
  EXPECT_TRUE(run.finished);
  EXPECT_FALSE(run.succeeded);
  EXPECT_TRUE(run.modules.empty()) << "a failed run reports no module";
  EXPECT_FALSE(fs::exists(work_ / "modules" / "bad.so"));
  EXPECT_FALSE(fs::exists(work_ / "modules" / "bad.so.part"));
  EXPECT_FALSE(AnythingRan());
}

TEST_F(V3UpdateObjTest, FailedRunsEndWithoutModules) {
  struct Case {
    const char* what;
    const char* config;  // null: none on the host
    const wchar_t* enginePath;
    bool started;
  } cases[] = {{"no configuration on the host", nullptr, L"", true},
               {"garbage instead of a configuration", "\x01\x02garbage\n[other]\nfiles=a.so\n", L"", true},
               {"a configuration listing no files", "[auto]\nver=9\n", L"", true},
               {"a listed name with a folder part", "[auto]\nfiles=../a.so\n", L"", true},
               {"the engine is missing", "[auto]\nfiles=a.so\n", L"/nonexistent/Tirrel.so", false}};
  ASSERT_TRUE(server_.PublishUpdateFile("a.so", Package()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.config != nullptr) ASSERT_TRUE(server_.PublishUpdateFile("skydesk_auto.ini", c.config));
    else ASSERT_TRUE(server_.RemoveUpdateFile("skydesk_auto.ini"));
    UpdateCheckSettings settings = Settings();
    settings.enginePath = c.enginePath;
    const CV3UpdateObj::Run run = RunOnce(std::move(settings));
    EXPECT_EQ(run.started, c.started);
    EXPECT_FALSE(run.succeeded);
    EXPECT_TRUE(run.modules.empty());
    EXPECT_FALSE(fs::exists(work_ / "modules" / "a.so"));
  }
  EXPECT_FALSE(AnythingRan());
}

TEST_F(V3UpdateObjTest, StopEndsASlowTransferAtOnceAndWaitsForTheWorker) {
  ASSERT_TRUE(server_.PublishUpdateFile("skydesk_auto.ini", Config("a.so")));
  ASSERT_TRUE(server_.PublishUpdateFile("a.so", Package()));
  for (const char* name : {"skydesk_auto.ini", "a.so"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(server_.ClearFaults());
    ASSERT_TRUE(server_.SetFault({.method = std::string("update/") + name, .delayMs = 8000}));
    obj_ = std::make_unique<CV3UpdateObj>(Settings());
    ASSERT_TRUE(obj_->Start());
    ASSERT_TRUE(DelayedRequestArrived());
    ASSERT_TRUE(obj_->IsRunning());
    const auto asked = Clock::now();
    obj_->Stop();
    EXPECT_LT(Clock::now() - asked, std::chrono::seconds(5)) << "the host answers only after 8 s";
    EXPECT_FALSE(obj_->IsRunning());
    EXPECT_TRUE(obj_->LastRun().finished) << "the end is reported also to a stopped run";
    EXPECT_FALSE(obj_->LastRun().succeeded);
    EXPECT_FALSE(fs::exists(work_ / "modules" / "a.so"));
  }
}

class MainWindowUpdaterTest : public V3UpdateObjTest {
 protected:
  void SetUp() override {
    V3UpdateObjTest::SetUp();
    dlgtest::UseDefaultSkin();
    host_.config.SetUser(L"10001");
    host_.automaticUpdate = true;
    host_.updateSettings = Settings();
  }
  ScriptedHost host_;
};

TEST_F(MainWindowUpdaterTest, TheWindowStartsItsUpdaterWhenCreated) {
  ASSERT_TRUE(server_.PublishUpdateFile("skydesk_auto.ini", Config("a.so")));
  ASSERT_TRUE(server_.PublishUpdateFile("a.so", Package()));
  CTaveloDlg main(&host_);
  ASSERT_NE(main.Updater(), nullptr);
  EXPECT_FALSE(main.Updater()->LastRun().started) << "nothing runs before the window exists";
  ASSERT_TRUE(main.CreateMainWindow());
  EXPECT_TRUE(main.Updater()->LastRun().started);
  ASSERT_TRUE(win::testing::WaitFor([&] { return main.Updater()->LastRun().finished; }));
  EXPECT_TRUE(main.Updater()->LastRun().succeeded);
  EXPECT_TRUE(fs::exists(work_ / "modules" / "a.so"));
}

// The window loads the signed modules its run kept, on its own thread, once the run ended.
TEST_F(MainWindowUpdaterTest, TheWindowLoadsTheSignedModulesOfItsRun) {
  ASSERT_TRUE(server_.PublishUpdateFile("skydesk_auto.ini", Config("w.so")));
  ASSERT_TRUE(server_.PublishUpdateFile("w.so", Module()));
  CTaveloDlg main(&host_);
  ASSERT_TRUE(main.CreateMainWindow());
  const auto loaded = [&] { return !main.Updater()->LoadedModules().empty(); };
  for (const auto end = Clock::now() + std::chrono::seconds(20); !loaded() && Clock::now() < end;) {
    dlgtest::PumpOnce();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(loaded());
  EXPECT_EQ(main.Updater()->LoadedModules(), std::vector<std::wstring>{win::Utf8ToWide((work_ / "modules" / "w.so").string())});
  EXPECT_TRUE(Mapped(fs::weakly_canonical(work_ / "modules" / "w.so")));
  DestroyWindow(main.GetHWND());
}

TEST_F(MainWindowUpdaterTest, TheWindowGoingStopsItsRunWithoutWaitingForTheHost) {
  ASSERT_TRUE(server_.PublishUpdateFile("skydesk_auto.ini", Config("a.so")));
  ASSERT_TRUE(server_.SetFault({.method = "update/skydesk_auto.ini", .delayMs = 8000}));
  auto main = std::make_unique<CTaveloDlg>(&host_);
  ASSERT_TRUE(main->CreateMainWindow());
  ASSERT_TRUE(DelayedRequestArrived());
  ASSERT_TRUE(main->Updater()->IsRunning());
  const auto asked = Clock::now();
  DestroyWindow(main->GetHWND());
  EXPECT_FALSE(main->Updater()->IsRunning()) << "stopped when the window went";
  main.reset();
  EXPECT_LT(Clock::now() - asked, std::chrono::seconds(5));
}

TEST_F(MainWindowUpdaterTest, AHostThatDeclinesKeepsTheUpdaterIdle) {
  ASSERT_TRUE(server_.PublishUpdateFile("skydesk_auto.ini", Config("a.so")));
  host_.automaticUpdate = false;
  CTaveloDlg main(&host_);
  ASSERT_TRUE(main.CreateMainWindow());
  EXPECT_FALSE(main.Updater()->LastRun().started);
  EXPECT_FALSE(main.Updater()->IsRunning());
}

}  // namespace
}  // namespace desk
