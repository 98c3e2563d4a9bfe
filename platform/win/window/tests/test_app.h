// What the window-layer tests share: one QApplication for the test program, and a pump
// that runs Qt's events and then the calling thread's window messages.
#pragma once
#include <QApplication>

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

}  // namespace win::test
