// Owned top-level windows on the desktop: the Qt window of an owned window is transient
// for its owner's from before it first shows and follows later owner changes, and a
// disabled owner (a modal dialog runs) hands clicks and activation to that dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <map>
#include <vector>

#include "test_app.h"
#include "win/error.h"
#include "win/window.h"

namespace {

struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM w;
};
std::vector<Seen>* g_log = nullptr;

LRESULT OwnerTestProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (g_log != nullptr) g_log->push_back({h, m, w});
  return DefWindowProcW(h, m, w, l);
}


// Notes, for every Qt window that shows, the transient parent it has at that moment:
// what the desktop is told when the window is mapped.
class ShowWatch : public QObject {
 public:
  std::map<QWindow*, QPointer<QWindow>> parentAtShow;
  std::map<QWindow*, int> shows;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show) {
      if (auto* w = qobject_cast<QWindow*>(o)) {
        parentAtShow[w] = w->transientParent();
        ++shows[w];
      }
    }
    return false;
  }
};

class OwnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::test::EnsureApp();
    qApp->installEventFilter(&watch);
    g_log = &log;
    win::test::Pump();
  }
  void TearDown() override {
    for (HWND h : created)
      if (IsWindow(h)) DestroyWindow(h);
    win::test::Pump();
    g_log = nullptr;
    qApp->removeEventFilter(&watch);
  }
  HWND Make(HWND owner, QRect r, DWORD ex = 0, DWORD style = WS_POPUP) {
    HWND h = CreateWindowExW(ex, win::test::TestClass(L"WwOwnerTest", OwnerTestProc), L"t", style, r.x(), r.y(),
                             r.width(), r.height(), owner,
                             nullptr, nullptr, nullptr);
    created.push_back(h);
    return h;
  }
  static QWindow* QtWindow(HWND h) {
    QWidget* w = win::WidgetOf(h);
    return w != nullptr ? w->windowHandle() : nullptr;
  }
  static QWindow* ParentNow(HWND h) {
    QWindow* w = QtWindow(h);
    return w != nullptr ? w->transientParent() : nullptr;
  }
  QWindow* ParentAtShow(HWND h) {
    auto it = watch.parentAtShow.find(QtWindow(h));
    return it != watch.parentAtShow.end() ? it->second.data() : nullptr;
  }
  int Shows(HWND h) {
    auto it = watch.shows.find(QtWindow(h));
    return it != watch.shows.end() ? it->second : 0;
  }
  int Count(HWND h, UINT msg, WPARAM w) const {
    int n = 0;
    for (const auto& s : log) n += s.hwnd == h && s.msg == msg && s.w == w;
    return n;
  }
  ShowWatch watch;
  std::vector<Seen> log;
  std::vector<HWND> created;
};

TEST_F(OwnerTest, AnOwnedWindowIsTransientForItsOwnerFromItsFirstShow) {
  HWND owner = Make(nullptr, QRect(0, 0, 200, 150));
  HWND plain = Make(nullptr, QRect(300, 0, 50, 50));
  HWND dlg = Make(owner, QRect(20, 20, 80, 60));
  HWND tool = Make(owner, QRect(40, 40, 30, 30), WS_EX_TOOLWINDOW);
  ShowWindow(owner, SW_SHOWNORMAL);
  ShowWindow(plain, SW_SHOWNORMAL);
  ShowWindow(dlg, SW_SHOWNORMAL);
  ShowWindow(tool, SW_SHOWNOACTIVATE);
  win::test::Pump();
  QWindow* ownerWindow = QtWindow(owner);
  ASSERT_NE(ownerWindow, nullptr);
  ASSERT_EQ(Shows(dlg), 1);
  // The owner is there when the window maps, not set once it is already up.
  EXPECT_EQ(ParentAtShow(dlg), ownerWindow);
  EXPECT_EQ(ParentAtShow(tool), ownerWindow);
  EXPECT_EQ(ParentNow(dlg), ownerWindow);
  EXPECT_EQ(ParentNow(tool), ownerWindow);
  // Owned windows are of the kinds the desktop keeps above their owner.
  EXPECT_EQ(QtWindow(dlg)->type(), Qt::Dialog);
  EXPECT_EQ(QtWindow(tool)->type(), Qt::Tool);
  EXPECT_EQ(QtWindow(plain)->type(), Qt::Window);
  EXPECT_EQ(ParentNow(plain), nullptr);
  EXPECT_EQ(ParentNow(owner), nullptr);

  // Shown again after a hide, the window still names its owner as it maps.
  ShowWindow(dlg, SW_HIDE);
  ShowWindow(dlg, SW_SHOWNORMAL);
  win::test::Pump();
  EXPECT_EQ(Shows(dlg), 2);
  EXPECT_EQ(ParentAtShow(dlg), ownerWindow);
}

