#include "extras/speed_test.h"

#include <gtest/gtest.h>

#include "net_test_list.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

#include "cloud_server_fixture.h"
#include "win/text.h"
#include "win/user.h"
#include "win/testing/wait.h"
#include "win/testing/recording.h"

namespace extras {
namespace {

namespace fs = std::filesystem;

using win::testing::Posted;
using win::testing::RecordingWindow;

// A message-only window that records the speed test's samples and result.
std::unique_ptr<RecordingWindow> MakeNotifyWindow() {
  RecordingWindow::Options options;
  options.className = L"speed_test_notify";
  options.style = 0;
  options.width = options.height = 0;
  options.parent = HWND_MESSAGE;
  options.keeps = [](UINT msg) { return msg >= WM_SPEEDTEST_DOWNLOAD_SAMPLE && msg <= WM_SPEEDTEST_RESULT; };
  return std::make_unique<RecordingWindow>(std::move(options));
}

using extras::testing::WriteNetTestList;

class SpeedTestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("speedtest_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    // A user folder outside ASCII, as the per-user data folder may be.
    scratch_ = dir_ / "用户数据" / "speedtest";
    recorder_ = MakeNotifyWindow();
    window_ = recorder_->hwnd;
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    recorder_.reset();
    fs::remove_all(dir_);
  }
  CSpeedTestLogic::Places PlacesFor(const std::wstring& listText) {
    fs::path list = dir_ / "NetTest.ini";
    WriteNetTestList(list, listText);
    return {list.wstring(), (dir_ / "no-library.so").wstring(), win::Utf8ToWide(scratch_.string())};
  }
  // The download files in the scratch folder, by name.
  std::map<std::string, uintmax_t> ScratchFiles() {
    std::map<std::string, uintmax_t> files;
    std::error_code missing;
    for (const auto& entry : fs::directory_iterator(scratch_, missing)) files[entry.path().filename().string()] = entry.file_size();
    return files;
  }

