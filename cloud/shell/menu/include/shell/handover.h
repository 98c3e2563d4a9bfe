// Handing the file manager's save and share commands to skydesk. A signed-in skydesk has
// its after-login window (class kClientNotifyClass), which takes the paths at once by
// WM_COPYDATA; otherwise the paths are left in the path-list file and skydesk is started
// with "/fromshell /share=0|1" to pick them up after its login.
#pragma once
#include <string>
#include <vector>

#include "win/unknwn.h"

namespace shell {

constexpr const wchar_t* kClientNotifyClass = L"{F3E07276-936D-400f-8D9F-D0F76205AE07}";
enum ShellMenuCommand : unsigned {
  SHELLMENU_CMD_SAVE = 1,         // PathListBlock: save the paths to the cloud
  SHELLMENU_CMD_SHARE = 2,        // PathListBlock: share the paths
  SHELLMENU_CMD_SHARE_BEGIN = 3,  // no data; sent just before SHELLMENU_CMD_SHARE
};
// How long skydesk's window may take to take a message; the answer is not waited for beyond.
constexpr unsigned kClientSendTimeoutMs = 500;
// skyshell's PathListBlock carries eight zero bytes after the text (cbData N + 16).
constexpr size_t kShellBlockTrailer = 8;

constexpr const wchar_t* kClientProgram = L"skydesk";
constexpr const wchar_t* kUninstallKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vexa云盘（网盘版）";

// 0 when sent, -1 when skydesk's window does not exist.
int SendShareBegin();
// 0 when skydesk's window took the list, -1 when the window does not exist, 1 when it did
// not take the list within kClientSendTimeoutMs (or the window went away meanwhile).
int SendPathsToClient(const std::vector<std::wstring>& paths, int share);
// skydesk's program file: beside `moduleFolder` when it is there and signed, else in the
// folder the uninstall record names ("InstallLocation"), signed too. False when neither.
bool FindClientExe(const std::wstring& moduleFolder, std::wstring& path);
// "<quoted program> /fromshell /share=<share>".
std::wstring ClientCommandLine(const std::wstring& program, int share);
// The whole hand-over; S_OK once the window took the command or skydesk was started. A
// window that does not take the list in time gets it by the file and the start instead.
HRESULT ForwardToClient(const std::vector<std::wstring>& paths, int share, const std::wstring& moduleFolder);

}  // namespace shell
