// The main window at 1920 x 1080 in a shown window (headless), in the default skin:
// - ResizeAndRepaint: one step of a resize by the frame (the size changes by a few
//   pixels), the layout that follows and the repaint of the whole window.
//   Target: within 16 ms (one frame at 60 Hz) in a Release build.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "dialogs/skin_defaults.h"
#include "scripted_main_host.h"
#include "ui/skin_manager.h"
#include "ui/ui_app.h"
#include "win/text.h"

namespace {

void ResizeAndRepaint(benchmark::State& state) {
  if (QApplication::instance() == nullptr) {
    static int argc = 1;
    static char arg0[] = "client_skydesk_bench";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
  }
  // The window's settings go to a folder of the run's own.
  static const std::string home = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "skydesk-bench-XXXXXX").string();
    std::string made = mkdtemp(pattern.data());
    std::filesystem::create_directories(made + "/data/VexaCloudUI");
    setenv("SUITE_DATA_HOME", (made + "/data").c_str(), 1);
    setenv("SUITE_CONFIG_HOME", (made + "/config").c_str(), 1);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(home, ec);
    });
    return made;
  }();
  InitUIApplication(nullptr);
  StartupGdiplus();
  CSkinManager skins;
  const char* build = std::getenv("SUITE_BINARY_DIR");
  skins.LoadSkin(win::Utf8ToWide(std::string(build != nullptr ? build : "..") + "/bin").c_str(), L"");
  CComSkinDialog::SetSkin(&skins);
  desk::ScriptedHost host;
  host.info.nickName = L"演示用户";
  host.info.totalBytes = 36ull << 30;
  desk::CTaveloDlg dlg(&host);
  dlg.CreateMainWindow();
  dlg.ShowMainWindow();
  PumpUIMessages();
  int step = 0;
  for (auto _ : state) {
    const int d = (step++ % 8) * 3;
    SetWindowPos(dlg.GetHWND(), nullptr, 0, 0, 1920 - d, 1080 - d, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(dlg.GetHWND(), nullptr, FALSE);
    UpdateWindow(dlg.GetHWND());
  }
  DestroyWindow(dlg.GetHWND());
  CComSkinDialog::SetSkin(nullptr);
}
BENCHMARK(ResizeAndRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
