// What the lists' tests share: one QApplication, a pump that runs Qt's events and the
// thread's window messages (offering keys to the windows' PreTranslateMessage first),
// and a parent window of a test's own class.
#pragma once
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "mfc/wnd.h"
#include "ui/skin_manager.h"
#include "win/text.h"
#include "win/testing/recording.h"
#include "win/testing/wait.h"
#include "win/window.h"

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

// Pumps until done holds or about a minute passed (the drawing thread's cycles reach
// the window through sent messages, which the pump delivers); whether done holds.
inline bool PumpUntil(const std::function<bool()>& done) {
  return win::testing::PumpUntil(done, std::chrono::seconds(60), Pump);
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

// The notices a list sends or posts to its parent (WM_USER + 1125 to + 1152).
inline bool IsListNotice(UINT message) { return message >= WM_USER + 1125 && message <= WM_USER + 1152; }

// The same hidden pop-up as a window that records the messages `keeps` picks.
inline std::unique_ptr<win::testing::RecordingWindow> MakeRecordingParent(const wchar_t* className,
                                                                          std::function<bool(UINT)> keeps,
                                                                          int width, int height) {
  EnsureApp();
  win::testing::RecordingWindow::Options options;
  options.className = className;
  options.style = WS_POPUP;
  options.width = width;
  options.height = height;
  options.keeps = std::move(keeps);
  return std::make_unique<win::testing::RecordingWindow>(std::move(options));
}

// Loads the default skin the build packed beside the programs; false when the build
// folder is not known.
inline bool LoadBuiltSkin(CSkinManager& skins) {
  const char* build = std::getenv("SUITE_BINARY_DIR");
  if (build == nullptr) return false;
  skins.LoadSkin(win::Utf8ToWide(std::string(build) + "/bin").c_str(), L"");
  return true;
}

// A key pressed and released as the keyboard gives it to the top-level window of `window`
// (the window layer hands it to the window with the focus), the messages pumped after each;
// `text` is what it types. False when the window has no widget.
inline bool KeyThroughTheWindow(HWND window, Qt::Key key, const QString& text = QString()) {
  QPointer<QWidget> widget = win::WidgetOf(window);
  if (widget.isNull()) return false;
  for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    // A press that closed its window (Esc, Enter) gets no release sent after it.
    if (widget.isNull()) break;
    QKeyEvent e(type, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &e);
    Pump();
  }
  return true;
}

// A text typed key by key.
inline bool TypeThroughTheWindow(HWND window, const std::wstring& text) {
  for (wchar_t ch : text)
    if (!KeyThroughTheWindow(window, Qt::Key_unknown, QString(QChar(static_cast<char16_t>(ch))))) return false;
  return true;
}

}  // namespace lists_test
