// A second start of skydesk hands what it was started for to the running client and ends.
//
// The first case that applies goes over, to the running client's hidden window (class
// kNotifyWindowClass), by WM_COPYDATA with SendMessageTimeout; a forward counts when the
// answer is 1:
//   1. a privilege task            code 1, 15000 ms
//   2. the first backup command    code 2, 15000 ms
//   3. the picture-backup list     code 4, 15000 ms
//   4. the file manager's start    code 3 (share flag), 500 ms
// Otherwise the running client's registration window comes to the front, or else every
// top-level window titled "Vexa云盘" is asked to show itself (WM_SHOW_MAIN_WINDOW).
#pragma once
#include <string>

#include "skydesk/command_line.h"
#include "win/user.h"

namespace desk {

inline constexpr const wchar_t* kProductName = L"Vexa云盘";
inline constexpr const wchar_t* kRegisterWindowClass = L"skydesk_BigRegister";
inline constexpr const wchar_t* kLoginWindowClass = L"skydesk_OriLogin";
inline constexpr const wchar_t* kTrayWindowClass = L"skydesktray";
constexpr UINT WM_SHOW_MAIN_WINDOW = WM_USER + 10079;  // 11103

// Sends one record to the running client's window; true when it answered 1.
bool SendToRunningInstance(ULONG_PTR code, const void* data, DWORD size, UINT timeoutMs);
bool ForwardPrivilegeTask(const SuitePrivilegeTask& task);
// The front record of the queue (nothing when it is empty).
bool ForwardInstanceCommand(const CommandLineFlags& flags);
// Only when pictureBackupStart is set: the list as 2048 UTF-16 units.
bool ForwardPictureBackupList(const CommandLineFlags& flags);
bool ForwardShellStart(int shareFlag);

enum class HandOverCase { kPrivilegeTask, kCommand, kPictureList, kShell, kRegisterWindow, kShowMainWindow };
// Runs the first case that applies and clears what it forwarded; forwarded tells whether
// the running client took it.
HandOverCase HandOverToRunningInstance(CommandLineFlags& flags, bool* forwarded = nullptr);
// Posts WM_SHOW_MAIN_WINDOW to every top-level window titled exactly kProductName; the count.
int PostShowMainWindow();
// Brings this client's login window up in front, restored, shown also when a silent start
// kept it hidden; false when there is none.
bool RaiseLoginWindow();

}  // namespace desk
