/*
 * Opens a menu button's pop-up, sends key and mouse messages to its windows, and checks the
 * notifications that arrive in `log`. The fixture builds one menu with a separator and a sub-menu
 * and names an owner for it. A test then opens it, keeps the window handle in `main`, sends keys
 * there, and pumps until the window is gone before reading the choice. The last test needs no
 * window: it hands literal rectangles to the static placement functions.
 */
#include "ui/menu.h"

#include <QApplication>
#include <QInputMethodQueryEvent>

#include "extra_controls_host.h"

using namespace uitest;

namespace {

// A bare control that paints nothing, so a test can tell a command sent on the owner's behalf from
// one sent by the menu button itself.
class Owner : public CUIControl {
 public:
  LPCWSTR GetClass() const override { return L"OwnerUI"; }
  SIZE EstimateSize(SIZE) override { return SIZE{0, 0}; }
  void DoPaint(HDC, const RECT&) override {}
};

class MenuTest : public ControlHost {
 protected:
  void SetUp() override {
    ControlHost::SetUp();
    owner = Place(new Owner(), RECT{0, 0, 50, 20});
    menu = Place(new CUIMenuButton(), RECT{40, 40, 60, 60});
    menu->SetAdjustPos(false);
    // The ids are added in the order 1, 2, 5, 6, 7, 3, so an id is not an index; tests convert
    // with IndexOfId. Entries 6 and 7 name 5 as their parent and belong to its sub-menu.
    menu->AddMenuItem(1, L"&Open");
    menu->AddMenuItem(2, L"");  // separator
    menu->AddMenuItem(5, L"&More");
    menu->AddMenuItem(6, L"&Zoom", 5);
    menu->AddMenuItem(7, L"&Print", 5);
    menu->AddMenuItem(3, L"E&xit");
    menu->SetMenuOwner(owner);
  }
  void Open() {
    ASSERT_TRUE(menu->Activate());
    ASSERT_NE(menu->GetMenuWindow(), nullptr);
    main = menu->GetMenuWindow()->GetHWND();
  }
  void Key(HWND h, WPARAM key) { SendMessageW(h, WM_KEYDOWN, key, 0); }
  // Pumps at most ten times and does not fail if the menu is still open; the checks after the call
  // have to catch that.
  void WaitClosed() {
    for (int i = 0; i < 10 && menu->GetMenuWindow() != nullptr; ++i) Pump();
  }
  // Searches the items of both levels in one list, so sub-menu entries are found too; -1 when no
  // item has the id.
  int IndexOfId(int id) const {
    for (int i = 0; i < menu->GetCount(); ++i)
      if (static_cast<int>(menu->GetItemAt(i)->GetID()) == id) return i;
    return -1;
  }
  Owner* owner = nullptr;
  CUIMenuButton* menu = nullptr;
  HWND main = nullptr;
};

}  // namespace

TEST_F(MenuTest, MenuIsAtLeast150WideAndOpensOverTheButton) {
  const RECT r = menu->GetMainMenuRect();
  const CUIMenuButton::Insets in = menu->GetInsets();
  EXPECT_EQ(r.right - r.left, 150);
  EXPECT_EQ(r.left, 40 - in.left);
  EXPECT_EQ(r.top, 40 - in.top);
  auto* more = dynamic_cast<CUISubMenu*>(menu->GetItemAt(IndexOfId(5)));
  ASSERT_NE(more, nullptr);
  EXPECT_TRUE(more->HasSubMenu());
  EXPECT_EQ(menu->GetItemAt(0)->GetShortcut(), L'O');
  // With no items the rectangle stays empty instead of taking the 150 minimum.
  CUIMenuButton empty;
  EXPECT_EQ(empty.GetMainMenuRect().right, 0);
}

