// The skinned dialog base: controls created by id and placed into the group that
// holds them, lookups, default buttons for Enter and Esc, the initial focus, the
// child dialog's see-through edges and the window shape cut from a frame image.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QWidget>

#include <memory>
#include <vector>

#include "ui/button.h"
#include "ui/edit_ctrl.h"
#include "ui/label.h"
#include "ui/layout.h"
#include "ui/list_control.h"
#include "ui/shadow.h"
#include "ui/skin_dialog.h"
#include "ui_test_support.h"
#include "win/frame.h"
#include "win/window.h"

namespace {

class TestDialog : public CSkinDialog {
 public:
  void CreateFrameControls() override {}
  void InitFrameSkin() override {}
  void InitControlTexts() override {}
  void Notify(TNotifyUI& msg) override {
    if (msg.Type == NotifyClick) clicks.push_back(static_cast<int>(msg.pSender->GetID()));
    if (msg.Type == NotifyDoubleClick) doubleClicks.push_back(static_cast<int>(msg.pSender->GetID()));
  }
  std::vector<int> clicks, doubleClicks;
};

class SkinDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiTestApp();
    dlg = std::make_unique<TestDialog>();
    ASSERT_NE(dlg->Create(nullptr, L"Dialog", WS_POPUP, 0, 100, 100, 400, 300), nullptr);
    dlg->SetLayoutPos(RECT{0, 0, 400, 300});
  }
  void TearDown() override {
    if (dlg->GetHWND() != nullptr && IsWindow(dlg->GetHWND())) DestroyWindow(dlg->GetHWND());
    dlg.reset();
    Pump();
  }
  bool Pre(UINT message, WPARAM wParam) {
    MSG msg{};
    msg.hwnd = dlg->GetHWND();
    msg.message = message;
    msg.wParam = wParam;
    return dlg->PreTranslateMessage(&msg);
  }
  std::unique_ptr<TestDialog> dlg;
};

}  // namespace

TEST_F(SkinDialogTest, ControlsGoIntoTheFirstGroupThatHoldsThem) {
  CUIGroup* first = dlg->AddGroup(100, 10, 10, 200, 200, L"First");
  CUIGroup* second = dlg->AddGroup(101, 0, 0, 300, 300, L"Second");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->GetParent(), dlg->GetRootLayout());
  CUILabel* inside = dlg->AddLabel(1, 20, 20, 100, 40, L"in both");
  CUILabel* crossing = dlg->AddLabel(2, 150, 150, 250, 250, L"crosses the first");
  CUILabel* outside = dlg->AddLabel(3, 310, 10, 390, 30);
  EXPECT_EQ(inside->GetParent(), first);
  EXPECT_EQ(crossing->GetParent(), second);
  EXPECT_EQ(outside->GetParent(), dlg->GetRootLayout());
  first->SetVisible(false);
  EXPECT_EQ(dlg->AddLabel(4, 20, 50, 100, 70)->GetParent(), second);  // a visible group is preferred
  second->SetVisible(false);
  EXPECT_EQ(dlg->AddLabel(5, 20, 80, 100, 100)->GetParent(), first);  // then any group
  CUIControl* menu = dlg->AddMenuButton(6, 20, 110, 100, 130, L"Menu");  // inside the first group
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->GetParent(), dlg->GetRootLayout());
  EXPECT_EQ(inside->GetName(), L"1");
  EXPECT_EQ(inside->GetText(), L"in both");
}

TEST_F(SkinDialogTest, ControlsAreFoundAndChangedById) {
  CUIButton* button = dlg->AddButton(7, 10, 10, 90, 40, L"OK");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(dlg->GetControl(7), button);
  EXPECT_EQ(dlg->GetControl(8), nullptr);
  dlg->SetControlText(7, L"Go");
  dlg->SetControlEnabled(7, false);
  dlg->SetControlToolTip(7, L"tip");
  EXPECT_EQ(button->GetText(), L"Go");
  EXPECT_FALSE(button->IsEnabled());
  EXPECT_EQ(button->GetToolTip(), L"tip");
  dlg->SetControlVisible(7, false);
  EXPECT_FALSE(button->IsVisible());
  dlg->SetButtonChecked(7, true);
  EXPECT_TRUE(dlg->IsButtonChecked(7));
  dlg->AddLabel(9, 10, 50, 90, 70);
  dlg->SetButtonChecked(9, true);  // not a button: nothing happens
  EXPECT_FALSE(dlg->IsButtonChecked(9));
  CUIList* list = dlg->AddList(10, 10, 80, 300, 200);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(dlg->GetControl(10), list);
}

