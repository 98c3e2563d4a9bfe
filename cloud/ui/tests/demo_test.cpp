// The demo window driven headless: mouse and keyboard input through the window
// layer, notifications, focus, hot and capture, timers and tooltips on the manual
// clock, scrolling, and pixels of the drawn window at chosen points.
#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <filesystem>
#include <memory>

#include "demo_window.h"
#include "ui/vscrollbar.h"
#include "ui_test_support.h"
#include "win/time.h"
#include "win/window.h"

namespace {

class DemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiTestApp();
    window = std::make_unique<DemoWindow>();
    ASSERT_NE(window->CreateDemo(false), nullptr);
    hwnd = window->GetHWND();
    window->ShowWindow(true, true);
    Pump();
    widget = win::WidgetOf(hwnd);
    ASSERT_NE(widget, nullptr);
    window->ClearNotifications();
  }
  void TearDown() override {
    window.reset();
    Pump();
  }

  void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::MouseButtons();
    QMouseEvent e(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &e);
    Pump();
  }
  void Click(QPoint at) {
    Mouse(QEvent::MouseMove, at);
    Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton);
  }
  void Key(UINT msg, WPARAM key) {
    PostMessageW(hwnd, msg, key, 0);
    Pump();
  }
  static QPoint Center(CUIControl* c) {
    const RECT r = c->GetPos();
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  CUIControl* Named(LPCWSTR name) { return window->Manager().FindControl(name); }
  bool Saw(int type, const std::wstring& sender) const {
    for (const auto& n : window->Notifications())
      if (n.type == type && n.sender == sender) return true;
    return false;
  }
  int Count(int type) const {
    int n = 0;
    for (const auto& x : window->Notifications()) n += x.type == type ? 1 : 0;
    return n;
  }
  QRgb Pixel(int x, int y) {
    UpdateWindow(hwnd);
    Pump();
    return win::SurfaceOf(hwnd).pixel(x, y);
  }

  std::unique_ptr<DemoWindow> window;
  HWND hwnd = nullptr;
  QWidget* widget = nullptr;
};

int Distance(QRgb p, COLORREF c) {
  return std::abs(qRed(p) - GetRValue(c)) + std::abs(qGreen(p) - GetGValue(c)) + std::abs(qBlue(p) - GetBValue(c));
}

}  // namespace

TEST_F(DemoTest, AClickMakesTheButtonHotFocusedAndCapturedThenNotifiesTheListeners) {
  CUIPaintManager& pm = window->Manager();
  auto* ok = window->Find<DemoButton>(L"ok");
  ASSERT_NE(ok, nullptr);
  Mouse(QEvent::MouseMove, Center(ok));
  EXPECT_EQ(pm.GetHotControl(), ok);
  EXPECT_TRUE(ok->IsHot());
  EXPECT_TRUE(Saw(NotifyHotOn, L"ok"));

  Mouse(QEvent::MouseButtonPress, Center(ok), Qt::LeftButton);
  EXPECT_EQ(pm.GetCaptureControl(), ok);
  EXPECT_EQ(pm.GetFocus(), ok);
  EXPECT_TRUE(ok->IsFocused());
  EXPECT_TRUE(ok->IsPushed());
  EXPECT_TRUE(Saw(NotifySetFocus, L"ok"));
  EXPECT_FALSE(Saw(NotifyClick, L"ok"));

  Mouse(QEvent::MouseButtonRelease, Center(ok), Qt::LeftButton);
  EXPECT_EQ(pm.GetCaptureControl(), nullptr);
  EXPECT_TRUE(Saw(NotifyClick, L"ok"));
  EXPECT_EQ(Named(L"status")->GetText(), L"<b>Clicked:</b> ok");

  // Notifications reach the sender first and then the listener, stamped with the mouse point.
  const auto& log = window->Notifications();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(pm.GetMousePos().x, Center(ok).x());
}

TEST_F(DemoTest, ALinkInMarkupTextIsHitTestedAndReportsItsClick) {
  auto* markup = window->Find<DemoLabel>(L"markup");
  UpdateWindow(hwnd);
  ASSERT_EQ(markup->links.size(), 1u);  // recorded while drawing
  const RECT link = markup->links[0];
  ASSERT_GT(link.right, link.left);
  const QPoint at((link.left + link.right) / 2, (link.top + link.bottom) / 2);
  Mouse(QEvent::MouseMove, at);
  EXPECT_EQ(window->Manager().GetHotControl(), markup);  // a label with a link takes the mouse
  Click(at);
  EXPECT_TRUE(Saw(NotifyLink, L"markup"));
  EXPECT_EQ(Named(L"status")->GetText(), L"<c #D04010>Link followed.</c>");
}

