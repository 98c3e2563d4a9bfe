// The suggestions pop-up: its height, arrow keys that wrap, and what a click reports.
#include <gtest/gtest.h>

#include <vector>

#include "list_test_support.h"
#include "lists/dropdown_list.h"

namespace {

using lists_test::EnsureApp;
using lists_test::MakeParent;
using lists_test::Pump;

int g_clicks = 0;
std::vector<DropDownNotify> g_deletes;

LRESULT NotifyProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_DROPDOWN_ITEMCLICK) ++g_clicks;
  if (m == WM_NOTIFY) g_deletes.push_back(*reinterpret_cast<DropDownNotify*>(l));
  return DefWindowProcW(h, m, w, l);
}

class DropDownTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    g_clicks = 0;
    g_deletes.clear();
    notify = MakeParent(L"DropDownNotify", NotifyProc, 100, 100);
    ASSERT_TRUE(list.Create());
    list.SetNotifyWindow(notify);
    list.SetWidth(300);
    for (int i = 0; i < 12; ++i) {
      auto* row = new CDropDownListItem;
      row->SetText(L"user" + std::to_wstring(i) + L"@mail.example");
      if (i % 2 == 0) {
        row->SetStyle(CDropDownListItem::kStyleWithSecondText);
        row->SetSecondText(L"常用联系人");
      }
      list.AddItem(row, false);
    }
    list.RecalcLayout();
    list.ShowAt(10, 10);
    Pump();
  }
  void TearDown() override {
    list.DestroyWindow();
    DestroyWindow(notify);
  }
  // Client point of row i's middle.
  POINT RowPoint(int i, int x = 40) { return POINT{x, 1 + 24 * i + 12}; }
  void Send(UINT m, POINT p) { SendMessageW(list.GetSafeHwnd(), m, m == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(p.x, p.y)); }

  HWND notify = nullptr;
  CDropDownList list;
};

TEST_F(DropDownTest, TwelveRowsShowTenAndTheFirstIsSelected) {
  EXPECT_EQ(list.GetHeight(), 1 + 10 * 24 + 1);
  EXPECT_EQ(list.GetSelectedId(), 100);
  EXPECT_EQ(list.FindItem(111)->GetRowRect().top, 1 + 11 * 24);  // below the window
}

TEST_F(DropDownTest, ArrowKeysWrapAtBothEnds) {
  struct Case {
    int key;
    int expected;
  } cases[] = {{VK_UP, 111}, {VK_DOWN, 100}, {VK_DOWN, 101}, {VK_UP, 100}, {VK_HOME, 100}};
  for (const Case& c : cases) {
    SendMessageW(list.GetSafeHwnd(), WM_KEYDOWN, c.key, 0);
    EXPECT_EQ(list.GetSelectedId(), c.expected) << c.key;
  }
  EXPECT_EQ(SendMessageW(list.GetSafeHwnd(), WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS);
}

TEST_F(DropDownTest, AClickReportsThePickButAPressDraggedAwayDoesNot) {
  Send(WM_LBUTTONDOWN, RowPoint(3));
  Send(WM_LBUTTONUP, RowPoint(5));
  EXPECT_EQ(list.GetSelectedId(), 103);
  EXPECT_EQ(g_clicks, 0);
  Send(WM_LBUTTONDOWN, RowPoint(4));
  Send(WM_LBUTTONUP, RowPoint(4));
  EXPECT_EQ(list.GetSelectedId(), 104);
  EXPECT_EQ(g_clicks, 1);
}

TEST_F(DropDownTest, TheDeleteButtonReportsTheRowInsteadOfAPick) {
  Send(WM_MOUSEMOVE, RowPoint(2));  // the button shows while the mouse is over the row
  CDropDownListItem* row = list.FindItem(102);
  ASSERT_TRUE(row->IsButtonShown());
  const RECT b = row->GetButtonRect();
  const POINT onButton{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
  Send(WM_LBUTTONDOWN, onButton);
  Send(WM_LBUTTONUP, onButton);
  Pump();  // the button's command is posted to the list
  EXPECT_EQ(g_clicks, 0);
  ASSERT_EQ(g_deletes.size(), 1u);
  EXPECT_EQ(g_deletes[0].hdr.code, kDropDownDeleteCode);
  EXPECT_EQ(g_deletes[0].hdr.hwndFrom, list.GetSafeHwnd());
  EXPECT_EQ(g_deletes[0].rowId, 102);
  EXPECT_EQ(g_deletes[0].commandId, kDropDownDeleteId);
  Send(WM_MOUSEMOVE, RowPoint(3));  // a one-line row has no button
  EXPECT_FALSE(list.FindItem(103)->IsButtonShown());
  EXPECT_FALSE(row->IsButtonShown());
}

}  // namespace
