// What the picture backup list tests share: a parent window that records what is posted
// to it, a pump of this thread's messages and UTF-8 views of texts.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "mfc/cstring.h"
#include "ui/skin_manager.h"
#include "ui/ui_app.h"
#include "win/text.h"
#include "win/user.h"
#include "win/window.h"
#include "win/testing/wait.h"
#include "win/testing/recording.h"

namespace picbackup_ui_test {

inline std::string U8(const CString& text) { return win::WideToUtf8(std::wstring(text.GetString())); }

// The window layer's application and the default skin package of bin/.
inline void UseDefaultSkin() {
  if (QApplication::instance() == nullptr) {
    static int argc = 1;
    static char arg0[] = "client_picbackup_ui_tests";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
  }
  InitUIApplication(nullptr);
  static const bool loaded = [] {
    const char* build = std::getenv("SUITE_BINARY_DIR");
    return GetSkinManager()->LoadSkin(win::Utf8ToWide(std::string(build ? build : ".") + "/bin").c_str(), L"");
  }();
  (void)loaded;
}

// The folder PICBACKUP_TEST_SHOTS names, or null.
inline const char* ShotsFolder() { return std::getenv("PICBACKUP_TEST_SHOTS"); }

inline void Pump() {
  MSG msg{};
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Pumps until the condition holds; false after `ms`.
inline bool PumpUntil(const std::function<bool()>& done, int ms = 10000) {
  return win::testing::PumpUntil(done, std::chrono::milliseconds(ms), Pump);
}

// Redraws the window after a moment and saves what it shows as <shots>/<name>.
inline void SaveShot(HWND hwnd, const char* name) {
  PumpUntil([] { return false; }, 300);
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  PumpUntil([] { return false; }, 200);
  win::SurfaceOf(hwnd).save(QString::fromUtf8((std::string(ShotsFolder()) + "/" + name).c_str()), "PNG");
}

// A top-level window that records the private messages (and WM_SYSCOMMAND) it gets; `onMessage`
// is called for each as it arrives (after it is recorded).
class RecordingParent : public win::testing::RecordingWindow {
 public:
  using Posted = win::testing::Posted;
  explicit RecordingParent(int width = 800, int height = 600)
      : RecordingWindow({.className = L"PictureBackupUiTestParent",
                         .width = width,
                         .height = height,
                         .keeps = [](UINT m) { return m >= WM_USER || m == WM_SYSCOMMAND; }}) {}
};

}  // namespace picbackup_ui_test