TEST_F(OwnerTest, AWindowShownBeforeItsOwnerIsLinkedWhenTheOwnerShows) {
  HWND owner = Make(nullptr, QRect(0, 0, 200, 150));
  HWND dlg = Make(owner, QRect(20, 20, 80, 60));
  ShowWindow(dlg, SW_SHOWNORMAL);
  win::test::Pump();
  EXPECT_EQ(ParentNow(dlg), nullptr);  // the owner has no window on the desktop yet
  ShowWindow(owner, SW_SHOWNOACTIVATE);
  win::test::Pump();
  ASSERT_NE(QtWindow(owner), nullptr);
  EXPECT_EQ(ParentNow(dlg), QtWindow(owner));
}

TEST_F(OwnerTest, ChangingTheOwnerMovesTheLinkAndRefusesLoops) {
  HWND first = Make(nullptr, QRect(0, 0, 200, 150));
  HWND second = Make(nullptr, QRect(250, 0, 200, 150));
  HWND dlg = Make(first, QRect(20, 20, 80, 60));
  HWND sub = Make(dlg, QRect(30, 30, 40, 30));
  for (HWND h : {first, second, dlg, sub}) ShowWindow(h, SW_SHOWNOACTIVATE);
  win::test::Pump();
  ASSERT_EQ(ParentNow(dlg), QtWindow(first));

  // While shown: the link follows at once.
  EXPECT_EQ(SetWindowLongPtrW(dlg, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(second)),
            reinterpret_cast<LONG_PTR>(first));
  win::test::Pump();
  EXPECT_EQ(GetWindow(dlg, GW_OWNER), second);
  EXPECT_EQ(ParentNow(dlg), QtWindow(second));
  SetWindowLongPtrW(dlg, GWLP_HWNDPARENT, 0);
  win::test::Pump();
  EXPECT_EQ(GetWindow(dlg, GW_OWNER), nullptr);
  EXPECT_EQ(ParentNow(dlg), nullptr);

  // While hidden: the window maps with its new owner, as an owned kind of window.
  ShowWindow(dlg, SW_HIDE);
  SetWindowLongPtrW(dlg, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(first));
  ShowWindow(dlg, SW_SHOWNORMAL);
  win::test::Pump();
  EXPECT_EQ(ParentAtShow(dlg), QtWindow(first));
  EXPECT_EQ(QtWindow(dlg)->type(), Qt::Dialog);

  // A window cannot come to own itself or its owner, nor be owned by a window that is gone.
  struct Refused {
    HWND window;
    LONG_PTR owner;
    DWORD error;
  };
  const Refused refused[] = {
      {first, reinterpret_cast<LONG_PTR>(first), ERROR_INVALID_PARAMETER},
      {first, reinterpret_cast<LONG_PTR>(dlg), ERROR_INVALID_PARAMETER},
      {first, reinterpret_cast<LONG_PTR>(sub), ERROR_INVALID_PARAMETER},  // through dlg
      {dlg, 0x7ffff0, ERROR_INVALID_WINDOW_HANDLE},
  };
  for (const auto& r : refused) {
    const HWND before = GetWindow(r.window, GW_OWNER);
    SetLastError(0);
    EXPECT_EQ(SetWindowLongPtrW(r.window, GWLP_HWNDPARENT, r.owner), 0);
    EXPECT_EQ(GetLastError(), r.error);
    EXPECT_EQ(GetWindow(r.window, GW_OWNER), before);
  }
  win::test::Pump();
  EXPECT_EQ(ParentNow(first), nullptr);
  EXPECT_EQ(ParentNow(dlg), QtWindow(first));
}

