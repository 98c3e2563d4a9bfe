// The download window's host in tests: the main window the test gives, nothing else.
#pragma once
#include <string>

#include "netdisk/copy_progress.h"

namespace netdisk_testing {

class CopyProgressHost : public ICopyProgressHost {
 public:
  HWND main = nullptr;
  HWND MainWindow() override { return main; }
  void SetPreventSleep(const std::wstring&, bool) override {}
  void PostSyncState(int) override {}
  void PlayFinishedSound() override {}
};

}  // namespace netdisk_testing
