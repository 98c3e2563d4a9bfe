// The player window, its toolbar and tip, and the subtitle conversion; with skyplay itself
// (headless, a WAV written by the test) the window plays, pauses, ends, replays and hands
// a crash to the uploader.
#include <gtest/gtest.h>

#include "foundation/ui_config.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "suite_roots.h"
#include "ui/skin_manager.h"
#include "viewer_test_support.h"
#include "viewer/player_window.h"
#include "win/native_surface.h"
#include "win/window.h"
#include "win/text.h"
#include "win/time.h"

namespace fs = std::filesystem;
using viewer_test::PumpFor;
using viewer_test::PumpUntil;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

TEST(SubtitleTest, EachEncodingBecomesUtf8WithItsMarkAndBadTextIsRefused) {
  SuiteRoots roots;
  const fs::path dir = roots.Root("SUITE_DATA_HOME");
  const std::string utf8 = "1\n00:00:01,000 --> 00:00:02,000\n你好\n";
  const struct {
    const char* what;
    std::string bytes;
    bool converts;
  } cases[] = {
      {"utf-8 with its mark", "\xEF\xBB\xBF" + utf8, true},
      {"utf-16 little-endian", std::string("\xFF\xFE") + std::string("1\0\n\0`O}Y\n\0", 10), true},
      {"code page 936", std::string("1\n00:00:01,000 --> 00:00:02,000\n\xC4\xE3\xBA\xC3\n"), true},
      {"invalid in code page 936", std::string("\x81\x20\xFF\xFF"), false},
      {"utf-8 mark over invalid text", std::string("\xEF\xBB\xBF\xC3\x28"), false},
      {"odd utf-16", std::string("\xFF\xFE\x41", 3), false},
      {"empty", "", false},
      {"too large", std::string(CDlgPlayerToolbar::kMaxSubtitleBytes + 1, 'a'), false},
  };
  for (const auto& c : cases) {
    const fs::path source = dir / "in.srt", target = dir / "test.srt";
    Write(source, c.bytes);
    fs::remove(target);
    EXPECT_EQ(ConvertSubtitle(source.wstring(), target.wstring()), c.converts) << c.what;
    if (!c.converts) continue;
    const std::string out = ReadAll(target);
    ASSERT_EQ(out.compare(0, 3, "\xEF\xBB\xBF"), 0) << c.what;
    EXPECT_NE(out.find("\xE4\xBD\xA0\xE5\xA5\xBD"), std::string::npos) << c.what;  // 你好 in UTF-8
  }
  // A file as large as allowed still converts.
  Write(dir / "big.srt", std::string(CDlgPlayerToolbar::kMaxSubtitleBytes, 'a'));
  EXPECT_TRUE(ConvertSubtitle((dir / "big.srt").wstring(), (dir / "out.srt").wstring()));
}

TEST(PlayerLayoutTest, ThePictureKeepsTheVideosAspectCentredInTheArea) {
  const RECT area{1, 31, 801, 531};  // 800 x 500
  const struct {
    SIZE video;
    RECT expected;
  } cases[] = {
      {{0, 0}, area},                        // no size reported yet: the whole area
      {{1600, 900}, {1, 56, 801, 506}},      // wider: full width, 450 high
      {{400, 500}, {201, 31, 601, 531}},     // narrower: full height, 400 wide
  };
  for (const auto& c : cases) {
    const RECT got = CDlgFFMpegPlayer::PictureRect(area, c.video);
    EXPECT_EQ(std::make_tuple(got.left, got.top, got.right, got.bottom),
              std::make_tuple(c.expected.left, c.expected.top, c.expected.right, c.expected.bottom))
        << c.video.cx << "x" << c.video.cy;
  }
  EXPECT_EQ(FormatPlayTime(3725, 7384), L"01:02:05 / 02:03:04");
}

// A tip of 400 x 240 over an owner window.
class PlayerTipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiTestApp();
    ASSERT_NE(owner.Create(nullptr, L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 0, 400, 300), nullptr);
    ASSERT_TRUE(tip.CreateOver(owner.GetHWND()));
    SetWindowPos(tip.GetHWND(), nullptr, 0, 0, 400, 240, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void TearDown() override { DestroyWindow(tip.GetHWND()); }
  UiTestHost owner;
  CWndPlayerTip tip;
};