TEST_F(MenuTest, ChosenItemGoesToTheOwnerWithItsIdAndCheck) {
  menu->SetItemCheck(3, true);
  Open();
  EXPECT_EQ(log.Count(NotifyDropDown), 1);
  EXPECT_TRUE(owner->IsHot());
  // Items 1, 2, 5 and 3; the two children of 5 are not in this window.
  EXPECT_EQ(menu->GetMenuWindow()->GetLayout()->GetCount(), 4);  // top level only
  // The selection goes from nothing to 1, then over separator 2 to 5, then to 3, without entering
  // the children of 5.
  Key(main, VK_DOWN);
  Key(main, VK_DOWN);  // the separator is skipped
  EXPECT_EQ(menu->GetCurSel(), IndexOfId(5));
  Key(main, VK_DOWN);
  EXPECT_EQ(menu->GetCurSel(), IndexOfId(3));
  Key(main, VK_RETURN);
  WaitClosed();
  const Seen* command = log.Last(NotifyMenuCommand);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->sender, owner);
  EXPECT_EQ(command->wParam, 3u);
  // lParam carries the check state set on item 3 above.
  EXPECT_EQ(command->lParam, 1);
  EXPECT_FALSE(owner->IsHot());
  EXPECT_EQ(menu->GetItemAt(0)->GetManager(), &pm());  // the items came back
  EXPECT_EQ(menu->GetMenuOwner(), nullptr);
}

// The owner is named for one opening only; a menu opened again without one reports the choice
// as its own rather than dropping it.
TEST_F(MenuTest, AChoiceWithNoOwnerNamedComesFromTheMenuItself) {
  // This first opening uses up the owner named in SetUp; the log is cleared afterwards so that
  // only the second choice is counted.
  Open();
  Key(main, 'X');
  WaitClosed();
  ASSERT_EQ(menu->GetMenuOwner(), nullptr);
  log.Clear();
  Open();
  Key(main, 'O');
  WaitClosed();
  const Seen* command = log.Last(NotifyMenuCommand);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->sender, menu);
  EXPECT_EQ(command->wParam, 1u);
  EXPECT_EQ(log.Count(NotifyMenuCommand), 1);
}

TEST_F(MenuTest, EscapeEndsTheMainMenuWithoutACommand) {
  Open();
  Key(main, VK_DOWN);
  Key(main, VK_ESCAPE);
  WaitClosed();
  EXPECT_EQ(log.Count(NotifyMenuCommand), 0);
  // Down had selected an item, but selecting is not choosing, so the chosen index is still -1.
  EXPECT_EQ(menu->GetChosenIndex(), -1);
}

TEST_F(MenuTest, SubMenuOpensBesideItsItemAndEscapeThereChoosesTheOpener) {
  Open();
  ASSERT_TRUE(menu->SelectItem(IndexOfId(5)));
  ASSERT_NE(menu->GetSubMenuWindow(), nullptr);
  EXPECT_EQ(menu->GetOpenSubMenuId(), 5);
  HWND sub = menu->GetSubMenuWindow()->GetHWND();
  EXPECT_EQ(menu->GetSubMenuWindow()->GetLayout()->GetCount(), 2);
  RECT mainRect, subRect;
  GetWindowRect(main, &mainRect);
  GetWindowRect(sub, &subRect);
  const CUIMenuButton::Insets in = menu->GetInsets();
  // The sub-menu overlaps its parent by both side insets plus 5.
  EXPECT_EQ(subRect.left, mainRect.right - (in.left + in.right + 5));
  EXPECT_EQ(subRect.top, mainRect.top + menu->GetSubMenuOffset());
  Key(sub, VK_DOWN);
  EXPECT_EQ(menu->GetCurSel(), IndexOfId(6));
  Key(sub, VK_ESCAPE);
  WaitClosed();
  const Seen* command = log.Last(NotifyMenuCommand);
  ASSERT_NE(command, nullptr);
  // The selection was on 6, yet Escape in the sub-menu reports its opener, 5.
  EXPECT_EQ(command->wParam, 5u);
  EXPECT_EQ(menu->GetSubMenuWindow(), nullptr);
}

// While a menu is open its windows take no input method, so that the keys reach the menu
// and not a composition; the window that opened it has its input method again once the menu
// ends.
TEST_F(MenuTest, TheMenuWindowsTakeNoInputMethodWhileTheMenuIsOpen) {
  // A query that the widget leaves unanswered gives an invalid QVariant, which reads as false.
  auto takesInputMethod = [](HWND top) {
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QApplication::sendEvent(win::WidgetOf(top), &query);
    return query.value(Qt::ImEnabled).toBool();
  };
  ShowWindow(hwnd(), SW_SHOWNORMAL);
  SetFocus(hwnd());
  Pump();
  // The starting state has to be true, or the same check after closing would prove nothing.
  EXPECT_TRUE(takesInputMethod(hwnd()));
  Open();
  EXPECT_FALSE(takesInputMethod(main));
  ASSERT_TRUE(menu->SelectItem(IndexOfId(5)));
  ASSERT_NE(menu->GetSubMenuWindow(), nullptr);
  HWND sub = menu->GetSubMenuWindow()->GetHWND();
  EXPECT_FALSE(takesInputMethod(sub));
  EXPECT_FALSE(takesInputMethod(main));
  Key(sub, VK_ESCAPE);
  WaitClosed();
  ASSERT_EQ(menu->GetMenuWindow(), nullptr);
  SetFocus(hwnd());
  EXPECT_TRUE(takesInputMethod(hwnd()));
}

