// The skinned XML dialogs' tests: settings folders of the test's own (the account "10001"
// has its folder) and the default skin package from bin/, as the program loads it.
#pragma once
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "binding_support.h"
#include "dialogs/skin_defaults.h"
#include "dialogs_test_support.h"
#include "ui/skin_manager.h"
#include "win/text.h"

namespace desk {

inline void LoadDefaultSkinPackage() {
  const char* build = std::getenv("SUITE_BINARY_DIR");
  GetSkinManager()->LoadSkin(win::Utf8ToWide(std::string(build != nullptr ? build : ".") + "/bin").c_str(), L"");
}

inline void PrepareSkinDialogTest(testing::TempFolder& temp) {
  setenv("SUITE_DATA_HOME", win::WideToUtf8(temp.Path("data")).c_str(), 1);
  setenv("SUITE_CONFIG_HOME", win::WideToUtf8(temp.Path("config")).c_str(), 1);
  std::filesystem::create_directories(win::WideToUtf8(temp.Path("data/VexaCloudUI/10001")));
  dlgtest::UseDefaultSkin();
  StartupGdiplus();
  LoadDefaultSkinPackage();
  ApplyControlSkinDefaults();
}

// A dialog's posted messages handled until its window is gone (EndDialog closes it by a
// posted WM_CLOSE); false when the window stays.
inline bool PumpUntilClosed(HWND window) {
  for (int round = 0; round < 200 && IsWindow(window); ++round) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  return !IsWindow(window);
}

}  // namespace desk
