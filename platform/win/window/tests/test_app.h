// What the window-layer tests share: one QApplication for the test program, and a pump
// that runs Qt's events and then the calling thread's window messages.
#pragma once
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "win/window.h"

namespace win::test {

inline void EnsureApp() {
  if (QApplication::instance() == nullptr) {
    static int argc = 1;
    static char arg0[] = "platform_win_window_tests";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
  }
}

inline void Pump() {
  QCoreApplication::processEvents();
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// Registers a window class of the test program once and answers its name.
inline const wchar_t* TestClass(const wchar_t* name, WNDPROC proc) {
  WNDCLASSW wc{};
  if (!GetClassInfoW(nullptr, name, &wc)) {
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    RegisterClassW(&wc);
  }
  return name;
}

// Sends a mouse event to the top-level window's widget at a screen point, then pumps.
inline void MouseAt(HWND top, QEvent::Type type, QPoint screen) {
  QWidget* w = win::WidgetOf(top);
  if (w == nullptr) return;
  const QPoint local = screen - w->geometry().topLeft();
  QMouseEvent e(type, QPointF(local), QPointF(screen), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
  Pump();
}

}  // namespace win::test
