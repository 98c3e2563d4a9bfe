// The two hidden windows through which other processes reach skydesk.
//
// CNotifyMsgWnd (class kNotifyWindowClass) lives for the whole process: a second start
// of skydesk hands its command to it (WM_COPYDATA codes 1-4), and the client's own
// workers post it the photo-backup and network-probe messages (33980-33982).
// CNotifyMsgWndAfterLogined (class kAfterLoginWindowClass) lives for one session: the file
// manager extensions send it the selected paths to save or share (codes 1 and 2).
//
// Every record is checked before it is used: its exact size, a NUL inside every text
// field and flags within their values. A record that fails is answered 0 and dropped.
// The windows answer 1 to a record they took.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "skydesk/command_line.h"
#include "skydesk/net_probe.h"
#include "win/user.h"

namespace desk {

inline constexpr const wchar_t* kNotifyWindowClass = L"{7CF88E7C-2213-4d0f-B4F0-2CDD9E977244}";
inline constexpr const wchar_t* kAfterLoginWindowClass = L"{F3E07276-936D-400f-8D9F-D0F76205AE07}";

// WM_COPYDATA codes of the running instance's window.
enum NotifyCopyCode : ULONG_PTR {
  IPC_COPYDATA_SUITE_PRIVILEGE = 1,  // SuitePrivilegeTask
  IPC_COPYDATA_COMMAND = 2,          // InstanceCommand
  IPC_COPYDATA_LOGIN_WINDOW = 3,     // int32 share flag (0 or 1)
  IPC_COPYDATA_PICTURE_BACKUP = 4,   // 2048 UTF-16 units
};
// Posted messages of the running instance's window.
enum NotifyMessage : UINT {
  // The backup's 3rd-save result (backup::WM_BACKUP_3RDSAVE_RESULT): wParam command id, lParam ok.
  WM_IPC_SHOW_PHOTO_ITEM = 33980,
  // wParam task or command id, lParam a string of this process (backup::MakeOwnString).
  WM_IPC_FILE_SAVED = 33981,
  // The probe's end (this process's probe only): wParam its task id, lParam whether a
  // server answered (low 16 bits) and the error code it was asked for (high 16 bits).
  WM_IPC_NETWORK_PROBE_RESULT = 33982,
  // The engine met a failure that may be the network's: wParam the error code, lParam
  // whether the engine is busy. The window probes and tells the application what it found.
  WM_NETWORK_PROBE = 33983,
};
// WM_COPYDATA codes of the after-login window (the file manager's menu).
enum ShellCopyCode : ULONG_PTR {
  SHELLMENU_CMD_SAVE = 1,
  SHELLMENU_CMD_SHARE = 2,
  SHELLMENU_CMD_SHARE_BEGIN = 3,
  // The automatic backup's folder commands, each with a path block of one folder:
  SHELLMENU_AUTOBACKUP_QUERY = 4,   // answers TRUE when the folder is a task
  SHELLMENU_AUTOBACKUP_ADD = 5,     // the folder becomes a task
  SHELLMENU_AUTOBACKUP_REMOVE = 6,  // the folder's task goes
};
constexpr UINT WM_SHELL_COMMAND_QUEUED = 2024;
// The first-run tour's entry buttons (skyintro.xml): wParam the feature, 1 the disk's
// automatic sync, 2 sharing, 3 the picture backup, 4 the safe box.
constexpr UINT WM_TOUR_ENTRY = WM_USER + 0x100;

// What the application does with the messages of CNotifyMsgWnd (user-interface thread).
class INotifyMsgWnd {
 public:
  virtual ~INotifyMsgWnd() = default;
  virtual int OnSuitePrivilegeRequest(const SuitePrivilegeTask& task) = 0;
  virtual int OnInstanceCommand(const InstanceCommand* record) = 0;
  virtual int OnShowPhotoItem(int64_t taskId, int activate) = 0;
  virtual int OnFileSavedToCloud(int64_t taskId, const std::wstring& name) = 0;
  virtual int OnShowLoginWindow(int shareFlag) = 0;
  virtual int OnNetworkProbeResult(int code, int serverFlag) = 0;
  virtual int OnPictureBackupRequest(const std::wstring* list) = 0;
};

// What the application does with the file manager's paths (0 done, E_FAIL refused).
class INotifyMsgWndAfterLogined {
 public:
  virtual ~INotifyMsgWndAfterLogined() = default;
  virtual long OnShellCommand(const std::vector<std::wstring>& paths, int share) = 0;
  // The automatic backup's folder commands (codes 4 to 6); the sender gets the answer.
  virtual long OnAutoBackupFolder(ULONG_PTR code, const std::wstring& folder) = 0;
  // The phone-app installer's answer (code 7); TRUE when a device was marked.
  virtual long OnPhoneAppResult(const COPYDATASTRUCT& data) = 0;
  // A tour's entry button (WM_TOUR_ENTRY); 1 when the main window turned to the feature.
  virtual long OnTourEntry(int) { return 0; }
};

// The checks of the records (also used by the tests and by the senders).
bool CheckInstanceCommand(const void* data, size_t size, InstanceCommand& out);
bool CheckPrivilegeTask(const void* data, size_t size, SuitePrivilegeTask& out);
bool CheckPictureList(const void* data, size_t size, std::wstring& out);
// The PathListBlock of the file manager's menus (codes 1 and 2) is read with
// shell::DecodePathListBlock (shell/path_list.h), the one codec skyshell and skybar share.

class CNotifyMsgWnd {
 public:
  CNotifyMsgWnd() = default;
  ~CNotifyMsgWnd() { Destroy(); }
  CNotifyMsgWnd(const CNotifyMsgWnd&) = delete;
  CNotifyMsgWnd& operator=(const CNotifyMsgWnd&) = delete;