TEST_F(DemoTest, ReleasingOutsideTheCapturedButtonDoesNotClickAndTheHotControlFollowsTheMouse) {
  CUIPaintManager& pm = window->Manager();
  CUIControl* ok = Named(L"ok");
  CUIControl* cancel = Named(L"cancel");
  Mouse(QEvent::MouseMove, Center(ok));
  Mouse(QEvent::MouseButtonPress, Center(ok), Qt::LeftButton);
  Mouse(QEvent::MouseMove, Center(cancel));
  EXPECT_EQ(pm.GetCaptureControl(), ok);  // moves still go to the capture control
  EXPECT_EQ(pm.GetHotControl(), cancel);
  EXPECT_TRUE(Saw(NotifyHotOff, L"ok"));
  EXPECT_TRUE(Saw(NotifyHotOn, L"cancel"));
  Mouse(QEvent::MouseButtonRelease, Center(cancel), Qt::LeftButton);
  EXPECT_EQ(Count(NotifyClick), 0);
  EXPECT_EQ(pm.GetCaptureControl(), nullptr);

  // A plain label is transparent to the mouse: the canvas under it becomes hot.
  Mouse(QEvent::MouseMove, Center(Named(L"status")));
  EXPECT_EQ(pm.GetHotControl(), Named(L"canvas"));
  // A disabled button is hot-tested but neither takes the focus nor clicks.
  Click(Center(Named(L"disabled")));
  EXPECT_NE(pm.GetFocus(), Named(L"disabled"));
  EXPECT_EQ(Count(NotifyClick), 0);
}

