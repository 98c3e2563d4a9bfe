// The player toolbar's subtitle from the cloud space, over a binding bound to a fake engine:
// where the picker opens, the download into skyplay's folder and the subtitle made from it,
// and the ends of the wait: a file too large, one the engine does not know or will not
// download, a download the engine reports failed, a download that does not convert.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "binding_support.h"
#include "engine/sync_errors.h"
#include "suite_roots.h"
#include "viewer/ff_player.h"
#include "viewer/player_toolbar.h"
#include "viewer_test_support.h"
#include "win/window.h"

namespace {

namespace fs = std::filesystem;
using desk::testing::BindingTest;
using viewer_test::PumpUntil;

// The menu answers "从网盘选择" and the picker answers `chosen`; messages are noted.
class TestToolbar : public CDlgPlayerToolbar {
 public:
  using CDlgPlayerToolbar::CDlgPlayerToolbar;
  UINT ChooseSubtitleSource(bool) override { return source; }
  bool ChooseLocalSubtitle(std::wstring& path) override {
    path = local;
    return !local.empty();
  }
  bool PickCloudSubtitle(const std::wstring& startFolder, std::wstring& path) override {
    pickerFolders.push_back(startFolder);
    path = chosen;
    return !chosen.empty();
  }
  void ShowChoiceMessage(const std::wstring& text) override { messages.push_back(text); }
  void ClickSubtitleButton() {
    TNotifyUI click;
    click.pSender = GetControl(kSubtitle);
    Notify(click);
  }
  UINT source = kSubtitleCloud;
  std::wstring chosen, local;  // the pickers' answers
  std::vector<std::wstring> pickerFolders, messages;
};

// A window that takes the subtitle failures the toolbar posts to its owner.
class OwnerWindow : public CWindowWnd {
 public:
  LPCWSTR GetWindowClassName() const override { return L"cloud_subtitle_test_owner"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_PLAYER_SUBTITLE_ERROR) {
      if (const auto text = PostedRecords<SubtitleErrorText>::Take(wParam)) failures.push_back(text->text);
      return 0;
    }
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
  }
  std::vector<std::wstring> failures;
};

class CloudSubtitleTest : public BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    viewer_test::LoadDefaultSkin();
    ASSERT_NE(owner.Create(nullptr, L"owner", WS_POPUP, 0, 0, 0, 800, 600), nullptr);
    ASSERT_TRUE(toolbar.CreateIn(owner.GetHWND()));
    toolbar.SetOwnerPlayer(owner.GetHWND());
    toolbar.SetEngine(binding.get());
    subtitle = At(L"films/talk.srt");
    engine->Know(At(L"films"), skyapi::kItemSynced, true);
    engine->Know(At(L"films/talk.mp4"));
    engine->Know(subtitle).size = 4096;
    toolbar.chosen = subtitle;
  }
  void TearDown() override {
    if (toolbar.GetHWND() != nullptr) DestroyWindow(toolbar.GetHWND());
    if (owner.GetHWND() != nullptr) DestroyWindow(owner.GetHWND());
    BindingTest::TearDown();
  }
  fs::path SubtitleFolder() const { return fs::path(toolbar.GetSubtitleFile()).parent_path(); }
  // What the engine's download puts into the subtitle folder.
  void Arrive(const std::string& bytes) {
    std::ofstream(SubtitleFolder() / "talk.srt", std::ios::binary) << bytes;
  }
  bool SubtitleSent() {
    for (const std::string& c : player.QueuedCommands())
      if (c == "subtitles=test.srt\n") return true;
    return false;
  }
  // What is queued for the toolbar, then one check of its timer: what a check would do
  // has been done, however slowly the machine runs.
  void PumpChecks() {
    viewer_test::PumpAll();
    SendMessageW(toolbar.GetHWND(), WM_TIMER, CDlgPlayerToolbar::kCloudSubtitleTimer, 0);
    viewer_test::PumpAll();
  }

  SuiteRoots roots;  // skyplay's folder of this test's own data folder
  CFFPlayer player;
  OwnerWindow owner;
  TestToolbar toolbar{player};
  std::wstring subtitle;
};

