// The skinned dialog base: controls created by id and placed into the group on top of
// those that hold them (and the check that no control lies under another one), lookups,
// default buttons for Enter and Esc, the initial focus, the child dialog's see-through edges
// and the window shape cut from a frame image.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <vector>

#include "clickable_controls.h"
#include "modal_keys.h"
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

// A confirmation run modally whose run hands every key to the dialog's pre-translation first,
// as the program's dialogs do: 1 is OK and 2 Cancel (both end the run), 3 another button.
class KeyedDialog : public TestDialog {
 public:
  bool TakeModalKey(const MSG& msg) override { return PreTranslateMessage(&msg); }
  void Notify(TNotifyUI& msg) override {
    TestDialog::Notify(msg);
    if (msg.Type == NotifyClick && (msg.pSender->GetID() == 1 || msg.pSender->GetID() == 2)) Close();
  }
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

// Of the groups that hold a control's rectangle the one made last takes it (it lies on top of
// the others), a visible one before a hidden one.
TEST_F(SkinDialogTest, ControlsGoIntoTheGroupOnTopOfThoseThatHoldThem) {
  CUIGroup* first = dlg->AddGroup(100, 10, 10, 200, 200, L"First");
  CUIGroup* second = dlg->AddGroup(101, 0, 0, 300, 300, L"Second");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->GetParent(), dlg->GetRootLayout());
  CUILabel* inside = dlg->AddLabel(1, 20, 20, 100, 40, L"in both");
  CUILabel* crossing = dlg->AddLabel(2, 150, 150, 250, 250, L"crosses the first");
  CUILabel* outside = dlg->AddLabel(3, 310, 10, 390, 30);
  EXPECT_EQ(inside->GetParent(), second);
  EXPECT_EQ(crossing->GetParent(), second);
  EXPECT_EQ(outside->GetParent(), dlg->GetRootLayout());
  second->SetVisible(false);
  EXPECT_EQ(dlg->AddLabel(4, 20, 50, 100, 70)->GetParent(), first);  // a visible group is preferred
  first->SetVisible(false);
  EXPECT_EQ(dlg->AddLabel(5, 20, 80, 100, 100)->GetParent(), second);  // then any group, the top one
  CUIControl* menu = dlg->AddMenuButton(6, 20, 110, 100, 130, L"Menu");  // inside both groups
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

// Enter and Space press the button that has the focus, in a modal run: Enter on Cancel cancels,
// never the Enter button as well. Enter with the focus elsewhere (the list) or nowhere presses
// the Enter button. Tab goes from the control made last to the first.
TEST(SkinDialogKeysTest, EnterAndSpacePressTheFocusedButtonElsewhereTheEnterButton) {
  EnsureUiTestApp();
  const Qt::Key tab = Qt::Key_Tab, enter = Qt::Key_Return, space = Qt::Key_Space, esc = Qt::Key_Escape;
  struct Case {
    const char* what;
    std::vector<Qt::Key> keys;
    std::vector<int> clicks;
  } cases[] = {
      {"Enter with nothing focused", {enter}, {1}},
      {"Enter on the list", {tab, enter}, {1}},
      {"Enter on the other button, then Esc", {tab, tab, enter, esc}, {3, 2}},
      {"Enter on Cancel", {tab, tab, tab, enter}, {2}},
      {"Space on Cancel", {tab, tab, tab, space}, {2}},
      {"Enter on OK presses it once", {tab, tab, tab, tab, enter}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyedDialog dlg;
    ASSERT_NE(dlg.Create(nullptr, L"Confirm", WS_POPUP, 0, 100, 100, 400, 300), nullptr);
    dlg.SetLayoutPos(RECT{0, 0, 400, 300});
    dlg.AddButton(1, 10, 250, 90, 280, L"OK");
    dlg.AddButton(2, 100, 250, 190, 280, L"Cancel");
    dlg.AddButton(3, 200, 250, 290, 280, L"Other");
    dlg.AddList(4, 10, 10, 390, 200);
    dlg.SetDefaultButtons(1, 2);
    const HWND shown = dlg.GetHWND();
    std::vector<uitest::ModalKey> keys;
    for (size_t i = 0; i < c.keys.size(); ++i) {
      std::function<bool()> then;
      if (i + 1 == c.keys.size()) then = [shown] { return !IsWindow(shown); };
      // Enter types a line break, as the keyboard gives it.
      keys.push_back({c.what, c.keys[i], then, Qt::NoModifier, c.keys[i] == Qt::Key_Return ? QString("\r") : QString()});
    }
    uitest::ModalKeys person;
    person.Press([shown] { return shown; },
                 [shown] { return IsWindowVisible(shown) && GetActiveWindow() == shown && win::WidgetOf(shown) != nullptr; },
                 keys);
    EXPECT_TRUE(dlg.ShowModal());
    EXPECT_EQ(dlg.clicks, c.clicks);
  }
}

namespace {
// A dialog of the program's kind, whose own keys are in its PreTranslateMessage and whose modal run
// has no TakeModalKey: F2 counts, and the keys it does not take go on to the base. 1 is OK and 2
// Cancel (both end the run), 3 a single-line edit; drawn layered, so that the edit's editor is a
// pop-up of its own.
class OwnKeysDialog : public TestDialog {
 public:
  bool PreTranslateMessage(const MSG* msg) override {
    if (msg != nullptr && msg->message == WM_KEYDOWN && msg->wParam == VK_F2) {
      ++f2;
      return true;
    }
    return TestDialog::PreTranslateMessage(msg);
  }
  void Notify(TNotifyUI& msg) override {
    TestDialog::Notify(msg);
    if (msg.Type == NotifyClick && (msg.pSender->GetID() == 1 || msg.pSender->GetID() == 2)) Close();
  }
  int f2 = 0;
};
}  // namespace

// The dialog's own keys act in its modal run, and Enter typed in a single-line edit box of the
// layered dialog presses OK, once (the edit's editor is a pop-up window of its own).
TEST(SkinDialogKeysTest, TheDialogsOwnKeysAndEnterInItsEditActInTheModalRun) {
  EnsureUiTestApp();
  struct Case {
    const char* what;
    int focus;  // the control focused first (0: none)
    std::vector<Qt::Key> keys;
    int f2;
    std::vector<int> clicks;
  } cases[] = {
      {"F2, then Esc", 0, {Qt::Key_F2, Qt::Key_F2, Qt::Key_Escape}, 2, {2}},
      {"Enter in the edit", 3, {Qt::Key_Return}, 0, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OwnKeysDialog dlg;
    ASSERT_NE(dlg.Create(nullptr, L"Confirm", WS_POPUP, WS_EX_LAYERED, 100, 100, 400, 300), nullptr);
    dlg.SetLayoutPos(RECT{0, 0, 400, 300});
    dlg.AddButton(1, 10, 250, 90, 280, L"OK");
    dlg.AddButton(2, 100, 250, 190, 280, L"Cancel");
    ASSERT_NE(dynamic_cast<CUIEdit*>(dlg.AddEdit(3, 10, 10, 390, 34)), nullptr);
    dlg.SetDefaultButtons(1, 2);
    if (c.focus != 0) dlg.SetInitialFocus(c.focus);
    auto* focused = dynamic_cast<CUIEdit*>(dlg.GetControl(c.focus));
    const HWND shown = dlg.GetHWND();
    std::vector<uitest::ModalKey> keys;
    for (size_t i = 0; i < c.keys.size(); ++i) {
      std::function<bool()> then;
      if (i + 1 == c.keys.size()) then = [shown] { return !IsWindow(shown); };
      // Enter types its character too, as the keyboard gives it.
      keys.push_back({c.what, c.keys[i], then, Qt::NoModifier, c.keys[i] == Qt::Key_Return ? QString("\r") : QString()});
    }
    // The keys go to the edit's editor once it is open and has the keyboard.
    uitest::ModalKeys person;
    person.Press([shown, focused] { return focused != nullptr && focused->GetEditWindow() != nullptr ? focused->GetEditWindow() : shown; },
                 [shown, focused] {
                   if (!IsWindowVisible(shown) || win::WidgetOf(shown) == nullptr) return false;
                   if (focused == nullptr) return GetActiveWindow() == shown;
                   return focused->GetEditWindow() != nullptr && GetFocus() == focused->GetEditWindow() &&
                          (GetWindowLongW(focused->GetEditWindow(), GWL_STYLE) & WS_POPUP) != 0;
                 },
                 keys);
    EXPECT_TRUE(dlg.ShowModal());
    EXPECT_EQ(dlg.f2, c.f2);
    EXPECT_EQ(dlg.clicks, c.clicks);
  }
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

namespace {
// A control made without the dialog's choice of container, put where the test says.
CUIControl* Put(CSkinDialog& dlg, int kind, int id, RECT rc, CUIControl* into, LPCWSTR text = nullptr) {
  CUIControl* c = dlg.CreateControl(kind, id, rc.left, rc.top, rc.right, rc.bottom);
  if (c == nullptr) return nullptr;
  if (text != nullptr) c->SetText(text);
  static_cast<IContainerUI*>(static_cast<CUIContainer*>(into))->Add(c);
  return c;
}
constexpr int kButtonKind = 1, kLabelKind = 2, kGroupKind = 13, kImageKind = 21;
}  // namespace

// What lies over a button decides whether the check names it: a later group or picture over
// any of its points does, a plain label does not, a link does, nor does a button of the same
// name; hidden and disabled buttons and the part of a button its parent cuts off are not asked.
// A link takes clicks as a button does: one under a later group is named too.
TEST_F(SkinDialogTest, TheCheckNamesEachButtonSomethingLiesOver) {
  CUIControl* root = dlg->GetRootLayout();
  Put(*dlg, kButtonKind, 1, RECT{10, 10, 90, 40}, root, L"free");
  Put(*dlg, kButtonKind, 2, RECT{10, 50, 90, 80}, root, L"under a group");
  CUIControl* emptyGroup = Put(*dlg, kGroupKind, 100, RECT{0, 45, 200, 85}, root);
  Put(*dlg, kButtonKind, 3, RECT{110, 10, 190, 40}, root, L"under a label");
  Put(*dlg, kLabelKind, 101, RECT{100, 0, 200, 45}, root, L"plain text");
  Put(*dlg, kButtonKind, 4, RECT{210, 10, 290, 40}, root, L"under a link");
  Put(*dlg, kLabelKind, 102, RECT{200, 0, 300, 45}, root, L"<a>help</a>");
  Put(*dlg, kButtonKind, 5, RECT{10, 100, 90, 130}, root, L"corner under a picture");
  Put(*dlg, kImageKind, 103, RECT{60, 120, 100, 140}, root);
  Put(*dlg, kButtonKind, 6, RECT{110, 100, 190, 130}, root, L"hidden")->SetVisible(false);
  Put(*dlg, kButtonKind, 7, RECT{210, 100, 290, 130}, root, L"disabled")->SetEnabled(false);
  Put(*dlg, kGroupKind, 104, RECT{100, 95, 300, 135}, root);  // over the hidden and the disabled one
  CUIControl* holder = Put(*dlg, kGroupKind, 105, RECT{10, 150, 100, 190}, root);
  Put(*dlg, kButtonKind, 8, RECT{50, 160, 150, 180}, holder, L"cut by its group");  // shows 50..100
  Put(*dlg, kGroupKind, 106, RECT{100, 150, 200, 190}, root);                        // over the cut-off part only
  Put(*dlg, kButtonKind, 9, RECT{210, 150, 290, 180}, root, L"close");
  Put(*dlg, kButtonKind, 9, RECT{215, 152, 295, 182}, root, L"its twin");  // one name: the same action
  Put(*dlg, kLabelKind, 11, RECT{10, 200, 90, 230}, root, L"<a>more</a>");
  Put(*dlg, kGroupKind, 107, RECT{0, 195, 100, 235}, root);
  Pump();

  std::vector<uitest::CoveredControl> covered = uitest::CoveredControls(dlg->GetPaintManager());
  std::vector<std::wstring> names;
  const uitest::CoveredControl* underGroup = nullptr;
  for (const uitest::CoveredControl& c : covered) {
    names.push_back(c.control->GetName().GetData());
    if (c.control->GetID() == 2) underGroup = &c;
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"11", L"2", L"4", L"5"}));
  ASSERT_NE(underGroup, nullptr);
  EXPECT_EQ(underGroup->answer, emptyGroup);
  EXPECT_NE(uitest::DescribeControl(underGroup->control).find("under a group"), std::string::npos);
}

// Each layout of groups a dialog makes, and the button it then adds by id: the button goes into
// the group made last of those that hold it (a visible one first), nothing lies over it, and a
// click of the mouse at its centre reaches it.
TEST_F(SkinDialogTest, AButtonAddedByIdGoesIntoTheGroupOnTopAndTakesTheClick) {
  struct Group {
    RECT rc;
    bool visible;
  };
  struct Case {
    const char* name;
    std::vector<Group> groups;
    RECT button;
    int into;  // index of the group it goes into; -1: the root layout
  };
  const Case cases[] = {
      {"two headers over the same place", {{{0, 0, 300, 40}, true}, {{0, 0, 300, 40}, true}}, {200, 0, 300, 34}, 1},
      {"a group made inside another", {{{0, 0, 300, 200}, true}, {{10, 10, 150, 100}, true}}, {20, 20, 100, 50}, 1},
      {"a group made round another", {{{10, 10, 150, 100}, true}, {{0, 0, 300, 200}, true}}, {20, 20, 100, 50}, 1},
      {"the later one hidden", {{{0, 0, 300, 40}, true}, {{0, 0, 300, 40}, false}}, {200, 0, 300, 34}, 0},
      {"the earlier one hidden", {{{0, 0, 300, 40}, false}, {{0, 0, 300, 40}, true}}, {200, 0, 300, 34}, 1},
      {"groups side by side", {{{0, 0, 150, 40}, true}, {{150, 0, 300, 40}, true}}, {160, 5, 290, 35}, 1},
      {"none holds it", {{{0, 0, 150, 40}, true}, {{150, 0, 300, 40}, true}}, {100, 5, 200, 35}, -1},
  };
  int nextId = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    dlg->ShowWindow(true, true);
    std::vector<CUIGroup*> groups;
    for (const Group& g : c.groups) {
      groups.push_back(dlg->AddGroup(100 + nextId++, g.rc.left, g.rc.top, g.rc.right, g.rc.bottom, nullptr));
      ASSERT_NE(groups.back(), nullptr);
      groups.back()->SetVisible(g.visible);
    }
    CUIButton* button = dlg->AddButton(1, c.button.left, c.button.top, c.button.right, c.button.bottom, L"press");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetParent(), c.into < 0 ? static_cast<CUIControl*>(dlg->GetRootLayout()) : groups[c.into]);
    Pump();
    EXPECT_EQ(uitest::ExpectEveryShownWindowTakesItsClicks(c.name), 1);  // the dialog, found by its window
    ASSERT_TRUE(ClickThroughTheWindow(dlg->GetHWND(), (c.button.left + c.button.right) / 2,
                                      (c.button.top + c.button.bottom) / 2));
    EXPECT_EQ(dlg->clicks, std::vector<int>{1});
  }
}

