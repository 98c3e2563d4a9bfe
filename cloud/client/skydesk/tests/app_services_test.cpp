// The application's services for the main window and the views: the space picture from
// the skin's glyph strip, the service's promotion and its click, the notice of a changed
// used space, the forwards to the main window and the net-disk view, and the shared font.
#include <gtest/gtest.h>

#include <cstring>

#include "app_test_support.h"
#include "dialogs/dlg_com_tip.h"
#include "extras/extras_entry.h"
#include "foundation/posted_records.h"
#include "lists/simple_list.h"
#include "netdisk/dlg_netdisk.h"
#include "netdisk/reward_pane.h"
#include "skydesk/hand_over.h"
#include "skydesk/main_dlg.h"
#include "skydesk/space_picture.h"
#include "win/gdiplus.h"

namespace desk {
namespace {

constexpr uint64_t kTiB = 1099511627776ull;

// ---- the space picture ----------------------------------------------------------------

TEST(SpacePicture, TheTextsCharactersTakeTheirColumnsAndUnknownOnesAreLeftOut) {
  const struct {
    std::wstring text;
    std::vector<std::pair<int, int>> glyphs;  // from, width
  } cases[] = {
      {L"1.5GB", {{49, 6}, {167, 7}, {96, 7}, {204, 8}, {216, 7}}},
      {L"0 / 2TB", {{35, 9}, {236, 3}, {180, 7}, {236, 3}, {60, 7}, {227, 6}, {216, 7}}},
      {L"空间:9", {{0, 13}, {18, 13}, {192, 7}, {144, 7}}},
      {L"x1KB", {{49, 6}, {216, 7}}},
      {L"MB?", {{216, 7}}},
      {L"", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<int, int>> got;
    for (const SpaceGlyph& g : SpaceTextGlyphs(c.text)) got.emplace_back(g.from, g.width);
    EXPECT_EQ(got, c.glyphs) << win::WideToUtf8(c.text);
  }
}

// A strip whose every column says which it is (red = column, green = row), half
// transparent: the picture is the text's columns side by side, premultiplied.
TEST(SpacePicture, GlyphsAreCopiedSideBySideFromTheStripPremultiplied) {
  Gdiplus::Bitmap strip(240, 3, Gdiplus::PixelFormat32bppARGB);
  for (int x = 0; x < 240; ++x)
    for (int y = 0; y < 3; ++y) strip.SetPixel(x, y, Gdiplus::Color(128, static_cast<BYTE>(x), static_cast<BYTE>(y * 80), 0));

  HBITMAP picture = RenderSpaceStrip(strip, L"1 Gx");
  ASSERT_NE(picture, nullptr);
  BITMAP info{};
  ASSERT_NE(GetObjectW(picture, sizeof info, &info), 0);
  EXPECT_EQ(info.bmWidth, 6 + 3 + 8);
  EXPECT_EQ(std::abs(info.bmHeight), 3);
  EXPECT_EQ(info.bmBitsPixel, 32);
  ASSERT_NE(info.bmBits, nullptr);
  const auto* bits = static_cast<const uint8_t*>(info.bmBits);
  auto pixel = [&](int x, int y) { return bits + y * info.bmWidthBytes + x * 4; };  // B G R A
  // Output column -> strip column: "1" 49..54, " " 236..238, "G" 204..211.
  std::vector<int> expected;
  for (int x = 49; x < 55; ++x) expected.push_back(x);
  for (int x = 236; x < 239; ++x) expected.push_back(x);
  for (int x = 204; x < 212; ++x) expected.push_back(x);
  for (int x = 0; x < info.bmWidth; ++x)
    for (int y = 0; y < 3; ++y) {
      const uint8_t* p = pixel(x, y);
      EXPECT_NEAR(p[3], 128, 1) << x;
      EXPECT_NEAR(p[2], expected[static_cast<size_t>(x)] * 128 / 255, 1) << "column " << x << " premultiplied";
      EXPECT_NEAR(p[1], y * 80 * 128 / 255, 1) << "row " << y;
    }
  DeleteObject(picture);
}

TEST(SpacePicture, NoKnownGlyphOrAnEmptyStripGivesNoPicture) {
  Gdiplus::Bitmap strip(240, 14, Gdiplus::PixelFormat32bppARGB);
  EXPECT_EQ(RenderSpaceStrip(strip, L"xyz"), nullptr);
  EXPECT_EQ(RenderSpaceStrip(strip, L""), nullptr);
  // A strip narrower than the table: the missing columns stay transparent, nothing is read
  // past its edge.
  Gdiplus::Bitmap narrow(40, 2, Gdiplus::PixelFormat32bppARGB);
  for (int x = 0; x < 40; ++x)
    for (int y = 0; y < 2; ++y) narrow.SetPixel(x, y, Gdiplus::Color(255, 255, 255, 255));
  HBITMAP picture = RenderSpaceStrip(narrow, L"0T");
  ASSERT_NE(picture, nullptr);
  BITMAP info{};
  ASSERT_NE(GetObjectW(picture, sizeof info, &info), 0);
  ASSERT_EQ(info.bmWidth, 9 + 6);
  const auto* bits = static_cast<const uint8_t*>(info.bmBits);
  EXPECT_EQ(bits[4 * 4 + 3], 255) << "the 0 from columns 35..43: 35..39 are in the strip";
  EXPECT_EQ(bits[5 * 4 + 3], 0) << "column 40 is not";
  EXPECT_EQ(bits[10 * 4 + 3], 0) << "the T lies past the strip";
  DeleteObject(picture);
}

// ---- the application's services ---------------------------------------------------------

class AppServicesTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    opened.clear();
    app->SetWebLinkOpener([this](const std::wstring& url) { opened.push_back(url); });
  }
  // Signed in, in the default skin, with the main window.
  void OpenMain() { ASSERT_NO_FATAL_FAILURE(OpenSessionWithTray(login)); }
  // The engine's numbers, as its status tells them to the binding.
  void SetSpace(uint64_t total, uint64_t used) {
    SyncStatusRecord status = testing::Status(6);
    status.PutU64(SyncStatusRecord::kTotalSpace, total);
    status.PutU64(SyncStatusRecord::kUsedSpace, used);
    engine.status = status;
    engine.Deliver(skyapi::CLOUDMSG_STATUS, SyncStatusRecord::kSize, status.bytes);
    ASSERT_TRUE(PumpUntil([&] {
      const SyncStatusRecord seen = app->Engine().GetSyncStatus(0);
      return seen.U64(SyncStatusRecord::kTotalSpace) == total && seen.U64(SyncStatusRecord::kUsedSpace) == used;
    }));
  }
  FakeLogin login;
  // Dispatches what is posted already (the services post on the calling thread).
  static void Drain() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  // Takes the posted messages of one kind waiting for the window; how many there were.
  static int TakePosted(HWND window, UINT message) {
    int count = 0;
    MSG m{};
    while (PeekMessageW(&m, window, message, message, PM_REMOVE)) ++count;
    return count;
  }
  std::vector<std::wstring> opened;
};

TEST_F(AppServicesTest, APromotionIsShownUnlessClickedLastOrTheAccountHasTheSpaceItOffers) {
  ASSERT_NO_FATAL_FAILURE(OpenMain());
  const HWND main = app->MainWindow()->GetHWND();
  const struct {
    const wchar_t* text;
    const wchar_t* lastClick;
    uint64_t total;
    bool shown;
    const wchar_t* lastClickAfter;
  } cases[] = {
      {L"新用户送1T空间", L"", 2 * kTiB, false, L"新用户送1T空间"},  // has the space: seen
      {L"新用户送1T空间", L"", kTiB, false, L"新用户送1T空间"},
      {L"新用户送1T空间", L"", kTiB - 1, true, L""},
      {L"相册上线了", L"相册上线了", 0, false, L"相册上线了"},  // clicked last time
      {L"相册上线了", L"别的活动", 2 * kTiB, true, L"别的活动"},
      {L"", L"", 0, false, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(win::WideToUtf8(c.text) + " / " + win::WideToUtf8(c.lastClick) + " / " + std::to_string(c.total));
    app->Config().SetString(L"LastClickText", c.lastClick);
    ASSERT_NO_FATAL_FAILURE(SetSpace(c.total, 0));
    TakePosted(main, WM_SHOW_NOTICE_LINK);
    app->ShowPromotion(L"https://ad.example/p", c.text);
    EXPECT_EQ(TakePosted(main, WM_SHOW_NOTICE_LINK), c.shown ? 1 : 0);
    EXPECT_EQ(std::wstring(app->Config().GetString(L"LastClickText").GetString()), c.lastClickAfter);
    EXPECT_EQ(app->PromotionText(), c.text) << "kept either way";
    EXPECT_EQ(app->PromotionUrl(), L"https://ad.example/p");
  }
}

// The configuration's reply keeps the offered version for the update check as well.
TEST_F(AppServicesTest, TheConfigurationsVersionIsKeptAndCompared) {
  app->OnClientConfig(L"", L"", L"99.0.0.0");
  EXPECT_TRUE(app->State().IsNewerVersionOffered(L"1.2.3.4"));
}

// The shown promotion's click opens its page (a web address only) and is remembered, so
// that the same promotion does not come again.
TEST_F(AppServicesTest, AClickOnTheShownPromotionOpensOnlyAWebAddressAndIsRemembered) {
  ASSERT_NO_FATAL_FAILURE(OpenMain());
  const HWND main = app->MainWindow()->GetHWND();
  ASSERT_NO_FATAL_FAILURE(SetSpace(1ull << 30, 0));
  app->ShowPromotion(L"https://ad.example/album", L"相册上线了");
  ASSERT_TRUE(PumpUntil([&] { return app->TipWindow(1) != nullptr && IsWindowVisible(app->TipWindow(1)->GetHWND()); }));
  const HWND tip = app->TipWindow(1)->GetHWND();
  SendMessageW(tip, WM_LBUTTONUP, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return !opened.empty(); }));
  EXPECT_EQ(opened, (std::vector<std::wstring>{L"https://ad.example/album"})) << "not the notices page";
  EXPECT_EQ(std::wstring(app->Config().GetString(L"LastClickText").GetString()), L"相册上线了");
  app->ShowPromotion(L"https://ad.example/album", L"相册上线了");
  EXPECT_EQ(TakePosted(main, WM_SHOW_NOTICE_LINK), 0) << "clicked: not shown again";