  fs::path dir_;
  fs::path scratch_;
  bool HasResult() const { return recorder_->Saw(WM_SPEEDTEST_RESULT); }
  std::unique_ptr<RecordingWindow> recorder_;
  HWND window_ = nullptr;
};

TEST(SpeedTargetsTest, LinesBecomeLabelsAndUrlsByTheLineRules) {
  struct Case {
    std::vector<std::wstring> lines;
    std::vector<std::pair<std::wstring, std::wstring>> expected;  // in map order
  };
  const Case cases[] = {
      {{L"a|http://x/1"}, {{L"a", L"http://x/1"}}},
      // The URL is trimmed, the label kept as it stands (up to the first bar).
      {{L"a |  http://x/1 \t"}, {{L"a ", L"http://x/1"}}},
      {{L"a|http://x/1|2"}, {{L"a", L"http://x/1|2"}}},
      // No bar: skipped; a comment line without a bar too.
      {{L"just text", L"; comment", L"b|u"}, {{L"b", L"u"}}},
      // A repeated label keeps the URL of its last line.
      {{L"a|first", L"b|other", L"a|second"}, {{L"a", L"second"}, {L"b", L"other"}}},
      // An empty label and an empty URL are still a target.
      {{L"|u", L"c|"}, {{L"", L"u"}, {L"c", L""}}},
      // Ordinal order: upper case before lower case, a surrogate pair before U+FF21.
      {{L"b|1", L"B|2", L"\xFF21|3", std::wstring(1, static_cast<wchar_t>(0x1F600)) + L"|4"},
       {{L"B", L"2"}, {L"b", L"1"}, {std::wstring(1, static_cast<wchar_t>(0x1F600)), L"4"}, {L"\xFF21", L"3"}}},
  };
  for (const Case& c : cases) {
    SpeedTargets got = ParseSpeedTargets(c.lines);
    std::vector<std::pair<std::wstring, std::wstring>> flat(got.begin(), got.end());
    EXPECT_EQ(flat, c.expected) << "first line: " << (c.lines.empty() ? "" : std::string(c.lines[0].begin(), c.lines[0].end()));
  }
}

TEST_F(SpeedTestTest, TheListFileFillsBothSectionsAndAMissingFileIsCreatedEmpty) {
  {
    CSpeedTestLogic logic(PlacesFor(L"; targets\n[ulspeed]\nu2|http://b/\nu1| http://a/ \n[dlspeed]\nd1|http://c/x\n"
                                    L"d1|http://c/y\nno bar here\n"));
    ASSERT_EQ(logic.UploadTargets().size(), 2u);
    EXPECT_EQ(logic.UploadTargets().begin()->first, L"u1");
    EXPECT_EQ(logic.UploadTargets().begin()->second, L"http://a/");
    ASSERT_EQ(logic.DownloadTargets().size(), 1u);
    EXPECT_EQ(logic.DownloadTargets().at(L"d1"), L"http://c/y");
  }
  fs::path missing = dir_ / "absent" / "NetTest.ini";
  fs::create_directories(missing.parent_path());
  CSpeedTestLogic logic({missing.wstring(), (dir_ / "no-library.so").wstring()});
  EXPECT_TRUE(logic.UploadTargets().empty());
  EXPECT_TRUE(logic.DownloadTargets().empty());
  ASSERT_TRUE(fs::exists(missing));
  EXPECT_EQ(fs::file_size(missing), 2u);  // only the byte-order mark
  logic.SetNotifyWindow(window_);
  EXPECT_FALSE(logic.Start(1000, 1000));
}

TEST_F(SpeedTestTest, AHugeSectionIsReadUpToTheSectionLimit) {
  std::wstring text = L"[ulspeed]\n";
  for (int i = 0; i < 3000; ++i) text += L"target" + std::to_wstring(i) + L"|http://127.0.0.1:1/" + std::to_wstring(i) + L"\n";
  text += L"[dlspeed]\nd|http://127.0.0.1:1/x\n";
  CSpeedTestLogic logic(PlacesFor(text));
  // About 33 characters a line: the profile read stops near 32768 characters.
  EXPECT_GT(logic.UploadTargets().size(), 500u);
  EXPECT_LT(logic.UploadTargets().size(), 1100u);
  ASSERT_EQ(logic.DownloadTargets().size(), 1u);
  EXPECT_EQ(logic.UploadTargets().at(L"target0"), L"http://127.0.0.1:1/0");
}

TEST_F(SpeedTestTest, StartIsRefusedWithoutWindowWithAnEmptySectionAndWhileATestIsHeld) {
  {
    // Only comment lines in the upload section.
    CSpeedTestLogic logic(PlacesFor(L"[ulspeed]\n; none\n[dlspeed]\nd|http://127.0.0.1:1/\n"));
    logic.SetNotifyWindow(window_);
    EXPECT_FALSE(logic.Start(100, 100));
  }
  CSpeedTestLogic logic(PlacesFor(L"[ulspeed]\nu|http://127.0.0.1:1/\n[dlspeed]\nd|http://127.0.0.1:1/\n"));
  EXPECT_FALSE(logic.Start(100, 100));  // no window yet
  HWND gone = MakeNotifyWindow()->hwnd;  // the window is destroyed with its recorder
  logic.SetNotifyWindow(gone);
  EXPECT_FALSE(logic.Start(100, 100));  // no longer a window
  logic.SetNotifyWindow(window_);
  logic.SetInterval(10);
  ASSERT_TRUE(logic.Start(30, 30));
  EXPECT_FALSE(logic.Start(30, 30));  // running
  ASSERT_TRUE(win::testing::PumpUntil([this] { return HasResult(); }, std::chrono::seconds(10)));
  EXPECT_FALSE(logic.Start(30, 30));  // finished, not yet stopped
  logic.Stop();
  recorder_->posted.clear();
  EXPECT_TRUE(logic.Start(30, 30));
  ASSERT_TRUE(win::testing::PumpUntil([this] { return HasResult(); }, std::chrono::seconds(10)));
  logic.Stop();
}

TEST_F(SpeedTestTest, WithoutTheLibraryEverySampleIsZeroAndTheResultIsZeroZero) {
  CSpeedTestLogic logic(PlacesFor(L"[ulspeed]\nu|http://127.0.0.1:1/\n[dlspeed]\nd|http://127.0.0.1:1/\n"));
  ASSERT_EQ(logic.Loader().Library(), nullptr);
  logic.SetNotifyWindow(window_);
  logic.SetInterval(10);
  ASSERT_TRUE(logic.Start(50, 50));
  EXPECT_TRUE(fs::is_directory(scratch_)) << "made with its parents by the start";
  ASSERT_TRUE(win::testing::PumpUntil([this] { return HasResult(); }, std::chrono::seconds(10)));
  logic.Stop();
  EXPECT_FALSE(fs::exists(scratch_)) << "removed by the stop";
  // Five upload samples (3370), five download samples (3369), then the result (3371).
  const UINT expected[] = {3370, 3370, 3370, 3370, 3370, 3369, 3369, 3369, 3369, 3369, 3371};
  ASSERT_EQ(recorder_->posted.size(), std::size(expected));
  for (size_t i = 0; i < recorder_->posted.size(); ++i) {
    EXPECT_EQ(recorder_->posted[i].message, expected[i]) << i;
    EXPECT_EQ(recorder_->posted[i].wParam, 0u) << i;
    EXPECT_EQ(recorder_->posted[i].lParam, 0) << i;
  }
}

class SpeedTestServiceTest : public SpeedTestTest {
 protected:
  void SetUp() override {
    SpeedTestTest::SetUp();
    ASSERT_TRUE(server_.running());
    library_ = HttpInit();
    ASSERT_NE(library_, nullptr);
  }
  void TearDown() override {
    HttpUninit(library_);
    SpeedTestTest::TearDown();
  }
  // Two posts to the stand-in's upload sink and two downloads of 4 MiB.
  std::wstring ServiceList() {
    std::wstring base(server_.baseUrl().begin(), server_.baseUrl().end());
    return L"[ulspeed]\nup-b|" + base + L"/speedtest/upload\nup-a|" + base + L"/speedtest/upload\n[dlspeed]\ndl-1|" +
           base + L"/speedtest/download?size=4194304\ndl-2|" + base + L"/speedtest/download?size=4194304\n";
  }

