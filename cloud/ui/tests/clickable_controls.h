// Whether every control of a window that takes the mouse can be reached by it: for each
// visible, enabled control the hit test of the window's paint manager is asked at the centre
// and at four more points of the part of the control its parents let show; the answer must be
// the control or one of its descendants. A control another one lies over (a group made later
// over the same place, a picture drawn on top) is reported with the point and what answered.
// Any window's test calls `ExpectEveryControlTakesItsClicks` after laying the window out in
// the state it checks, or `ExpectEveryShownWindowTakesItsClicks` for every skinned window this
// thread shows at that moment (dialogs made in code, windows from skin XML, and the skinned
// child windows inside them).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <sstream>
#include <string>
#include <vector>

#include "ui/control.h"
#include "ui/paint_manager.h"
#include "ui/skin_dialog.h"
#include "ui/ui_event.h"
#include "ui/window_wnd.h"
#include "ui/xml_dialog.h"
#include "win/sync.h"
#include "win/text.h"
#include "win/user.h"

namespace uitest {

struct CoveredControl {
  CUIControl* control;  // the control the mouse cannot reach there
  POINT at;             // client point asked
  CUIControl* answer;   // what the hit test gave instead (null: nothing of this window)
};

// Controls that only lay out or decorate: the hit test may answer them, but nobody clicks them.
inline bool IsPassiveControl(CUIControl* c) {
  static const wchar_t* const kPassive[] = {
      L"DialogLayoutUI",  L"GroupUI",        L"CanvasUI",        L"ContainerUI",    L"HorizontalLayoutUI",
      L"VertialLayoutUI", L"TileLayoutUI",   L"MenuCanvasUI",    L"ImageUI",        L"ProgressBarUI",
      L"ProgressBarExUI", L"AnimationUI",    L"AnimationBarUI",  L"ShadowUI",       L"LinelUI",
      L"SpeedClockUI",    L"VScrollBarUI"};
  const wchar_t* cls = c->GetClass();
  if (cls == nullptr) return true;
  for (const wchar_t* p : kPassive)
    if (wcscmp(cls, p) == 0) return true;
  // Other containers hold controls that lie over them on purpose (a page sheet's pages, the
  // content of a page); only those whose own body takes clicks are asked about.
  if (c->GetInterface(L"Container") != nullptr) {
    static const wchar_t* const kOwnBody[] = {L"List", L"Tree", L"Search", L"Path", L"Calender", L"DropDown", L"Combo"};
    bool ownBody = false;
    for (const wchar_t* word : kOwnBody) ownBody = ownBody || wcsstr(cls, word) != nullptr;
    if (!ownBody) return true;
  }
  // A plain label lets the mouse through (the hit test's own rule); a link or a tip does not.
  if (wcsstr(cls, L"Label") != nullptr) return c->GetText().Find(L"<a") < 0 && c->GetToolTip().IsEmpty();
  return false;
}

// The control, one of its descendants, or a control of the same name: a dialog tells its
// controls apart by name (its id), so a second control of one name lying over the first does
// what the first does.
inline bool IsWithin(CUIControl* c, CUIControl* ancestor) {
  if (c != nullptr && !ancestor->GetName().IsEmpty() && c->GetName() == ancestor->GetName()) return true;
  for (; c != nullptr; c = c->GetParent())
    if (c == ancestor) return true;
  return false;
}

// A scroll bar of one of the control's parents lies over the parent's content on purpose.
inline bool IsParentsScrollBar(CUIControl* answer, CUIControl* control) {
  if (answer == nullptr || wcsstr(answer->GetClass(), L"ScrollBar") == nullptr) return false;
  for (CUIControl* p = control->GetParent(); p != nullptr; p = p->GetParent())
    if (answer->GetParent() == p) return true;
  return false;
}

inline std::string DescribeControl(CUIControl* c) {
  if (c == nullptr) return "nothing";
  std::ostringstream out;
  out << win::WideToUtf8(c->GetClass()) << " '" << win::WideToUtf8(c->GetName().GetData()) << "'";
  const std::wstring text = c->GetText().GetData();
  if (!text.empty()) out << " \"" << win::WideToUtf8(text) << "\"";
  const RECT r = c->GetPos();
  out << " at (" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
  return out.str();
}

inline CUIControl* CollectForCoverCheck(CUIControl* control, LPVOID data) {
  static_cast<std::vector<CUIControl*>*>(data)->push_back(control);
  return nullptr;
}

// The controls of the window the mouse cannot reach, each once with the first point that failed.
// Those of which no part shows (cut off by a parent or the window's edge) are left out: `asked`
// counts the controls asked about, and `sizeless` gets those left out for having no size of
// their own (not laid out yet).
inline std::vector<CoveredControl> CoveredControls(CUIPaintManager& pm, int* asked = nullptr,
                                                   std::vector<CUIControl*>* sizeless = nullptr) {
  if (asked != nullptr) *asked = 0;
  std::vector<CoveredControl> covered;
  CUIControl* root = pm.GetRoot();
  if (root == nullptr) return covered;
  std::vector<CUIControl*> all;
  root->FindControl(CollectForCoverCheck, &all, UIFIND_VISIBLE | UIFIND_ENABLED);
  const SIZE client = pm.GetClientSize();
  for (CUIControl* c : all) {
    if (c->GetManager() != &pm || IsPassiveControl(c)) continue;
    // The part that shows: inside every parent and inside the window.
    RECT shown = c->GetPos();
    for (CUIControl* p = c->GetParent(); p != nullptr; p = p->GetParent()) {
      const RECT pr = p->GetPos();
      ::IntersectRect(&shown, &shown, &pr);
    }
    const RECT window{0, 0, client.cx, client.cy};
    ::IntersectRect(&shown, &shown, &window);
    if (shown.right - shown.left < 1 || shown.bottom - shown.top < 1) {
      const RECT own = c->GetPos();
      if (sizeless != nullptr && (own.right <= own.left || own.bottom <= own.top)) sizeless->push_back(c);
      continue;
    }
    if (asked != nullptr) ++*asked;
    const LONG w = shown.right - shown.left, h = shown.bottom - shown.top;
    const POINT points[] = {{shown.left + w / 2, shown.top + h / 2},
                            {shown.left + w / 4, shown.top + h / 4},
                            {shown.left + w * 3 / 4, shown.top + h / 4},
                            {shown.left + w / 4, shown.top + h * 3 / 4},
                            {shown.left + w * 3 / 4, shown.top + h * 3 / 4}};
    for (const POINT& pt : points) {
      CUIControl* answer = pm.FindControlAt(pt);
      if (IsWithin(answer, c) || IsParentsScrollBar(answer, c)) continue;
      covered.push_back(CoveredControl{c, pt, answer});
      break;
    }
  }
  return covered;
}

// One failure per control of `window` the mouse cannot reach, naming the control and what lies
// over it. A window that has controls taking the mouse, none of them shown and some without a
// size (not laid out yet), fails too: the check would have asked about nothing.
inline void ExpectEveryControlTakesItsClicks(CUIPaintManager& pm, const std::string& window) {
  ASSERT_NE(pm.GetRoot(), nullptr) << window << " has no controls";
  int asked = 0;
  std::vector<CUIControl*> sizeless;
  const std::vector<CoveredControl> covered = CoveredControls(pm, &asked, &sizeless);
  if (asked == 0 && !sizeless.empty()) {
    std::string names;
    for (CUIControl* c : sizeless) names += "\n  " + DescribeControl(c);
    ADD_FAILURE() << window << ": no control that takes the mouse has a size yet (lay the window out first):" << names;
  }
  for (const CoveredControl& c : covered)
    ADD_FAILURE() << window << ": " << DescribeControl(c.control) << " does not take the mouse at (" << c.at.x << ","
                  << c.at.y << "): " << DescribeControl(c.answer) << " answers there";
}

// Why a person could not click `control` of `pm`'s window at this moment, or "" when they could:
// it and every parent are shown and enabled, some part of it lies inside its parents and the
// window, and the hit test at the centre of that part answers it (nothing else lies over it).
// `at`, when given, gets that centre.
inline std::string WhyNotClickable(CUIPaintManager& pm, CUIControl* control, POINT* at = nullptr) {
  if (control == nullptr) return "there is no such control";
  if (control->GetManager() != &pm) return DescribeControl(control) + " is not a control of this window";
  for (CUIControl* c = control; c != nullptr; c = c->GetParent()) {
    if (!c->IsVisible()) return DescribeControl(control) + (c == control ? " is hidden" : " lies in hidden " + DescribeControl(c));
    if (!c->IsEnabled())
      return DescribeControl(control) + (c == control ? " is disabled" : " lies in disabled " + DescribeControl(c));
  }
  RECT shown = control->GetPos();
  for (CUIControl* p = control->GetParent(); p != nullptr; p = p->GetParent()) {
    const RECT pr = p->GetPos();
    ::IntersectRect(&shown, &shown, &pr);
  }
  const SIZE client = pm.GetClientSize();
  const RECT window{0, 0, client.cx, client.cy};
  ::IntersectRect(&shown, &shown, &window);
  if (shown.right <= shown.left || shown.bottom <= shown.top)
    return DescribeControl(control) + " shows no part of itself in the window";
  const POINT centre{shown.left + (shown.right - shown.left) / 2, shown.top + (shown.bottom - shown.top) / 2};
  if (at != nullptr) *at = centre;
  CUIControl* answer = pm.FindControlAt(centre);
  if (!IsWithin(answer, control))
    return DescribeControl(control) + " is covered at (" + std::to_string(centre.x) + "," + std::to_string(centre.y) +
           "): " + DescribeControl(answer) + " answers there";
  return "";
}

// What a click helper asks before it clicks `control`: the window is checked as the mouse sees
// it (every control it shows takes the mouse) and the control itself must be one a person can
// click. False, with a failure naming why, when it is not: the helper then clicks nothing.
inline bool ExpectClickable(CUIPaintManager& pm, CUIControl* control, const std::string& window) {
  ExpectEveryControlTakesItsClicks(pm, window);
  const std::string why = WhyNotClickable(pm, control);
  if (why.empty()) return true;
  ADD_FAILURE() << window << ": asked to click what a person cannot: " << why;
  return false;
}

// The other side, for a test that shows a click on a control a person cannot reach does
// nothing: the control must indeed be out of reach (hidden, disabled or covered).
inline bool ExpectNotClickable(CUIPaintManager& pm, CUIControl* control, const std::string& window) {
  if (control == nullptr) {
    ADD_FAILURE() << window << ": there is no such control";
    return false;
  }
  if (!WhyNotClickable(pm, control).empty()) return true;
  ADD_FAILURE() << window << ": " << DescribeControl(control) << " can be clicked, though the test expects it out of reach";
  return false;
}

// A test's way to show that a control out of reach does nothing even when its notification
// comes (a stray or forged one): fails unless the control is out of reach, then hands the
// window the notification `type` from it.
template <class Window>
inline void NotifyOutOfReach(Window& window, CUIPaintManager& pm, CUIControl* control, const std::string& name,
                             int type = NotifyClick) {
  if (!ExpectNotClickable(pm, control, name)) return;
  TNotifyUI msg;
  msg.Type = type;
  msg.pSender = control;
  window.Notify(msg);
}

// The paint manager of a skinned window of ours: a dialog made in code or a window from skin XML.
inline CUIPaintManager* SkinnedManagerOf(HWND hwnd) {
  auto* window = static_cast<CWindowWnd*>(GetPropW(hwnd, UI_WND_PROP));
  if (window == nullptr) window = static_cast<CWindowWnd*>(GetPropW(hwnd, UI_SUPERCLASS_WND_PROP));
  if (window == nullptr) return nullptr;
  if (auto* dialog = dynamic_cast<CSkinDialog*>(window)) return &dialog->GetPaintManager();
  if (auto* xml = dynamic_cast<CUIXmlSkinHost*>(window)) return &xml->GetPaintManager();
  return nullptr;
}

inline std::string WindowName(HWND hwnd) {
  wchar_t cls[128] = {0}, title[256] = {0};
  GetClassNameW(hwnd, cls, 128);
  GetWindowTextW(hwnd, title, 256);
  return win::WideToUtf8(cls) + " \"" + win::WideToUtf8(title) + "\"";
}

// The shown skinned windows of this thread, top-level ones with their shown skinned children.
// One of no size (a column folded away to nothing) shows nothing and is left out.
inline std::vector<HWND> ShownSkinnedWindows() {
  std::vector<HWND> found;
  auto add = [](HWND hwnd, LPARAM param) -> BOOL {
    auto* out = reinterpret_cast<std::vector<HWND>*>(param);
    RECT client{0, 0, 0, 0};
    GetClientRect(hwnd, &client);
    if (IsWindowVisible(hwnd) && client.right > client.left && client.bottom > client.top &&
        SkinnedManagerOf(hwnd) != nullptr && std::find(out->begin(), out->end(), hwnd) == out->end())
      out->push_back(hwnd);
    return TRUE;
  };
  std::vector<HWND> tops;
  EnumThreadWindows(GetCurrentThreadId(), [](HWND hwnd, LPARAM param) -> BOOL {
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&tops));
  for (HWND top : tops) {
    if (!IsWindowVisible(top)) continue;
    add(top, reinterpret_cast<LPARAM>(&found));
    EnumChildWindows(top, add, reinterpret_cast<LPARAM>(&found));
  }
  return found;
}

// The check above for every skinned window this thread shows; `when` names the moment. Returns
// how many windows were checked, so that a caller can see it met the ones it meant.
inline int ExpectEveryShownWindowTakesItsClicks(const std::string& when) {
  const std::vector<HWND> windows = ShownSkinnedWindows();
  for (HWND hwnd : windows) ExpectEveryControlTakesItsClicks(*SkinnedManagerOf(hwnd), when + ": " + WindowName(hwnd));
  return static_cast<int>(windows.size());
}

}  // namespace uitest