TEST_F(PlayerTipTest, WaitingPausedAndOwnTextFollowTheirRules) {
  EXPECT_TRUE(tip.ShowWaiting(true));
  EXPECT_TRUE(IsWindowVisible(tip.GetHWND()));
  EXPECT_EQ(tip.ShownText(), L"正在缓冲...");
  tip.SetTipText(L"网络不给力！！");
  EXPECT_EQ(tip.ShownText(), L"网络不给力！！");
  EXPECT_FALSE(tip.ShowWaiting(true));  // no change, but the delay restarts and the text goes
  EXPECT_EQ(tip.GetFrameIndex(), -CWndPlayerTip::kAnimationDelayFrames);
  EXPECT_EQ(tip.ShownText(), L"正在缓冲...");
  tip.SetPaused(true);
  EXPECT_EQ(tip.ShownText(), L"已暂停");
  tip.SetPaused(false);  // still waiting: stays
  EXPECT_TRUE(IsWindowVisible(tip.GetHWND()));
  EXPECT_TRUE(tip.ShowWaiting(false));
  EXPECT_FALSE(IsWindowVisible(tip.GetHWND()));
  tip.SetPaused(true);
  EXPECT_TRUE(IsWindowVisible(tip.GetHWND()));
  EXPECT_TRUE(tip.ShowWaiting(false) == false);
  EXPECT_FALSE(IsWindowVisible(tip.GetHWND()));  // switching waiting off hides it, paused or not
}

// The tip is a layered window over the video: its picture is clear but for its text box at
// the top right, so the video shows through it (paused or waiting). The box is opaque black
// with the text in yellow on it, whatever the video shows and whether or not the display
// blends a layered window's soft edges.
TEST_F(PlayerTipTest, OnlyTheTextBoxCoversTheVideoInYellowOnBlack) {
  EXPECT_NE(GetWindowLongW(tip.GetHWND(), GWL_EXSTYLE) & WS_EX_LAYERED, 0);
  struct Look {
    int yellow = 0, black = 0, other = 0, elsewhere = 0;
  };
  const auto look = [&] {
    const QImage surface = win::SurfaceOf(tip.GetHWND()).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(surface.size(), QSize(400, 240));
    Look l;
    for (int y = 0; y < surface.height(); ++y)
      for (int x = 0; x < surface.width(); ++x) {
        const QRgb c = surface.pixel(x, y);
        if (!(x >= 300 && y >= 10 && y < 30)) {
          l.elsewhere += qAlpha(c) != 0;
          continue;
        }
        if (qAlpha(c) != 255)
          ++l.other;  // a soft pixel: dark where the display does not blend it
        else if (qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 60)
          ++l.yellow;
        else if (qRed(c) < 20 && qGreen(c) < 20 && qBlue(c) < 20)
          ++l.black;
        else if (qBlue(c) > 60 || std::abs(qRed(c) - qGreen(c)) > 40)
          ++l.other;  // neither the text's colour nor a blend of it with black
      }
    return l;
  };
  for (const bool paused : {true, false}) {
    SCOPED_TRACE(paused ? "已暂停" : "正在缓冲...");
    tip.SetPaused(paused);
    tip.ShowWaiting(!paused);
    const Look l = look();
    EXPECT_EQ(l.elsewhere, 0) << "nothing covers the video outside the text box";
    EXPECT_EQ(l.other, 0);
    EXPECT_GT(l.yellow, 20) << "the text in yellow";
    EXPECT_GT(l.black, 100 * 20 / 2) << "on black";
  }
}

}  // namespace

#ifdef SKYPLAY_PATH
#include "../../../../outside/maker/player/tests/media_fixture.h"
#include "skyplay_starter.h"
#include "win/testing/pictures.h"

namespace {

// A player window whose uploader start and message boxes are recorded.
class TestPlayerWindow : public CDlgFFMpegPlayer {
 public:
  using CDlgFFMpegPlayer::CDlgFFMpegPlayer;
  bool StartCrashUploader(const std::wstring& program, const std::wstring& parameters) override {
    uploader = program;
    uploaderParameters = parameters;
    return true;
  }
  void ShowSubtitleError(const std::wstring& text) override { subtitleErrors.push_back(text); }
  DWORD IdleMilliseconds() override { return idleMs; }
  DWORD idleMs = 0;
  // Notes whether a position report, once handled, left the waiting tip hidden. The tip is
  // looked at right after each report: an audio clip follows its positions with stalls, and
  // a pump that handles both at once would only ever see the stall's tip.
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    const LRESULT result = CDlgFFMpegPlayer::HandleMessage(msg, wParam, lParam);
    if (msg == WM_PLAYER_POSITION && static_cast<int>(wParam) >= 0 && !TipWindow().IsWaitingShown())
      positionEndedWait = true;
    return result;
  }
  bool positionEndedWait = false;
  std::wstring uploader, uploaderParameters;
  std::vector<std::wstring> subtitleErrors;
};

class PlayerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    viewer_test::LoadDefaultSkin();
    ::setenv("SKYPLAY_HEADLESS", "1", 1);
    media = roots.Root("SUITE_DATA_HOME") / "film.wav";
    ASSERT_TRUE(WriteTestWav(media.string(), 20));
    player.SetProgramPath(win::Utf8ToWide(SKYPLAY_PATH));
    player.SetStarter(SkyplayStarter());
    ASSERT_TRUE(window.CreatePlayer(RECT{0, 0, 800, 560}));
  }
  void TearDown() override {
    DestroyWindow(window.GetHWND());
    ::unsetenv("SKYPLAY_CRASH_TEST");
  }
  std::wstring Media() const { return win::Utf8ToWide(media.string()); }

  SuiteRoots roots;
  fs::path media;
  CFFPlayer player;
  TestPlayerWindow window{player};
};