  // The base address of a loopback port that nothing listens on: one a stand-in held and let
  // go. Empty when that stand-in did not start.
  static std::wstring RefusedBase() {
    cloudservice::testing::CloudServer gone;
    return gone.running() ? std::wstring(gone.baseUrl().begin(), gone.baseUrl().end()) : std::wstring();
  }

  cloudservice::testing::CloudServer server_;
  IHttpLibrary* library_ = nullptr;
};

TEST_F(SpeedTestServiceTest, TenUploadSamplesThenTenDownloadSamplesThenTheirPeaks) {
  CSpeedTestLogic logic(PlacesFor(ServiceList()));
  logic.Loader().Attach(library_);
  // Loopback ends each transfer before the library's averaging sees it; a limited link keeps
  // the transfers going for a second or more of each phase.
  library_->SetIntOption("speed_limit_up", 4096);
  library_->SetIntOption("speed_limit_down", 512);
  logic.SetNotifyWindow(window_);
  logic.SetInterval(200);
  ASSERT_TRUE(logic.Start(2000, 2000));
  ASSERT_TRUE(win::testing::PumpUntil([this] { return recorder_->posted.size() > 10; }, std::chrono::seconds(30)));
  // The downloads write "<task id>.zip" files in the scratch folder, nothing else is there.
  std::map<std::string, uintmax_t> files = ScratchFiles();
  ASSERT_EQ(files.size(), 2u);
  for (const auto& [name, size] : files) {
    ASSERT_GT(name.size(), 4u);
    EXPECT_EQ(name.substr(name.size() - 4), ".zip");
    EXPECT_EQ(name.find_first_not_of("0123456789"), name.size() - 4) << name;
  }
  ASSERT_TRUE(win::testing::PumpUntil([this] { return HasResult(); }, std::chrono::seconds(30)));
  uintmax_t saved = 0;
  for (const auto& [name, size] : ScratchFiles()) saved += size;
  EXPECT_GT(saved, 0u) << "the bodies went to the files";
  logic.Stop();
  EXPECT_FALSE(fs::exists(scratch_));

  ASSERT_EQ(recorder_->posted.size(), 21u);
  uint32_t peakUp = 0, peakDown = 0;
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(recorder_->posted[i].message, WM_SPEEDTEST_UPLOAD_SAMPLE) << i;
    peakUp = std::max<uint32_t>(peakUp, static_cast<uint32_t>(recorder_->posted[i].wParam));
  }
  for (size_t i = 10; i < 20; ++i) {
    EXPECT_EQ(recorder_->posted[i].message, WM_SPEEDTEST_DOWNLOAD_SAMPLE) << i;
    peakDown = std::max<uint32_t>(peakDown, static_cast<uint32_t>(recorder_->posted[i].wParam));
  }
  EXPECT_EQ(recorder_->posted[20].message, WM_SPEEDTEST_RESULT);
  EXPECT_EQ(recorder_->posted[20].wParam, peakDown);
  EXPECT_EQ(static_cast<uint32_t>(recorder_->posted[20].lParam), peakUp);
  // Four MiB went up and half a MiB came down.
  EXPECT_GT(peakUp, 0u);
  EXPECT_GT(peakDown, 0u);
  int tasks = -1;
  ASSERT_TRUE(library_->GetIntOption("task_count", &tasks));
  EXPECT_EQ(tasks, 0);  // the testers' tasks are gone after Stop
}