  // Anything but a web address is never handed to the shell.
  for (const wchar_t* url : {L"file:///etc/passwd", L"/usr/bin/xterm", L"javascript:alert(1)", L"ftp://x/y", L"http://"}) {
    opened.clear();
    app->ShowPromotion(url, L"另一个活动");
    EXPECT_FALSE(app->OpenPromotion()) << win::WideToUtf8(url);
    EXPECT_TRUE(opened.empty());
  }
  app->ShowPromotion(L"HTTP://ad.example/x", L"大写");
  EXPECT_TRUE(app->OpenPromotion());
}

// A changed used space (the engine's status) tells the registered windows, while the
// client can act, that the reward tasks may have changed; the main window passes it on to
// the net-disk view.
TEST_F(AppServicesTest, AChangedUsedSpaceAsksTheRegisteredWindowsToRenewTheRewardTasks) {
  int told = 0;
  dlgtest::Recorder recorder;
  recorder.hook = [&](UINT msg, WPARAM, LPARAM) {
    if (msg == netdisk::WM_REQUEST_REWARD_TASKS) ++told;
  };
  const HWND window = recorder.Create(nullptr, L"", WS_POPUP, 0);
  ASSERT_NE(window, nullptr);
  app->RegisterStatusWindow(window);
  auto deliver = [&](uint64_t used) {
    SyncStatusRecord s = testing::Status(6);
    s.PutU64(SyncStatusRecord::kTotalSpace, 10ull << 30);
    s.PutU64(SyncStatusRecord::kUsedSpace, used);
    app->OnTaskProgress(skyapi::CLOUDMSG_STATUS, s);
  };
  deliver(5 << 20);  // nobody signed in: the client cannot act
  Drain();
  EXPECT_EQ(told, 0);
  SetEvent(app->ShowMainEvent());
  deliver(6 << 20);
  deliver(6 << 20);  // the same value: nothing
  Drain();
  EXPECT_EQ(told, 1);
  deliver(7 << 20);
  Drain();
  EXPECT_EQ(told, 2);
  app->SetLocked(true);
  deliver(8 << 20);
  Drain();
  EXPECT_EQ(told, 2) << "locked";
  app->SetLocked(false);
  app->UnregisterStatusWindow(window);
  DestroyWindow(window);
}

