// The cloud bar's window: the records' bytes, a bar that asks for a strip gets it in its
// host window and can move it, requests that do not hold up are ignored, and the strips
// show the signed-in account's own picture.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "binding_support.h"
#include "cloud_bar_test_support.h"
#include "dialogs_test_support.h"
#include "head_image_test_support.h"
#include "foundation/posted_records.h"
#include "skydesk/cloud_bar.h"
#include "skydesk/command_line.h"
#include "skydesk/pockle_mgr.h"
#include "sync/records.h"
#include "ui/label.h"

namespace desk {
namespace {

TEST(CloudBarRecords, FieldsSitWhereTheBarsReadThem) {
  EXPECT_EQ(offsetof(ZizudOduCreateInfo, accountId), 8u);
  EXPECT_EQ(offsetof(ZizudOduCreateInfo, userName), 72u);
  EXPECT_EQ(offsetof(ZizudOduCreateInfo, userKind), 2120u);
  EXPECT_EQ(offsetof(ZizudOduCreateInfo, startFlag), 2124u);
  EXPECT_EQ(offsetof(ZizudOduCreateInfo, hostWindow), 2128u);
  EXPECT_EQ(offsetof(ZizudOduDialogCreated, dialog), 64u);
  EXPECT_EQ(offsetof(ZizudOduMoveDialog, dialog), 64u);
  EXPECT_EQ(offsetof(ZizudOduMoveDialog, x), 72u);
  EXPECT_EQ(offsetof(ZizudOduMoveDialog, height), 84u);
  EXPECT_EQ(offsetof(ZizudOduBarState, state), 64u);
  EXPECT_EQ(offsetof(ZizudOduBarState, height), 68u);
  const struct {
    const wchar_t* user;
    const wchar_t* shown;
  } names[] = {{L"alice@example.com", L"alice"}, {L"12345678901234", L"12345678901234"},
               {L"abcdefghijklmnopqrst@x", L"abcdef...pqrst"}, {L"", L""}};
  for (const auto& n : names) EXPECT_EQ(CZizudOduDlg::ShortName(n.user), n.shown) << n.user;
}

skysync::SyncStatusRecord Status(int state, int downloads, uint32_t downSpeed, int uploads, uint32_t upSpeed,
                                 int running = 0, int error = 0) {
  skysync::SyncStatusRecord s{};
  s.publicState = state;
  s.downloadCount = downloads;
  s.downloadSpeed = downSpeed;
  s.uploadCount = uploads;
  s.uploadSpeed = upSpeed;
  s.runningDownloads = running;
  s.errorCode = error;
  return s;
}

TEST(CloudBarView, StateCountAndSpeedAsTheStripShowsThem) {
  const struct {
    skysync::SyncStatusRecord status;
    const wchar_t* icon;
    const wchar_t* text;
    const wchar_t* speedIcon;  // null: no speed shown
    const wchar_t* speed;
  } cases[] = {
      {Status(1, 0, 0, 0, 0), L"zizudodu\\wancheng.png", L"所有文件同步已完成", nullptr, nullptr},
      {Status(5, 3, 50, 3, 50), L"zizudodu\\wancheng.png", L"所有文件同步已完成", nullptr, nullptr},
      {Status(3, 5, 100, 9, 900, 1), L"zizudodu\\xiazai.png", L"下载5个文件", L"zizudodu\\wangluo2.png", L"速度100KB/s"},
      {Status(3, 5, 0, 0, 0, 0), L"zizudodu\\xiazai.png", L"正在比较5个文件...", nullptr, nullptr},
      {Status(3, 0, 300, 0, 0, 1), L"zizudodu\\xiazai.png", L"正在比较文件变化...", nullptr, nullptr},
      {Status(3, 2, 99, 0, 0, 1), L"zizudodu\\xiazai.png", L"下载2个文件", L"zizudodu\\wangluo1.png", L"速度99KB/s"},
      {Status(3, 2, 300, 0, 0, 1), L"zizudodu\\xiazai.png", L"下载2个文件", L"zizudodu\\wangluo3.png", L"速度300KB/s"},
      {Status(3, 2, 2048, 0, 0, 1), L"zizudodu\\xiazai.png", L"下载2个文件", L"zizudodu\\wangluo3.png", L"速度2.00MB/s"},
      // Uploads: the upload fields, their own speed steps.
      {Status(4, 8, 500, 2, 44), L"zizudodu\\shangchuan.png", L"上传2个文件", L"zizudodu\\wangluo1.png", L"速度44KB/s"},
      {Status(4, 0, 0, 2, 45), L"zizudodu\\shangchuan.png", L"上传2个文件", L"zizudodu\\wangluo2.png", L"速度45KB/s"},
      {Status(4, 0, 0, 2, 120), L"zizudodu\\shangchuan.png", L"上传2个文件", L"zizudodu\\wangluo3.png", L"速度120KB/s"},
      {Status(4, 0, 0, 1, 10), L"zizudodu\\shangchuan.png", L"上传1个文件", L"zizudodu\\wangluo1.png", L"速度<10KB/s"},
      {Status(4, 0, 0, 0, 80), L"zizudodu\\shangchuan.png", L"正在比较文件变化...", nullptr, nullptr},
      {Status(6, 0, 0, 0, 0), L"zizudodu\\zanting.png", L"同步已暂停", nullptr, nullptr},
      {Status(7, 0, 0, 0, 0, 0, 11), L"zizudodu\\yichang.png", L"云盘空间已满", nullptr, nullptr},
      {Status(7, 0, 0, 0, 0, 0, 3), L"zizudodu\\yichang.png", L"同步出现异常", nullptr, nullptr},
      {Status(0, 0, 0, 0, 0), L"zizudodu\\zanting.png", L"", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    const CloudBarView view = CloudBarViewOf(c.status);
    SCOPED_TRACE(::testing::Message() << "state " << c.status.publicState << " " << win::WideToUtf8(c.text));
    EXPECT_EQ(view.stateIcon, c.icon);
    EXPECT_EQ(view.stateText, c.text);
    EXPECT_EQ(view.showSpeed, c.speedIcon != nullptr);
    if (c.speedIcon != nullptr) {
      EXPECT_EQ(view.speedIcon, c.speedIcon);
      EXPECT_EQ(view.speedText, c.speed);
    }
  }
}

class CloudBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dlgtest::UseDefaultSkin();
    ASSERT_NE(bar.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
    ASSERT_NE(host.Create(nullptr, L"host", WS_POPUP, 0, 0, 0, 640, 39), nullptr);
  }
  void TearDown() override {
    window.Close();
    DestroyWindow(host.GetHWND());
    DestroyWindow(bar.GetHWND());
  }
  static ZizudOduCreateInfo Request(const std::wstring& account, HWND barWindow, HWND hostWindow) {
    return barstest::Request(account, barWindow, hostWindow);
  }
  template <class Record>
  LRESULT Send(ULONG_PTR code, const Record& record, DWORD size = sizeof(Record)) {
    COPYDATASTRUCT data{code, size, const_cast<Record*>(&record)};
    const LRESULT r = SendMessageW(window.Window(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    for (int i = 0; i < 5; ++i) Pump();
    return r;
  }

  // A status copy as the companion posts it to the window.
  void PostStatus(const skysync::SyncStatusRecord& status) {
    const std::uintptr_t id = PostedRecords<skysync::SyncStatusRecord>::Hand(std::make_unique<skysync::SyncStatusRecord>(status));
    PostMessageW(window.Window(), WM_BAR_STATUS, 0, static_cast<LPARAM>(id));
    for (int i = 0; i < 5; ++i) Pump();
  }
  static std::wstring TextOf(HWND hwnd) {
    wchar_t text[256] = {};
    GetWindowTextW(hwnd, text, 256);
    return text;
  }

  std::wstring signedIn = L"u10001";
  skysync::SyncStatusRecord now{};  // the companion's status when a strip asks for it
  CZizudOduWnd window{[this] { return signedIn; }, [this](skysync::SyncStatusRecord& s) { s = now; }};
  barstest::FakeBar bar;
  dlgtest::Recorder host;
};

TEST_F(CloudBarTest, ABarGetsItsStripInTheHostWindowAndMovesIt) {
  ASSERT_TRUE(window.Create());
  EXPECT_EQ(FindWindowW(kCloudBarWindowClass, nullptr), window.Window()) << "the bars find it by class";
  ASSERT_FALSE(bar.codes.empty());
  EXPECT_EQ(bar.codes[0], ZIZUDODU_CMD_RELOAD_ACCOUNT) << "open bars load the account again";

  EXPECT_EQ(Send(ZIZUDODU_CMD_CREATE_DIALOG, Request(L"u10001", bar.GetHWND(), host.GetHWND())), 1);
  const std::vector<HWND> dialogs = window.DialogsOf(L"U10001");
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(GetParent(dialogs[0]), host.GetHWND());
  RECT r{};
  GetClientRect(dialogs[0], &r);
  EXPECT_EQ(r.right, 640);
  EXPECT_EQ(r.bottom, 39);
  std::wstring account;
  ASSERT_TRUE(FieldText(bar.created.accountId, 32, account));
  EXPECT_EQ(account, L"U10001");
  EXPECT_EQ(bar.created.dialog, static_cast<int64_t>(reinterpret_cast<intptr_t>(dialogs[0])));
  EXPECT_EQ(bar.state.state, 4);
  EXPECT_EQ(bar.state.height, 39);

  ZizudOduMoveDialog move{};
  move.dialog = bar.created.dialog;
  move.x = 10;
  move.y = 2;
  move.width = 300;
  move.height = 30;
  EXPECT_EQ(Send(ZIZUDODU_CMD_MOVE_DIALOG, move), 1);
  GetWindowRect(dialogs[0], &r);
  POINT origin{r.left, r.top};
  ScreenToClient(host.GetHWND(), &origin);
  EXPECT_EQ(origin.x, 10);
  EXPECT_EQ(r.right - r.left, 300);
  // Another window named in a move stays where it is.
  move.dialog = static_cast<int64_t>(reinterpret_cast<intptr_t>(host.GetHWND()));
  EXPECT_EQ(Send(ZIZUDODU_CMD_MOVE_DIALOG, move), 0);
  GetWindowRect(host.GetHWND(), &r);
  EXPECT_EQ(r.right - r.left, 640);
}

// A bar that missed skydesk's answer (its thread was busy past the time-out) asks again for
// the same host window: it is told of the strip already there, and no second strip covers
// it. Another host window, or a host whose strip is gone, gets a strip of its own.
TEST_F(CloudBarTest, ARepeatedRequestForTheSameHostNamesTheStripAlreadyThere) {
  ASSERT_TRUE(window.Create());
  ASSERT_EQ(Send(ZIZUDODU_CMD_CREATE_DIALOG, Request(L"u10001", bar.GetHWND(), host.GetHWND())), 1);
  const std::vector<HWND> first = window.DialogsOf(L"U10001");
  ASSERT_EQ(first.size(), 1u);
  bar.codes.clear();
  bar.created = {};
  bar.state = {};
  ASSERT_EQ(Send(ZIZUDODU_CMD_CREATE_DIALOG, Request(L"u10001", bar.GetHWND(), host.GetHWND())), 1);
  EXPECT_EQ(window.DialogsOf(L"U10001"), first) << "a second strip was made over the first";
  EXPECT_EQ(bar.codes, (std::vector<ULONG_PTR>{ZIZUDODU_CMD_DIALOG_CREATED, ZIZUDODU_CMD_BAR_STATE}));
  EXPECT_EQ(bar.created.dialog, static_cast<int64_t>(reinterpret_cast<intptr_t>(first[0])));
  EXPECT_EQ(bar.state.state, 4);
  EXPECT_EQ(bar.state.height, 39);

  dlgtest::Recorder other;
  ASSERT_NE(other.Create(nullptr, L"other", WS_POPUP, 0, 0, 0, 640, 39), nullptr);
  ASSERT_EQ(Send(ZIZUDODU_CMD_CREATE_DIALOG, Request(L"u10001", bar.GetHWND(), other.GetHWND())), 1);
  ASSERT_EQ(window.DialogsOf(L"U10001").size(), 2u);
  EXPECT_EQ(GetParent(window.DialogsOf(L"U10001")[1]), other.GetHWND());

  DestroyWindow(first[0]);
  for (int i = 0; i < 5; ++i) Pump();
  ASSERT_EQ(Send(ZIZUDODU_CMD_CREATE_DIALOG, Request(L"u10001", bar.GetHWND(), host.GetHWND())), 1);
  const std::vector<HWND> now = window.DialogsOf(L"U10001");
  ASSERT_EQ(now.size(), 2u);
  EXPECT_EQ(GetParent(now[1]), host.GetHWND()) << "the host whose strip went has none";
  EXPECT_TRUE(IsWindow(now[1]));
  EXPECT_EQ(bar.created.dialog, static_cast<int64_t>(reinterpret_cast<intptr_t>(now[1])));
  DestroyWindow(other.GetHWND());
}

// The companion's status records reach every strip of the signed-in account: the state
// icon and text are shown, and the speed only while files move.
TEST_F(CloudBarTest, EveryStripShowsTheStatusTheCompanionPosts) {
  now = Status(1, 0, 0, 0, 0);
  ASSERT_TRUE(window.Create());
  dlgtest::Recorder secondHost;
  ASSERT_NE(secondHost.Create(nullptr, L"host2", WS_POPUP, 0, 0, 0, 640, 39), nullptr);
  Send(ZIZUDODU_CMD_CREATE_DIALOG, Request(L"u10001", bar.GetHWND(), host.GetHWND()));
  Send(ZIZUDODU_CMD_CREATE_DIALOG, Request(L"u10001", bar.GetHWND(), secondHost.GetHWND()));
  const std::vector<HWND> strips = window.DialogsOf(L"U10001");
  ASSERT_EQ(strips.size(), 2u);
  CZizudOduDlg* strip = window.FindDialog(strips[0]);
  ASSERT_NE(strip, nullptr);
  // A new strip shows the companion's status at once.
  EXPECT_EQ(TextOf(strips[0]), L"alice  所有文件同步已完成");
  auto* icon = dynamic_cast<CUILabel*>(strip->GetControl(CZizudOduDlg::kStateIcon));
  auto* text = dynamic_cast<CUILabel*>(strip->GetControl(CZizudOduDlg::kStateText));
  ASSERT_NE(icon, nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(icon->IsVisible());
  EXPECT_NE(icon->GetImage(), nullptr) << "the skin carries the state icons";
  EXPECT_TRUE(text->IsVisible());
  EXPECT_EQ(std::wstring(text->GetText()), L"所有文件同步已完成");
  EXPECT_FALSE(strip->GetControl(CZizudOduDlg::kSpeedIcon)->IsVisible());

  PostStatus(Status(3, 5, 100, 0, 0, 1));
  for (HWND each : strips) EXPECT_EQ(TextOf(each), L"alice  下载5个文件  速度100KB/s");
  auto* speedIcon = dynamic_cast<CUILabel*>(strip->GetControl(CZizudOduDlg::kSpeedIcon));
  ASSERT_NE(speedIcon, nullptr);
  EXPECT_TRUE(speedIcon->IsVisible());
  EXPECT_NE(speedIcon->GetImage(), nullptr);
  EXPECT_TRUE(strip->GetControl(CZizudOduDlg::kSpeedText)->IsVisible());
  // The speed sits behind the state text, the text behind the icon.
  EXPECT_EQ(text->GetPos().left, icon->GetPos().right + 8);
  EXPECT_EQ(speedIcon->GetPos().left, text->GetPos().right + 10);

  PostStatus(Status(6, 0, 0, 0, 0));
  EXPECT_EQ(TextOf(strips[1]), L"alice  同步已暂停");
  EXPECT_FALSE(speedIcon->IsVisible());
  EXPECT_FALSE(strip->GetControl(CZizudOduDlg::kSpeedText)->IsVisible());

  // A number the companion did not hand out shows nothing (and reads nothing).
  PostMessageW(window.Window(), WM_BAR_STATUS, 0, 0x7fff4321);
  for (int i = 0; i < 5; ++i) Pump();
  EXPECT_EQ(TextOf(strips[1]), L"alice  同步已暂停");

  // A strip whose host closed it is dropped; the other goes on showing.
  DestroyWindow(strips[1]);
  for (int i = 0; i < 5; ++i) Pump();
  ASSERT_EQ(window.DialogsOf(L"U10001"), std::vector<HWND>{strips[0]});
  PostStatus(Status(7, 0, 0, 0, 0, 0, 11));
  EXPECT_EQ(TextOf(strips[0]), L"alice  云盘空间已满");
  DestroyWindow(secondHost.GetHWND());
}

TEST_F(CloudBarTest, RequestsThatDoNotHoldUpMakeNoStrip) {
  ASSERT_TRUE(window.Create());
  ZizudOduCreateInfo info = Request(L"u20002", bar.GetHWND(), host.GetHWND());
  Send(ZIZUDODU_CMD_CREATE_DIALOG, info);  // another account
  info = Request(L"u10001", host.GetHWND(), host.GetHWND());
  Send(ZIZUDODU_CMD_CREATE_DIALOG, info);  // the "bar" is no bar
  info = Request(L"u10001", bar.GetHWND(), reinterpret_cast<HWND>(0x7fff0001));
  Send(ZIZUDODU_CMD_CREATE_DIALOG, info);  // a dead host
  info = Request(L"u10001", bar.GetHWND(), host.GetHWND());
  EXPECT_EQ(Send(ZIZUDODU_CMD_CREATE_DIALOG, info, 100), 0) << "short record";
  std::fill(std::begin(info.accountId), std::end(info.accountId), u'u');
  Send(ZIZUDODU_CMD_CREATE_DIALOG, info);  // an account id without its end
  EXPECT_TRUE(window.DialogsOf(L"U10001").empty());
  EXPECT_TRUE(window.DialogsOf(L"U20002").empty());
  ZizudOduMoveDialog move{};
  EXPECT_EQ(Send(ZIZUDODU_CMD_MOVE_DIALOG, move, 20), 0);
  signedIn.clear();
  Send(ZIZUDODU_CMD_CREATE_DIALOG, Request(L"", bar.GetHWND(), host.GetHWND()));
  EXPECT_TRUE(window.DialogsOf(L"").empty()) << "nobody signed in";
}

// A bar opened after skydesk's start got no account reload; when it asks for an account
// that is not signed in, it is told which one is (or that none is), so that it stops asking.
// An id the bar takes for its own (letter case aside, or its first 31 characters, all a
// record carries) is not named: the bar would ask again at once, for ever.
TEST_F(CloudBarTest, ABarAskingForAnotherAccountIsToldWhichIsSignedIn) {
  ASSERT_TRUE(window.Create());
  struct Case {
    std::wstring asked;
    std::wstring signedIn;
    bool told;
  };
  const std::wstring longId(40, L'q');
  for (const Case& c : {Case{L"u20002", L"u10001", true}, Case{L"u20002", L"", true}, Case{L"U10001", L"u10001", false},
                        Case{longId.substr(0, 31), longId, false}}) {
    SCOPED_TRACE(::testing::Message() << "asked " << win::WideToUtf8(c.asked) << ", signed in "
                                    << win::WideToUtf8(c.signedIn));
    signedIn = c.signedIn;
    bar.codes.clear();
    bar.reload = {};
    std::fill(std::begin(bar.reload.accountId), std::end(bar.reload.accountId), u'x');
    Send(ZIZUDODU_CMD_CREATE_DIALOG, Request(c.asked, bar.GetHWND(), host.GetHWND()));
    EXPECT_TRUE(window.DialogsOf(c.asked).empty());
    if (!c.told) {
      EXPECT_TRUE(bar.codes.empty());
      continue;
    }
    ASSERT_EQ(bar.codes, std::vector<ULONG_PTR>{ZIZUDODU_CMD_RELOAD_ACCOUNT});
    std::wstring named;
    ASSERT_TRUE(FieldText(bar.reload.accountId, std::size(bar.reload.accountId), named));
    EXPECT_EQ(named, c.signedIn);
  }
  signedIn = L"u10001";
  bar.codes.clear();
  ASSERT_NE(barstest::AskForStrip(window, L"u10001", bar.GetHWND(), host.GetHWND()), nullptr);
  EXPECT_EQ(bar.codes, (std::vector<ULONG_PTR>{ZIZUDODU_CMD_DIALOG_CREATED, ZIZUDODU_CMD_BAR_STATE}))
      << "the signed-in account's bar gets its strip and no reload";
}

TEST_F(CloudBarTest, ARequestStillQueuedWhenTheWindowClosesIsFreedWithIt) {
  ASSERT_TRUE(window.Create());
  const HWND hwnd = window.Window();
  const ZizudOduCreateInfo info = Request(L"u10001", bar.GetHWND(), host.GetHWND());
  COPYDATASTRUCT data{ZIZUDODU_CMD_CREATE_DIALOG, sizeof info, const_cast<ZizudOduCreateInfo*>(&info)};
  ASSERT_EQ(SendMessageW(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 1);  // copied, posted, not pumped
  MSG m{};
  ASSERT_TRUE(PeekMessageW(&m, hwnd, WM_BAR_CREATE_DIALOG, WM_BAR_CREATE_DIALOG, PM_NOREMOVE));
  window.Close();
  EXPECT_FALSE(PeekMessageW(&m, hwnd, WM_BAR_CREATE_DIALOG, WM_BAR_CREATE_DIALOG, PM_NOREMOVE));
  EXPECT_TRUE(window.DialogsOf(L"U10001").empty());
}

// Other processes find the window by its class: the private create message with a number of
// theirs (here the address of a complete request) makes no dialog; only a copied request does.
TEST_F(CloudBarTest, TheCreateMessageTakesOnlyARequestTheWindowCopied) {
  ASSERT_TRUE(window.Create());
  const HWND hwnd = window.Window();
  ZizudOduCreateInfo info = Request(L"u10001", bar.GetHWND(), host.GetHWND());
  SendMessageW(hwnd, WM_BAR_CREATE_DIALOG, 0, reinterpret_cast<LPARAM>(&info));
  SendMessageW(hwnd, WM_BAR_CREATE_DIALOG, 0, 0x7fff1234);
  EXPECT_TRUE(window.DialogsOf(L"U10001").empty());
  Send(ZIZUDODU_CMD_CREATE_DIALOG, info);
  EXPECT_EQ(window.DialogsOf(L"U10001").size(), 1u);
}

using barstest::ShownHead;
using headtest::PixelOf;

// The signed-in account's own picture over the skin's default head image: a strip made after
// the window was handed the file shows it, a later file reaches the strips already shown, and
// a file that is missing or no picture leaves the head image as it was.
class CloudBarHeadTest : public CloudBarTest {
 protected:
  std::wstring WritePicture(const char* name, Qt::GlobalColor top, Qt::GlobalColor bottom) {
    return headtest::WriteTwoColourPicture(temp.Path(name), top, bottom);
  }
  CZizudOduDlg* MakeStrip() { return barstest::AskForStrip(window, L"u10001", bar.GetHWND(), host.GetHWND()); }

  testing::TempFolder temp;
};

TEST_F(CloudBarHeadTest, StripsShowTheAccountsPictureAndKeepItForFilesThatGiveNone) {
  window.SetHeadPicture(WritePicture("bob.png", Qt::yellow, Qt::blue));
  ASSERT_TRUE(window.Create());
  CZizudOduDlg* strip = MakeStrip();
  ASSERT_NE(strip, nullptr);
  Gdiplus::Image* head = ShownHead(strip);
  ASSERT_NE(head, nullptr) << "the strip made after the hand-over shows the picture";
  EXPECT_EQ(head->GetWidth(), static_cast<UINT>(CZizudOduDlg::kHeadSize));
  EXPECT_EQ(head->GetHeight(), static_cast<UINT>(CZizudOduDlg::kHeadSize));
  CUIControl* headLabel = strip->GetControl(CZizudOduDlg::kHead);
  EXPECT_TRUE(headLabel->IsVisible());
  const RECT place = headLabel->GetPos();
  EXPECT_EQ(place.right - place.left, CZizudOduDlg::kHeadSize) << "the picture fills its label";
  EXPECT_EQ(place.bottom - place.top, CZizudOduDlg::kHeadSize);
  EXPECT_EQ(PixelOf(head, 11, 3), qRgb(255, 255, 0)) << "top half";
  EXPECT_EQ(PixelOf(head, 11, 18), qRgb(0, 0, 255)) << "bottom half";
  auto* fallback = dynamic_cast<CUILabel*>(strip->GetControl(CZizudOduDlg::kDefaultHead));
  ASSERT_NE(fallback, nullptr);
  EXPECT_NE(fallback->GetImage(), nullptr) << "the skin's default stays beneath";

  // A new picture reaches the strip already shown.
  window.SetHeadPicture(WritePicture("new.png", Qt::red, Qt::green));
  head = ShownHead(strip);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(PixelOf(head, 11, 3), qRgb(255, 0, 0));
  EXPECT_EQ(PixelOf(head, 11, 18), qRgb(0, 255, 0));

  testing::WriteFile(temp.Path("broken.png"), "no picture here");
  for (const std::wstring& bad : {temp.Path("broken.png"), temp.Path("missing.png")}) {
    window.SetHeadPicture(bad);
    ASSERT_EQ(ShownHead(strip), head) << win::WideToUtf8(bad);
    EXPECT_EQ(PixelOf(head, 11, 3), qRgb(255, 0, 0));
  }
}

TEST_F(CloudBarHeadTest, WithoutAPictureTheStripShowsTheSkinsDefault) {
  const struct {
    const char* name;  // null: no path handed over
    const char* bytes;  // null: no file of that name
  } cases[] = {{nullptr, nullptr}, {"broken.png", "no picture here"}, {"missing.png", nullptr}};
  ASSERT_TRUE(window.Create());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name != nullptr ? c.name : "no path");
    const std::wstring path = c.name != nullptr ? temp.Path(c.name) : std::wstring();
    if (c.bytes != nullptr) testing::WriteFile(path, c.bytes);
    window.SetHeadPicture(path);
    CZizudOduDlg* strip = MakeStrip();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->HeadPicture(), nullptr);
    auto* head = dynamic_cast<CUILabel*>(strip->GetControl(CZizudOduDlg::kHead));
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->GetImage(), nullptr) << "nothing over the default";
    auto* fallback = dynamic_cast<CUILabel*>(strip->GetControl(CZizudOduDlg::kDefaultHead));
    ASSERT_NE(fallback, nullptr);
    EXPECT_NE(fallback->GetImage(), nullptr) << "the skin's default head image";
    // The host window holds one strip: the next case's is made once this one is gone.
    DestroyWindow(strip->GetHWND());
    for (int i = 0; i < 5; ++i) Pump();
  }
}

}  // namespace
}  // namespace desk