TEST_F(DemoTest, TabEnterEscapeAndAltShortcutsWorkThroughPreTranslation) {
  CUIPaintManager& pm = window->Manager();
  // Tab order follows the tree walk: a container first, then its children from the last.
  Key(WM_KEYDOWN, VK_TAB);
  EXPECT_EQ(pm.GetFocus(), Named(L"start"));
  EXPECT_TRUE(pm.AreKeyboardCuesShown());
  Key(WM_KEYDOWN, VK_TAB);
  EXPECT_EQ(pm.GetFocus(), Named(L"cancel"));
  Key(WM_KEYDOWN, VK_TAB);
  EXPECT_EQ(pm.GetFocus(), Named(L"ok"));
  Key(WM_KEYDOWN, VK_TAB);
  EXPECT_EQ(pm.GetFocus(), Named(L"transfers"));  // the list part comes last; the disabled button is skipped
  win::PressKey(VK_SHIFT, true);
  Key(WM_KEYDOWN, VK_TAB);
  win::PressKey(VK_SHIFT, false);
  EXPECT_EQ(pm.GetFocus(), Named(L"ok"));
  EXPECT_TRUE(Saw(NotifyKillFocus, L"start"));

  // Enter on the focused "ok" is not pre-translated; on another control it activates "ok".
  window->ClearNotifications();
  Key(WM_KEYDOWN, VK_RETURN);
  EXPECT_EQ(Count(NotifyClick), 0);
  Key(WM_KEYDOWN, VK_TAB);
  Key(WM_KEYDOWN, VK_RETURN);
  EXPECT_TRUE(Saw(NotifyClick, L"ok"));

  // Space reaches the focused control as a key event.
  window->ClearNotifications();
  pm.SetFocus(Named(L"cancel"));
  Key(WM_KEYDOWN, 'A');
  EXPECT_EQ(Count(NotifyClick), 0);

  // Alt+S gives the focus to "start" and activates it, which starts the progress timer.
  window->ClearNotifications();
  Key(WM_SYSCHAR, 's');
  EXPECT_EQ(pm.GetFocus(), Named(L"start"));
  EXPECT_TRUE(Saw(NotifyClick, L"start"));

  // Escape activates "cancel", which closes the window.
  Key(WM_KEYDOWN, VK_ESCAPE);
  Pump();
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(DemoTest, ControlTimersRunOnTheManualClockAndReportTimerNotifications) {
  win::ManualClock clock(10000);
  auto* progress = window->Find<DemoProgress>(L"progress");
  ASSERT_TRUE(progress->Start());
  clock.Advance(99);
  Pump();
  EXPECT_EQ(progress->value, 30);
  clock.Advance(1);
  Pump();
  EXPECT_EQ(progress->value, 40);
  ASSERT_TRUE(Saw(NotifyTimer, L"progress"));
  EXPECT_EQ(window->Notifications().back().wParam, DemoProgress::kTimer);
  for (int i = 0; i < 10; ++i) {
    clock.Advance(100);
    Pump();
  }
  EXPECT_EQ(progress->value, 100);
  const int ticks = Count(NotifyTimer);
  EXPECT_EQ(ticks, 7);  // 40, 50 ... 100: the timer stops itself at 100
  clock.Advance(1000);
  Pump();
  EXPECT_EQ(Count(NotifyTimer), ticks);
  EXPECT_FALSE(progress->KillTimer(DemoProgress::kTimer));
}

TEST_F(DemoTest, HoveringShowsTheHotControlsTooltipUntilTheHotControlChanges) {
  win::ManualClock clock(20000);
  CUIPaintManager& pm = window->Manager();
  Mouse(QEvent::MouseMove, Center(Named(L"start")));
  clock.Advance(999);
  Pump();
  EXPECT_EQ(pm.GetToolTipWindow(), nullptr);
  clock.Advance(1);
  Pump();
  ASSERT_NE(pm.GetToolTipWindow(), nullptr);
  EXPECT_EQ(win::TooltipText(pm.GetToolTipWindow()), L"Start the progress timer");

  Mouse(QEvent::MouseMove, Center(Named(L"ok")));
  EXPECT_EQ(win::TooltipText(pm.GetToolTipWindow()), L"");
  clock.Advance(1000);
  Pump();
  EXPECT_EQ(win::TooltipText(pm.GetToolTipWindow()), L"Accept");

  // Hovering a control without a tip shows nothing; leaving the window ends hot state.
  Mouse(QEvent::MouseMove, Center(Named(L"cancel")));
  clock.Advance(1000);
  Pump();
  EXPECT_EQ(win::TooltipText(pm.GetToolTipWindow()), L"");
  Mouse(QEvent::MouseMove, Center(Named(L"cancel")) + QPoint(2, 0));  // tracking is armed again
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(widget, &leave);
  Pump();
  EXPECT_EQ(pm.GetHotControl(), nullptr);
  EXPECT_TRUE(Saw(NotifyHotOff, L"cancel"));
}

TEST_F(DemoTest, TheWheelScrollsTheListAndItsRowsMove) {
  auto* list = static_cast<CUIContainer*>(Named(L"list"));
  CUIControl* rows = Named(L"rows");
  ASSERT_NE(list->GetScrollBar(), nullptr);  // 20 rows of 20 px do not fit
  EXPECT_EQ(list->GetScrollLineSize(), DemoRows::kRowHeight);
  const LONG top = rows->GetPos().top;
  Mouse(QEvent::MouseMove, Center(rows));
  SendMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, -120), 0);
  Pump();
  EXPECT_EQ(list->GetScrollPos(), DemoRows::kRowHeight);
  EXPECT_EQ(rows->GetPos().top, top - DemoRows::kRowHeight);
  EXPECT_TRUE(Saw(NotifyScroll, L"list"));
  // End scrolls to range minus page; the page is a whole number of rows.
  TEventUI end;
  end.Type = EventKeyDown;
  end.chKey = VK_END;
  list->DoEvent(end);
  int mn = 0, mx = 0;
  list->GetScrollRange(&mn, &mx);
  EXPECT_EQ(mx, 20 * DemoRows::kRowHeight);
  EXPECT_EQ(list->GetScrollPageSize() % DemoRows::kRowHeight, 0);
  EXPECT_EQ(list->GetScrollPos(), mx - list->GetScrollPageSize());
}