// The reward channel of the session: counts the task-list requests, never answers.
struct CountingRewardChannel : netdisk::IRewardTaskChannel {
  bool IsLoggedIn() const override { return true; }
  bool Send(const std::string& method, const std::vector<std::pair<std::string, std::string>>&, HWND, UINT) override {
    if (method == "Task.getTasksInfo") ++*listRequests;
    return true;
  }
  int* listRequests;
};

TEST_F(AppServicesTest, TheMainWindowPassesTheRewardTasksNoticeToTheNetDiskView) {
  int listRequests = 0;
  app->SetRewardChannelSource([&] {
    auto channel = std::make_unique<CountingRewardChannel>();
    channel->listRequests = &listRequests;
    return channel;
  });
  ASSERT_NO_FATAL_FAILURE(OpenMain());
  Drain();
  const int before = listRequests;
  app->NotifyStatusWindows();
  EXPECT_TRUE(PumpUntil([&] { return listRequests == before + 1; }));
}

// The forwards: the disk root shown in the net-disk view (as a record of this process, a
// first listing of 9999 rows), the duplicate check at the main window; none without one.
TEST_F(AppServicesTest, ForwardsReachTheMainWindowAndTheNetDiskViewOrReportNone) {
  EXPECT_FALSE(app->ShowRootInView());
  EXPECT_FALSE(app->RequestRewardPanel());
  EXPECT_FALSE(app->RequestMobileTabUpdate());
  app->RefreshNetDiskConfig();  // no main window: nothing

  ASSERT_NO_FATAL_FAILURE(OpenMain());
  const HWND main = app->MainWindow()->GetHWND();
  const HWND view = app->MainWindow()->NetDiskView()->GetHWND();
  MSG m{};
  while (PeekMessageW(&m, view, WM_NETDISK_UPDATE_ENDED, WM_NETDISK_UPDATE_ENDED, PM_REMOVE)) {
  }
  ASSERT_TRUE(app->ShowRootInView());
  ASSERT_TRUE(PeekMessageW(&m, view, WM_NETDISK_UPDATE_ENDED, WM_NETDISK_UPDATE_ENDED, PM_REMOVE));
  EXPECT_EQ(m.lParam, 655294465);
  const auto record = PostedRecords<UpdateEndedFolder>::Take(m.wParam);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->folder, app->Engine().GetDiskRoot());

  while (PeekMessageW(&m, main, extras::WM_SHOW_DUPLICATE_CHECK, extras::WM_SHOW_DUPLICATE_CHECK, PM_REMOVE)) {
  }
  ASSERT_TRUE(app->RequestRewardPanel());
  EXPECT_TRUE(PeekMessageW(&m, main, extras::WM_SHOW_DUPLICATE_CHECK, extras::WM_SHOW_DUPLICATE_CHECK, PM_REMOVE));

  // The mobile tab, current when the setting turns it off, goes and the net-disk tab is current.
  CTaveloDlg& window = *app->MainWindow();
  window.SetButtonChecked(CTaveloDlg::kTabMobile, true);
  window.SelectTab(true);
  ASSERT_TRUE(window.IsButtonChecked(CTaveloDlg::kTabMobile));
  app->Config().SetShowTabButtonMobileDisk(0);
  ASSERT_TRUE(app->RequestMobileTabUpdate());
  EXPECT_TRUE(PumpUntil([&] { return window.IsButtonChecked(CTaveloDlg::kTabNetDisk); }));
  EXPECT_FALSE(window.GetControl(CTaveloDlg::kTabMobile)->IsVisible());
  app->Config().SetShowTabButtonMobileDisk(1);
  ASSERT_TRUE(app->RequestMobileTabUpdate());
  EXPECT_TRUE(PumpUntil([&] { return window.GetControl(CTaveloDlg::kTabMobile)->IsVisible(); }));
}