TEST_F(CloudSubtitleTest, TheChosenFileIsDownloadedIntoSkyplaysFolderAndBecomesTheSubtitle) {
  // The picker opens where the film lies when the engine knows it, else at the mirror's root.
  toolbar.SetMediaKey(At(L"films/talk.mp4"));
  toolbar.ClickSubtitleButton();
  toolbar.SetMediaKey(At(L"gone/other.mp4"));
  toolbar.ClickSubtitleButton();
  EXPECT_EQ(toolbar.pickerFolders, (std::vector<std::wstring>{At(L"films"), binding->GetDiskRoot()}));
  const auto download = engine->Last("DownloadFile");
  ASSERT_TRUE(download);
  EXPECT_EQ(download->b, SubtitleFolder().wstring());
  EXPECT_EQ(engine->Count("DownloadFile"), 2u);
  ASSERT_TRUE(toolbar.IsWaitingForCloudSubtitle());
  EXPECT_EQ(toolbar.GetDownloadedSubtitle(), (SubtitleFolder() / "talk.srt").wstring());

  PumpChecks();
  EXPECT_FALSE(SubtitleSent()) << "nothing has arrived yet";
  Arrive(std::string("\xFF\xFE", 2) + std::string("1\0\n\0`O}Y\n\0", 10));  // UTF-16: "1\n你好\n"
  ASSERT_TRUE(PumpUntil([&] { return SubtitleSent(); }));
  EXPECT_FALSE(toolbar.IsWaitingForCloudSubtitle());
  EXPECT_FALSE(fs::exists(SubtitleFolder() / "talk.srt")) << "the download goes once it is converted";
  std::ifstream in(fs::path(toolbar.GetSubtitleFile()), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "\xEF\xBB\xBF" "1\n你好\n");
  EXPECT_TRUE(owner.failures.empty());
  EXPECT_TRUE(toolbar.messages.empty());
}

// Nothing is downloaded for a file too large (the size message), one the engine does not
// know, or a download the engine refuses; no wait is left behind.
TEST_F(CloudSubtitleTest, NoDownloadStartsForAFileTooLargeUnknownOrRefused) {
  const struct {
    const char* what;
    int64_t size;
    bool known;
    int32_t answer;
    size_t downloads;
    std::vector<std::wstring> messages;
  } cases[] = {
      {"too large", CDlgPlayerToolbar::kMaxSubtitleBytes + 1, true, 1, 0,
       {L"您选择的文件大小超过 500KB，请重新选择合适大小的文件。"}},
      {"unknown", 100, false, 1, 0, {}},
      {"refused", 100, true, 0, 1, {}},
  };
  for (const auto& c : cases) {
    const std::wstring path = At(L"films/") + win::Utf8ToWide(c.what) + L".srt";
    if (c.known) engine->Know(path).size = c.size;
    const size_t before = engine->Count("DownloadFile");
    engine->downloadAnswer = c.answer;
    toolbar.messages.clear();
    EXPECT_FALSE(toolbar.StartCloudSubtitle(path)) << c.what;
    EXPECT_EQ(engine->Count("DownloadFile") - before, c.downloads) << c.what;
    EXPECT_EQ(toolbar.messages, c.messages) << c.what;
    EXPECT_FALSE(toolbar.IsWaitingForCloudSubtitle()) << c.what;
  }
}

