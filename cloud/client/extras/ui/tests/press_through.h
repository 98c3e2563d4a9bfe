// Presses on the extras windows' controls as a person gives them (through the window, see
// press_through_window.h), on the check boxes of the duplicate list's rows, and picks from the
// duplicate check window's button menus.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "clickable_controls.h"
#include "extras/check_duplicate_dlg.h"
#include "extras/duplicate_list_item.h"
#include "menu_through_window.h"
#include "press_through_window.h"
#include "ui/list_header.h"
#include "ui/menu.h"
#include "ui/paint_manager.h"
#include "ui_test_support.h"
#include "win/testing/wait.h"
#include "win/window.h"

namespace extrastest {

using uitest::CentreOf;
using uitest::HandleQueuedFor;
using uitest::PaintNow;
using uitest::PressThroughTheWindow;

// A click on the check box of an unchecked row of the duplicate list through its window, the
// row first painted (its box is placed on the paint); afterwards the row must be checked.
inline void ClickCheckBox(CUIPaintManager& pm, extras::CUIDuplicateListItem* row, const std::string& window) {
  ASSERT_NE(row, nullptr) << window << ": there is no such row";
  ASSERT_FALSE(row->GetCheck()) << window << ": the row is checked already";
  auto placed = [&] { return row->CheckRect().right > row->CheckRect().left; };
  if (!placed()) PaintNow(pm);
  ASSERT_TRUE(win::testing::PumpUntil(placed, std::chrono::seconds(60), Pump))
      << window << ": the row's check box was never painted (is the row out of view?)";
  const POINT at = CentreOf(row->CheckRect());
  ASSERT_TRUE(uitest::IsWithin(pm.FindControlAt(at), row))
      << window << ": the row's check box is covered by " << uitest::DescribeControl(pm.FindControlAt(at));
  ASSERT_TRUE(ClickThroughTheWindow(pm.GetPaintWindow(), at.x, at.y)) << window << " has no widget";
  ASSERT_TRUE(row->GetCheck()) << window << ": a click on the row's check box did not check it";
}

// A pick from the menu of the duplicate check window's button `button` ("BtnSearch" or
// "BtnCheckAll"): once the window offers the button (it waits grey while the engine is busy),
// a click on it drops its menu down and `entry` is chosen there with the mouse.
inline void ChooseFromButtonMenu(extras::CCheckDuplicateFileDlg& dlg, LPCWSTR button, int entry) {
  const std::string window = "duplicate check window";
  CUIControl* control = dlg.FindControl(button);
  ASSERT_NE(control, nullptr) << window << ": there is no " << win::WideToUtf8(button);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return control->IsVisible() && control->IsEnabled(); },
                                      std::chrono::seconds(60), Pump))
      << window << ": " << win::WideToUtf8(button) << " is never offered";
  auto* menu = dynamic_cast<CUIMenuButton*>(dlg.FindControl(L"MenuToolbar"));
  ASSERT_NE(menu, nullptr) << window << " has no menu";
  ASSERT_NO_FATAL_FAILURE(PressThroughTheWindow(dlg.GetPaintManager(), control, window));
  ASSERT_TRUE(win::testing::PumpUntil([&] { return menu->GetMenuWindow() != nullptr; }, std::chrono::seconds(60), Pump))
      << window << ": a click on " << win::WideToUtf8(button) << " dropped no menu down";
  ASSERT_NO_FATAL_FAILURE(uitest::ChooseMenuEntry(*menu, entry, window + "'s menu of " + win::WideToUtf8(button)));
  Pump();
}

// The divider at the right edge of column `column` of the duplicate list's header dragged
// `dx` pixels sideways with the mouse (the window first painted, so the header is placed).
inline void DragColumnDivider(extras::CCheckDuplicateFileDlg& dlg, int column, int dx) {
  const std::string window = "duplicate check window";
  CUIPaintManager& pm = dlg.GetPaintManager();
  CUIListHeader* header = dlg.List()->GetHeader();
  ASSERT_NE(header, nullptr) << window << ": the list has no header";
  auto* item = static_cast<CUIListHeaderItem*>(header->GetItemAt(column)->GetInterface(L"ListHeaderItem"));
  ASSERT_NE(item, nullptr) << window << ": the header has no column " << column;
  PaintNow(pm);
  const POINT from = CentreOf(item->GetGripRect());
  ASSERT_TRUE(uitest::IsWithin(pm.FindControlAt(from), item))
      << window << ": the divider of column " << column << " is covered by " << uitest::DescribeControl(pm.FindControlAt(from));
  POINT screen = from;
  ClientToScreen(pm.GetPaintWindow(), &screen);
  ASSERT_EQ(SendMessageW(pm.GetPaintWindow(), WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)), HTCLIENT)
      << window << ": the divider of column " << column << " lies where a press does not reach it";
  ASSERT_TRUE(DragThroughTheWindow(pm.GetPaintWindow(), from, POINT{from.x + dx, from.y})) << window << " has no widget";
  ASSERT_FALSE(item->IsResizing()) << window << ": the release did not end the drag of column " << column;
}

}  // namespace extrastest
