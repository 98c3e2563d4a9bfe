// The speed test window driven headless: the automatic start, the live speed of running
// transfers with the throttle of one direction and its restore, the result and its
// ratings, the failure text, the questions, closing during a test, and a whole test
// against the cloud service stand-in (ten upload and ten download samples, then the peaks).
#include "clickable_controls.h"
#include "extras/speed_test_wnd.h"

#include <gtest/gtest.h>

#include "net_test_list.h"

#include <QImage>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "cloud_server_fixture.h"
#include "dialogs/task_status.h"
#include "duplicate_fakes.h"
#include "press_through.h"
#include "extras/speed_rating.h"
#include "public/public_util.h"
#include "ui/paint_manager.h"
#include "ui/speed_clock.h"
#include "win/time.h"
#include "win/window.h"
#include "win/testing/wait.h"

namespace extras {
namespace {

namespace fs = std::filesystem;

// Dispatches this thread's messages one at a time and calls `seen` after each, waiting for the
// next message when none is queued, until `done` holds or the time runs out. What one message
// leaves behind is seen before the next one changes it.
bool DispatchEachUntil(const std::function<void()>& seen, const std::function<bool()>& done,
                       std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!TranslateUIMessage(&msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      seen();
      if (done()) return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return done();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left.count()), QS_ALLINPUT);
  }
}

using extras::testing::WriteNetTestList;

class FakeSpeedHost : public ISpeedTestHost {
 public:
  bool IsUploading() override { return uploading; }
  bool IsDownloading() override { return downloading; }
  void SetUserInt(const std::wstring& key, int value) override { settings.push_back({key, value}); }
  int GetSpeedLimitUp() override { return 77; }
  int GetSpeedLimitDown() override { return 88; }
  void RegisterStatusWindow(HWND window) override {
    ++registrations;
    // The application posts its latest report at once.
    if (report) report(window);
  }
  void UnregisterStatusWindow(HWND) override { ++unregistrations; }
  int MessageBox(HWND, const std::wstring& text, const std::wstring& caption, UINT) override {
    boxes.push_back({text, caption});
    return IDOK;
  }
  bool uploading = false, downloading = false;
  std::vector<std::pair<std::wstring, int>> settings;
  int registrations = 0, unregistrations = 0;
  std::function<void(HWND)> report;
  std::vector<std::pair<std::wstring, std::wstring>> boxes;
};

// A progress report of the engine: state 3 downloading, 4 uploading; speeds in KiB/s.
void PostProgress(HWND window, int32_t state, int32_t down, int32_t up, int32_t percent = 30, int32_t items = 2) {
  CTaskStatusProgressInfo* p = CTaskStatusProgressInfo::Create();
  p->state = state;
  p->value12 = down;
  p->value20 = up;
  p->percent = percent;
  p->firstSum = items;
  PostTaskStatus(window, 0, p);
  p->Release();
}

class SpeedTestWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    duptest::UseDefaultSkin();
    dir = fs::temp_directory_path() / ("speedwnd_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override {
    if (wnd && IsWindow(wnd->GetHWND())) DestroyWindow(wnd->GetHWND());
    wnd.reset();
    Pump();
    fs::remove_all(dir);
  }
  // A window whose list names unreachable targets and whose library is missing: every
  // sample is 0.
  void OpenOffline() {
    WriteNetTestList(dir / "NetTest.ini", L"[ulspeed]\nu|http://127.0.0.1:1/\n[dlspeed]\nd|http://127.0.0.1:1/x\n");
    wnd = std::make_unique<CSpeedTestWnd>(&host, CSpeedTestLogic::Places{(dir / "NetTest.ini").wstring(),
                                                                          (dir / "none.so").wstring(),
                                                                          (dir / "speedtest").wstring()});
    ASSERT_NE(wnd->Open(nullptr), nullptr) << "the skin speed_test\\skin.xml did not load";
    uitest::ExpectEveryControlTakesItsClicks(wnd->GetPaintManager(), "speed test window, opened");
  }
  std::wstring TextOf(LPCWSTR name) { return wnd->GetControlText(name).GetData(); }

  fs::path dir;
  FakeSpeedHost host;
  std::unique_ptr<CSpeedTestWnd> wnd;
};

TEST_F(SpeedTestWndTest, ReportsStillQueuedWhenTheWindowClosesAreReleasedOnce) {
  OpenOffline();
  Pump();
  auto* progress = CTaskStatusProgressInfo::Create();
  ASSERT_TRUE(PostTaskStatus(wnd->GetHWND(), 0, progress));
  ASSERT_TRUE(PostTaskStatus(wnd->GetHWND(), 0, progress));
  EXPECT_EQ(progress->RefCount(), 3);
  DestroyWindow(wnd->GetHWND());  // closed before its queue was read
  EXPECT_EQ(progress->RefCount(), 1);
  EXPECT_EQ(host.unregistrations, host.registrations);
  progress->Release();
}

