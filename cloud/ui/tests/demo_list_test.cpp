// The list part of the demo window, driven through window messages: selecting
// transfer rows by mouse and keyboard, the hover button, the band, renaming in the
// in-place edit window and choosing in the drop-down.
#include <gtest/gtest.h>

#include <memory>

#include "demo_window.h"
#include "ui_test_support.h"
#include "win/window.h"

namespace {

class DemoListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiTestApp();
    window = std::make_unique<DemoWindow>();
    ASSERT_NE(window->CreateDemo(false), nullptr);
    hwnd = window->GetHWND();
    window->ShowWindow(true, true);
    UpdateWindow(hwnd);
    Pump();
    list = window->Find<CUIList>(L"transfers");
    ASSERT_NE(list, nullptr);
    window->ClearNotifications();
  }
  void TearDown() override {
    win::PressKey(VK_LBUTTON, false);
    window.reset();
    Pump();
  }
  void Send(UINT msg, WPARAM w, LPARAM l) { SendMessageW(hwnd, msg, w, l); }
  void Move(int x, int y) { Send(WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); }
  void Down(int x, int y) {
    win::PressKey(VK_LBUTTON, true);
    Send(WM_LBUTTONDOWN, 1, MAKELPARAM(x, y));
  }
  void Up(int x, int y) {
    win::PressKey(VK_LBUTTON, false);
    Send(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  void Click(int x, int y) {
    Move(x, y);
    Down(x, y);
    Up(x, y);
  }
  static int RowY(int row) { return 485 + 22 * row + 11; }
  int Count(int type, CUIControl* sender) const {
    int n = 0;
    for (const auto& s : window->Notifications())
      if (s.type == type && (sender == nullptr || s.sender == sender->GetName().GetData())) ++n;
    return n;
  }

  std::unique_ptr<DemoWindow> window;
  HWND hwnd = nullptr;
  CUIList* list = nullptr;
};

}  // namespace

TEST_F(DemoListTest, TransferRowsAreSelectedByMouseAndKeyboard) {
  ASSERT_EQ(list->GetCount(), 8);
  ASSERT_EQ(list->GetColumnCount(), 4);
  Click(100, RowY(2));
  EXPECT_EQ(list->GetCurSel(), 2);
  EXPECT_EQ(Count(NotifyItemSelect, list->GetItemAt(2)), 1);
  Send(WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(list->GetCurSel(), 3);
  Send(WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(list->GetCurSel(), 7);
  EXPECT_EQ(list->GetItemText(3, 2), L"123 KB");
}

TEST_F(DemoListTest, HoverButtonClickReportsRowAndColumn) {
  Move(514, RowY(1));
  auto* row = static_cast<CUIListTextElement*>(list->GetItemAt(1));
  UpdateWindow(hwnd);
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  Pump();
  const RECT key = row->GetColumnKeyRect(3);
  ASSERT_EQ(key.right - key.left, 56);
  window->ClearNotifications();
  Click((key.left + key.right) / 2, (key.top + key.bottom) / 2);
  bool reported = false;
  for (const auto& n : window->Notifications())
    if (n.type == NotifyClick && n.sender == L"transfers") reported = reported || n.wParam == 1;
  EXPECT_TRUE(reported);
}

TEST_F(DemoListTest, BandIsDrawnOverTheEmptyRows) {
  Down(300, 670);
  Move(400, 640);
  EXPECT_EQ(list->GetBandState(), 2);
  const RECT band = list->GetBandRect();
  EXPECT_EQ(band.top, 640);
  EXPECT_EQ(band.bottom, 670);
  Up(400, 640);
  EXPECT_EQ(list->GetBandState(), 0);
}

TEST_F(DemoListTest, RenameInThePlaceEditAndCloseWithEnter) {
  auto* field = window->Find<DemoNameField>(L"rename");
  ASSERT_NE(field, nullptr);
  Click(100, 433);
  ASSERT_TRUE(field->IsEditing());
  HWND edit = field->GetEditWindow();
  SendMessageW(edit, EM_SETSEL, 0, -1);
  for (wchar_t ch : std::wstring(L"照片/2026")) SendMessageW(edit, WM_CHAR, ch, 0);
  EXPECT_EQ(field->GetText(), L"照片2026");  // the slash is refused
  SendMessageW(edit, WM_CHAR, 13, 0);
  for (int i = 0; i < 5 && field->IsEditing(); ++i) Pump();
  EXPECT_FALSE(field->IsEditing());
  bool closed = false;
  for (const auto& n : window->Notifications())
    if (n.type == NotifyEditClosed && n.sender == L"rename") closed = n.wParam == 1;
  EXPECT_TRUE(closed);
}

TEST_F(DemoListTest, DropDownChoosesTheView) {
  auto* view = window->Find<DemoChoice>(L"view");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetText(), L"Details");
  Click(400, 433);
  ASSERT_TRUE(view->IsOpen());
  HWND popup = view->GetDropDownWindow();
  SendMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
  SendMessageW(popup, WM_KEYDOWN, VK_RETURN, 0);
  for (int i = 0; i < 5 && view->IsOpen(); ++i) Pump();
  EXPECT_FALSE(view->IsOpen());
  EXPECT_EQ(view->GetText(), L"Icons");
  Click(400, 433);
  ASSERT_TRUE(view->IsOpen());
  SendMessageW(view->GetDropDownWindow(), WM_KEYDOWN, 'T', 0);
  for (int i = 0; i < 5 && view->IsOpen(); ++i) Pump();
  EXPECT_EQ(view->GetText(), L"Tiles");
}

TEST_F(DemoListTest, ClosingTheWindowWithTheEditAndDropDownOpen) {
  auto* view = window->Find<DemoChoice>(L"view");
  auto* field = window->Find<DemoNameField>(L"rename");
  Click(100, 433);
  ASSERT_TRUE(field->IsEditing());
  Click(400, 433);
  ASSERT_TRUE(view->IsOpen());
  HWND popup = view->GetDropDownWindow();
  window.reset();
  Pump();
  EXPECT_FALSE(IsWindow(popup));
  EXPECT_FALSE(IsWindow(hwnd));
}
