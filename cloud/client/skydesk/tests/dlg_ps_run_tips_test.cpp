// The pushed-tip pop-up: its place, the fade after the tip's seconds (on the layer's clock),
// hovering that makes it opaque and restarts the count, a tip of 0 seconds that stays, the
// link opened by a click (web links only, through the client or the shell by the tip's flag)
// and the picture deleted at the end only inside the client's tip folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <filesystem>
#include <fstream>

#include "binding_support.h"
#include "dialogs_test_support.h"
#include "skin_package_fixture.h"
#include "skydesk/dlg_ps_run_tips.h"
#include "win/text.h"
#include "win/time.h"

namespace desk {
namespace {

namespace fs = std::filesystem;

TEST(PsRunTipRules, WebLinksFoldersAndPlace) {
  struct Link {
    const wchar_t* link;
    bool web;
  } links[] = {{L"http://example.com/a", true}, {L"HTTPS://example.com", true}, {L"http://", false},
               {L"ftp://example.com", false},   {L"file:///etc/passwd", false}, {L"javascript:alert(1)", false},
               {L"/usr/bin/xterm", false},      {L"", false},                   {L"C:\\Windows\\calc.exe", false}};
  for (const Link& l : links) EXPECT_EQ(IsWebLink(l.link), l.web) << l.link;

  testing::TempFolder temp;
  const std::wstring tips = temp.Path("tips");
  fs::create_directories(win::WideToUtf8(tips));
  EXPECT_TRUE(IsInsideFolder(tips + L"/a.png", tips));
  EXPECT_TRUE(IsInsideFolder(tips + L"/a.png", tips + L"/"));
  EXPECT_FALSE(IsInsideFolder(tips + L"/../a.png", tips));
  EXPECT_FALSE(IsInsideFolder(tips, tips));
  EXPECT_FALSE(IsInsideFolder(tips + L"2/a.png", tips)) << "a folder whose name starts alike";
  EXPECT_FALSE(IsInsideFolder(L"", tips));
  EXPECT_FALSE(IsInsideFolder(tips + L"/a.png", L""));

  const POINT place = PsRunTipPlace(RECT{0, 0, 1920, 1040}, 300, 200);
  EXPECT_EQ(place.x, 1920 - 10 - 300);
  EXPECT_EQ(place.y, 1040 - 15 - 200);
}

class RecordingTipHost : public IPsRunTipHost {
 public:
  void OpenWebLink(const std::wstring& url) override { opened.push_back(L"client " + url); }
  void OpenShellLink(const std::wstring& url) override { opened.push_back(L"shell " + url); }
  std::wstring TipFolder() override { return folder; }
  void OnTipClosed() override { ++closed; }
  std::wstring folder;
  std::vector<std::wstring> opened;
  int closed = 0;
};

class PsRunTipsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dlgtest::UseDefaultSkin();
    host.folder = temp.Path("tips");
    fs::create_directories(win::WideToUtf8(host.folder));
    picture = host.folder + L"/tip.png";
    WritePng(picture);
  }
  void WritePng(const std::wstring& path) {
    std::ofstream(win::WideToUtf8(path), std::ios::binary) << skintest::PngBytes(300, 200, 0xFF20A0E0, fs::path(win::WideToUtf8(temp.Path(""))));
  }
  static bool Exists(const std::wstring& path) { return fs::exists(win::WideToUtf8(path)); }
  std::unique_ptr<CDlgPsRunTips> Open(const PsRunTip& tip) {
    auto dlg = std::make_unique<CDlgPsRunTips>();
    dlg->SetTip(tip, &host);
    EXPECT_TRUE(dlg->Show(nullptr));
    return dlg;
  }
  // The pointer as the window system moves it (the layer turns it into messages).
  static void MouseOver(HWND hwnd, int x, int y) {
    ASSERT_TRUE(MoveThroughTheWindow(hwnd, x, y));
    dlgtest::PumpOnce();
  }
  static void MouseLeaves(HWND hwnd) {
    QWidget* widget = win::WidgetOf(hwnd);
    ASSERT_NE(widget, nullptr);
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(widget, &e);
    dlgtest::PumpOnce();
  }
  void Step(win::ManualClock& clock, ULONGLONG ms) {
    for (ULONGLONG done = 0; done < ms; done += 20) {
      clock.Advance(20);
      dlgtest::PumpOnce();
    }
  }

  testing::TempFolder temp;
  RecordingTipHost host;
  std::wstring picture;
};