// The gauges' workers post their step numbers. Made-up numbers, the gauges' addresses and
// the address of a gauge's name step neither gauge; a gauge's own number steps it alone.
TEST_F(SpeedTestWndTest, GaugeStepsWithNumbersNotTheGaugesStepNothing) {
  OpenOffline();
  Pump();
  win::ManualClock time(GetTickCount64());  // the workers wait on it: they post no step of their own
  CUISpeedClock* up = wnd->Gauge(L"ClockUpload");
  CUISpeedClock* down = wnd->Gauge(L"ClockDownload");
  ASSERT_NE(up, nullptr);
  ASSERT_NE(down, nullptr);
  ASSERT_NE(up->StepNumber(), down->StepNumber());
  up->SetSpeed(120, false);
  up->SetProgress(50, false);
  down->SetSpeed(120, false);
  const std::wstring name = L"ClockUpload";
  for (UINT step : {WM_UI_SPEEDCLOCK_SPEED, WM_UI_SPEEDCLOCK_PROGRESS})
    for (WPARAM bad : {WPARAM{0}, WPARAM{0x5eed1234}, ~WPARAM{0}, reinterpret_cast<WPARAM>(up),
                       reinterpret_cast<WPARAM>(name.c_str()), reinterpret_cast<WPARAM>(&name)})
      SendMessageW(wnd->GetHWND(), step, bad, 0);
  EXPECT_EQ(up->GetSpeed(), 0);
  EXPECT_EQ(up->GetProgress(), 0);
  EXPECT_EQ(down->GetSpeed(), 0);
  EXPECT_EQ(name, L"ClockUpload");

  SendMessageW(wnd->GetHWND(), WM_UI_SPEEDCLOCK_SPEED, up->StepNumber(), 0);
  EXPECT_GT(up->GetSpeed(), 0);
  EXPECT_EQ(up->GetProgress(), 0) << "a speed step moves the needle only";
  EXPECT_EQ(down->GetSpeed(), 0) << "another gauge's number";
  SendMessageW(wnd->GetHWND(), WM_UI_SPEEDCLOCK_PROGRESS, up->StepNumber(), 0);
  EXPECT_GT(up->GetProgress(), 0);
  SendMessageW(wnd->GetHWND(), WM_UI_SPEEDCLOCK_SPEED, down->StepNumber(), 0);
  EXPECT_GT(down->GetSpeed(), 0);
}

TEST_F(SpeedTestWndTest, ATestStartsByItselfWhenTheLatestReportSaysTheTransfersFinished) {
  host.report = [](HWND w) { PostTaskStatus(w, 2, nullptr); };
  OpenOffline();
  EXPECT_EQ(wnd->GetStep(), CSpeedTestWnd::kStepBegin);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return wnd->IsTestRunning(); }, std::chrono::seconds(10), Pump));
  EXPECT_EQ(wnd->GetStep(), CSpeedTestWnd::kStepLoading);
  EXPECT_EQ(host.unregistrations, 1) << "reports no longer reach the window during a test";
  EXPECT_TRUE(host.settings.empty()) << "nothing to throttle";
  EXPECT_FALSE(wnd->FindControl(L"GroupStepBegin")->IsVisible());
  EXPECT_TRUE(wnd->FindControl(L"GroupStepLoading")->IsVisible());

  // A result of (0, 0): the failure text, both gauges at 0 with full progress.
  PostMessageW(wnd->GetHWND(), WM_SPEEDTEST_RESULT, 0, 0);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return wnd->GetStep() == CSpeedTestWnd::kStepResult; }, std::chrono::seconds(10), Pump));
  ASSERT_NE(wnd->FindControl(L"TestSpeedResult"), nullptr);
  EXPECT_EQ(TextOf(L"TestSpeedResult"), L"<c #990000>测速失败，请检查您的网络连接。</c>");
  for (LPCWSTR g : {L"ClockDownload", L"ClockUpload"}) {
    ASSERT_NE(wnd->Gauge(g), nullptr);
    EXPECT_EQ(wnd->Gauge(g)->GetProgressTarget(), 100);
    EXPECT_EQ(wnd->Gauge(g)->GetSpeedTarget(), 0);
  }
  EXPECT_FALSE(wnd->IsTestRunning());
}

