// The module's registration, its refusal inside the web browser, the close-all export's
// sends and the docking switch of the older client's settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bar/explorer_band.h"
#include "bar/module_ops.h"
#include "bar/protocol.h"
#include "scripted_skydesk.h"
#include "shell_fixture.h"
#include "win/folders.h"
#include "win/version.h"

namespace bar {
namespace {

const std::wstring kBand = L"Software\\Classes\\CLSID\\{FF8EF35D-7990-4DF6-A9E5-F7D548C298AE}";
const std::wstring kMenu = L"Software\\Classes\\CLSID\\{143B1A70-77D9-4398-A494-146324FF40E8}";
const std::wstring kHelper =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects\\{FF8EF35D-7990-4DF6-A9E5-F7D548C298AE}";

using SkybarModule = ShellTree;

TEST_F(SkybarModule, RegistrationWritesTheClassesHelperAndMenuKeysAndRemovalTakesThemAgain) {
  const std::string module = BinDir() + "skybar.so";
  ASSERT_EQ(RegSvr32("/s /n /i:User " + module), 0);
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, kBand + L"\\InprocServer32", nullptr), win::Utf8ToWide(module));
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, kBand + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, kBand + L"\\ProgID", nullptr), L"ZovodUvaru.ExplorerBand.1");
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, kMenu, nullptr), L"Vexa云盘右键菜单");
  EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, kHelper));
  for (const wchar_t* kind : {L"*\\shellex", L"Directory\\Background\\ShellEx", L"Directory\\ShellEx", L"Folder\\ShellEx"})
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, std::wstring(L"Software\\Classes\\") + kind + L"\\ContextMenuHandlers\\skybar", nullptr),
              L"{143B1A70-77D9-4398-A494-146324FF40E8}")
        << win::WideToUtf8(kind);
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, L"Software\\Classes\\AppID\\ZovodUvaru.DLL", L"AppID"),
            L"{587D88E2-0391-48EA-AB31-4541CEE38B8D}");
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, L"Software\\Classes\\TypeLib\\{7FC74430-9619-47D3-8FDA-36C804C15836}"));

  ASSERT_EQ(RegSvr32("/s /u /n /i:user " + module), 0);
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, kBand));
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, kMenu));
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kHelper));
  EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects"))
      << "the key of every helper stays";
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, L"Software\\Classes\\*\\shellex\\ContextMenuHandlers\\skybar"));
}

TEST(SkybarHost, TheModuleCarriesItsVersion) {
  const std::wstring module = win::Utf8ToWide(BinDir() + "skybar.so");
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(module.c_str(), &handle);
  ASSERT_GT(size, 0u);
  std::vector<unsigned char> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(module.c_str(), 0, size, block.data()));
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<LPVOID*>(&info), &length));
  EXPECT_EQ(info->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(info->dwFileVersionLS, 1130u);
}

TEST(SkybarHost, TheWebBrowserIsRecognisedByItsProgramNameInAnyCase) {
  EXPECT_TRUE(IsWebBrowserProgram(L"/opt/ie/IEXPLORE.EXE"));
  EXPECT_TRUE(IsWebBrowserProgram(L"iexplore.exe"));
  EXPECT_FALSE(IsWebBrowserProgram(L"/usr/bin/explorer"));
  EXPECT_FALSE(IsWebBrowserProgram(L"/opt/iexplore.exe.bak"));
}

// Bar windows that count the close codes they get.
struct ClosingBars {
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_COPYDATA) {
      const auto* cd = reinterpret_cast<const COPYDATASTRUCT*>(l);
      if (cd->dwData == ZIZUDODU_CMD_CLOSE_EXPLORER && cd->lpData == nullptr && cd->cbData == 0) ++count;
      return 0;
    }
    return DefWindowProcW(hwnd, msg, w, l);
  }
  static inline int count = 0;
};

TEST(SkybarHost, CloseAllSendsTheCloseCodeToEveryBarWindow) {
  EXPECT_EQ(CloseEveryBarWindow(), 0) << "no bar: nothing sent";
  using Seen = ClosingBars;
  Seen::count = 0;  // a repeated run counts afresh
  WNDCLASSW wc{};
  wc.lpfnWndProc = &Seen::Proc;
  wc.lpszClassName = kBarWindowClass;
  UnregisterClassW(kBarWindowClass, nullptr);  // the module's, from earlier cases
  ASSERT_NE(RegisterClassW(&wc), 0);
  std::vector<HWND> bars;
  for (int i = 0; i < 3; ++i)
    bars.push_back(CreateWindowExW(0, kBarWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(CloseEveryBarWindow(), 3);
  EXPECT_EQ(Seen::count, 3);
  for (HWND b : bars) DestroyWindow(b);
  UnregisterClassW(kBarWindowClass, nullptr);
}

TEST_F(SkybarModule, DockingIsOnUnlessTheOlderClientTurnedItOff) {
  EXPECT_TRUE(IsExplorerBarEnabled()) << "no config.ini";
  wchar_t appData[MAX_PATH] = {};
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, TRUE));
  const std::filesystem::path config = std::filesystem::path(win::WideToUtf8(appData)) / "VexaCloudWin" / "config.ini";
  std::filesystem::create_directories(config.parent_path());
  std::ofstream(config) << "[global]\r\nother=1\r\n";
  EXPECT_TRUE(IsExplorerBarEnabled()) << "no key";
  std::ofstream(config) << "[global]\r\nexplorer_bar=0\r\n";
  EXPECT_FALSE(IsExplorerBarEnabled());
}

}  // namespace
}  // namespace bar
