// The second start's hand-over to the running client.
#include "skydesk/hand_over.h"

#include <cstring>
#include <vector>

#include "skydesk/notify_wnd.h"

namespace desk {

bool SendToRunningInstance(ULONG_PTR code, const void* data, DWORD size, UINT timeoutMs) {
  HWND target = FindWindowW(kNotifyWindowClass, nullptr);
  if (target == nullptr) return false;
  COPYDATASTRUCT copy{};
  copy.dwData = code;
  copy.cbData = size;
  copy.lpData = const_cast<void*>(data);
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy), SMTO_NORMAL, timeoutMs, &answer))
    return false;
  return answer == 1;
}

bool ForwardPrivilegeTask(const SuitePrivilegeTask& task) {
  return SendToRunningInstance(IPC_COPYDATA_SUITE_PRIVILEGE, &task, sizeof task, 15000);
}

bool ForwardInstanceCommand(const CommandLineFlags& flags) {
  if (flags.instanceCommands.empty()) return false;
  const InstanceCommand copy = flags.instanceCommands.front();
  return SendToRunningInstance(IPC_COPYDATA_COMMAND, &copy, sizeof copy, 15000);
}

bool ForwardPictureBackupList(const CommandLineFlags& flags) {
  if (!flags.pictureBackupStart) return false;
  std::vector<char16_t> units(kPictureListUnits, 0);
  CopyToField(units.data(), units.size(), flags.pictureBackupList);
  return SendToRunningInstance(IPC_COPYDATA_PICTURE_BACKUP, units.data(),
                               static_cast<DWORD>(units.size() * sizeof(char16_t)), 15000);
}

bool ForwardShellStart(int shareFlag) {
  const int32_t share = shareFlag;
  return SendToRunningInstance(IPC_COPYDATA_LOGIN_WINDOW, &share, sizeof share, 500);
}

int PostShowMainWindow() {
  struct Walk {
    int posted = 0;
  } walk;
  EnumWindows(
      [](HWND hwnd, LPARAM param) -> BOOL {
        wchar_t title[255] = {};
        GetWindowTextW(hwnd, title, 255);
        if (std::wstring(title) == kProductName && PostMessageW(hwnd, WM_SHOW_MAIN_WINDOW, 0, 0))
          ++reinterpret_cast<Walk*>(param)->posted;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&walk));
  return walk.posted;
}

HandOverCase HandOverToRunningInstance(CommandLineFlags& flags, bool* forwarded) {
  bool sent = false;
  HandOverCase which;
  if (flags.suiteTaskFlag) {
    sent = ForwardPrivilegeTask(flags.task);
    flags.suiteTaskFlag = 0;
    which = HandOverCase::kPrivilegeTask;
  } else if (!flags.instanceCommands.empty()) {
    sent = ForwardInstanceCommand(flags);
    flags.instanceCommands.clear();
    which = HandOverCase::kCommand;
  } else if (flags.pictureBackupStart) {
    sent = ForwardPictureBackupList(flags);
    flags.pictureBackupStart = 0;
    which = HandOverCase::kPictureList;
  } else if (flags.fromShell) {
    sent = ForwardShellStart(flags.shareFlag);
    flags.fromShell = 0;
    which = HandOverCase::kShell;
  } else if (HWND registration = FindWindowW(kRegisterWindowClass, nullptr)) {
    sent = SetForegroundWindow(registration) != FALSE;
    which = HandOverCase::kRegisterWindow;
  } else {
    sent = PostShowMainWindow() > 0;
    which = HandOverCase::kShowMainWindow;
  }
  if (forwarded != nullptr) *forwarded = sent;
  return which;
}

bool RaiseLoginWindow() {
  const HWND login = FindWindowW(kLoginWindowClass, nullptr);
  if (login == nullptr) return false;
  ShowWindow(login, SW_RESTORE);
  SetForegroundWindow(login);
  return true;
}

}  // namespace desk