TEST_F(PlayerWindowTest, PlaysPausesEndsAndReplaysFromTheStart) {
  window.Play(Media(), L"", L"/cloud/电影/film.wav");
  EXPECT_TRUE(IsWindowVisible(window.GetHWND()));
  EXPECT_TRUE(window.TipWindow().IsWaitingShown());  // "正在缓冲..." until the first position
  ASSERT_TRUE(PumpUntil([&] { return !window.Toolbar().IsStopped(); }));
  // A position ends the wait (an audio clip reports stalls between whole seconds, which
  // show it again).
  ASSERT_TRUE(PumpUntil([&] { return window.positionEndedWait; }));
  EXPECT_FALSE(window.Toolbar().IsQualityAvailable());  // no smooth stream
  EXPECT_NE(window.Toolbar().GetTimeText().find(L" / 00:00:20"), std::wstring::npos);
  SendMessageW(window.GetHWND(), WM_KEYDOWN, VK_SPACE, 0);
  ASSERT_TRUE(PumpUntil([&] { return window.TipWindow().IsPausedShown() && player.QueuedCommands().empty(); }));
  SendMessageW(window.GetHWND(), WM_KEYDOWN, VK_SPACE, 0);
  // Replies to commands sent before the second press may still say "paused": the state
  // settles on the last one.
  ASSERT_TRUE(PumpUntil([&] { return !window.TipWindow().IsPausedShown() && player.GetPaused() == 0; }));
  player.Seek(9000);  // near the end
  ASSERT_TRUE(PumpUntil([&] { return window.HasEnded(); }));
  EXPECT_TRUE(window.Toolbar().IsStopped());
  EXPECT_TRUE(window.Toolbar().GetControl(CDlgPlayerToolbar::kPlay)->IsEnabled());
  // Play after the end starts the film again.
  TNotifyUI click;
  click.pSender = window.Toolbar().GetControl(CDlgPlayerToolbar::kPlay);
  ASSERT_TRUE(PumpUntil([&] { return !player.IsPlayerRunning(); }));
  window.Toolbar().Notify(click);
  ASSERT_TRUE(PumpUntil([&] { return !window.HasEnded() && !window.Toolbar().IsStopped(); }));
  PostMessageW(window.GetHWND(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindowVisible(window.GetHWND()) && !player.IsPlayerRunning(); }));
}

// The previous play's end, reported just before the next Play and still queued, is that
// play's: the new play is not ended by it (nor its skyplay told to quit).
TEST_F(PlayerWindowTest, AnEndQueuedBeforeTheNextPlayDoesNotEndIt) {
  win::ManualClock clock(5000);  // the reset of the ended state waits on it
  player.SetStarter([](const std::wstring&, const std::wstring&, const std::wstring&) { return HANDLE(nullptr); });
  ASSERT_TRUE(PostMessageW(window.GetHWND(), WM_PLAYER_END, 0, 0));
  window.Play(Media(), L"", L"/cloud/film.wav");
  ASSERT_TRUE(PumpUntil([&] { return !player.IsStarting(); }));
  for (int i = 0; i < 5; ++i) viewer_test::PumpAll();
  EXPECT_FALSE(window.HasEnded());
  for (const std::string& command : player.QueuedCommands()) EXPECT_NE(command, "quit\n");
}

// The machine and its display stay awake from skyplay's connection; position reports renew
// the request a second later, at most every 50 s; a second after the end, skyplay gone, it
// goes, and it goes with the window.
TEST_F(PlayerWindowTest, TheMachineStaysAwakeFromTheConnectionToASecondAfterTheEnd) {
  win::ManualClock clock(100000);
  std::vector<std::wstring> asked;
  window.SetKeepAwake([&](const std::wstring& key, bool on, bool keepDisplay) {
    asked.push_back((on ? L"+" : L"-") + key + (keepDisplay ? L" display" : L""));
  });
  const std::wstring on = L"+CDlgFFMpegPlayer display", off = L"-CDlgFFMpegPlayer display";
  const HWND hwnd = window.GetHWND();
  ::ShowWindow(hwnd, SW_SHOW);
  auto after = [&](DWORD ms) {
    clock.Advance(ms);
    viewer_test::PumpAll();
  };
  SendMessageW(hwnd, WM_PLAYER_CONNECTED, 0, 0);
  EXPECT_EQ(asked, std::vector<std::wstring>{on});
  SendMessageW(hwnd, WM_PLAYER_POSITION, 10, 100);
  after(999);
  EXPECT_EQ(asked.size(), 1u);
  after(1);
  EXPECT_EQ(asked, (std::vector<std::wstring>{on, on}));
  after(20000);
  SendMessageW(hwnd, WM_PLAYER_POSITION, 30, 100);
  after(1000);
  EXPECT_EQ(asked.size(), 2u) << "renewed within 50 s";
  after(30000);
  SendMessageW(hwnd, WM_PLAYER_POSITION, 60, 100);
  after(1000);
  EXPECT_EQ(asked.size(), 3u);

  // The end: a second later the request goes; a renewal still pending never comes.
  SendMessageW(hwnd, WM_PLAYER_POSITION, 99, 100);  // 51 s after the last: a renewal waits
  SendMessageW(hwnd, WM_PLAYER_END, 0, 0);
  after(999);
  EXPECT_EQ(asked.size(), 3u);
  after(1);
  EXPECT_EQ(asked, (std::vector<std::wstring>{on, on, on, off}));
  after(5000);
  EXPECT_EQ(asked.size(), 4u);

  // A connection within the second after an end keeps the request.
  SendMessageW(hwnd, WM_PLAYER_END, 0, 0);
  after(500);
  SendMessageW(hwnd, WM_PLAYER_CONNECTED, 0, 0);
  after(2000);
  EXPECT_EQ(asked.back(), on);
  DestroyWindow(hwnd);
  EXPECT_EQ(asked.back(), off);
}

