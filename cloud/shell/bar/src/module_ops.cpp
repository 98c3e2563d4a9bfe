// Module-wide operations.
#include "bar/module_ops.h"

#include <cwctype>
#include <string>
#include <vector>

#include "bar/accounts.h"
#include "win/folders.h"
#include "bar/protocol.h"
#include "win/profile.h"
#include "win/user.h"

namespace bar {

bool IsVistaOrLater() { return true; }
bool IsWindowsXP() { return false; }

BOOL AllowMessageThroughFilter(UINT) { return 0; }

bool IsExplorerBarEnabled() {
  // Built at each call: the data folder may move (tests give every case its own tree).
  wchar_t appData[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, FALSE) || appData[0] == 0) return false;
  const std::wstring config = std::wstring(appData) + L"/" + kOlderClientTree + L"/config.ini";
  return GetPrivateProfileIntW(L"global", L"explorer_bar", 1, config.c_str()) != 0;
}

bool EqualsNoCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

bool IsWebBrowserProgram(const std::wstring& programPath) {
  const size_t slash = programPath.find_last_of(L"/\\");
  return EqualsNoCase(slash == std::wstring::npos ? programPath : programPath.substr(slash + 1), L"iexplore.exe");
}

int CloseEveryBarWindow() {
  std::vector<HWND> bars;
  EnumWindows(
      [](HWND hwnd, LPARAM param) -> BOOL {
        wchar_t name[1024] = {};
        if (GetClassNameW(hwnd, name, 1024) > 0 && EqualsNoCase(name, kBarWindowClass))
          reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&bars));
  for (HWND bar : bars) SendRecord(bar, ZIZUDODU_CMD_CLOSE_EXPLORER, {});
  return static_cast<int>(bars.size());
}

}  // namespace bar