TEST_F(SkinDialogTest, KindsOfCreateControl) {
  struct {
    int kind;
    const wchar_t* cls;
  } cases[] = {{CSkinDialog::kButton, L"ButtonUI"},
               {CSkinDialog::kList, L"ListUI"},
               {CSkinDialog::kProgressBar, L"ProgressBarUI"},
               {CSkinDialog::kContainer, L"ContainerUI"}};
  for (const auto& c : cases) {
    std::unique_ptr<CUIControl> control(dlg->CreateControl(c.kind, 42, 1, 2, 3, 4));
    ASSERT_NE(control, nullptr) << c.kind;
    EXPECT_STREQ(control->GetClass(), c.cls);
    EXPECT_EQ(control->GetID(), 42u);
    EXPECT_EQ(control->GetName(), L"42");
    EXPECT_EQ(control->GetParent(), nullptr);
  }
  EXPECT_EQ(dlg->CreateControl(0, 1, 0, 0, 1, 1), nullptr);
  EXPECT_EQ(dlg->CreateControl(27, 1, 0, 0, 1, 1), nullptr);
}

TEST_F(SkinDialogTest, EnterAndEscActivateTheirButtonsOnly) {
  dlg->AddButton(1, 10, 10, 90, 40, L"OK");
  dlg->AddButton(2, 100, 10, 190, 40, L"Cancel");
  dlg->AddLabel(3, 10, 50, 90, 70, L"label");
  dlg->ShowWindow(true, true);
  Pump();
  ASSERT_EQ(GetActiveWindow(), dlg->GetHWND());
  dlg->SetDefaultButtons(1, 2);
  EXPECT_TRUE(Pre(WM_KEYDOWN, VK_RETURN));
  EXPECT_TRUE(Pre(WM_KEYDOWN, VK_ESCAPE));
  EXPECT_EQ(dlg->clicks, (std::vector<int>{1, 2}));
  dlg->SetDefaultButtons(3, 0);
  Pre(WM_KEYDOWN, VK_RETURN);
  EXPECT_EQ(dlg->clicks.size(), 2u);  // a label is not activated
}

// Two clicks as the mouse gives them reach the control under them as a click and a double
// click (the lists, trees and tiles inside skinned windows act on the double click), not as
// two clicks.
TEST_F(SkinDialogTest, TwoClicksThroughTheWindowArriveAsADoubleClick) {
  dlg->AddButton(1, 10, 10, 90, 40, L"Open");
  dlg->ShowWindow(true, true);
  Pump();
  ASSERT_TRUE(DoubleClickThroughTheWindow(dlg->GetHWND(), 40, 25));
  EXPECT_EQ(dlg->clicks, std::vector<int>{1});
  EXPECT_EQ(dlg->doubleClicks, std::vector<int>{1});
}

namespace {
// What the shadow window is told of its own placement: the window it was put behind.
WNDPROC g_shadowProc = nullptr;
std::vector<HWND> g_shadowPutBehind;
LRESULT RecordShadowPlacement(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_WINDOWPOSCHANGED) {
    const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
    if ((pos->flags & SWP_NOZORDER) == 0) g_shadowPutBehind.push_back(pos->hwndInsertAfter);
  }
  return CallWindowProcW(g_shadowProc, hwnd, msg, wParam, lParam);
}
}  // namespace

