// A multi-line edit with WS_VSCROLL shows its own scroll bar while its lines overflow it;
// the caret, the wheel and the bar (pressed and dragged with the mouse) scroll the lines.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>

#include <string>

#include "test_app.h"
#include "win/coolsb.h"
#include "win/gdi.h"
#include "win/window.h"

namespace {

using win::test::EnsureApp;
using win::test::MouseAt;
using win::test::Pump;

LRESULT TopProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

std::wstring Lines(int n) {
  std::wstring text;
  for (int i = 0; i < n; ++i) text += L"line " + std::to_wstring(i) + (i + 1 < n ? L"\n" : L"");
  return text;
}

class EditScrollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    top = CreateWindowExW(0, win::test::TestClass(L"EditScrollTop", TopProc), L"", WS_POPUP, 100, 80, 300, 200,
                          nullptr, nullptr, nullptr, nullptr);
    edit = CreateWindowExW(0, L"EDIT", L"",
                           WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | WS_VSCROLL | ES_AUTOVSCROLL | WS_TABSTOP,
                           10, 10, 200, 100, top, nullptr, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    ShowWindow(top, SW_SHOWNORMAL);
    SetFocus(edit);
    Pump();
  }
  void TearDown() override {
    DestroyWindow(top);
    Pump();
  }
  // A point of a part of the bar, on the screen.
  QPoint ScreenOf(UINT part, int dy = 0) const {
    const RECT r = CoolSB_GetPartRect(edit, SB_VERT, part);
    RECT wr;
    GetWindowRect(edit, &wr);
    return QPoint(wr.left + (r.left + r.right) / 2, wr.top + (r.top + r.bottom) / 2 + dy);
  }
  int FirstLine() const { return static_cast<int>(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0)); }
  void Key(Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(win::WidgetOf(top), &press);
    Pump();
    QApplication::sendEvent(win::WidgetOf(top), &release);
    Pump();
  }
  void Wheel(int delta) {
    QWidget* w = win::WidgetOf(top);
    QWheelEvent wheel(QPointF(60, 40), QPointF(w->mapToGlobal(QPoint(60, 40))), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &wheel);
    Pump();
  }
  HWND top = nullptr;
  HWND edit = nullptr;
};

}  // namespace

TEST_F(EditScrollTest, TheBarShowsWhileTheLinesOverflowAndTakesItsRoomFromTheText) {
  RECT rc;
  GetClientRect(edit, &rc);
  EXPECT_EQ(rc.right, 200);
  SetWindowTextW(edit, Lines(2).c_str());
  EXPECT_FALSE(CoolSB_IsScrollBarVisible(edit, SB_VERT));
  SetWindowTextW(edit, Lines(40).c_str());
  EXPECT_TRUE(CoolSB_IsScrollBarVisible(edit, SB_VERT));
  GetClientRect(edit, &rc);
  EXPECT_LT(rc.right, 200);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(CoolSB_GetScrollInfo(edit, SB_VERT, &si));
  EXPECT_EQ(si.nPage, static_cast<UINT>(rc.bottom));
  EXPECT_GT(si.nMax, rc.bottom);
  // The bar is painted in the control's frame, beside the text.
  RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Pump();
  const QImage surface = win::SurfaceOf(top);
  const QPoint thumb = ScreenOf(HTSCROLL_THUMB) - QPoint(100, 80);
  EXPECT_NE(surface.pixel(thumb), surface.pixel(thumb - QPoint(40, 0)));
  // Short text again: the bar goes and the text has the whole width back.
  SetWindowTextW(edit, Lines(3).c_str());
  EXPECT_FALSE(CoolSB_IsScrollBarVisible(edit, SB_VERT));
  GetClientRect(edit, &rc);
  EXPECT_EQ(rc.right, 200);
}

TEST_F(EditScrollTest, TheCaretAndTheWheelScrollTheLinesAndTheBarFollows) {
  SetWindowTextW(edit, Lines(40).c_str());
  EXPECT_EQ(FirstLine(), 0);
  EXPECT_EQ(CoolSB_GetScrollPos(edit, SB_VERT), 0);
  for (int i = 0; i < 20; ++i) Key(Qt::Key_Down);
  const int afterCaret = FirstLine();
  EXPECT_GT(afterCaret, 10);  // the caret's line is in view
  EXPECT_LE(afterCaret, 20);
  EXPECT_GT(CoolSB_GetScrollPos(edit, SB_VERT), 0);
  Wheel(120);  // away from the user: up three lines
  EXPECT_EQ(FirstLine(), afterCaret - 3);
  Wheel(-240);
  EXPECT_EQ(FirstLine(), afterCaret + 3);
  const int pos = CoolSB_GetScrollPos(edit, SB_VERT);
  Key(Qt::Key_End);  // the last line
  EXPECT_GT(CoolSB_GetScrollPos(edit, SB_VERT), pos);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  CoolSB_GetScrollInfo(edit, SB_VERT, &si);
  EXPECT_EQ(si.nPos, si.nMax - static_cast<int>(si.nPage) + 1);  // at the bottom
  Wheel(-1200);  // nothing below the last line
  EXPECT_EQ(CoolSB_GetScrollPos(edit, SB_VERT), si.nPos);
}

TEST_F(EditScrollTest, PressingAndDraggingTheBarScrollsTheLines) {
  SetWindowTextW(edit, Lines(40).c_str());
  const QPoint down = ScreenOf(HTSCROLL_RIGHT);
  MouseAt(top, QEvent::MouseButtonPress, down);
  MouseAt(top, QEvent::MouseButtonRelease, down);
  EXPECT_EQ(FirstLine(), 1);
  // A quick second press comes as a double click: it steps again.
  MouseAt(top, QEvent::MouseButtonDblClick, down);
  MouseAt(top, QEvent::MouseButtonRelease, down);
  EXPECT_EQ(FirstLine(), 2);
  const QPoint page = ScreenOf(HTSCROLL_PAGERIGHT);
  MouseAt(top, QEvent::MouseButtonPress, page);
  MouseAt(top, QEvent::MouseButtonRelease, page);
  const int paged = FirstLine();
  EXPECT_GT(paged, 3);
  // Drag the thumb down to the end of the track: the last lines show.
  const QPoint thumb = ScreenOf(HTSCROLL_THUMB);
  MouseAt(top, QEvent::MouseButtonPress, thumb);
  QWidget* w = win::WidgetOf(top);
  const QPoint to = thumb + QPoint(0, 300);
  QMouseEvent move(QEvent::MouseMove, QPointF(to - w->geometry().topLeft()), QPointF(to), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(w, &move);
  Pump();
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  CoolSB_GetScrollInfo(edit, SB_VERT, &si);
  const int bottom = si.nMax - static_cast<int>(si.nPage) + 1;
  EXPECT_EQ(si.nPos, bottom);  // the lines follow while the thumb is dragged
  MouseAt(top, QEvent::MouseButtonRelease, to);
  EXPECT_EQ(CoolSB_GetScrollPos(edit, SB_VERT), bottom);
  EXPECT_GT(FirstLine(), 30);
  // Scrolling by the bar leaves the caret where it was: the next key brings its line back.
  Key(Qt::Key_Down);
  EXPECT_LE(FirstLine(), 1);
}