TEST_F(PsRunTipsTest, FadesAfterItsSecondsHoverMakesItOpaqueAndTheEndDeletesThePicture) {
  win::ManualClock clock(1000);
  auto dlg = Open(PsRunTip{300, 200, 2, false, picture, L"https://example.com/tip"});
  const HWND hwnd = dlg->GetHWND();
  RECT work{0, 0, 0, 0}, rc{0, 0, 0, 0};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(hwnd, &rc);
  EXPECT_EQ(rc.right, work.right - 10);
  EXPECT_EQ(rc.bottom, work.bottom - 15);
  EXPECT_TRUE(dlg->HasBackground());
  EXPECT_TRUE(IsWindowVisible(hwnd));

  Step(clock, 1980);
  EXPECT_EQ(dlg->Alpha(), 255);
  Step(clock, 100);  // the count is over: the fade has begun
  EXPECT_LT(dlg->Alpha(), 255);
  EXPECT_GT(dlg->Alpha(), 200);

  // Hovering stops the fade and shows the tip opaque, however long the pointer stays.
  MouseOver(hwnd, 50, 100);
  EXPECT_TRUE(dlg->IsHovering());
  EXPECT_EQ(dlg->Alpha(), 255);
  Step(clock, 5000);
  EXPECT_EQ(dlg->Alpha(), 255);
  EXPECT_TRUE(IsWindow(hwnd));

  // Leaving counts the seconds again; the fade then takes 51 steps of 40 ms.
  MouseLeaves(hwnd);
  EXPECT_FALSE(dlg->IsHovering());
  Step(clock, 1980);
  EXPECT_EQ(dlg->Alpha(), 255);
  Step(clock, 2000);
  EXPECT_TRUE(IsWindow(hwnd));
  Step(clock, 200);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(host.closed, 1);
  EXPECT_FALSE(Exists(picture));
  EXPECT_TRUE(host.opened.empty());
}

TEST_F(PsRunTipsTest, ATipOfZeroSecondsStaysAndAClickOpensItsWebLinkOnly) {
  win::ManualClock clock(1000);
  auto stays = Open(PsRunTip{300, 200, 0, true, picture, L"http://example.com/a"});
  Step(clock, 20000);
  EXPECT_EQ(stays->Alpha(), 255);
  ASSERT_TRUE(IsWindow(stays->GetHWND()));
  // A release below the top band opens the link through the client, then closes.
  SendMessageW(stays->GetHWND(), WM_LBUTTONUP, 0, MAKELPARAM(50, 100));
  EXPECT_TRUE(dlgtest::PumpUntilGone(stays->GetHWND()));
  EXPECT_EQ(host.opened, (std::vector<std::wstring>{L"client http://example.com/a"}));

  // Through the shell when the flag is off; a link that is no web address opens nothing.
  WritePng(picture);
  auto shell = Open(PsRunTip{300, 200, 0, false, picture, L"https://example.com/b"});
  SendMessageW(shell->GetHWND(), WM_LBUTTONUP, 0, MAKELPARAM(50, 100));
  EXPECT_TRUE(dlgtest::PumpUntilGone(shell->GetHWND()));
  const std::wstring outside = temp.Path("elsewhere.png");
  WritePng(outside);
  auto local = Open(PsRunTip{300, 200, 0, false, outside, L"file:///usr/bin/xterm"});
  SendMessageW(local->GetHWND(), WM_LBUTTONUP, 0, MAKELPARAM(50, 100));
  EXPECT_TRUE(dlgtest::PumpUntilGone(local->GetHWND()));
  EXPECT_EQ(host.opened, (std::vector<std::wstring>{L"client http://example.com/a", L"shell https://example.com/b"}));
  EXPECT_TRUE(Exists(outside)) << "a picture outside the tip folder is not deleted";
  EXPECT_EQ(host.closed, 3);
}

TEST_F(PsRunTipsTest, AMissingPictureLeavesNoBackgroundAndTheCloseButtonOpensNothing) {
  auto dlg = Open(PsRunTip{240, 120, 0, false, host.folder + L"/missing.png", L"https://example.com"});
  EXPECT_FALSE(dlg->HasBackground());
  const RECT close = dlgtest::PosOf(*dlg, CDlgPsRunTips::kClose);
  EXPECT_EQ(close.left, 240 - 41);
  EXPECT_EQ(close.right, 240 - 4);
  dlgtest::Click(*dlg, CDlgPsRunTips::kClose);
  EXPECT_TRUE(dlgtest::PumpUntilGone(dlg->GetHWND()));
  EXPECT_TRUE(host.opened.empty());
  EXPECT_EQ(host.closed, 1);

  // The main window shows its next tip with the same object.
  dlg->SetTip(PsRunTip{300, 200, 0, false, picture, L""}, &host);
  ASSERT_TRUE(dlg->Show(nullptr));
  EXPECT_TRUE(dlg->HasBackground());
  EXPECT_EQ(dlg->Alpha(), 255);
  SendMessageW(dlg->GetHWND(), WM_LBUTTONUP, 0, MAKELPARAM(50, 100));
  EXPECT_TRUE(dlgtest::PumpUntilGone(dlg->GetHWND()));
  EXPECT_TRUE(host.opened.empty()) << "a tip without a link only closes";
  EXPECT_EQ(host.closed, 2);
  EXPECT_FALSE(Exists(picture));
}

}  // namespace
}  // namespace desk