// A window whose controls have no size yet (not laid out) gives the check nothing to ask: it
// fails, naming them, rather than passing. A control only the window's edge cuts off (a tip
// still sliding in) is left out without a failure.
TEST_F(SkinDialogTest, TheCheckFailsOnAWindowNotLaidOutYet) {
  CUIControl* root = dlg->GetRootLayout();
  CUIControl* button = Put(*dlg, kButtonKind, 1, RECT{0, 0, 0, 0}, root, L"not laid out");
  Put(*dlg, kLabelKind, 2, RECT{0, 0, 0, 0}, root, L"<a>nor this link</a>");
  Pump();
  EXPECT_NONFATAL_FAILURE(uitest::ExpectEveryControlTakesItsClicks(dlg->GetPaintManager(), "bare"), "'1' \"not laid out\"");
  EXPECT_NONFATAL_FAILURE(uitest::ExpectEveryControlTakesItsClicks(dlg->GetPaintManager(), "bare"), "nor this link");

  button->SetPos(RECT{10, 400, 90, 430});  // below the window's bottom edge
  dlg->GetControl(2)->SetVisible(false);
  Pump();
  uitest::ExpectEveryControlTakesItsClicks(dlg->GetPaintManager(), "cut off by the edge");
  button->SetPos(RECT{10, 10, 90, 40});
  Pump();
  int asked = 0;
  EXPECT_TRUE(uitest::CoveredControls(dlg->GetPaintManager(), &asked).empty());
  EXPECT_EQ(asked, 1);
}
