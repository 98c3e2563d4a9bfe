// Presses on the extras windows' controls as a person gives them: the left button goes down
// and up through the window at the control's place, so a control that something covers, that
// is disabled or hidden at that moment, or that never gets the press, does nothing.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "clickable_controls.h"
#include "extras/duplicate_list_item.h"
#include "ui/label.h"
#include "ui/paint_manager.h"
#include "ui_test_support.h"
#include "win/testing/wait.h"
#include "win/window.h"

namespace extrastest {

inline POINT CentreOf(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The window painted now, so that what is placed on the first paint (link places, check
// boxes) is known.
inline void PaintNow(CUIPaintManager& pm) {
  RedrawWindow(pm.GetPaintWindow(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  Pump();
}

// This thread's queued messages for `hwnd` handled; those of other windows stay in the queue.
inline void HandleQueuedFor(HWND hwnd) {
  MSG m;
  while (PeekMessageW(&m, hwnd, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// Gives `type` from `control` as a person does: a click at the centre of the part of it that
// shows (NotifyClick), a click on its first link (NotifyLink, a label) or the pointer moved
// onto it (NotifyMouseEnter). The window is first checked as the mouse sees it and the control
// must be one a person can reach; when it is not, the test fails and nothing is pressed. With
// `pump` false only the window's own messages are handled: what the press posts to other
// windows waits in the queue for the test to take.
inline void PressThroughTheWindow(CUIPaintManager& pm, CUIControl* control, const std::string& window,
                                  int type = NotifyClick, bool pump = true) {
  ASSERT_NE(control, nullptr) << window << ": there is no such control";
  ASSERT_TRUE(IsWindowVisible(pm.GetPaintWindow())) << window << " is not shown: nobody can click in it";
  if (!uitest::ExpectClickable(pm, control, window)) return;
  POINT at{0, 0};
  uitest::WhyNotClickable(pm, control, &at);  // the centre of the part of it that shows
  if (type == NotifyLink) {
    auto* label = dynamic_cast<CUILabel*>(control);
    ASSERT_NE(label, nullptr) << window << ": " << uitest::DescribeControl(control) << " is no label with links";
    if (label->GetLinkCount() == 0) PaintNow(pm);
    ASSERT_GT(label->GetLinkCount(), 0) << window << ": " << uitest::DescribeControl(control) << " shows no link";
    at = CentreOf(label->GetLinkRect(0));
    ASSERT_TRUE(uitest::IsWithin(pm.FindControlAt(at), control))
        << window << ": the link of " << uitest::DescribeControl(control) << " is covered by "
        << uitest::DescribeControl(pm.FindControlAt(at));
  }
  HWND hwnd = pm.GetPaintWindow();
  if (type == NotifyMouseEnter) {
    ASSERT_TRUE(MoveThroughTheWindow(hwnd, at.x, at.y)) << window << " has no widget";
    return;
  }
  ASSERT_TRUE(type == NotifyClick || type == NotifyLink) << "no press gives notification " << type;
  ASSERT_TRUE(ClickThroughTheWindow(hwnd, at.x, at.y, pump)) << window << " has no widget";
  if (!pump) HandleQueuedFor(hwnd);
}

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

}  // namespace extrastest