TEST_F(SpeedTestWndTest, AZeroProgressReportWaitsForAReportOfAnotherKind) {
  host.report = [](HWND w) { PostProgress(w, 6, 0, 0, 0, 0); };
  OpenOffline();
  Pump();  // the report posted at the opening is handled
  EXPECT_FALSE(wnd->IsTestRunning());
  EXPECT_TRUE(wnd->IsAutoStartPending());
  PostTaskStatus(wnd->GetHWND(), 3, nullptr);  // paused
  ASSERT_TRUE(win::testing::PumpUntil([&] { return wnd->IsTestRunning(); }, std::chrono::seconds(10), Pump));
  EXPECT_EQ(TextOf(L"TaskSpeedInfo"), L"<c #990000>传输暂停</c>");
}

TEST_F(SpeedTestWndTest, DuringTransfersTheLiveSpeedShowsAndOnlyTheUploadIsThrottledUntilTheWindowCloses) {
  host.uploading = host.downloading = true;
  host.report = [](HWND w) { PostProgress(w, 4, 0, 300); };
  OpenOffline();
  ASSERT_TRUE(win::testing::PumpUntil([&] { return !TextOf(L"TaskSpeedInfo").empty(); }, std::chrono::seconds(10), Pump));
  EXPECT_EQ(TextOf(L"TaskSpeedInfo"), L"当前<c #1da0eb>上传</c>速度为 <c #1da0eb><b>" + pub::FormatSizeShort(300 * 1024) +
                                          L"/秒</b></c>，相当给力哟！");
  EXPECT_EQ(wnd->Gauge(L"ClockUpload")->GetSpeedTarget(), static_cast<int>(SpeedToDialAngle(300 * 1024)));
  EXPECT_EQ(wnd->Gauge(L"ClockUpload")->GetProgressTarget(), 0);
  EXPECT_FALSE(wnd->IsTestRunning());
  PostProgress(wnd->GetHWND(), 3, 90, 0);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return TextOf(L"TaskSpeedInfo").find(L"下载") != std::wstring::npos; }, std::chrono::seconds(10), Pump));
  EXPECT_NE(TextOf(L"TaskSpeedInfo").find(L"有点慢哟！"), std::wstring::npos);

  extrastest::PressThroughTheWindow(wnd->GetPaintManager(), wnd->FindControl(L"BtnStartTest"), "speed test window");
  ASSERT_TRUE(wnd->IsTestRunning());
  ASSERT_EQ(host.settings.size(), 1u);
  EXPECT_EQ(host.settings[0], (std::pair<std::wstring, int>{L"speed_limit_up_temp", 5}));

  // Closing during the test: the closing text, the thread joined, the saved limit back, no result.
  SendMessageW(wnd->GetHWND(), WM_CLOSE, 0, 0);
  ASSERT_EQ(host.settings.size(), 2u);
  EXPECT_EQ(host.settings[1], (std::pair<std::wstring, int>{L"speed_limit_up_temp", 77}));
  EXPECT_FALSE(wnd->IsTestRunning());
  EXPECT_FALSE(IsWindow(wnd->GetHWND()));
}

// A list without targets (the file is made empty when it is missing): no test can start. The
// transfer throttled for it gets its limit back at once, and the user is told, at the
// automatic start and at each press of the start button.
TEST_F(SpeedTestWndTest, ATestThatCannotStartThrottlesNothingAndSaysSo) {
  WriteNetTestList(dir / "NetTest.ini", L"[ulspeed]\n[dlspeed]\n");
  host.uploading = true;
  host.report = [](HWND w) { PostTaskStatus(w, 2, nullptr); };  // finished: the test starts by itself
  wnd = std::make_unique<CSpeedTestWnd>(&host, CSpeedTestLogic::Places{(dir / "NetTest.ini").wstring(),
                                                                        (dir / "none.so").wstring(),
                                                                        (dir / "speedtest").wstring()});
  ASSERT_NE(wnd->Open(nullptr), nullptr);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return !host.boxes.empty(); }, std::chrono::seconds(10), Pump));
  const std::pair<std::wstring, std::wstring> told{L"没有可用的测速地址，无法开始网速测量。", L"Vexa云盘 - 网速测量器"};
  EXPECT_EQ(host.boxes.back(), told);
  EXPECT_FALSE(wnd->IsTestRunning());
  ASSERT_FALSE(host.settings.empty());
  EXPECT_EQ(host.settings.back(), (std::pair<std::wstring, int>{L"speed_limit_up_temp", 77}));

  host.boxes.clear();
  host.settings.clear();
  extrastest::PressThroughTheWindow(wnd->GetPaintManager(), wnd->FindControl(L"BtnStartTest"), "speed test window");
  EXPECT_FALSE(wnd->IsTestRunning());
  EXPECT_EQ(host.boxes, (std::vector<std::pair<std::wstring, std::wstring>>{told}));
  EXPECT_EQ(host.settings, (std::vector<std::pair<std::wstring, int>>{{L"speed_limit_up_temp", 5}, {L"speed_limit_up_temp", 77}}));
}

