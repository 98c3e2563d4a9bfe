// The about box (version, results, a close request that ends it) and the placeholder
// view (its label centred, also after a resize).
#include <gtest/gtest.h>

#include <memory>

#include "dialogs/about_box.h"
#include "dialogs_test_support.h"
#include "ui/dialog_layout.h"

namespace {

// Opens real about boxes and the placeholder view as popup windows and checks their size, control
// places, texts and results. OpenAbout makes a modeless box that a test clicks or messages and
// then pumps until its window is gone. ClosedAbout and Reopener cover the modal run instead, where
// the call blocks, so the close request has to be posted from inside it. Each test installs the
// default skin before it makes a window.
class Watcher : public IAboutBoxWatcher {
 public:
  void SetAboutWindow(HWND w) override { window = w; }
  HWND window = nullptr;
};

// The box is given a raw watcher pointer, so a caller declares the watcher before the returned
// dialog and it is destroyed after it. Null is accepted for a box nobody watches.
std::unique_ptr<CAboutDlg> OpenAbout(Watcher* watcher) {
  auto dlg = std::make_unique<CAboutDlg>(nullptr, watcher);
  dlg->SetVersionSource(L"/nonexistent/skydesk");  // a file without version information
  // The 10 by 10 size is only a start: the box is 470 by 300 when the first test measures it.
  // EXPECT is used because ASSERT cannot stand in a function that returns a value.
  EXPECT_NE(dlg->Create(nullptr, L"about", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
  dlgtest::Show(*dlg);
  return dlg;
}

}  // namespace

TEST(AboutBox, ShowsAnEmptyVersionWithoutVersionInformation) {
  dlgtest::UseDefaultSkin();
  Watcher watcher;
  auto dlg = OpenAbout(&watcher);
  EXPECT_EQ(watcher.window, dlg->GetHWND());
  RECT wr{0, 0, 0, 0};
  GetWindowRect(dlg->GetHWND(), &wr);
  EXPECT_EQ(wr.right - wr.left, 470);
  EXPECT_EQ(wr.bottom - wr.top, 300);
  EXPECT_EQ(dlg->GetFrameImageName(), L"bg_messagebox_frame2.png");
  EXPECT_EQ(dlg->GetControl(CAboutDlg::kVersion)->GetText(), L"版本号： ");
  EXPECT_EQ(dlg->GetControl(CComSkinDialog::kFrameTitle)->GetText(), L"关于");
  EXPECT_EQ(dlgtest::PosOf(*dlg, CAboutDlg::kVersion).left, 45);
  EXPECT_EQ(dlgtest::PosOf(*dlg, CAboutDlg::kCopyright).top, 179);
  EXPECT_EQ(dlgtest::PosOf(*dlg, CAboutDlg::kOk).left, 470 - 103);
  EXPECT_EQ(dlg->GetRootLayout()->GetBkImageCount(), 3);  // frame, title picture, icon picture
  EXPECT_FALSE(dlg->GetControl(CComSkinDialog::kFrameMinimize)->IsVisible());
  dlgtest::Click(*dlg, CAboutDlg::kOk);
  EXPECT_TRUE(dlgtest::PumpUntilGone(dlg->GetHWND()));
  // The window is gone by now, but the unique_ptr still holds the dialog object, so the result can
  // be read.
  EXPECT_EQ(dlg->GetResult(), IDOK);
}

TEST(AboutBox, TheCloseButtonEscAndACloseRequestEndItWithCancel) {
  dlgtest::UseDefaultSkin();
  for (int how = 0; how < 3; ++how) {
    auto dlg = OpenAbout(nullptr);
    if (how == 0) dlgtest::Click(*dlg, CComSkinDialog::kFrameClose);
    if (how == 1) SendMessageW(dlg->GetHWND(), WM_KEYDOWN, VK_ESCAPE, 0);
    if (how == 2) PostMessageW(dlg->GetHWND(), WM_CLOSE, 0, 0);  // Alt+F4, the system menu
    EXPECT_TRUE(dlgtest::PumpUntilGone(dlg->GetHWND())) << how;
    EXPECT_EQ(dlg->GetResult(), IDCANCEL) << how;
  }
}

namespace {
// Sends a close request as soon as the modal loop runs.
class ClosedAbout : public CAboutDlg {
 public:
  BOOL OnInitDialog() override {
    CAboutDlg::OnInitDialog();
    // Posted, not sent: the request waits in the queue until initialisation has returned and the
    // modal loop takes it.
    PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    return TRUE;
  }
};
}  // namespace

TEST(AboutBox, ACloseRequestEndsTheModalRun) {
  dlgtest::UseDefaultSkin();
  ClosedAbout dlg;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_FALSE(IsWindow(dlg.GetHWND()));
}

namespace {
// Asks for a second box while the first starts, then closes the first.
class Reopener : public IAboutBoxWatcher {
 public:
  void SetAboutWindow(HWND w) override {
    if (w == nullptr) return;
    // Only the first window asks for a second box. Were that nested call to open one, it would
    // come back here with opened at 2 and merely be closed, so the test would fail on its counts
    // instead of nesting further.
    if (++opened == 1) second = CAboutDlg::ShowOne(nullptr, this);
    PostMessageW(w, WM_CLOSE, 0, 0);
  }
  int opened = 0;
  // Neither of the answers the test expects (1 and 0), so a 0 read later proves that the nested
  // call ran and returned.
  int second = -1;
};
}  // namespace

TEST(AboutBox, ASecondRequestWhileOneIsOpenOpensNone) {
  dlgtest::UseDefaultSkin();
  Reopener login;
  EXPECT_EQ(CAboutDlg::ShowOne(nullptr, &login), 1);
  EXPECT_EQ(login.opened, 1);
  EXPECT_EQ(login.second, 0);
  // Once it has ended, the next request opens a box again.
  login.opened = 0;
  login.second = -1;
  EXPECT_EQ(CAboutDlg::ShowOne(nullptr, &login), 1);
  EXPECT_EQ(login.opened, 1);
  EXPECT_EQ(login.second, 0);
}

TEST(PlaceholderView, TheLabelStaysCentred) {
  dlgtest::UseDefaultSkin();
  CDlgBuilding view;
  ASSERT_NE(view.Create(nullptr, L"building", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
  RECT label = dlgtest::PosOf(view, CDlgBuilding::kLabel);
  // Half of the space left over: (896 - 472) / 2 = 212 from the left and (460 - 408) / 2 = 26 from
  // the top.
  EXPECT_EQ(label.left, (896 - 472) / 2);
  EXPECT_EQ(label.top, (460 - 408) / 2);
  EXPECT_EQ(label.right - label.left, 472);
  EXPECT_EQ(view.GetRootLayout()->GetBkImageCount(), 1);
  // Nothing is pumped before the label is read again, so the new layout must be done within this
  // call. The label then lies at 264 and 96.
  SetWindowPos(view.GetHWND(), nullptr, 0, 0, 1000, 600, SWP_NOMOVE | SWP_NOZORDER);
  label = dlgtest::PosOf(view, CDlgBuilding::kLabel);
  EXPECT_EQ(label.left, (1000 - 472) / 2);
  EXPECT_EQ(label.top, (600 - 408) / 2);
  EXPECT_EQ(label.bottom - label.top, 408);
  DestroyWindow(view.GetHWND());
}
