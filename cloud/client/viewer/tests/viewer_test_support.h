// What the viewer's window tests share: pumping the window messages for a time or until
// a condition holds, and the default skin package from bin/.
#pragma once
#include <QCoreApplication>

#include <chrono>
#include <filesystem>
#include <thread>

#include "ui/skin_manager.h"
#include "ui_test_support.h"
#include "win/time.h"
#include "win/testing/wait.h"

namespace viewer_test {

// Qt's events (painting the shown windows on a display), then the window messages.
inline void PumpAll() {
  QCoreApplication::processEvents();
  Pump();
}

inline void PumpFor(DWORD ms) {
  const DWORD began = GetTickCount();
  do {
    PumpAll();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (GetTickCount() - began < ms);
}

inline bool PumpUntil(const std::function<bool()>& done, DWORD ms = 15000) {
  return win::testing::PumpUntil(done, std::chrono::milliseconds(ms), PumpAll);
}

inline void LoadDefaultSkin() {
  EnsureUiTestApp();
  const char* build = std::getenv("SUITE_BINARY_DIR");
  GetSkinManager()->LoadSkin((std::filesystem::path(build != nullptr ? build : ".") / "bin").wstring().c_str(), L"");
}

}  // namespace viewer_test