// The engine's report of a failed download ends the wait with a failure for the window to
// show, whether it is the item's update or an error report naming the file; a later arrival
// is not taken, and reports about other files leave the wait.
TEST_F(CloudSubtitleTest, AFailedDownloadEndsTheWaitWithAFailure) {
  for (int how = 0; how < 2; ++how) {
    owner.failures.clear();
    ASSERT_TRUE(toolbar.StartCloudSubtitle(subtitle));
    // The engine's fan-out calls the toolbar's observer on the engine's thread.
    desk::NetDiskViewHandler& watch = toolbar.EngineWatch();
    desk::FileItemRecord other;
    skyapi::Zero(other);
    other.state = skyapi::kItemError;
    skyapi::CopyText(other.localPath, At(L"films/other.srt"));
    // The engine's error reports: status records in the error state, with the error's kind.
    desk::SyncStatusRecord report = desk::testing::Status(7, skyapi::kErrDiskWrite);
    report.PutText(desk::SyncStatusRecord::kErrorDetail, desk::SyncStatusRecord::kErrorDetailUnits,
                   At(L"films/other.srt"));
    EXPECT_EQ(watch.OnDirEntry(other, 0), 0);
    watch.OnTaskProgress(100, report);
    PumpChecks();
    ASSERT_TRUE(toolbar.IsWaitingForCloudSubtitle()) << "another file's failure";
    desk::FileItemRecord failed = other;
    skyapi::CopyText(failed.localPath, toolbar.GetDownloadedSubtitle());
    desk::SyncStatusRecord status = report;
    status.PutText(desk::SyncStatusRecord::kErrorDetail, desk::SyncStatusRecord::kErrorDetailUnits, subtitle);
    // The item's update on a thread of the engine, or the engine's error report through the
    // binding's fan-out, which reaches the observer the start registered.
    std::thread engineThread([&] {
      if (how == 0)
        watch.OnDirEntry(failed, 0);
      else
        engine->Deliver(skyapi::CLOUDMSG_STATUS, desk::SyncStatusRecord::kSize, status.bytes);
    });
    engineThread.join();
    ASSERT_TRUE(PumpUntil([&] { return !owner.failures.empty(); })) << how;
    EXPECT_EQ(owner.failures, (std::vector<std::wstring>{CDlgPlayerToolbar::kSubtitleDownloadFailedText}));
    EXPECT_FALSE(toolbar.IsWaitingForCloudSubtitle());
    Arrive("1\n00:00:01,000 --> 00:00:02,000\nlate\n");
    PumpChecks();
    EXPECT_FALSE(SubtitleSent()) << "a file after the failure is not taken";
    fs::remove(SubtitleFolder() / "talk.srt");
  }
}

// A failure of an earlier choice still queued when another file is chosen belongs to the
// earlier wait: the new download is waited for and taken.
TEST_F(CloudSubtitleTest, AFailureOfAnEarlierChoiceLeavesTheNewWait) {
  const std::wstring next = At(L"films/next.srt");
  engine->Know(next).size = 100;
  ASSERT_TRUE(toolbar.StartCloudSubtitle(subtitle));
  desk::FileItemRecord failed;
  skyapi::Zero(failed);
  failed.state = skyapi::kItemError;
  skyapi::CopyText(failed.localPath, toolbar.GetDownloadedSubtitle());
  std::thread engineThread([&] { toolbar.EngineWatch().OnDirEntry(failed, 0); });
  engineThread.join();  // its report is queued, not yet read
  ASSERT_TRUE(toolbar.StartCloudSubtitle(next));
  std::ofstream(SubtitleFolder() / "next.srt", std::ios::binary) << "1\n00:00:01,000 --> 00:00:02,000\nnext\n";
  ASSERT_TRUE(PumpUntil([&] { return SubtitleSent(); }));
  EXPECT_TRUE(owner.failures.empty());
}

TEST_F(CloudSubtitleTest, ADownloadThatDoesNotConvertIsReportedAsABadSubtitle) {
  ASSERT_TRUE(toolbar.StartCloudSubtitle(subtitle));
  Arrive("\x81\x20\xFF\xFF");  // not code page 936
  ASSERT_TRUE(PumpUntil([&] { return !owner.failures.empty(); }));
  EXPECT_EQ(owner.failures, (std::vector<std::wstring>{L"字幕文件格式不正确"}));
  EXPECT_FALSE(SubtitleSent());
  EXPECT_FALSE(fs::exists(SubtitleFolder() / "talk.srt"));
}

