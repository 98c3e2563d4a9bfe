// The main window's notices: the notice count asked for once the engine is ready, a newer
// notice told in a tip over the nickname button once the user can see it, the tip's click
// opening the notice page and marking the notices read, and the service notice's link tip
// that waits for a hidden window. The replies come from a scripted task of the command
// tests, and once from the cloud service stand-in over the real HTTP library.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <memory>

#include "command_test_support.h"
#include "main_window_fixture.h"
#include "commands/cloud_cmd.h"
#include "commands/notice_cmd.h"
#include "dialogs/dlg_com_tip.h"
#include "dialogs/skin_defaults.h"
#include "dialogs_test_support.h"
#include "foundation/ui_config.h"
#include "scripted_main_host.h"
#include "skydesk/main_dlg.h"
#include "suite_roots.h"
#include "ui_test_support.h"
#include "win/text.h"
#include "win/time.h"
#include "win/testing/wait.h"

namespace desk {
namespace {

constexpr const char* kNewer = "<response errno=\"0\" unread_num=\"2\" new_notice_time=\"2026-12-02 08:30:00\"/>";

// A main window over the scripted application; its commands run on one recording task
// while `linked`.
class MainNoticeTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    Link();
  }
  void TearDown() override {
    dlg.reset();
    skydesk::UnlinkCloudApi();
    MainWindowFixture::TearDown();
  }
  void Link() { skydesk::LinkCloudApi(std::make_unique<commands_test::TaskLink>(&task)); }
  void PumpAll() {
    for (int i = 0; i < 5; ++i) Pump();
  }
  // The engine is ready (the count is asked for), then the service answers.
  void AskAndReply(const std::string& body, int status = 200) {
    SendMessageW(dlg->GetHWND(), WM_UPDATE_TOP_BUTTONS, 0, 0);
    ASSERT_TRUE(dlg->NoticeCountAsked());
    task.Finish(2, status, body);
    PumpAll();
  }
  void Advance(win::ManualClock& clock, ULONGLONG ms) {
    clock.Advance(ms);
    PumpAll();
  }
  // A control's corner on the screen.
  POINT ScreenPoint(int id, bool bottom) {
    const RECT pos = dlg->GetControl(id)->GetPos();
    POINT at{pos.left, bottom ? pos.bottom : pos.top};
    ClientToScreen(dlg->GetHWND(), &at);
    return at;
  }

  commands_test::RecordingTask task;
};

// Asked for when the engine is ready and the user may act, once per window (that is, per
// sign-in); without the engine's link nothing goes out, and the next ready asks.
TEST_F(MainNoticeTest, TheCountIsAskedOnceTheEngineIsReadyAndOncePerSignIn) {
  skydesk::UnlinkCloudApi();
  host.canAct = false;
  CTaveloDlg& w = Open();
  SendMessageW(w.GetHWND(), WM_UPDATE_TOP_BUTTONS, 0, 0);
  EXPECT_FALSE(w.NoticeCountAsked()) << "not signed in";
  host.canAct = true;
  SendMessageW(w.GetHWND(), WM_UPDATE_TOP_BUTTONS, 0, 0);
  EXPECT_FALSE(w.NoticeCountAsked()) << "no engine to send it";
  EXPECT_TRUE(task.startUrl.empty());

  Link();
  SendMessageW(w.GetHWND(), WM_UPDATE_TOP_BUTTONS, 0, 0);
  EXPECT_TRUE(w.NoticeCountAsked());
  EXPECT_EQ(task.startUrl, "http://api.example/intf.php?method=Notice.getNoticeCount");
  EXPECT_EQ(task.headers["Cookie"], "token=tok; ");
  task.startUrl.clear();
  SendMessageW(w.GetHWND(), WM_UPDATE_TOP_BUTTONS, 0, 0);
  EXPECT_TRUE(task.startUrl.empty()) << "once per sign-in";

  // The next sign-in's window asks again.
  Open();
  SendMessageW(dlg->GetHWND(), WM_UPDATE_TOP_BUTTONS, 0, 0);
  EXPECT_EQ(task.startUrl, "http://api.example/intf.php?method=Notice.getNoticeCount");
}

