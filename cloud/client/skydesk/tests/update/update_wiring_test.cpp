// The main window's update entry: offered while the engine is beside the program, it runs
// the update check modally against the update host of "sync.ini" beside the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "cloud_server_fixture.h"
#include "dialogs_test_support.h"
#include "scripted_main_host.h"
#include "skydesk/check_update_dlg.h"
#include "skydesk/main_dlg.h"
#include "win/folders.h"
#include "win/text.h"

namespace desk {
namespace {

namespace fs = std::filesystem;

bool g_seen = false;
fs::path g_log;

std::string LogText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return win::WideToUtf8(win::Utf16LeToWide(std::string(std::istreambuf_iterator<char>(in), {})));
}

// Runs inside the modal loop: closes the update check once its run has ended.
void CloseUpdateCheck(HWND, UINT, UINT_PTR, DWORD) {
  HWND dialog = FindWindowW(nullptr, L"在线升级");
  if (dialog != nullptr && !g_seen && LogText(g_log).find("V3结束 succeed=[1]") != std::string::npos) {
    g_seen = true;
    PostMessageW(dialog, WM_CLOSE, 0, 0);
  }
}

TEST(UpdateWiring, TheMainMenuEntryRunsTheCheckAgainstTheConfiguredHost) {
  cloudservice::testing::CloudServer server;
  ASSERT_TRUE(server.running());
  ASSERT_TRUE(server.PublishUpdateFile("skydesk_manual.ini", "[manual]\nver=0\n"));
  g_seen = false;  // a repeated run of the case waits for its own check's end
  char pattern[] = "/tmp/update_wiring_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path temp = pattern;
  setenv("SUITE_CONFIG_HOME", (temp / "config").c_str(), 1);
  setenv("SUITE_DATA_HOME", (temp / "data").c_str(), 1);
  const fs::path settings = fs::path(win::WideToUtf8(win::ProgramDir())) / "sync.ini";
  std::ofstream(settings) << "[server]\nupdate=" << server.baseUrl() << "/\n";
  g_log = temp / "data" / "VexaCloudUI" / "update" / "v3.log";
  dlgtest::UseDefaultSkin();
  ASSERT_TRUE(IsUpdateEnginePresent());

  ScriptedHost host;
  host.config.SetUser(L"10001");
  {
    CTaveloDlg main(&host);
    ASSERT_TRUE(main.CreateMainWindow());
    EXPECT_TRUE(main.IsMenuCommandEnabled(CTaveloDlg::kMenuUpdate));
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, CloseUpdateCheck);
    main.RunMenuCommand(CTaveloDlg::kMenuUpdate);
    EXPECT_TRUE(dlgtest::PumpUntil([] { return g_seen; }));
    KillTimer(nullptr, timer);
    EXPECT_TRUE(dlgtest::PumpUntil([] { return FindWindowW(nullptr, L"在线升级") == nullptr; }));
  }
  const std::string log = LogText(g_log);
  EXPECT_NE(log.find("V3开始下载ini: " + server.baseUrl() + "/Vexacloud/skydesk_manual.ini"), std::string::npos) << log;
  fs::remove(settings);
  fs::remove_all(temp);
}

}  // namespace
}  // namespace desk
