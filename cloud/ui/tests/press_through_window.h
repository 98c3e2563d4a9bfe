// Presses on a skinned window's controls as a person gives them: the left button goes down and
// up through the window at the control's place, so a control that something covers, that is
// disabled or hidden at that moment, that lies in a window nobody can see, or that never gets
// the press, does nothing.
#pragma once
#include <gtest/gtest.h>

#include <QWidget>

#include <string>

#include "clickable_controls.h"
#include "ui/label.h"
#include "ui/paint_manager.h"
#include "ui_test_support.h"
#include "win/window.h"

namespace uitest {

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

// The window the mouse gives its input through (the top-level one) and the point there that
// lies over client point `at` of `hwnd` (a child window lies somewhere inside it).
inline HWND MouseWindowOf(HWND hwnd, POINT* at) {
  HWND top = GetAncestor(hwnd, GA_ROOT);
  if (top == nullptr || top == hwnd) return hwnd;
  QWidget* widget = win::WidgetOf(top);
  if (widget == nullptr) return top;
  ClientToScreen(hwnd, at);
  const QPoint origin = widget->geometry().topLeft();
  at->x -= origin.x();
  at->y -= origin.y();
  return top;
}

// Gives `type` from `control` as a person does: a click at the centre of the part of it that
// shows (NotifyClick), a click on its first link (NotifyLink, a label) or the pointer moved
// onto it (NotifyMouseEnter). The window must be shown, it is first checked as the mouse sees
// it and the control must be one a person can reach, in the window's client part (not in a
// caption band that drags the window); when it is not, the test fails and nothing is pressed.
// With `pump` false only the window's own messages are handled: what the press posts to other
// windows waits in the queue for the test to take; with `handleOwn` false too, the press itself
// waits there for the loop that runs next (a modal run about to start).
inline void PressThroughTheWindow(CUIPaintManager& pm, CUIControl* control, const std::string& window,
                                  int type = NotifyClick, bool pump = true, bool handleOwn = true) {
  ASSERT_NE(control, nullptr) << window << ": there is no such control";
  HWND hwnd = pm.GetPaintWindow();
  ASSERT_TRUE(IsWindowVisible(hwnd)) << window << " is not shown: nobody can click in it";
  if (!ExpectClickable(pm, control, window)) return;
  POINT at{0, 0};
  WhyNotClickable(pm, control, &at);  // the centre of the part of it that shows
  if (type == NotifyLink) {
    auto* label = dynamic_cast<CUILabel*>(control);
    ASSERT_NE(label, nullptr) << window << ": " << DescribeControl(control) << " is no label with links";
    if (label->GetLinkCount() == 0) PaintNow(pm);
    ASSERT_GT(label->GetLinkCount(), 0) << window << ": " << DescribeControl(control) << " shows no link";
    at = CentreOf(label->GetLinkRect(0));
    ASSERT_TRUE(IsWithin(pm.FindControlAt(at), control))
        << window << ": the link of " << DescribeControl(control) << " is covered by "
        << DescribeControl(pm.FindControlAt(at));
  }
  // The window says which part of it lies there: a press that lands on its caption band or
  // frame drags or sizes the window and never reaches the control.
  POINT screen = at;
  ClientToScreen(hwnd, &screen);
  const LRESULT part = SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
  ASSERT_EQ(part, HTCLIENT) << window << ": the window answers hit code " << part << " at (" << at.x << "," << at.y
                            << "), over " << DescribeControl(control) << ": a press there does not reach it";
  HWND mouse = MouseWindowOf(hwnd, &at);
  if (type == NotifyMouseEnter) {
    ASSERT_TRUE(MoveThroughTheWindow(mouse, at.x, at.y)) << window << " has no widget";
    return;
  }
  ASSERT_TRUE(type == NotifyClick || type == NotifyLink) << "no press gives notification " << type;
  ASSERT_TRUE(ClickThroughTheWindow(mouse, at.x, at.y, pump)) << window << " has no widget";
  if (!pump && handleOwn) HandleQueuedFor(hwnd);
}

}  // namespace uitest
