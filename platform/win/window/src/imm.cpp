// Input contexts of windows (see win/imm.h).
#include "win/imm.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <atomic>

#include "window_internal.h"

struct HIMC__ {
  std::atomic<bool> open{true};
};

namespace win::wnd {

HIMC DefaultInputContext() {
  static HIMC__ context;
  return &context;
}

// The input method framework asks the window with the focus again whether it takes input.
void InputTargetChanged() {
  RunOnGui([] {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return;  // no input methods
    if (QInputMethod* im = QGuiApplication::inputMethod()) im->update(Qt::ImEnabled);
  });
}

}  // namespace win::wnd

using namespace win::wnd;

HIMC ImmGetContext(HWND hwnd) {
  auto w = Get(hwnd);
  if (!w) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(Lock());
  return w->inputContext;
}

BOOL ImmReleaseContext(HWND hwnd, HIMC) { return IsWindow(hwnd); }

HIMC ImmAssociateContext(HWND hwnd, HIMC himc) {
  auto w = Get(hwnd);
  if (!w) return nullptr;
  HIMC old;
  {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    old = w->inputContext;
    w->inputContext = himc;
  }
  if (old != himc) InputTargetChanged();
  return old;
}

HIMC ImmCreateContext() { return new HIMC__; }

BOOL ImmDestroyContext(HIMC himc) {
  if (himc == nullptr || himc == DefaultInputContext()) return FALSE;
  // Windows that still hold it fall back on the default context.
  {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    for (auto& w : AllWindows())
      if (w->inputContext == himc) w->inputContext = DefaultInputContext();
  }
  delete himc;
  InputTargetChanged();
  return TRUE;
}

BOOL ImmGetOpenStatus(HIMC himc) { return himc != nullptr && himc->open.load() ? TRUE : FALSE; }

BOOL ImmSetOpenStatus(HIMC himc, BOOL open) {
  if (himc == nullptr) return FALSE;
  if (himc->open.exchange(open != FALSE) != (open != FALSE)) InputTargetChanged();
  return TRUE;
}

bool win::TakesInputMethod(HWND hwnd) { return ImmGetOpenStatus(ImmGetContext(hwnd)) != FALSE; }