TEST_F(OwnerTest, ADisabledOwnerHandsClicksAndActivationToItsModalDialog) {
  HWND owner = Make(nullptr, QRect(0, 0, 200, 150));
  HWND button = Make(owner, QRect(100, 90, 90, 50), 0, WS_CHILD | WS_VISIBLE);  // under the clicks below
  HWND other = Make(nullptr, QRect(300, 0, 100, 100));
  ShowWindow(owner, SW_SHOWNORMAL);
  HWND dlg = Make(owner, QRect(20, 20, 80, 60));
  ShowWindow(dlg, SW_SHOWNORMAL);
  EnableWindow(owner, FALSE);  // as a modal loop does
  ShowWindow(other, SW_SHOWNORMAL);
  win::test::Pump();
  ASSERT_EQ(GetActiveWindow(), other);
  log.clear();

  // The desktop gives the owner the focus (it was clicked): the dialog becomes active.
  QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(win::WidgetOf(owner), &in);
  win::test::Pump();
  EXPECT_EQ(GetActiveWindow(), dlg);
  EXPECT_EQ(Count(owner, WM_ACTIVATE, WA_ACTIVE), 0);
  EXPECT_EQ(Count(dlg, WM_ACTIVATE, WA_ACTIVE), 1);

  // A click or a wheel turn on the owner: neither it nor its (enabled) child sees anything
  // of them, and the click activates the dialog again.
  SetActiveWindow(other);
  log.clear();
  win::test::MouseAt(owner, QEvent::MouseButtonPress, QPoint(150, 120));
  win::test::MouseAt(owner, QEvent::MouseButtonRelease, QPoint(150, 120));
  QWheelEvent wheel(QPointF(150, 120), QPointF(150, 120), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(win::WidgetOf(owner), &wheel);
  win::test::Pump();
  EXPECT_EQ(GetActiveWindow(), dlg);
  EXPECT_EQ(Count(owner, WM_ACTIVATE, WA_ACTIVE), 0);
  for (const auto& s : log) {
    const bool input = s.msg == WM_LBUTTONDOWN || s.msg == WM_LBUTTONUP || s.msg == WM_MOUSEACTIVATE ||
                       s.msg == WM_MOUSEWHEEL || s.msg == WM_NCLBUTTONDOWN;
    EXPECT_FALSE(input && (s.hwnd == owner || s.hwnd == button)) << std::hex << s.msg;
  }

  // The dialog ends: the owner takes clicks and activation itself again.
  EnableWindow(owner, TRUE);
  DestroyWindow(dlg);
  SetActiveWindow(other);
  log.clear();
  win::test::MouseAt(owner, QEvent::MouseButtonPress, QPoint(150, 120));
  QApplication::sendEvent(win::WidgetOf(owner), &wheel);
  win::test::Pump();
  EXPECT_EQ(GetActiveWindow(), owner);
  EXPECT_EQ(Count(button, WM_LBUTTONDOWN, MK_LBUTTON), 1);
  int wheels = 0;
  for (const auto& s : log) wheels += s.hwnd == button && s.msg == WM_MOUSEWHEEL;
  EXPECT_EQ(wheels, 1);
}

TEST_F(OwnerTest, ADisabledOwnerWithNoDialogShownStaysInactive) {
  HWND owner = Make(nullptr, QRect(0, 0, 200, 150));
  HWND other = Make(nullptr, QRect(300, 0, 100, 100));
  HWND hidden = Make(owner, QRect(20, 20, 80, 60));  // owned, never shown
  ShowWindow(owner, SW_SHOWNORMAL);
  ShowWindow(other, SW_SHOWNORMAL);
  EnableWindow(owner, FALSE);
  win::test::Pump();
  log.clear();
  QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(win::WidgetOf(owner), &in);
  win::test::MouseAt(owner, QEvent::MouseButtonPress, QPoint(50, 50));
  EXPECT_EQ(GetActiveWindow(), other);
  EXPECT_EQ(Count(owner, WM_ACTIVATE, WA_ACTIVE), 0);
  EXPECT_EQ(Count(hidden, WM_ACTIVATE, WA_ACTIVE), 0);
}

}  // namespace

// Minimising a window hides the windows it owns (a drop shadow, a dialog), each told it
// goes with its owner; restoring brings back those, and only those, that went with it.
TEST_F(OwnerTest, OwnedWindowsGoAndComeBackWithTheirMinimisedOwner) {
  HWND owner = Make(nullptr, QRect(0, 0, 200, 150));
  HWND shadow = Make(owner, QRect(0, 0, 210, 160), WS_EX_NOACTIVATE);
  HWND dlg = Make(owner, QRect(20, 20, 80, 60));
  HWND nested = Make(dlg, QRect(30, 30, 40, 30));
  HWND hidden = Make(owner, QRect(40, 40, 30, 30));
  ShowWindow(owner, SW_SHOWNORMAL);
  for (HWND h : {shadow, dlg, nested}) ShowWindow(h, SW_SHOWNA);
  win::test::Pump();

  ShowWindow(owner, SW_MINIMIZE);
  win::test::Pump();
  for (HWND h : {shadow, dlg, nested}) {
    EXPECT_FALSE(IsWindowVisible(h));
    EXPECT_FALSE(win::WidgetOf(h)->isVisible());
    EXPECT_EQ(Count(h, WM_SHOWWINDOW, FALSE), 1);
  }
  EXPECT_EQ(Count(hidden, WM_SHOWWINDOW, FALSE), 0);

  ShowWindow(dlg, SW_HIDE);  // hidden by the program meanwhile: it stays hidden
  ShowWindow(owner, SW_RESTORE);
  win::test::Pump();
  EXPECT_TRUE(IsWindowVisible(shadow));
  EXPECT_TRUE(win::WidgetOf(shadow)->isVisible());
  EXPECT_EQ(Count(shadow, WM_SHOWWINDOW, TRUE), 2);
  EXPECT_FALSE(IsWindowVisible(dlg));
  EXPECT_FALSE(IsWindowVisible(nested));  // its own owner did not come back
  EXPECT_FALSE(IsWindowVisible(hidden));
}