TEST_F(AppServicesTest, TheSharedFontIsMadeOnceOfTheFaceName) {
  const std::wstring face = app->GetFontFaceName();
  EXPECT_FALSE(face.empty());
  const HFONT font = app->GetDefaultFont();
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(app->GetDefaultFont(), font);
  LOGFONTW made{};
  ASSERT_NE(GetObjectW(font, sizeof made, &made), 0);
  EXPECT_EQ(made.lfHeight, -12);
  EXPECT_EQ(made.lfWeight, FW_NORMAL);
  EXPECT_EQ(std::wstring(made.lfFaceName), face);
}

// Timer 2023: every show of the main window starts it. Without a pending prompt it ends;
// with prompt 3 it cancels the outside uploads once the engine's state is 4, and ends.
TEST_F(AppServicesTest, TheShowsPromptTimerEndsWithoutAPromptAndCancelsTheOutsideUploadsOnPromptThree) {
  ASSERT_NO_FATAL_FAILURE(OpenMain());
  CTaveloDlg& window = *app->MainWindow();
  const HWND main = window.GetHWND();
  EXPECT_TRUE(PumpUntil([&] { return !window.PromptCheckRunning(); })) << "no prompt: the check ends";
  EXPECT_EQ(engine.Count("CancelAllOutUploads"), 0u);

  app->SetPendingPrompt(CTaveloDlg::kPromptCancelOutUploads);
  engine.status = testing::Status(4);
  engine.Deliver(skyapi::CLOUDMSG_STATUS, SyncStatusRecord::kSize, engine.status.bytes);
  ASSERT_TRUE(PumpUntil([&] { return app->Engine().GetSyncStatus(0).U32(SyncStatusRecord::kDisplayStatus) == 4; }));
  PostMessageW(main, WM_CLOSE, 0, 0);  // to the tray
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(main) == FALSE; }));
  PostMessageW(app->SessionWindow(), WM_SHOW_MAIN_WINDOW, 0, 0);  // the tray's click
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(main) != FALSE; }));
  EXPECT_TRUE(PumpUntil([&] { return engine.Count("CancelAllOutUploads") == 1; }));
  EXPECT_TRUE(PumpUntil([&] { return !window.PromptCheckRunning(); }));
  EXPECT_EQ(engine.Count("CancelAllOutUploads"), 1u) << "once";
}

