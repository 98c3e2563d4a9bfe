// Picks in a skinned pop-up menu (CUIMenuButton) as a person makes them with the mouse: the
// pointer goes over the entry's group, which opens the sub-menu holding it, then the left button
// is pressed and released over the entry in the window that shows it. An entry that is missing,
// grey, covered, or in a sub-menu that does not open is not chosen, and the test fails.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <string>

#include "clickable_controls.h"
#include "press_through_window.h"
#include "ui/menu.h"
#include "ui_test_support.h"
#include "win/testing/wait.h"

namespace uitest {

// The centre of `item` in the menu window `wnd`, the window painted first when the item has
// not been placed yet; fails when something else lies there.
inline void MenuItemCentre(CUIMenuWnd& wnd, CUISubMenu* item, const std::string& menu, POINT* at) {
  auto placed = [&] { return item->GetPos().right > item->GetPos().left && item->GetPos().bottom > item->GetPos().top; };
  if (!placed()) PaintNow(wnd.Manager());
  ASSERT_TRUE(placed()) << menu << ": the entry " << item->GetId() << " was never placed in its menu window";
  *at = CentreOf(item->GetPos());
  ASSERT_TRUE(IsWithin(wnd.Manager().FindControlAt(*at), item))
      << menu << ": the entry " << item->GetId() << " is covered by " << DescribeControl(wnd.Manager().FindControlAt(*at));
}

// Chooses entry `id` of the open menu of `menu` with the mouse; once the menu has closed, its
// choice has gone to the window that opened it.
inline void ChooseMenuEntry(CUIMenuButton& menu, int id, const std::string& what) {
  ASSERT_NE(menu.GetMenuWindow(), nullptr) << what << ": no menu is open";
  CUISubMenu* entry = nullptr;
  for (CUISubMenu* item : menu.LevelItems(INT_MIN))
    if (item->GetId() == id) entry = item;
  ASSERT_NE(entry, nullptr) << what << ": the menu has no entry " << id;
  ASSERT_TRUE(entry->IsEnabled()) << what << ": the entry " << id << " is grey";
  const HWND main = menu.GetMenuWindow()->GetHWND();
  POINT at{};
  if (entry->GetParentId() != -1) {
    CUISubMenu* group = nullptr;
    for (CUISubMenu* item : menu.LevelItems(-1))
      if (item->GetId() == entry->GetParentId()) group = item;
    ASSERT_NE(group, nullptr) << what << ": the entry " << id << " lies in no group of the menu";
    ASSERT_NO_FATAL_FAILURE(MenuItemCentre(*menu.GetMenuWindow(), group, what, &at));
    ASSERT_TRUE(MoveThroughTheWindow(main, at.x, at.y)) << what << ": the menu window has no widget";
    ASSERT_TRUE(win::testing::PumpUntil(
        [&] { return menu.GetSubMenuWindow() != nullptr && menu.GetOpenSubMenuId() == group->GetId(); },
        std::chrono::seconds(60), Pump))
        << what << ": the pointer over group " << group->GetId() << " did not open its sub-menu";
  }
  CUIMenuWnd* shows = entry->GetParentId() != -1 ? menu.GetSubMenuWindow() : menu.GetMenuWindow();
  ASSERT_NO_FATAL_FAILURE(MenuItemCentre(*shows, entry, what, &at));
  const HWND hwnd = shows->GetHWND();
  ASSERT_TRUE(IsWindowVisible(hwnd)) << what << ": the window of entry " << id << " is not shown";
  ASSERT_TRUE(MoveThroughTheWindow(hwnd, at.x, at.y)) << what << ": the menu window has no widget";
  ASSERT_TRUE(ClickThroughTheWindow(hwnd, at.x, at.y)) << what << ": the menu window has no widget";
  ASSERT_TRUE(win::testing::PumpUntil([&] { return !IsWindow(main) && menu.GetMenuWindow() == nullptr; },
                                      std::chrono::seconds(60), Pump))
      << what << ": the menu stayed open after a click on entry " << id;
}

}  // namespace uitest