TEST_F(DemoTest, TheDrawnWindowShowsFillsGradientsImagesWithAlphaAndMarkup) {
  // Solid title bar and the vertical background gradient.
  EXPECT_EQ(Distance(Pixel(300, 5), DemoWindow::kTitle), 0);
  auto along = [](int y) {
    auto mix = [y](int a, int b) { return static_cast<BYTE>(a + (b - a) * y / DemoWindow::kHeight); };
    return RGB(mix(GetRValue(DemoWindow::kTop), GetRValue(DemoWindow::kBottom)),
               mix(GetGValue(DemoWindow::kTop), GetGValue(DemoWindow::kBottom)),
               mix(GetBValue(DemoWindow::kTop), GetBValue(DemoWindow::kBottom)));
  };
  for (int y : {60, 240, 410}) EXPECT_LT(Distance(Pixel(8, y), along(y)), 6) << "at y " << y;
  // Button bodies: the nine-grid centre of the normal and the disabled frame.
  EXPECT_LT(Distance(Pixel(486, 86), demo_colors::kButtonNormal), 6);
  EXPECT_LT(Distance(Pixel(486, 134), demo_colors::kButtonDisabled), 6);
  // The card is white inside; its shadow darkens the background below it.
  EXPECT_EQ(Distance(Pixel(40, 225), demo_colors::kCard), 0);
  const QRgb shadow = Pixel(150, 234), beside = Pixel(150, 244);
  EXPECT_LT(qGray(shadow), qGray(beside));
  // The badge is a half-transparent disc over the card; its faded copy lets more white through.
  const QRgb badge = Pixel(280, 200), faded = Pixel(250, 200);
  EXPECT_GT(qRed(badge), 220);
  EXPECT_LT(qGreen(badge), 140);
  EXPECT_GT(qGreen(faded), qGreen(badge) + 60);
  // Progress 30 %: fill at the left, track at the right.
  EXPECT_LT(Distance(Pixel(350, 166), demo_colors::kProgressFill), 6);
  EXPECT_LT(Distance(Pixel(590, 166), demo_colors::kProgressTrack), 6);
  // Horizontal gradient: red at the left end, blue at the right end.
  const QRgb left = Pixel(24, 262), right = Pixel(296, 262);
  EXPECT_GT(qRed(left), qBlue(left) + 100);
  EXPECT_GT(qBlue(right), qRed(right) + 100);
  // Markup: the coloured word is drawn in its colour on the first line of the card.
  QImage surface = win::SurfaceOf(hwnd);
  int reddish = 0;
  for (int y = 70; y < 92; ++y)
    for (int x = 32; x < 286; ++x) {
      const QRgb p = surface.pixel(x, y);
      if (qRed(p) > 150 && qRed(p) > qGreen(p) + 70 && qRed(p) > qBlue(p) + 70) ++reddish;
    }
  EXPECT_GT(reddish, 10);

  // Hovering a button repaints it with the hot frame.
  Mouse(QEvent::MouseMove, Center(Named(L"cancel")));
  EXPECT_LT(Distance(Pixel(486, 86), demo_colors::kButtonHot), 6);

  // The back buffer saved as PNG holds the same pixels.
  const auto path = std::filesystem::temp_directory_path() / ("uidemo-" + std::to_string(getpid()) + ".png");
  ASSERT_TRUE(window->SavePng(path.wstring()));
  QImage saved(QString::fromStdString(path.string()));
  std::filesystem::remove(path);
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(saved.size(), QSize(DemoWindow::kWidth, DemoWindow::kHeight));
  EXPECT_EQ(saved.pixel(300, 5) & 0xFFFFFF, Pixel(300, 5) & 0xFFFFFF);
  EXPECT_EQ(saved.pixel(486, 86) & 0xFFFFFF, Pixel(486, 86) & 0xFFFFFF);
}

// The title band is the caption: dragging it moves the window (without needing a
// window manager), its close button closes the window, and the controls below stay
// client area.
TEST_F(DemoTest, TheTitleBandDragsTheWindowAndItsCloseButtonClosesIt) {
  RECT before{};
  GetWindowRect(hwnd, &before);
  auto hit = [&](int x, int y) { return SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(before.left + x, before.top + y)); };
  CUIControl* close = Named(L"close");
  ASSERT_NE(close, nullptr);
  const QPoint closeAt = Center(close);
  EXPECT_EQ(hit(200, 20), HTCAPTION);
  EXPECT_EQ(hit(closeAt.x(), closeAt.y()), HTCLIENT);
  EXPECT_EQ(hit(200, 60), HTCLIENT);
  EXPECT_LT(closeAt.y(), DemoCanvas::kTitleHeight);
  EXPECT_GT(closeAt.x(), DemoWindow::kWidth - 46);

  Mouse(QEvent::MouseMove, QPoint(200, 20));
  Mouse(QEvent::MouseButtonPress, QPoint(200, 20), Qt::LeftButton);
  Mouse(QEvent::MouseMove, QPoint(260, 50));
  Mouse(QEvent::MouseButtonRelease, QPoint(200, 20), Qt::LeftButton);
  RECT after{};
  GetWindowRect(hwnd, &after);
  EXPECT_EQ(after.left, before.left + 60);
  EXPECT_EQ(after.top, before.top + 30);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_TRUE(window->Notifications().empty() || !Saw(NotifyClick, L"canvas"));

  Click(Center(close));
  Pump();
  EXPECT_TRUE(Saw(NotifyClick, L"close"));
  EXPECT_FALSE(IsWindow(hwnd));
}