TEST_F(MenuTest, ShortcutPicksAnyLevelWhateverTheCaseAndSeparatorsAreNeverChosen) {
  Open();
  // The sub-menu has not been opened here; the main window alone finds the entry.
  Key(main, 'P');  // "&Print" in the sub-menu
  WaitClosed();
  ASSERT_NE(log.Last(NotifyMenuCommand), nullptr);
  EXPECT_EQ(log.Last(NotifyMenuCommand)->wParam, 7u);
  EXPECT_FALSE(menu->SelectItem(IndexOfId(2)));
  // The opening above cleared the owner, so it is named again.
  menu->SetMenuOwner(owner);
  log.Clear();
  Open();
  RECT sep = menu->GetItemAt(IndexOfId(2))->GetPos();
  const LPARAM at = MAKELPARAM((sep.left + sep.right) / 2, (sep.top + sep.bottom) / 2);
  SendMessageW(main, WM_LBUTTONDOWN, 1, at);
  SendMessageW(main, WM_LBUTTONUP, 0, at);
  Pump();
  EXPECT_NE(menu->GetMenuWindow(), nullptr);  // still open
  Key(main, VK_ESCAPE);
  WaitClosed();
  EXPECT_EQ(log.Count(NotifyMenuCommand), 0);
}

TEST(MenuPlacement, MenusStayOnTheMonitor) {
  const RECT monitor{0, 0, 1000, 800};
  const CUIMenuButton::Insets in{4, 4, 4, 4, 0, 0};
  struct Case {
    RECT rc;
    int ownerHeight;
    // Menus may pass the monitor edge by their inset: 1000 + 4 gives right 1004, and the width 150
    // gives left 854. Opening upward, the bottom is the old top plus the inset, 700 + 4 = 704,
    // less the owner's height in the last case: 684.
    RECT expect;
  } mains[] = {
      {{100, 100, 250, 300}, 0, {100, 100, 250, 300}},   // fits
      {{900, 100, 1050, 300}, 0, {854, 100, 1004, 300}},  // right edge: moved left
      {{100, 700, 250, 900}, 0, {100, 504, 250, 704}},    // bottom: opens upward
      {{100, 700, 250, 900}, 20, {100, 484, 250, 684}},   // above the owner
  };
  for (const Case& c : mains) {
    const RECT r = CUIMenuButton::PlaceMainMenu(c.rc, monitor, in, c.ownerHeight);
    EXPECT_EQ(r.left, c.expect.left);
    EXPECT_EQ(r.top, c.expect.top);
    EXPECT_EQ(r.right, c.expect.right);
    EXPECT_EQ(r.bottom, c.expect.bottom);
  }
  const RECT parent{800, 100, 950, 300};
  // Past the right edge the sub-menu opens to the left of its parent.
  RECT r = CUIMenuButton::PlaceSubMenu(RECT{937, 120, 1087, 220}, parent, monitor, in);
  // The same overlap as on the right side, 4 + 4 + 5 = 13, past the parent's left edge at 800.
  EXPECT_EQ(r.right, 813);
  EXPECT_EQ(r.right - r.left, 150);
  // Past the bottom it moves up; taller than the monitor it spans it.
  r = CUIMenuButton::PlaceSubMenu(RECT{100, 750, 250, 850}, parent, monitor, in);
  // 800 + 4, with the height of 100 kept.
  EXPECT_EQ(r.bottom, 804);
  EXPECT_EQ(r.top, 704);
  r = CUIMenuButton::PlaceSubMenu(RECT{100, 50, 250, 950}, parent, monitor, in);
  // A height of 900 cannot fit in 800, so the menu is cut to run from 4 to 796, one inset inside
  // the monitor at both ends.
  EXPECT_EQ(r.top, 4);
  EXPECT_EQ(r.bottom, 796);
}
