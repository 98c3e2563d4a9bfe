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
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    Pump();
    if (done()) return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  Pump();
  return done();
}

// Redraws the window after a moment and saves what it shows as <shots>/<name>.
inline void SaveShot(HWND hwnd, const char* name) {
  PumpUntil([] { return false; }, 300);
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  PumpUntil([] { return false; }, 200);
  win::SurfaceOf(hwnd).save(QString::fromUtf8((std::string(ShotsFolder()) + "/" + name).c_str()), "PNG");
}

// A top-level window that records the private messages (and WM_SYSCOMMAND) it gets.
class RecordingParent {
 public:
  struct Posted {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  explicit RecordingParent(int width = 800, int height = 600) {
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = &RecordingParent::Proc;
      wc.lpszClassName = L"PictureBackupUiTestParent";
      return RegisterClassW(&wc) != 0;
    }();
    if (registered)
      hwnd = CreateWindowExW(0, L"PictureBackupUiTestParent", L"", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                             nullptr, nullptr, nullptr);
    if (hwnd) SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~RecordingParent() {
    if (hwnd) {
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      DestroyWindow(hwnd);
    }
  }
  int Count(UINT message) const {
    int n = 0;
    for (const Posted& p : posted) n += p.message == message;
    return n;
  }
  const Posted* Last(UINT message) const {
    for (auto it = posted.rbegin(); it != posted.rend(); ++it)
      if (it->message == message) return &*it;
    return nullptr;
  }
  HWND hwnd = nullptr;
  std::vector<Posted> posted;
  // Called for each private message as it arrives (after it is recorded).
  std::function<void(const Posted&)> onMessage;

 private:
  static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    auto* self = reinterpret_cast<RecordingParent*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    if (self && (m >= WM_USER || m == WM_SYSCOMMAND)) {
      self->posted.push_back({m, w, l});
      if (self->onMessage) self->onMessage(self->posted.back());
      return 0;
    }
    return DefWindowProcW(h, m, w, l);
  }
};

}  // namespace picbackup_ui_test