  // A hidden top-level window of the calling thread; false when it could not be made.
  bool Create(INotifyMsgWnd* sink);
  void Destroy();
  HWND GetHWND() const { return hwnd_; }

  // A worker's way to tell the window that a file reached the cloud: the message carries a
  // string of this process that the window accepts only while it waits (never a pointer
  // another process could name).
  static bool PostFileSavedToCloud(HWND window, int64_t taskId, const std::wstring& name);

  // The probe the window asks and the address it asks for. Without one (or when no request
  // can be started) a failure is told as the network's at once. One probe per error code
  // runs at a time: the engine repeats a failure while it lasts.
  void SetNetworkProbe(CSimpleTestNetwork* probe, std::wstring url);

 private:
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnCopyData(const COPYDATASTRUCT* data);

  void StartProbe(int code);
  void EndProbe(int taskId, LPARAM outcome);

  HWND hwnd_ = nullptr;
  INotifyMsgWnd* sink_ = nullptr;
  CSimpleTestNetwork* probe_ = nullptr;
  std::wstring probeUrl_;
  std::map<int, int> probing_;  // task id -> error code; user-interface thread only
};

class CNotifyMsgWndAfterLogined {
 public:
  CNotifyMsgWndAfterLogined() = default;
  ~CNotifyMsgWndAfterLogined() { Destroy(); }
  CNotifyMsgWndAfterLogined(const CNotifyMsgWndAfterLogined&) = delete;
  CNotifyMsgWndAfterLogined& operator=(const CNotifyMsgWndAfterLogined&) = delete;

  bool Create(INotifyMsgWndAfterLogined* sink);
  void Destroy();
  HWND GetHWND() const { return hwnd_; }

 private:
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  struct Command {
    std::vector<std::wstring> paths;
    int share = 0;
  };
  HWND hwnd_ = nullptr;
  INotifyMsgWndAfterLogined* sink_ = nullptr;
  std::deque<Command> queued_;  // user-interface thread only
};

}  // namespace desk
