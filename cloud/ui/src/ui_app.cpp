#include "ui/ui_app.h"

#include "ui/paint_manager.h"
#include "ui/ui_theme.h"
#include "win/sync.h"

void InitUIApplication(HINSTANCE instance) {
  SetUIThreadId(GetCurrentThreadId());
  SetResourceInstance(instance);
}

int RunUIMessageLoop() {
  MSG msg{};
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (!TranslateLoopMessage(&msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return static_cast<int>(msg.wParam);
}

void PumpUIMessages() {
  MSG msg{};
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (!TranslateLoopMessage(&msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}