// A dialog raised or re-stacked puts its shadow back directly behind it (a remade main window
// comes back on top of its old shadow); a plain move does not re-stack it.
TEST_F(SkinDialogTest, TheShadowFollowsTheDialogInTheStackingOrder) {
  dlg->CreateShadow();
  if (dlg->GetShadow() == nullptr) GTEST_SKIP() << "shadow windows need a 32-bit display";
  HWND shadow = dlg->GetShadow()->GetHWND();
  dlg->ShowWindow(true, false);
  Pump();
  g_shadowPutBehind.clear();
  g_shadowProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(shadow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordShadowPlacement)));
  SetWindowPos(dlg->GetHWND(), nullptr, 120, 110, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_TRUE(g_shadowPutBehind.empty());
  SetWindowPos(dlg->GetHWND(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(g_shadowPutBehind, std::vector<HWND>{dlg->GetHWND()});
  RECT d, sh;
  GetWindowRect(dlg->GetHWND(), &d);
  GetWindowRect(shadow, &sh);
  EXPECT_EQ(sh.left, d.left - 9);
  EXPECT_EQ(sh.top, d.top - 9);
  SetWindowLongPtrW(shadow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_shadowProc));
}

TEST_F(SkinDialogTest, InitialFocusWaitsForTheDialogToShow) {
  CUIButton* button = dlg->AddButton(1, 10, 10, 90, 40, L"OK");
  dlg->AddButton(2, 100, 10, 190, 40, L"Other");
  dlg->SetInitialFocus(1);
  EXPECT_EQ(dlg->GetPendingFocusId(), 1);
  EXPECT_EQ(dlg->GetPaintManager().GetPendingFocus(), button);
  dlg->ShowWindow(true, true);
  Pump();
  EXPECT_EQ(dlg->GetPaintManager().GetFocus(), button);
  dlg->GetControl(2)->SetFocus();
  dlg->ShowWindow(false, false);
  dlg->ShowWindow(true, true);
  Pump();
  EXPECT_EQ(dlg->GetPaintManager().GetFocus(), button);  // the pending id stays set
  dlg->SetInitialFocus(2);  // visible: at once, and the pending id is cleared
  Pump();
  EXPECT_EQ(dlg->GetPendingFocusId(), 0);
  EXPECT_EQ(dlg->GetPaintManager().GetFocus(), dlg->GetControl(2));
}

TEST_F(SkinDialogTest, LookupsStopAfterDestruction) {
  dlg->AddButton(1, 10, 10, 90, 40, L"OK");
  DestroyWindow(dlg->GetHWND());
  EXPECT_EQ(dlg->GetControl(1), nullptr);
  EXPECT_EQ(dlg->AddLabel(2, 0, 0, 10, 10), nullptr);
  RECT rc{};
  EXPECT_FALSE(dlg->GetLayoutPos(rc));
}

TEST(SkinDialog, ChildDialogEdgesLetTheMouseThrough) {
  EnsureUiTestApp();
  TestDialog parent;
  ASSERT_NE(parent.Create(nullptr, L"parent", WS_POPUP, 0, 100, 100, 400, 300), nullptr);
  TestDialog child;
  ASSERT_NE(child.Create(parent.GetHWND(), L"child", WS_CHILD | WS_VISIBLE, 0, 50, 50, 200, 100), nullptr);
  auto hit = [&](int x, int y) {
    POINT pt{x, y};
    ClientToScreen(child.GetHWND(), &pt);
    return SendMessageW(child.GetHWND(), WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
  };
  EXPECT_EQ(hit(2, 50), HTTRANSPARENT);
  EXPECT_EQ(hit(197, 50), HTTRANSPARENT);
  EXPECT_NE(hit(100, 50), HTTRANSPARENT);
  EXPECT_NE(SendMessageW(parent.GetHWND(), WM_NCHITTEST, 0, MAKELPARAM(102, 150)), HTTRANSPARENT);
  DestroyWindow(child.GetHWND());
  DestroyWindow(parent.GetHWND());
  Pump();
}

TEST(SkinDialog, WindowShapeComesFromTheFrameImage) {
  EnsureUiTestApp();
  const RECT rc{0, 0, 20, 10};
  Gdiplus::Bitmap argb(20, 10, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Bitmap rgb(20, 10, Gdiplus::PixelFormat24bppRGB);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) {
      const bool corner = x < 3 && y < 3;
      argb.SetPixel(x, y, Gdiplus::Color(corner ? 150 : 255, 10, 20, 30));
      rgb.SetPixel(x, y, corner ? Gdiplus::Color(255, 255, 0, 255) : Gdiplus::Color(255, 10, 20, 30));
    }
  for (Gdiplus::Bitmap* image : {&argb, &rgb}) {
    HRGN region = CSkinDialog::BuildRegion(image, rc, RGB(255, 0, 255), 200);
    ASSERT_NE(region, nullptr);
    EXPECT_FALSE(PtInRegion(region, 1, 1));
    EXPECT_FALSE(PtInRegion(region, 2, 2));
    EXPECT_TRUE(PtInRegion(region, 3, 1));
    EXPECT_TRUE(PtInRegion(region, 10, 5));
    DeleteObject(region);
  }
  Gdiplus::Bitmap other(20, 10, Gdiplus::PixelFormat32bppRGB);
  EXPECT_EQ(CSkinDialog::BuildRegion(&other, rc, 0, 200), nullptr);
  EXPECT_EQ(CSkinDialog::BuildRegion(nullptr, rc, 0, 200), nullptr);
}

// As a dialog does, an activation hands the focus back to the edit that had it: the editor
// that the focus loss closed opens again with the keyboard focus (the desktop may report the
// dialog's activation after the editor of a layered dialog took the focus). A control that
// took the dialog's focus meanwhile keeps it.
TEST_F(SkinDialogTest, AnActivationGivesTheFocusBackToTheEdit) {
  auto* edit = dynamic_cast<CUIEdit*>(dlg->AddEdit(1, 10, 10, 190, 34));
  ASSERT_NE(edit, nullptr);
  dlg->AddButton(2, 200, 10, 290, 40, L"Other");
  dlg->ShowWindow(true, true);
  Pump();
  edit->SetFocus();
  Pump();
  ASSERT_NE(edit->GetEditWindow(), nullptr);
  HWND other = CreateWindowExW(0, L"EDIT", L"", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(other, SW_SHOWNORMAL);  // takes the activation and the focus: the editor closes
  for (int i = 0; i < 10 && edit->GetEditWindow() != nullptr; ++i) Pump();
  ASSERT_EQ(edit->GetEditWindow(), nullptr);
  SetActiveWindow(dlg->GetHWND());
  for (int i = 0; i < 10 && edit->GetEditWindow() == nullptr; ++i) Pump();
  ASSERT_NE(edit->GetEditWindow(), nullptr);
  EXPECT_EQ(GetFocus(), edit->GetEditWindow());

  dlg->GetControl(2)->SetFocus();
  SetActiveWindow(other);
  for (int i = 0; i < 10 && edit->GetEditWindow() != nullptr; ++i) Pump();
  SetActiveWindow(dlg->GetHWND());
  Pump();
  Pump();
  EXPECT_EQ(edit->GetEditWindow(), nullptr);
  EXPECT_EQ(dlg->GetPaintManager().GetFocus(), dlg->GetControl(2));
  DestroyWindow(other);
}