// The main window's lists count what the user does in them through the application: F5 in
// the file list, pressed as a person presses it, reaches the engine as its click report and
// its usage event; the lists go back to counting nothing once the application is gone.
TEST_F(AppServicesTest, TheFileListsKeysAreCountedThroughTheApplication) {
  ASSERT_NO_FATAL_FAILURE(OpenMain());
  const HWND main = app->MainWindow()->GetHWND();
  const HWND list = app->MainWindow()->NetDiskView()->List().GetSafeHwnd();
  ASSERT_TRUE(IsWindowVisible(list));
  RECT box{};
  GetClientRect(list, &box);
  POINT inside{box.right / 2, box.bottom / 2};
  MapWindowPoints(list, main, &inside, 1);
  const auto loop = [&](MSG& m) { return app->PreTranslateSessionMessage(&m); };
  dlgtest::ClickThroughLoop(main, QPoint(inside.x, inside.y), Qt::LeftButton, loop);
  ASSERT_EQ(GetFocus(), list) << "the click gives the list the focus";
  const size_t reports = engine.Count("SendStat");
  dlgtest::PressKeyThroughLoop(main, Qt::Key_F5, QString(), loop);
  EXPECT_TRUE(PumpUntil([&] { return engine.Count("AddStatCount", 265) == 1; }));
  ASSERT_EQ(engine.Count("SendStat"), reports + 1);
  const std::wstring line = engine.Last("SendStat")->a;
  EXPECT_NE(line.find(L"action=file_operations&from=5&fangshi=2"), std::wstring::npos) << win::WideToUtf8(line);

  app.reset();
  EXPECT_FALSE(GetListHooks().sendStat) << "nothing is left pointing at the application";
  EXPECT_FALSE(GetListHooks().defaultFont);
}

// The default skin has the glyph strip: the user panel's bar draws the space as a picture
// as wide as its text's glyphs, made anew when the account's numbers change.
TEST_F(AppServicesTest, TheUserPanelDrawsTheSpaceFromTheSkinsGlyphStrip) {
  ASSERT_NO_FATAL_FAILURE(OpenMain());
  ASSERT_NO_FATAL_FAILURE(SetSpace(2048ull << 30, 3ull << 30));
  HBITMAP picture = app->RenderSpaceText();
  if (picture == nullptr) GTEST_SKIP() << "the skin in use has no size.png";
  BITMAP info{};
  ASSERT_NE(GetObjectW(picture, sizeof info, &info), 0);
  int width = 0;
  for (const SpaceGlyph& g : SpaceTextGlyphs(L"3.0GB / 2.0TB")) width += g.width;
  EXPECT_EQ(info.bmWidth, width);
  DeleteObject(picture);

  CTaveloDlg& w = *app->MainWindow();
  SendMessageW(w.GetHWND(), WM_USER_INFO_CHANGED, 0, 0);
  ASSERT_NE(w.SpacePicture(), nullptr);
  EXPECT_EQ(static_cast<int>(w.SpacePicture()->GetWidth()), width);
  EXPECT_EQ(std::wstring(w.GetControl(CTaveloDlg::kSpace)->GetText().GetData()), L"") << "the picture in its place";
  ASSERT_NO_FATAL_FAILURE(SetSpace(2048ull << 30, 12ull << 30));
  SendMessageW(w.GetHWND(), WM_USER_INFO_CHANGED, 0, 0);
  int wider = 0;
  for (const SpaceGlyph& g : SpaceTextGlyphs(L"12.0GB / 2.0TB")) wider += g.width;
  EXPECT_EQ(static_cast<int>(w.SpacePicture()->GetWidth()), wider);
}

}  // namespace
}  // namespace desk
