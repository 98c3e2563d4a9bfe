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

template <class Done>
bool PumpUntil(Done done, DWORD ms = 15000) {
  const DWORD began = GetTickCount();
  while (!done()) {
    if (GetTickCount() - began > ms) return false;
    PumpAll();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

inline void LoadDefaultSkin() {
  EnsureUiTestApp();
  const char* build = std::getenv("SUITE_BINARY_DIR");
  GetSkinManager()->LoadSkin((std::filesystem::path(build != nullptr ? build : ".") / "bin").wstring().c_str(), L"");
}

}  // namespace viewer_test