TEST_F(SpeedTestWndTest, TheQuestionsShowTheirAnswers) {
  OpenOffline();
  extrastest::PressThroughTheWindow(wnd->GetPaintManager(), wnd->FindControl(L"BtnQuestion2"), "speed test window");
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].second, L"Vexa云盘 - 网速测量器");
  EXPECT_EQ(host.boxes[0].first.substr(0, 13), L"问：为什么我的上传这么慢？");
}

// The whole test against the stand-in: ten upload samples, ten download samples, then the
// peaks rated in the result sentence.
TEST_F(SpeedTestWndTest, AgainstTheStandInATestGivesTenSamplesEachAndARatedResult) {
  cloudservice::testing::CloudServer server;
  ASSERT_TRUE(server.running());
  IHttpLibrary* library = HttpInit();
  ASSERT_NE(library, nullptr);
  // Loopback ends each transfer before the library's averaging sees it; a limited link keeps
  // the transfers going through each phase.
  library->SetIntOption("speed_limit_up", 4096);
  library->SetIntOption("speed_limit_down", 128);  // the two 256 KiB downloads take four seconds
  const std::wstring base(server.baseUrl().begin(), server.baseUrl().end());
  WriteNetTestList(dir / "NetTest.ini", L"[ulspeed]\nup-a|" + base + L"/speedtest/upload\nup-b|" + base +
                                     L"/speedtest/upload\n[dlspeed]\ndl-1|" + base + L"/speedtest/download?size=262144\ndl-2|" +
                                     base + L"/speedtest/download?size=262144\n");
  wnd = std::make_unique<CSpeedTestWnd>(&host, CSpeedTestLogic::Places{(dir / "NetTest.ini").wstring(),
                                                                        (dir / "none.so").wstring(),
                                                                          (dir / "speedtest").wstring()});
  wnd->Logic().Loader().Attach(library);
  host.report = [](HWND w) { PostTaskStatus(w, 0, nullptr); };  // no report yet
  int uploadSamples = 0, downloadSamples = 0;
  uint32_t peakUp = 0, peakDown = 0;
  ASSERT_NE(wnd->Open(nullptr), nullptr);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return wnd->IsTestRunning(); }, std::chrono::seconds(10), Pump));
  // The gauges follow the samples; count them by the progress they reach. The result fills
  // both gauges, so the counts are of what they showed before it: the last sample and the
  // result are posted one after the other, and each message is looked at on its own.
  ASSERT_TRUE(DispatchEachUntil(
      [&] {
        if (wnd->GetStep() == CSpeedTestWnd::kStepResult) return;
        uploadSamples = std::max(uploadSamples, wnd->Gauge(L"ClockUpload")->GetProgressTarget() / 10);
        downloadSamples = std::max(downloadSamples, wnd->Gauge(L"ClockDownload")->GetProgressTarget() / 10);
      },
      [&] { return wnd->GetStep() == CSpeedTestWnd::kStepResult; }, std::chrono::seconds(60)));
  (void)peakUp;
  (void)peakDown;
  EXPECT_EQ(uploadSamples, 10);
  EXPECT_EQ(downloadSamples, 10);
  const std::wstring result = TextOf(L"TestSpeedResult");
  EXPECT_EQ(result.find(L"最大上传速度 <c #1da0eb><b>"), 0u) << win::WideToUtf8(result);
  EXPECT_NE(result.find(L"\r\n最大下载速度 <c #1da0eb><b>"), std::wstring::npos);
  EXPECT_GT(wnd->Gauge(L"ClockUpload")->GetSpeedTarget(), 0);
  EXPECT_GT(wnd->Gauge(L"ClockDownload")->GetSpeedTarget(), 0);
  if (const char* folder = std::getenv("EXTRAS_TEST_SHOTS")) {
    win::testing::PumpUntil([&] { return !wnd->Gauge(L"ClockUpload")->IsSpeedAnimating(); }, std::chrono::seconds(3), Pump);
    win::SurfaceOf(wnd->GetHWND()).save(QString::fromUtf8((std::string(folder) + "/speed_result.png").c_str()), "PNG");
  }
  DestroyWindow(wnd->GetHWND());
  wnd.reset();
  HttpUninit(library);
}

}  // namespace
}  // namespace extras