TEST_F(PlayerWindowTest, InFullScreenTheToolbarComesInAtTheBottomAndLeavesWhenThePointerHasGone) {
  const HWND toolbar = window.Toolbar().GetHWND();
  ::ShowWindow(window.GetHWND(), SW_SHOW);
  // A double click on the picture switches full screen.
  auto toggle = [&] {
    RECT rc{};
    GetClientRect(window.GetHWND(), &rc);
    SendMessageW(window.GetHWND(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(rc.right / 2, rc.bottom / 2));
  };
  toggle();
  ASSERT_TRUE(window.IsFullScreen());
  EXPECT_FALSE(IsWindowVisible(toolbar));
  // The caption band and the borders lie off the screen; the video area covers it.
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  RECT placed{};
  GetWindowRect(window.GetHWND(), &placed);
  EXPECT_EQ(placed.left, -3);
  EXPECT_EQ(placed.top, -33);
  EXPECT_EQ(placed.right, screenW + 6);
  EXPECT_EQ(placed.bottom, screenH + 6);
  RECT area = window.VideoArea();
  MapWindowPoints(window.GetHWND(), nullptr, reinterpret_cast<POINT*>(&area), 2);
  EXPECT_LE(area.left, 0);
  EXPECT_LE(area.top, 0);
  EXPECT_GE(area.right, screenW);
  EXPECT_GE(area.bottom, screenH);
  RECT client{};
  GetClientRect(window.GetHWND(), &client);
  auto move = [&](int y) { return SendMessageW(window.GetHWND(), WM_MOUSEMOVE, 0, MAKELPARAM(client.right / 2, y)); };
  move(client.bottom / 2);  // the middle of the picture: it stays hidden
  EXPECT_FALSE(IsWindowVisible(toolbar));
  move(client.bottom - 5);
  EXPECT_TRUE(IsWindowVisible(toolbar));
  // The hide check keeps it while the pointer is over it, and hides it once the pointer left.
  RECT bar{};
  GetWindowRect(toolbar, &bar);
  SetCursorPos((bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2);
  SendMessageW(toolbar, WM_TIMER, CDlgPlayerToolbar::kHideTimer, 0);
  EXPECT_TRUE(IsWindowVisible(toolbar));
  SetCursorPos(bar.left + 5, bar.top - 100);
  SendMessageW(toolbar, WM_TIMER, CDlgPlayerToolbar::kHideTimer, 0);
  EXPECT_FALSE(IsWindowVisible(toolbar));
  // Back to the window: the toolbar stays, and a late check does not hide it.
  move(client.bottom - 5);
  toggle();
  EXPECT_FALSE(window.IsFullScreen());
  EXPECT_TRUE(IsWindowVisible(toolbar));
  SendMessageW(toolbar, WM_TIMER, CDlgPlayerToolbar::kHideTimer, 0);
  EXPECT_TRUE(IsWindowVisible(toolbar));
}

TEST_F(PlayerWindowTest, InFullScreenThePointerGoesAfterFiveIdleSecondsAndComesBackWhenItMoves) {
  ::ShowWindow(window.GetHWND(), SW_SHOW);
  RECT rc{};
  GetClientRect(window.GetHWND(), &rc);
  const auto heartbeat = [&](DWORD idle) {
    window.idleMs = idle;
    SendMessageW(window.GetHWND(), WM_TIMER, CDlgFFMpegPlayer::kHeartbeatTimer, 0);
  };
  const auto move = [&](int x, int y) { SendMessageW(window.GetHWND(), WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); };
  heartbeat(60000);  // not in full screen: the pointer stays
  EXPECT_FALSE(window.IsPointerHidden());
  SendMessageW(window.GetHWND(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(rc.right / 2, rc.bottom / 2));
  ASSERT_TRUE(window.IsFullScreen());
  move(200, 200);
  heartbeat(CDlgFFMpegPlayer::kHidePointerAfterMs);  // not longer than the limit yet
  EXPECT_FALSE(window.IsPointerHidden());
  heartbeat(CDlgFFMpegPlayer::kHidePointerAfterMs + 1);
  ASSERT_TRUE(window.IsPointerHidden());
  const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  EXPECT_EQ(SendMessageW(window.GetHWND(), WM_SETCURSOR, reinterpret_cast<WPARAM>(window.GetHWND()),
                         MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
            TRUE);
  EXPECT_NE(GetCursor(), arrow);
  // A jitter of a few pixels leaves it hidden; a real move brings it back.
  const struct {
    int x, y;
    bool hidden;
  } moves[] = {{205, 195, true}, {200, 200, true}, {200, 206, false}};
  for (const auto& m : moves) {
    move(m.x, m.y);
    EXPECT_EQ(window.IsPointerHidden(), m.hidden) << m.x << "," << m.y;
  }
  EXPECT_EQ(GetCursor(), arrow);
  // Hidden again, leaving full screen brings it back.
  heartbeat(60000);
  ASSERT_TRUE(window.IsPointerHidden());
  SendMessageW(window.GetHWND(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(window.IsFullScreen());
  EXPECT_FALSE(window.IsPointerHidden());
}

TEST_F(PlayerWindowTest, TheWindowOpensWhereItWasLastOrOverTheMainWindowBeforeThat) {
  CUIConfig config;
  config.SetUser(L"li");
  config.SetMainDialogRect(RECT{100, 80, 1100, 680});
  const auto placeOf = [](HWND hwnd) {
    RECT rc{};
    GetWindowRect(hwnd, &rc);
    return std::vector<LONG>{rc.left, rc.top, rc.right, rc.bottom};
  };
  {
    TestPlayerWindow first{player};
    first.SetUiConfig(&config);
    ASSERT_TRUE(first.CreatePlayer());
    EXPECT_EQ(placeOf(first.GetHWND()), (std::vector<LONG>{90, 70, 1110, 690}));  // never placed yet
    ::ShowWindow(first.GetHWND(), SW_SHOW);
    SetWindowPos(first.GetHWND(), nullptr, 300, 200, 700, 450, SWP_NOZORDER | SWP_NOACTIVATE);
    // Full screen is not a place to come back to.
    SendMessageW(first.GetHWND(), WM_KEYDOWN, VK_RETURN, 0);
    ASSERT_TRUE(first.IsFullScreen());
    const RECT kept = config.GetZaviDialogRect();
    EXPECT_EQ((std::vector<LONG>{kept.left, kept.top, kept.right, kept.bottom}),
              (std::vector<LONG>{300, 200, 1000, 650}));
    SendMessageW(first.GetHWND(), WM_KEYDOWN, VK_ESCAPE, 0);
    DestroyWindow(first.GetHWND());
  }
  TestPlayerWindow second{player};
  second.SetUiConfig(&config);
  ASSERT_TRUE(second.CreatePlayer());
  EXPECT_EQ(placeOf(second.GetHWND()), (std::vector<LONG>{300, 200, 1000, 650}));
  DestroyWindow(second.GetHWND());
}

TEST_F(PlayerWindowTest, AQualitySwitchPlaysTheOtherStreamFromWhereThePlayStood) {
  // Films long enough that the end of the old play does not count as its end (the
  // controller starts a film from the beginning again when it stopped within 30 s of it).
  const fs::path full = roots.Root("SUITE_DATA_HOME") / "film_full.wav", smooth = roots.Root("SUITE_DATA_HOME") / "film_smooth.wav";
  ASSERT_TRUE(WriteTestWav(full.string(), 60));
  ASSERT_TRUE(WriteTestWav(smooth.string(), 60));
  std::mutex lock;
  std::vector<std::wstring> starts;
  player.SetStarter([&, start = SkyplayStarter()](const std::wstring& file, const std::wstring& parameters,
                                                  const std::wstring& folder) {
    {
      std::lock_guard<std::mutex> hold(lock);
      starts.push_back(parameters);
    }
    return start(file, parameters, folder);
  });
  auto started = [&] {
    std::lock_guard<std::mutex> hold(lock);
    return starts;
  };
  window.Play(full.wstring(), smooth.wstring(), L"/cloud/film.wav");
  EXPECT_TRUE(window.Toolbar().IsQualityAvailable());
  ASSERT_TRUE(PumpUntil([&] { return player.GetPosition() >= 2; }));
  ASSERT_EQ(started().size(), 1u);
  EXPECT_NE(started()[0].find(L"film_smooth.wav"), std::wstring::npos);  // smooth is the default choice
  // The radio pictures show the choice (frame 1 checked, 0 not).
  EXPECT_EQ(window.Toolbar().QualityIconFrame(CDlgPlayerToolbar::kSmooth), 1);
  EXPECT_EQ(window.Toolbar().QualityIconFrame(CDlgPlayerToolbar::kFull), 0);
  window.Toolbar().SetQuality(1, true);
  ASSERT_TRUE(PumpUntil([&] { return started().size() == 2 && player.GetPosition() >= 2; }));
  EXPECT_EQ(window.Toolbar().QualityIconFrame(CDlgPlayerToolbar::kFull), 1);
  EXPECT_EQ(window.Toolbar().QualityIconFrame(CDlgPlayerToolbar::kSmooth), 0);
  const std::wstring second = started()[1];
  EXPECT_EQ(second.find(L"film_smooth.wav"), std::wstring::npos) << second;
  EXPECT_NE(second.find(full.wstring()), std::wstring::npos) << second;
  EXPECT_NE(second.find(L"-ss "), std::wstring::npos) << second;  // resumed
  EXPECT_EQ(window.Toolbar().GetQuality(), 1);
}

TEST_F(PlayerWindowTest, ACrashClosesTheWindowAndHandsTheDumpToTheUploader) {
  ::setenv("SKYPLAY_CRASH_TEST", "1", 1);
  window.Play(Media(), L"", L"/cloud/film.wav");
  ASSERT_TRUE(PumpUntil([&] { return !window.uploader.empty(); }));
  EXPECT_NE(window.uploader.find(L"skydump"), std::wstring::npos);
  EXPECT_NE(window.uploaderParameters.find(L"skyplay.dmp\" \""), std::wstring::npos) << window.uploaderParameters;
  EXPECT_NE(window.uploaderParameters.find(L"\" \"0\""), std::wstring::npos);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindowVisible(window.GetHWND()); }));
}

// A subtitle error the toolbar posted and the window never took goes with the window.
// Made-up numbers, or the address of a real text of this process (as another process could
// post), show nothing and free nothing.
TEST_F(PlayerWindowTest, ASubtitleErrorStillQueuedWhenTheWindowGoesIsFreedAndForgedOnesShowNothing) {
  const HWND hwnd = window.GetHWND();
  auto real = std::make_unique<std::wstring>(L"forged");
  for (WPARAM forged : {WPARAM{0}, WPARAM{0x5eed1234}, reinterpret_cast<WPARAM>(real.get())})
    ASSERT_TRUE(PostMessageW(hwnd, WM_PLAYER_SUBTITLE_ERROR, forged, 0));
  ASSERT_TRUE(PumpUntil([&] {
    MSG m;
    return !PeekMessageW(&m, hwnd, WM_PLAYER_SUBTITLE_ERROR, WM_PLAYER_SUBTITLE_ERROR, PM_NOREMOVE);
  }));
  EXPECT_TRUE(window.subtitleErrors.empty());
  EXPECT_EQ(*real, L"forged");

  const std::uintptr_t id = PostedRecords<SubtitleErrorText>::Hand(std::make_unique<SubtitleErrorText>(SubtitleErrorText{L"bad"}));
  ASSERT_TRUE(PostMessageW(hwnd, WM_PLAYER_SUBTITLE_ERROR, static_cast<WPARAM>(id), 0));
  DestroyWindow(hwnd);
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, hwnd, 0, 0, PM_REMOVE));
  EXPECT_TRUE(window.subtitleErrors.empty()) << "it was not shown";
  EXPECT_EQ(PostedRecords<SubtitleErrorText>::Take(id), nullptr) << "taken with the window";
}

TEST_F(PlayerWindowTest, ASubtitleThatDoesNotConvertIsReportedAndASubtitleThatDoesIsSent) {
  window.Play(Media(), L"", L"/cloud/film.wav");
  ASSERT_TRUE(PumpUntil([&] { return !window.Toolbar().IsStopped(); }));
  const fs::path bad = roots.Root("SUITE_DATA_HOME") / "bad.srt", good = roots.Root("SUITE_DATA_HOME") / "good.srt";
  Write(bad, std::string("\x81\x20\xFF\xFF"));
  Write(good, std::string("\xFF\xFE") + std::string("1\0\n\0`O}Y\n\0", 10));
  window.Toolbar().UseSubtitleFile(bad.wstring());
  ASSERT_TRUE(PumpUntil([&] { return !window.subtitleErrors.empty(); }));
  EXPECT_EQ(window.subtitleErrors[0], L"字幕文件格式不正确");
  window.Toolbar().UseSubtitleFile(good.wstring());
  EXPECT_TRUE(fs::exists(window.Toolbar().GetSubtitleFile()));
  EXPECT_NE(window.Toolbar().GetSubtitleFile().find(L"skyplay/test.srt"), std::wstring::npos);
}

}  // namespace
#endif