// A notice newer than the last read shows 2 s after the reply, 20 px above the nickname
// button, once; its click opens the notice page and stores the notice's time as read.
TEST_F(MainNoticeTest, ANewerNoticeIsToldTwoSecondsLaterAndItsClickMarksItRead) {
  win::ManualClock clock(100000);
  skydesk::MarkNoticesRead(host.config, L"2026-12-01 09:00:00");
  CTaveloDlg& w = Open();
  w.ShowMainWindow();
  PumpAll();
  AskAndReply(kNewer);
  EXPECT_EQ(w.NewestNoticeTime(), L"2026-12-02 08:30:00");
  Advance(clock, 1999);
  EXPECT_TRUE(host.tips.empty());
  Advance(clock, 1);
  ASSERT_EQ(host.tips.size(), 1u);
  const ScriptedHost::Tip& tip = host.tips[0];
  EXPECT_FALSE(tip.second);
  EXPECT_EQ(tip.text, L" 您有新的消息，<a>请点击查看</a>");
  EXPECT_EQ(tip.width, 158);
  EXPECT_EQ(tip.height, 20);
  const POINT nick = ScreenPoint(CTaveloDlg::kNickButton, false);
  EXPECT_EQ(tip.x, nick.x);
  EXPECT_EQ(tip.y, nick.y - 20);
  EXPECT_EQ(tip.look.notifyWindow, w.GetHWND()) << "the click comes back to the window";
  Advance(clock, 10000);
  EXPECT_EQ(host.tips.size(), 1u) << "told once";
  EXPECT_EQ(host.config.GetNoticeLastRead(), L"2026-12-01 09:00:00") << "read only once clicked";

  // The tip's click, as the tip posts it.
  PostMessageW(w.GetHWND(), WM_COMTIP_CLICKED, static_cast<WPARAM>(tip.look.clickValue), 0);
  PumpAll();
  EXPECT_EQ(host.links, (std::vector<std::wstring>{L"notice"}));
  EXPECT_EQ(host.config.GetNoticeLastRead(), L"2026-12-02 08:30:00");
}

// Replies with nothing new (none unread, the time read already or older, the service's
// error, no answer) keep the window quiet and the stored time as it was.
TEST_F(MainNoticeTest, RepliesWithNothingNewShowNoTip) {
  win::ManualClock clock(100000);
  struct Case {
    const char* body;
    int status;
  } cases[] = {
      {"<response errno=\"0\" unread_num=\"0\" new_notice_time=\"2026-12-02 08:30:00\"/>", 200},
      {"<response errno=\"0\" unread_num=\"3\" new_notice_time=\"2026-12-01 09:00:00\"/>", 200},
      {"<response errno=\"0\" unread_num=\"3\" new_notice_time=\"2026-11-30 23:59:59\"/>", 200},
      {"<response errno=\"2006\"/>", 200},
      {"", 500},
  };
  for (const Case& c : cases) {
    skydesk::MarkNoticesRead(host.config, L"2026-12-01 09:00:00");
    Open().ShowMainWindow();
    PumpAll();
    AskAndReply(c.body, c.status);
    Advance(clock, 5000);
    EXPECT_TRUE(host.tips.empty()) << c.body;
    EXPECT_TRUE(dlg->NewestNoticeTime().empty()) << c.body;
    EXPECT_EQ(host.config.GetNoticeLastRead(), L"2026-12-01 09:00:00") << c.body;
  }
}

// Timer 2015 goes on while the window is hidden, a view's modal dialog runs or the window
// is disabled under a modal box; the tip shows at the first check after.
TEST_F(MainNoticeTest, TheTipWaitsForTheShownWindowWithNoModalDialog) {
  win::ManualClock clock(100000);
  CTaveloDlg& w = Open();
  AskAndReply(kNewer);
  Advance(clock, 2000);
  EXPECT_TRUE(host.tips.empty()) << "hidden";
  host.modalActive = true;
  w.ShowMainWindow();
  Advance(clock, 2000);
  EXPECT_TRUE(host.tips.empty()) << "a view's modal dialog";
  host.modalActive = false;
  EnableWindow(w.GetHWND(), FALSE);
  Advance(clock, 2000);
  EXPECT_TRUE(host.tips.empty()) << "a modal box over the window";
  EnableWindow(w.GetHWND(), TRUE);
  Advance(clock, 2000);
  EXPECT_EQ(host.tips.size(), 1u);
  Advance(clock, 6000);
  EXPECT_EQ(host.tips.size(), 1u);
}

// The service notice: kept while the window is hidden (a check every second), then shown
// as a link below the net-disk tab in the second tip; its click opens the notice page and
// leaves the stored time alone when no newer notice was counted.
TEST_F(MainNoticeTest, TheServiceNoticeWaitsForTheWindowAndShowsBelowTheNetDiskTab) {
  win::ManualClock clock(100000);
  skydesk::MarkNoticesRead(host.config, L"2026-12-01 09:00:00");
  CTaveloDlg& w = Open();
  PostMessageW(w.GetHWND(), WM_SHOW_NOTICE_LINK, 0, MainWindowText<WM_SHOW_NOTICE_LINK>::Hand(L"今晚系统维护"));
  PumpAll();
  for (int second = 0; second < 3; ++second) Advance(clock, 1000);
  EXPECT_TRUE(host.tips.empty());
  EXPECT_EQ(w.PendingNoticeLink(), L"今晚系统维护");
  w.ShowMainWindow();
  PumpAll();
  Advance(clock, 999);
  EXPECT_TRUE(host.tips.empty());
  Advance(clock, 1);
  ASSERT_EQ(host.tips.size(), 1u);
  EXPECT_TRUE(host.tips[0].second);
  EXPECT_EQ(host.tips[0].text, L"<a>今晚系统维护</a>");
  const POINT tab = ScreenPoint(CTaveloDlg::kTabNetDisk, true);
  EXPECT_EQ(host.tips[0].x, tab.x);
  EXPECT_EQ(host.tips[0].y, tab.y);
  EXPECT_TRUE(w.PendingNoticeLink().empty());
  Advance(clock, 3000);
  EXPECT_EQ(host.tips.size(), 1u) << "shown once";

  PostMessageW(w.GetHWND(), WM_COMTIP_CLICKED, 0, 0);
  PumpAll();
  EXPECT_EQ(host.links, (std::vector<std::wstring>{L"notice"}));
  EXPECT_EQ(host.config.GetNoticeLastRead(), L"2026-12-01 09:00:00");
}

