// What the picture backup list tests share: a parent window that records what is posted
// to it, a pump of this thread's messages, the wait for a window drawn before a picture of
// it, and UTF-8 views of texts.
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

// Pumps Qt's events and this thread's messages until the window is drawn
// (win::testing::Painted) and `ready` holds (what draws on threads of its own, or loads
// what is shown, has done so); false after `ms`.
inline bool PumpUntilDrawn(HWND hwnd, const std::function<bool()>& ready = {}, int ms = 60000) {
  return win::testing::PumpUntil([&] { return (!ready || ready()) && win::testing::Painted(hwnd); },
                                 std::chrono::milliseconds(ms), [] {
                                   QCoreApplication::processEvents();
                                   Pump();
                                 });
}

// The window drawn (with `ready`, as PumpUntilDrawn), redrawn whole and drawn again, saved
// as <shots>/<name>.
inline void SaveShot(HWND hwnd, const char* name, const std::function<bool()>& ready = {}) {
  ASSERT_TRUE(PumpUntilDrawn(hwnd, ready)) << name;
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  ASSERT_TRUE(PumpUntilDrawn(hwnd, ready)) << name;
  EXPECT_TRUE(win::SurfaceOf(hwnd).save(QString::fromUtf8((std::string(ShotsFolder()) + "/" + name).c_str()), "PNG"))
      << name;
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