// Targets that refuse the connection, and a download answered with an HTTP error: the
// library is there and every request fails, so every sample is 0 and the result is (0, 0).
// (An upload answered with an error is left out: the bytes it sent before the answer count
// in the library's speed, as many as the timing lets go.)
TEST_F(SpeedTestServiceTest, FailingRequestsGiveZeroSamplesAndAZeroResult) {
  const std::wstring refused = RefusedBase();
  ASSERT_FALSE(refused.empty());
  std::wstring base(server_.baseUrl().begin(), server_.baseUrl().end());
  CSpeedTestLogic logic(PlacesFor(L"[ulspeed]\nu1|" + refused + L"/speedtest/upload\nu2|" + refused +
                                  L"/no/such/sink\n[dlspeed]\nd1|" + refused + L"/speedtest/download?size=1048576\nd2|" +
                                  base + L"/speedtest/download?size=none\n"));
  logic.Loader().Attach(library_);
  logic.SetNotifyWindow(window_);
  logic.SetInterval(100);
  ASSERT_TRUE(logic.Start(500, 500));
  ASSERT_TRUE(win::testing::PumpUntil([this] { return HasResult(); }, std::chrono::seconds(30)));
  logic.Stop();
  ASSERT_EQ(recorder_->posted.size(), 11u);
  for (size_t i = 0; i < recorder_->posted.size(); ++i) {
    EXPECT_EQ(recorder_->posted[i].wParam, 0u) << i;
    EXPECT_EQ(recorder_->posted[i].lParam, 0) << i;
  }
  EXPECT_EQ(recorder_->posted.back().message, WM_SPEEDTEST_RESULT);
  EXPECT_FALSE(fs::exists(scratch_));
}

// A download that gets no answer within the test (the service holds its reply) counts
// nothing, and the stop that ends the test does not wait for it.
TEST_F(SpeedTestServiceTest, AnUnansweredDownloadCountsNothingAndTheStopDoesNotWaitForIt) {
  const std::wstring refused = RefusedBase();
  ASSERT_FALSE(refused.empty());
  std::wstring base(server_.baseUrl().begin(), server_.baseUrl().end());
  cloudservice::testing::FaultSpec held;
  held.method = "speedtest";
  held.delayMs = 4000;
  ASSERT_TRUE(server_.SetFault(held));
  CSpeedTestLogic logic(PlacesFor(L"[ulspeed]\nu|" + refused + L"/speedtest/upload\n[dlspeed]\nd|" + base +
                                  L"/speedtest/download?size=1048576\n"));
  logic.Loader().Attach(library_);
  logic.SetNotifyWindow(window_);
  logic.SetInterval(100);
  ASSERT_TRUE(logic.Start(600, 300));
  ASSERT_TRUE(win::testing::PumpUntil([this] { return HasResult(); }, std::chrono::seconds(10)));
  const auto before = std::chrono::steady_clock::now();
  logic.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
  ASSERT_EQ(recorder_->posted.size(), 10u);  // three upload samples, six download samples, the result
  for (const Posted& p : recorder_->posted) EXPECT_EQ(p.wParam, 0u);
  EXPECT_EQ(recorder_->posted.back().lParam, 0);
  EXPECT_FALSE(fs::exists(scratch_));
}

TEST_F(SpeedTestServiceTest, StopDuringTheUploadPhasePostsNothingMore) {
  CSpeedTestLogic logic(PlacesFor(ServiceList()));
  logic.Loader().Attach(library_);
  logic.SetNotifyWindow(window_);
  logic.SetInterval(50);
  ASSERT_TRUE(logic.Start(5000, 5000));
  ASSERT_TRUE(win::testing::PumpUntil([this] { return recorder_->posted.size() >= 2; }, std::chrono::seconds(10)));
  logic.Stop();
  size_t seen = recorder_->posted.size();
  win::testing::PumpQueued();  // Stop joined the worker: what it posted is all queued
  ASSERT_GE(recorder_->posted.size(), seen);
  // Messages already posted before Stop may still arrive; none after it is of another phase.
  for (const Posted& p : recorder_->posted) EXPECT_EQ(p.message, WM_SPEEDTEST_UPLOAD_SAMPLE);
  EXPECT_LT(recorder_->posted.size(), 100u);
}

}  // namespace
}  // namespace extras