#ifdef SKYPLAY_PATH
namespace {

// Serves one file over HTTP on loopback (byte ranges too), holding back every byte past
// `held` until Release.
class StallingServer {
 public:
  StallingServer(std::string data, size_t held) : data_(std::move(data)), held_(held) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(at);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof(at)) != 0 ||
        ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size) != 0)
      return;
    port_ = ntohs(at.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~StallingServer() {
    stop_ = true;
    Release();
    if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
    for (std::thread& t : clients_) t.join();
  }
  int port() const { return port_; }
  void Release() { released_ = true; }

 private:
  void Serve() {
    for (;;) {
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0 || stop_) {
        if (client >= 0) ::close(client);
        return;
      }
      clients_.emplace_back([this, client] { Answer(client); });
    }
  }
  void Answer(int client) {
    std::string request;
    char buffer[2048];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t got = ::recv(client, buffer, sizeof(buffer), 0);
      if (got <= 0) break;
      request.append(buffer, static_cast<size_t>(got));
    }
    size_t from = 0;
    if (const size_t range = request.find("Range: bytes="); range != std::string::npos)
      from = std::min<size_t>(std::strtoull(request.c_str() + range + 13, nullptr, 10), data_.size());
    std::string head = std::string(from > 0 ? "HTTP/1.1 206 Partial Content" : "HTTP/1.1 200 OK") +
                       "\r\nContent-Type: video/x-yuv4mpeg\r\nAccept-Ranges: bytes\r\nContent-Length: " +
                       std::to_string(data_.size() - from) + "\r\n";
    if (from > 0)
      head += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(data_.size() - 1) + "/" +
              std::to_string(data_.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    bool ok = ::send(client, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size());
    for (size_t at = from; ok && at < data_.size();) {
      while (at >= held_ && !released_ && !stop_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const size_t end = std::min(data_.size(), at < held_ && !released_ ? held_ : at + 65536);
      const ssize_t sent = ::send(client, data_.data() + at, end - at, MSG_NOSIGNAL);
      ok = sent > 0;
      if (ok) at += static_cast<size_t>(sent);
    }
    ::close(client);
  }
  std::string data_;
  size_t held_;
  int listener_ = -1, port_ = 0;
  std::atomic<bool> released_{false}, stop_{false};
  std::thread thread_;
  std::vector<std::thread> clients_;
};