// The application's promotion comes without a text of its own: the window shows the one
// the application keeps, and its click goes back to the application, not to the notices.
// A notice with its own text after it opens the notices again.
TEST_F(MainNoticeTest, ThePromotionShowsTheApplicationsTextAndItsClickGoesBackToIt) {
  win::ManualClock clock(100000);
  host.promotion = L"相册上线了";
  CTaveloDlg& w = Open();
  w.ShowMainWindow();
  PumpAll();
  PostMessageW(w.GetHWND(), WM_SHOW_NOTICE_LINK, 0, 0);
  PumpAll();
  ASSERT_EQ(host.tips.size(), 1u);
  EXPECT_EQ(host.tips[0].text, L"<a>相册上线了</a>");
  const WPARAM click = static_cast<WPARAM>(host.tips[0].look.clickValue);
  EXPECT_NE(click, 0u);
  PostMessageW(w.GetHWND(), WM_COMTIP_CLICKED, click, 0);
  PumpAll();
  EXPECT_EQ(host.promotionClicks, 1);
  EXPECT_TRUE(host.links.empty());

  PostMessageW(w.GetHWND(), WM_SHOW_NOTICE_LINK, 0, MainWindowText<WM_SHOW_NOTICE_LINK>::Hand(L"今晚系统维护"));
  PumpAll();
  ASSERT_EQ(host.tips.size(), 2u);
  EXPECT_EQ(host.tips[1].text, L"<a>今晚系统维护</a>");
  PostMessageW(w.GetHWND(), WM_COMTIP_CLICKED, static_cast<WPARAM>(host.tips[1].look.clickValue), 0);
  PumpAll();
  EXPECT_EQ(host.promotionClicks, 1);
  EXPECT_EQ(host.links, (std::vector<std::wstring>{L"notice"}));
}

// The window tells the application where its client area went, for the tips over it.
TEST_F(MainNoticeTest, AMoveTellsTheClientAreasNewOrigin) {
  CTaveloDlg& w = Open();
  SetWindowPos(w.GetHWND(), nullptr, 140, 90, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  PumpAll();
  ASSERT_FALSE(host.tipMoves.empty());
  POINT origin{0, 0};
  ClientToScreen(w.GetHWND(), &origin);
  EXPECT_EQ(host.tipMoves.back().x, origin.x);
  EXPECT_EQ(host.tipMoves.back().y, origin.y);
}

// Against the stand-in: a signed-in account's unread notices come back to the window,
// which tells them and, on the click, stores the newest as read.
TEST(MainNoticeStandIn, TheAccountsNewestNoticeIsToldAndMarkedRead) {
  SuiteRoots roots;
  std::filesystem::create_directories(std::filesystem::path(getenv("SUITE_DATA_HOME")) / "VexaCloudUI");
  EnsureUiTestApp();
  StartupGdiplus();
  CComSkinDialog::SetSkin(&dlgtest::DefaultSkin());
  commands_test::SignedInStandIn standIn("30001");
  ASSERT_TRUE(standIn.signedIn);
  ASSERT_TRUE(standIn.server.AddNotice("30001", "2026-12-01 09:00:00"));
  ASSERT_TRUE(standIn.server.AddNotice("30001", "2026-12-02 08:30:00"));
  ScriptedHost host;
  host.config.SetUser(L"30001");
  {
    CTaveloDlg w(&host);
    ASSERT_TRUE(w.CreateMainWindow());
    w.ShowMainWindow();
    SendMessageW(w.GetHWND(), WM_UPDATE_TOP_BUTTONS, 0, 0);
    ASSERT_TRUE(win::testing::PumpUntil([&] { return !host.tips.empty(); }, std::chrono::seconds(30), Pump));
    EXPECT_EQ(w.NewestNoticeTime(), L"2026-12-02 08:30:00");
    PostMessageW(w.GetHWND(), WM_COMTIP_CLICKED, 0, 0);
    ASSERT_TRUE(win::testing::PumpUntil([&] { return !host.links.empty(); }, std::chrono::seconds(30), Pump));
    EXPECT_EQ(host.config.GetNoticeLastRead(), L"2026-12-02 08:30:00");
  }
  CComSkinDialog::SetSkin(nullptr);
}

}  // namespace
}  // namespace desk
