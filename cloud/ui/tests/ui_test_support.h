// Shared pieces of the framework's tests: a Qt application for the window layer, a
// message pump that pre-translates keys the way the program's loops do, and a window
// whose paint manager handles its messages.
#pragma once
#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <initializer_list>

#include "ui/paint_manager.h"
#include "ui/message_box.h"
#include "ui/render.h"
#include "ui/skin_manager.h"
#include "ui/ui_app.h"
#include "ui/ui_theme.h"
#include "ui/window_wnd.h"
#include "win/window.h"

inline void EnsureUiTestApp() {
  if (QApplication::instance() == nullptr) {
    static int argc = 1;
    static char arg0[] = "cloud_ui_tests";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
  }
  InitUIApplication(nullptr);
}

inline void Pump() { PumpUIMessages(); }

// Gives the process a fresh skin manager. The manager's images die with it, so the
// process-wide looks that a test's skin handed out (the controls' default marks, the message
// box's pictures) are taken back first: a later test's window would draw freed images.
inline void DeleteSkinManagerAndItsLooks() {
  SetDefaultComboImage(TUIImageInfo{});
  SetDefaultCheckBoxImage(TUIImageInfo{});
  SetDefaultRadioImage(TUIImageInfo{});
  SetDefaultScrollBarImage(TUIImageInfo{});
  SetMessageBoxFrameImage(TUIImageInfo{});
  SetMessageBoxCloseImage(TUIImageInfo{});
  SetMessageBoxIcon(TUIImageInfo{});
  SetMessageBoxButton1Image(TUIImageInfo{});
  SetMessageBoxButton2Image(TUIImageInfo{});
  DeleteSkinManager();
}

// What `paint` draws on a white w x h canvas: the box of the pixels inside `within` whose
// red is below `threshold` (empty, right < left, when there are none).
inline RECT InkBox(int w, int h, const std::function<void(HDC, const RECT&)>& paint, const RECT& within,
                   int threshold = 128) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CUIRender::CreateARGB32Bitmap(nullptr, w, h);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT all{0, 0, w, h};
  CUIRender::DrawColor(dc, nullptr, all, RGB(255, 255, 255));
  paint(dc, all);
  RECT ink{w, h, -1, -1};
  for (int y = std::max<int>(0, within.top); y < std::min<int>(h, within.bottom); ++y)
    for (int x = std::max<int>(0, within.left); x < std::min<int>(w, within.right); ++x)
      if (GetRValue(GetPixel(dc, x, y)) < threshold) {
        ink.left = std::min<LONG>(ink.left, x);
        ink.top = std::min<LONG>(ink.top, y);
        ink.right = std::max<LONG>(ink.right, x + 1);
        ink.bottom = std::max<LONG>(ink.bottom, y + 1);
      }
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  return ink;
}

// The left button's presses and releases at a client point of the window as the mouse gives
// them, in order, this thread's messages handled after each unless `pump` is false (a test
// that takes what the press posts off the queue itself). False when the window has no widget.
inline bool MouseThroughTheWindow(HWND hwnd, int x, int y, std::initializer_list<QEvent::Type> types, bool pump = true) {
  QWidget* widget = win::WidgetOf(hwnd);
  if (widget == nullptr) return false;
  const QPoint at(x, y);
  for (QEvent::Type type : types) {
    QMouseEvent e(type, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &e);
    if (pump) Pump();
  }
  return true;
}

// The pointer moved to a client point of the window with no button held, as the mouse gives
// it. False when the window has no widget.
inline bool MoveThroughTheWindow(HWND hwnd, int x, int y) {
  QWidget* widget = win::WidgetOf(hwnd);
  if (widget == nullptr) return false;
  const QPoint at(x, y);
  QMouseEvent e(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                Qt::NoModifier);
  QApplication::sendEvent(widget, &e);
  Pump();
  return true;
}

// A drag with the left button as the mouse gives it through the window: pressed at client
// point `from`, moved to `to` with the button held, released there; this thread's messages
// handled after each step. False when the window has no widget.
inline bool DragThroughTheWindow(HWND hwnd, POINT from, POINT to) {
  QWidget* widget = win::WidgetOf(hwnd);
  if (widget == nullptr) return false;
  auto send = [&](QEvent::Type type, POINT p, Qt::MouseButton button, Qt::MouseButtons held) {
    const QPoint at(p.x, p.y);
    QMouseEvent e(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &e);
    Pump();
  };
  send(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
  send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseMove, POINT{(from.x + to.x) / 2, (from.y + to.y) / 2}, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  return true;
}

// The mouse wheel turned one notch at client point `at` of the window (down for a negative
// `delta`), the pointer first moved there, as the mouse gives it. False when the window has no
// widget.
inline bool WheelThroughTheWindow(HWND hwnd, POINT at, int delta) {
  QWidget* widget = win::WidgetOf(hwnd);
  if (widget == nullptr || !MoveThroughTheWindow(hwnd, at.x, at.y)) return false;
  const QPointF local(at.x, at.y);
  QWheelEvent wheel(local, QPointF(widget->mapToGlobal(QPoint(at.x, at.y))), QPoint(), QPoint(0, delta), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &wheel);
  Pump();
  return true;
}

// One click: press and release.
inline bool ClickThroughTheWindow(HWND hwnd, int x, int y, bool pump = true) {
  return MouseThroughTheWindow(hwnd, x, y, {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}, pump);
}

// Two clicks: press, release, the second press as a double click, release.
inline bool DoubleClickThroughTheWindow(HWND hwnd, int x, int y) {
  return MouseThroughTheWindow(hwnd, x, y, {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                            QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease});
}

// A window whose paint manager takes its messages; hook sees every message first
// and answers true when it took it.
class UiTestHost : public CWindowWnd {
 public:
  LPCWSTR GetWindowClassName() const override { return L"UITestHostWnd"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_CREATE) {
      pm.Init(m_hWnd);
      return 0;
    }
    if (hook && hook(msg, wParam, lParam)) return 0;
    LRESULT r = 0;
    if (pm.MessageHandler(msg, wParam, lParam, r)) return r;
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
  }
  CUIPaintManager pm;
  std::function<bool(UINT, WPARAM, LPARAM)> hook;
};
