// What the lists' tests share: one QApplication, a pump that runs Qt's events and the
// thread's window messages (offering keys to the windows' PreTranslateMessage first),
// and a parent window of a test's own class.
#pragma once
#include <QApplication>

#include "mfc/wnd.h"

namespace lists_test {

inline void EnsureApp() {
  if (QApplication::instance() == nullptr) {
    static int argc = 1;
    static char arg0[] = "client_lists_tests";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
  }
}

inline void Pump() {
  QCoreApplication::processEvents();
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    MSG copy = m;
    if (CWnd::WalkPreTranslateTree(nullptr, &copy)) continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// A hidden pop-up of the given class and procedure, the parent of a list under test.
inline HWND MakeParent(const wchar_t* className, WNDPROC proc, int width, int height) {
  EnsureApp();
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = className;
  RegisterClassW(&wc);
  return CreateWindowExW(0, className, L"", WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace lists_test