// The player window to look at, when asked (client_viewer_tests_pictures DIR, which names the
// folder as PLAYER_SHOW_FOLDER) and on a display (Xvfb): the window plays a clip the test
// makes (60 s, numbered, a full and a smooth stream) and leaves its native window ids in
// "ids.txt" there; between the steps it
// waits PLAYER_SHOW_STEP_MS (3 s by default) so that the window can be grabbed from outside:
// play (smooth), the switch to full, closed and opened again (resumed), a UTF-16
// subtitle, seek, pause, volume down, full screen, and a film whose data stops coming for a
// while ("正在缓冲...").
PICTURE(PlayerWindowShow, PictureWhenAsked) {
  const char* folder = std::getenv("PLAYER_SHOW_FOLDER");
  if (folder == nullptr || std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "set PLAYER_SHOW_FOLDER and DISPLAY";
  const fs::path out(folder);
  SuiteRoots roots;
  viewer_test::LoadDefaultSkin();
  ::unsetenv("SKYPLAY_HEADLESS");
  // YUV4MPEG2 clips: 60 s at 10 frames a second, each second its own colour and number (and
  // the label of the stream: the smooth one is smaller). Long enough to be resumed: a film
  // stopped within 30 s of its end starts again from the beginning.
  const auto writeClip = [](const fs::path& file, int kW, int kH, const QString& label) {
    constexpr int kFps = 10;
    std::ofstream y4m(file, std::ios::binary);
    y4m << "YUV4MPEG2 W" << kW << " H" << kH << " F" << kFps << ":1 Ip A1:1 C420jpeg\n";
    std::string y(kW * kH, 0), u(kW * kH / 4, 0), v(kW * kH / 4, 0);
    for (int f = 0; f < 60 * kFps; ++f) {
      QImage image(kW, kH, QImage::Format_RGB32);
      image.fill(QColor::fromHsv((f / kFps) * 18 % 360, 170, 200));
      QPainter p(&image);
      p.setPen(Qt::white);
      QFont font = p.font();
      font.setPixelSize(kH * 7 / 18);
      p.setFont(font);
      p.drawText(image.rect(), Qt::AlignCenter, QString::number(f / kFps) + "." + QString::number(f % kFps));
      font.setPixelSize(kH / 9);
      p.setFont(font);
      p.drawText(image.rect().adjusted(6, 6, -6, -6), Qt::AlignLeft | Qt::AlignTop, label);
      p.end();
      for (int py = 0; py < kH; ++py)
        for (int px = 0; px < kW; ++px) {
          const QRgb c = image.pixel(px, py);
          const double r = qRed(c), g = qGreen(c), b = qBlue(c);
          y[py * kW + px] = static_cast<char>(std::clamp(0.299 * r + 0.587 * g + 0.114 * b, 0.0, 255.0));
          if (py % 2 == 0 && px % 2 == 0) {
            u[(py / 2) * (kW / 2) + px / 2] = static_cast<char>(std::clamp(128 - 0.168736 * r - 0.331264 * g + 0.5 * b, 0.0, 255.0));
            v[(py / 2) * (kW / 2) + px / 2] = static_cast<char>(std::clamp(128 + 0.5 * r - 0.418688 * g - 0.081312 * b, 0.0, 255.0));
          }
        }
      y4m << "FRAME\n" << y << u << v;
    }
  };
  const fs::path clip = roots.Root("SUITE_DATA_HOME") / "clip.y4m", smooth = roots.Root("SUITE_DATA_HOME") / "clip_smooth.y4m";
  writeClip(clip, 320, 180, "full");
  writeClip(smooth, 160, 90, "smooth");
  const fs::path subtitle = roots.Root("SUITE_DATA_HOME") / "clip.srt";
  const std::u16string srt = u"1\n00:00:00,000 --> 00:01:00,000\n字幕：第一行\n";
  std::string bytes("\xFF\xFE");
  for (char16_t ch : srt) bytes.append({static_cast<char>(ch & 0xFF), static_cast<char>(ch >> 8)});
  Write(subtitle, bytes);
  const DWORD step = std::getenv("PLAYER_SHOW_STEP_MS") ? static_cast<DWORD>(std::atoi(std::getenv("PLAYER_SHOW_STEP_MS"))) : 3000;

  CFFPlayer player;
  player.SetProgramPath(win::Utf8ToWide(SKYPLAY_PATH));
  player.SetStarter(SkyplayStarter());
  CDlgFFMpegPlayer window(player);
  ASSERT_TRUE(window.CreatePlayer(RECT{20, 20, 820, 560}));
  window.Play(win::Utf8ToWide(clip.string()), win::Utf8ToWide(smooth.string()), L"/cloud/视频/clip.mkv");
  ASSERT_TRUE(PumpUntil([&] { return !window.Toolbar().IsStopped(); }, 20000));
  std::ofstream(out / "ids.txt") << win::NativeWindowId(window.GetHWND()) << "\n";
  auto stage = [&](const char* name) {
    std::ofstream(out / "stage.txt") << name << "\n";
    viewer_test::PumpFor(step);
  };
  stage("playing");  // the smooth stream first
  window.Toolbar().SetQuality(1, true);
  ASSERT_TRUE(PumpUntil([&] { return player.GetPosition() >= 3; }, 20000));
  stage("quality");  // the full one, from where the smooth one stood
  // Closed and opened again: the film goes on where it stood (more than
  // 30 s before its end).
  SendMessageW(window.GetHWND(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return !player.IsPlayerRunning(); }, 5000));
  stage("closed");
  window.Play(win::Utf8ToWide(clip.string()), win::Utf8ToWide(smooth.string()), L"/cloud/视频/clip.mkv");
  ASSERT_TRUE(PumpUntil([&] { return player.GetPosition() >= 1; }, 20000));
  stage("resumed");
  window.Toolbar().UseSubtitleFile(subtitle.wstring());
  stage("subtitle");
  player.Seek(5000);
  stage("seeked");
  SendMessageW(window.GetHWND(), WM_KEYDOWN, VK_SPACE, 0);
  stage("paused");
  SendMessageW(window.GetHWND(), WM_KEYDOWN, VK_SPACE, 0);
  for (int i = 0; i < 4; ++i) SendMessageW(window.GetHWND(), WM_KEYDOWN, VK_DOWN, 0);
  stage("volume");
  SendMessageW(window.GetHWND(), WM_KEYDOWN, VK_RETURN, 0);
  stage("fullscreen");
  SendMessageW(window.GetHWND(), WM_KEYDOWN, VK_ESCAPE, 0);
  // Data that stops coming: the film from a loopback server that holds back after its
  // first tenth until the picture of the wait is taken.
  {
    std::string film;
    {
      std::ifstream in(clip, std::ios::binary);
      film.assign((std::istreambuf_iterator<char>(in)), {});
    }
    StallingServer server(film, film.size() / 10);
    ASSERT_GT(server.port(), 0);
    const std::wstring address = L"http://127.0.0.1:" + std::to_wstring(server.port()) + L"/stalling.y4m";
    window.Play(address, L"", L"/cloud/视频/stalling.mkv");
    const bool waited =
        PumpUntil([&] { return player.GetPosition() >= 2 && window.TipWindow().IsWaitingShown(); }, 30000);
    stage("buffering");
    server.Release();
    EXPECT_TRUE(waited) << "no wait shown";
    EXPECT_TRUE(PumpUntil([&] { return !window.TipWindow().IsWaitingShown() && player.GetPosition() >= 7; }, 30000));
    stage("flowing");
    SendMessageW(window.GetHWND(), WM_CLOSE, 0, 0);
    PumpUntil([&] { return !player.IsPlayerRunning(); }, 5000);
  }
  stage("done");
  PostMessageW(window.GetHWND(), WM_CLOSE, 0, 0);
  PumpUntil([&] { return !player.IsPlayerRunning(); }, 5000);
}

}  // namespace
#endif
