// The hand-over of the menu's commands to skydesk.
#include "shell/handover.h"

#include <sys/stat.h>

#include "shell/host_check.h"
#include "shell/path_list.h"
#include "win/process.h"
#include "win/registry.h"
#include "win/sync.h"
#include "win/text.h"
#include "win/user.h"

namespace shell {

namespace {

// Passes the chosen paths to a client window that is already open, or else leaves them in a file
// and starts the client program. ForwardToClient picks the route: it tries window messages first,
// and falls back to WritePathListFile, FindClientExe and CreateProcessW, in that order. Nothing is
// kept between calls, so each function that needs the window looks it up afresh.
bool IsFile(const std::wstring& path) {
  struct stat st {};
  return stat(win::WideToUtf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::wstring Join(std::wstring folder, const wchar_t* name) {
  while (!folder.empty() && folder.back() == L'/') folder.pop_back();
  return folder + L"/" + name;
}

// True when the window took the message within the time; its answer is not looked at.
bool Send(HWND window, ULONG_PTR code, const std::vector<uint8_t>* block) {
  COPYDATASTRUCT data{};
  data.dwData = code;
  if (block) {
    data.cbData = static_cast<DWORD>(block->size());
    data.lpData = const_cast<uint8_t*>(block->data());
  }
  DWORD_PTR answer = 0;
  // SendMessageTimeoutW returns 0 on failure or timeout. The call is synchronous, so data and the
  // block need to live only until it returns.
  return SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL,
                             kClientSendTimeoutMs, &answer) != 0;
}

}  // namespace

int SendShareBegin() {
  HWND window = FindWindowW(kClientNotifyClass, nullptr);
  if (!window) return -1;
  // The result is dropped: 0 from this function means a window was found, not that it took the
  // message.
  Send(window, SHELLMENU_CMD_SHARE_BEGIN, nullptr);
  return 0;
}

int SendPathsToClient(const std::vector<std::wstring>& paths, int share) {
  HWND window = FindWindowW(kClientNotifyClass, nullptr);
  if (!window) return -1;
  const std::vector<uint8_t> block = EncodePathListBlock(paths, kShellBlockTrailer);
  // Three outcomes: -1 for no window, 1 for a window that did not take the list, 0 for one that
  // did. ForwardToClient stops only on 0.
  return Send(window, share ? SHELLMENU_CMD_SHARE : SHELLMENU_CMD_SAVE, &block) ? 0 : 1;
}

bool FindClientExe(const std::wstring& moduleFolder, std::wstring& path) {
  std::wstring candidate = Join(moduleFolder, kClientProgram);
  if (IsFile(candidate) && CheckFileCertificate(candidate)) {
    path = candidate;
    return true;
  }
  wchar_t location[1024] = {};
  // One wchar_t less than the buffer is offered, so the zeroed last element still ends a stored
  // value that has no terminator.
  DWORD size = sizeof location - sizeof(wchar_t);
  DWORD type = 0;
  if (SHGetValueW(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation", &type, location, &size) != 0 || type != REG_SZ ||
      location[0] == 0)
    return false;
  candidate = Join(location, kClientProgram);
  if (!IsFile(candidate) || !CheckFileCertificate(candidate)) return false;
  path = candidate;
  return true;
}

std::wstring ClientCommandLine(const std::wstring& program, int share) {
  // The quotes keep a path with spaces as one argument. Any nonzero share is written as 1, so 5
  // gives /share=1.
  return L"\"" + program + L"\" /fromshell /share=" + std::to_wstring(share ? 1 : 0);
}

HRESULT ForwardToClient(const std::vector<std::wstring>& paths, int share, const std::wstring& moduleFolder) {
  if (paths.empty()) return E_FAIL;
  if (FindWindowW(kClientNotifyClass, nullptr)) {
    if (share) SendShareBegin();
    // A skydesk too busy to take the list within the time never gets it: the list is then
    // left in the file as for a skydesk not signed in, and the start hands it over.
    if (SendPathsToClient(paths, share) == 0) return S_OK;
  }
  // The list is on disk before the program starts, so the new process can find it at once; if
  // writing fails, nothing is started.
  if (!WritePathListFile(paths)) return E_FAIL;
  std::wstring program;
  if (!FindClientExe(moduleFolder, program)) return E_FAIL;
  std::wstring commandLine = ClientCommandLine(program, share);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION process{};
  // With no application name given, the program is taken from the quoted first part of
  // commandLine, which must be a writable buffer.
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return E_FAIL;
  // Closing both handles only gives up this process's hold on them; the started program runs on.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return S_OK;
}

}  // namespace shell
