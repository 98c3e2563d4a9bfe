// What the album model needs of the program around it: the photo API manager, the user's
// folders and account, the settings, the main window, and where toasts, usage events and
// log lines go. The program sets it before Init; tests point it at temporary folders, a
// manager of their own and recording sinks.
#pragma once
#include <functional>

#include "mfc/cstring.h"
#include "win/types.h"

class CUIConfig;

namespace skydesk {

class CCloudCmdAlbumMgr;

struct AlbumEnvironment {
  CCloudCmdAlbumMgr* manager = nullptr;  // null: the process-wide manager
  CString appDataDir;                    // empty: GetAppDataDir(false)
  CString accountId;                     // the account's folder under the data folder
  CUIConfig* config = nullptr;           // null: defaults, nothing stored
  HWND mainWindow = nullptr;             // owner of toasts when the foreground is not ours
  // Shows a toast over `owner` for `ms` milliseconds; empty: the album toast (ShowToast).
  std::function<void(HWND owner, const CString& text, int ms)> showToast;
  std::function<void(int eventId)> recordStat;
  std::function<void(const CString& line)> log;  // the client log
  // Opens the phone app installer over `owner` (the empty album's "云盘手机版" link); empty:
  // the link only records its usage event.
  std::function<void(HWND owner)> openPhoneInstaller;
};

}  // namespace skydesk