// The choice's window: two choices, or three with a subtitle loaded; the cloud's is off
// without an engine. In its modal run a click on a choice ends it with that choice, a click
// outside with none.
TEST(SubtitleChoiceTest, AClickOnAChoiceOrOutsideEndsTheModalRun) {
  viewer_test::LoadDefaultSkin();
  {
    CDlgSubtitleType two(nullptr);
    two.SetCloudChoice(false);
    ASSERT_TRUE(two.CreateAt());
    RECT rc{};
    GetWindowRect(two.GetHWND(), &rc);
    EXPECT_EQ(rc.bottom - rc.top, CDlgSubtitleType::kHeight);
    EXPECT_EQ(two.GetControl(CDlgSubtitleType::kChoiceBase + CDlgSubtitleType::kRemove), nullptr);
    ASSERT_NE(two.GetControl(CDlgSubtitleType::kChoiceBase + CDlgSubtitleType::kCloud), nullptr);
    EXPECT_FALSE(two.GetControl(CDlgSubtitleType::kChoiceBase + CDlgSubtitleType::kCloud)->IsEnabled());
    DestroyWindow(two.GetHWND());
  }
  const struct {
    const char* what;
    int choice;  // the button clicked, or -1 for a point outside
    UINT button;
    int result;
  } cases[] = {
      {"local", CDlgSubtitleType::kLocal, WM_LBUTTONDOWN, CDlgSubtitleType::kLocal},
      {"remove", CDlgSubtitleType::kRemove, WM_LBUTTONDOWN, CDlgSubtitleType::kRemove},
      {"left outside", -1, WM_LBUTTONDOWN, CDlgSubtitleType::kNone},
      {"right outside", -1, WM_RBUTTONDOWN, CDlgSubtitleType::kNone},
  };
  for (const auto& c : cases) {
    CDlgSubtitleType menu(nullptr);
    menu.SetRemoveChoice(true);
    menu.SetPosition(200, 200);
    ASSERT_TRUE(menu.CreateAt()) << c.what;
    RECT rc{};
    GetWindowRect(menu.GetHWND(), &rc);
    EXPECT_EQ(rc.bottom - rc.top, CDlgSubtitleType::kHeightWithRemove) << c.what;
    const auto centre = [&](int choice) {
      const RECT button = menu.GetControl(CDlgSubtitleType::kChoiceBase + choice)->GetPos();
      return POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    };
    const HWND hwnd = menu.GetHWND();
    const auto click = [&](POINT at, UINT down) {
      const LPARAM where =
          MAKELPARAM(static_cast<WORD>(static_cast<short>(at.x)), static_cast<WORD>(static_cast<short>(at.y)));
      PostMessageW(hwnd, WM_MOUSEMOVE, 0, where);
      PostMessageW(hwnd, down, down == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON, where);
      PostMessageW(hwnd, down == WM_LBUTTONDOWN ? WM_LBUTTONUP : WM_RBUTTONUP, 0, where);
    };
    click(c.choice >= 0 ? centre(c.choice) : POINT{-20, -20}, c.button);
    // Read only should the click be lost: the cloud's choice, then the end.
    click(centre(CDlgSubtitleType::kCloud), WM_LBUTTONDOWN);
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    ASSERT_TRUE(menu.DoModal()) << c.what;
    EXPECT_EQ(menu.GetResult(), c.result) << c.what;
    EXPECT_FALSE(IsWindow(hwnd)) << c.what;
  }
}

// A local subtitle: used at once; a file gone since it was chosen is refused; one chosen
// while the program closes ends the window thread's loop and is not used.
TEST_F(CloudSubtitleTest, ALocalSubtitleIsUsedUnlessGoneOrChosenWhileTheProgramCloses) {
  toolbar.source = CDlgPlayerToolbar::kSubtitleLocal;
  toolbar.local = temp.Path("local/own.srt");
  fs::create_directories(fs::path(toolbar.local).parent_path());
  std::ofstream(fs::path(toolbar.local), std::ios::binary) << "1\n00:00:01,000 --> 00:00:02,000\nhello\n";
  HANDLE exitEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(exitEvent, nullptr);
  toolbar.SetExitEvent(exitEvent);

  SetEvent(exitEvent);
  toolbar.ClickSubtitleButton();
  bool quit = false;  // behind whatever else is queued
  for (MSG msg{}; !quit && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);) {
    quit = msg.message == WM_QUIT;
    if (!quit) DispatchMessageW(&msg);
  }
  EXPECT_TRUE(quit) << "the loop is told to end";
  EXPECT_FALSE(fs::exists(toolbar.GetSubtitleFile()));
  EXPECT_FALSE(SubtitleSent());

  ResetEvent(exitEvent);
  toolbar.ClickSubtitleButton();
  EXPECT_TRUE(fs::exists(toolbar.GetSubtitleFile()));
  EXPECT_TRUE(SubtitleSent());
  EXPECT_TRUE(toolbar.messages.empty());

  toolbar.local = temp.Path("local/gone.srt");
  toolbar.ClickSubtitleButton();
  ASSERT_EQ(toolbar.messages.size(), 1u);
  EXPECT_EQ(toolbar.messages[0], L"文件不存在。");
  toolbar.SetExitEvent(nullptr);
  CloseHandle(exitEvent);
}

}  // namespace
